// What the program of a command line (an item's Path, or the command
// installwait runs for an item) is and how its installer engine behaves in a
// run: a file that Windows cannot start as a program; the engine, told from
// the command (msiexec) or, with --root, from the program's file; an
// installer that waits for a click; a package that msiexec cannot find; and
// the minute of searching after an installer that never shows a window of
// class InstallShield_Win (which installwait spares). The installers' own
// command lines are read in installer_command.cpp.
#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "planner/checks.h"
#include "planner/installer_command.h"

namespace {

// ---- Files that are no program ---------------------------------------------

// How such a file is run instead.
enum class Runner { Msiexec, MsiexecPatch, Transform, Wusa, PowerShell, ScriptHost, Regedit,
                    Unpack, Open, Shortcut };

struct FileKind {
    const char* extension;
    const char* what;
    Runner runner;
};

// CreateProcessA starts a program image whatever its name, and a .bat or
// .cmd file through cmd; anything else fails with error 193
// (ERROR_BAD_EXE_FORMAT) and starts nothing. Measured under Wine for .msi,
// .msp, .msu, .cab, .zip, .ps1, .vbs, .js, .wsf, .reg, .txt and .lnk; the
// other kinds are no program image by their format either.
const FileKind NotPrograms[] = {
    {".msi", "a Windows Installer package", Runner::Msiexec},
    {".msp", "a Windows Installer patch", Runner::MsiexecPatch},
    {".mst", "a Windows Installer transform", Runner::Transform},
    {".msu", "a Windows update package", Runner::Wusa},
    {".ps1", "a PowerShell script", Runner::PowerShell},
    {".vbs", "a VBScript file", Runner::ScriptHost},
    {".vbe", "an encoded VBScript file", Runner::ScriptHost},
    {".js", "a JScript file", Runner::ScriptHost},
    {".jse", "an encoded JScript file", Runner::ScriptHost},
    {".wsf", "a Windows Script file", Runner::ScriptHost},
    {".reg", "a registry file", Runner::Regedit},
    {".zip", "an archive", Runner::Unpack},
    {".cab", "a cabinet archive", Runner::Unpack},
    {".7z", "an archive", Runner::Unpack},
    {".rar", "an archive", Runner::Unpack},
    {".txt", "a text file", Runner::Open},
    {".ini", "a settings file", Runner::Open},
    {".inf", "a setup information file", Runner::Open},
    {".log", "a log file", Runner::Open},
    {".xml", "an XML file", Runner::Open},
    {".htm", "a web page", Runner::Open},
    {".html", "a web page", Runner::Open},
    {".pdf", "a PDF document", Runner::Open},
    {".rtf", "a document", Runner::Open},
    {".doc", "a document", Runner::Open},
    {".docx", "a document", Runner::Open},
    {".lnk", "a shortcut", Runner::Shortcut},
    {".url", "an Internet shortcut", Runner::Shortcut},
};

// What the item's program is if it is no program: by its name, or with
// --root by its content (a package named setup.exe is still a package:
// Windows goes by the content, and fails with error 193 here as well,
// measured under Wine).
const FileKind* NotAProgram(const StartedProgram& started) {
    std::string extension = ExtensionOf(started.program);
    if (started.engineSource == EngineSource::File && started.engine == InstallerEngine::Msi)
        extension = ".msi";
    for (const FileKind& kind : NotPrograms)
        if (extension == kind.extension) return &kind;
    return nullptr;
}

// The program as the command line writes it (quoted where it has a blank),
// and the arguments after it.
void ProgramAndArguments(const CheckedCommand& command, const StartedProgram& started,
                         std::string& program, std::string& arguments) {
    const std::string& line = command.line;
    program = started.program;
    arguments.clear();
    if (started.argumentsAt > 0 && started.argumentsAt <= line.size()) {
        program = Trimmed(line.substr(0, started.argumentsAt));
        arguments = line.substr(started.argumentsAt);
    }
    if (program.find(' ') != std::string::npos && program[0] != '"')
        program = "\"" + program + "\"";
}

// The Path that runs the file as it is meant to run, or what to do instead.
std::string RightWay(const CheckedCommand& command, const StartedProgram& started,
                     const FileKind& kind) {
    std::string file, arguments;
    ProgramAndArguments(command, started, file, arguments);
    const std::string path = command.FixPrefix();
    const MsiexecCommand msiexec = ReadMsiexecCommand(arguments);
    const bool quiet = !msiexec.uiOption.empty() && msiexec.ui != MsiexecCommand::Ui::Full &&
                       msiexec.ui != MsiexecCommand::Ui::EndDialog;
    switch (kind.runner) {
        case Runner::Msiexec:
            return "run it through msiexec: " + path + "msiexec /i " + file + arguments +
                   (quiet ? "" : " /qn");
        case Runner::MsiexecPatch:
            return "apply it with msiexec: " + path + "msiexec /p " + file + arguments +
                   (quiet ? "" : " /qn");
        case Runner::Transform:
            return "apply it with its package: " + path +
                   "msiexec /i <package>.msi TRANSFORMS=" + file + " /qn";
        case Runner::Wusa:
            return "install it with wusa: " + path + "wusa " + file + arguments +
                   (WusaQuiet(arguments) ? "" : " /quiet /norestart");
        case Runner::PowerShell:
            return "run it with PowerShell: " + path + "powershell -ExecutionPolicy Bypass -File " +
                   file + arguments;
        case Runner::ScriptHost:
            return "run it with the console script host: " + path + "cscript //nologo " + file +
                   arguments;
        case Runner::Regedit:
            return "import it with the registry editor: " + path + "regedit /s " + file;
        case Runner::Unpack:
            return "unpack it into the image and name the installer it holds";
        case Runner::Shortcut:
            return "name the program the shortcut points to";
        case Runner::Open:
            break;
    }
    return "name the program that is to read it, with the file as its argument";
}

// ---- The programs of Windows --------------------------------------------------

// What the run knows of a program of Windows: none of them shows a window of
// class InstallShield_Win. The shells and script hosts run what they are
// given, which might (a script that leaves an InstallShield setup running).
enum class Role { Other, Msiexec, Wusa, RunsWhatItIsGiven, WindowsProgram };

struct KnownProgram {
    const char* name;
    Role role;
    const char* what;
};

const KnownProgram WindowsPrograms[] = {
    {"msiexec.exe", Role::Msiexec, "Windows Installer (msiexec)"},
    {"wusa.exe", Role::Wusa, "the Windows Update Standalone Installer (wusa)"},
    {"cscript.exe", Role::RunsWhatItIsGiven, "a script through Windows Script Host (cscript)"},
    {"wscript.exe", Role::RunsWhatItIsGiven, "a script through Windows Script Host (wscript)"},
    {"powershell.exe", Role::RunsWhatItIsGiven, "PowerShell"},
    {"mshta.exe", Role::RunsWhatItIsGiven, "an HTML application (mshta)"},
    {"cmd.exe", Role::RunsWhatItIsGiven, "the command shell (cmd)"},
    {"regedit.exe", Role::WindowsProgram, "the registry editor"},
    {"reg.exe", Role::WindowsProgram, "reg, a program of Windows"},
    {"regsvr32.exe", Role::WindowsProgram, "regsvr32, a program of Windows"},
    {"rundll32.exe", Role::WindowsProgram, "rundll32, a program of Windows"},
    {"pnputil.exe", Role::WindowsProgram, "pnputil, a program of Windows"},
    {"dism.exe", Role::WindowsProgram, "DISM, a program of Windows"},
    {"netsh.exe", Role::WindowsProgram, "netsh, a program of Windows"},
    {"sc.exe", Role::WindowsProgram, "sc, a program of Windows"},
    {"net.exe", Role::WindowsProgram, "net, a program of Windows"},
    {"schtasks.exe", Role::WindowsProgram, "schtasks, a program of Windows"},
    {"xcopy.exe", Role::WindowsProgram, "xcopy, a program of Windows"},
    {"robocopy.exe", Role::WindowsProgram, "robocopy, a program of Windows"},
    {"icacls.exe", Role::WindowsProgram, "icacls, a program of Windows"},
    {"bcdedit.exe", Role::WindowsProgram, "bcdedit, a program of Windows"},
    {"certutil.exe", Role::WindowsProgram, "certutil, a program of Windows"},
    {"wmic.exe", Role::WindowsProgram, "wmic, a program of Windows"},
};

// The folders Windows keeps these programs in: a program of the same name
// elsewhere is someone else's.
bool InWindowsFolder(const std::string& program) {
    const std::size_t slash = program.find_last_of("\\/");
    if (slash == std::string::npos) return true;  // found along the search order
    std::string folder = LowerAscii(program.substr(0, slash));
    for (char& c : folder)
        if (c == '/') c = '\\';
    static const char* const folders[] = {
        "c:\\windows", "c:\\windows\\system32", "c:\\windows\\syswow64",
        "c:\\windows\\sysnative", "c:\\windows\\system32\\wbem",
        "c:\\windows\\system32\\windowspowershell\\v1.0"};
    for (const char* known : folders)
        if (folder == known) return true;
    return false;
}

const KnownProgram* WindowsProgram(const std::string& program) {
    const std::string name = LowerAscii(FileNameOf(program));
    for (const KnownProgram& known : WindowsPrograms)
        if (name == known.name && InWindowsFolder(program)) return &known;
    return nullptr;
}

// ---- Warnings --------------------------------------------------------------------

// The same Path run through installwait, which hands the item over to
// installseq: what the warning offers, or why it cannot.
std::string ThroughInstallwait(const PlannedItem& item) {
    const std::string key = "Path" + std::to_string(item.number);
    const std::string path = std::string(SuggestedInstallwait) + " " + item.path;
    const std::string lowerTitle =
        HasUpperAscii(item.title) ? " (with Title" + std::to_string(item.number) + " in lower case)"
                                  : "";
    if (path.size() > PathCapacity)
        return "installwait would have installseq follow it to its end instead, but " +
               std::string(SuggestedInstallwait) + " before " + key + " makes " +
               std::to_string(path.size()) + " characters, beyond the " +
               std::to_string(PathCapacity) + " installseq reads: shorten " + key +
               " to run it through installwait" + lowerTitle;
    return "run the same Path through installwait, which has installseq follow it to its end "
           "instead" + lowerTitle + ": " + key + "=" + path;
}

// installwait waits for the whole of its command and hands it over: the
// program's window no longer matters then, and the follow-up says what does.
void WarnNoWindow(const CheckContext& context, const CheckedCommand& command,
                  StartedProgram& started, const std::string& what, bool runsWhatItIsGiven) {
    started.showsNoInstallerWindow = true;
    if (command.wait || command.shell) return;  // installwait follows it; cmd's own line says it
    context.Warn(command.item.number, "no-installer-window",
                 "Item " + std::to_string(command.item.number) + " runs " + what +
                     ", which never shows a window of class InstallShield_Win: after it ends, "
                     "installseq searches for one for about a minute in vain before it goes on" +
                     (runsWhatItIsGiven ? " (unless what it runs leaves an InstallShield "
                                          "installer with its window open)"
                                        : "") +
                     "; the estimate counts that minute; " + ThroughInstallwait(command.item) +
                     ".");
}

// `mayWait`: it waits only if something asks (a message box), which the
// estimate does not count as waiting.
void WarnHolds(const CheckContext& context, const CheckedCommand& command,
               StartedProgram& started, const std::string& why, const std::string& fix,
               bool mayWait = false) {
    if (!mayWait) started.waitsForAClick = true;
    std::string held = "installseq waits for it without a time limit, so the run holds until "
                       "someone answers";
    if (command.wait && command.wait->timeLimitSeconds > 0)
        held = "installwait waits for it until its --time-limit of " +
               std::to_string(command.wait->timeLimitSeconds) +
               " s runs out and then ends it, unfinished";
    else if (command.wait)
        held = "installwait waits for it without a time limit, and installseq for installwait, "
               "so the run holds until someone answers";
    context.Warn(command.item.number, "installer-not-silent",
                 command.Subject() + " runs " + why + (mayWait ? " and may wait for a click: "
                                                               : " and waits for a click: ") +
                     held + "; " + fix + ".");
}

// The first word of the arguments that names a package, for the advice.
std::string PackageNamed(const std::string& arguments) {
    std::string word;
    for (std::size_t i = 0; i <= arguments.size(); ++i) {
        const char c = i < arguments.size() ? arguments[i] : ' ';
        if (c != ' ' && c != '\t') {
            word += c;
            continue;
        }
        if (ExtensionOf(word) == ".msi") return word;
        word.clear();
    }
    return "<package>.msi";
}

void CheckMsiexec(const CheckContext& context, const CheckedCommand& checked,
                  StartedProgram& started, const std::string& arguments) {
    const std::string path = checked.Key();
    const MsiexecCommand command = ReadMsiexecCommand(arguments);
    if (command.help || command.action.empty()) {
        WarnHolds(context, checked, started,
                  command.help ? "msiexec with /? (or /help), so msiexec shows its usage in a "
                                 "window"
                               : "msiexec with no package to act on (such as /i <package>), "
                                 "so msiexec shows its usage in a window",
                  "write " + checked.FixPrefix() + "msiexec /i " + PackageNamed(arguments) +
                      " /qn");
    } else if (command.ui == MsiexecCommand::Ui::Full) {
        WarnHolds(context, checked, started,
                  command.uiOption.empty()
                      ? "msiexec without a quiet display option (/qn, /quiet or /passive), so "
                        "Windows Installer shows the package's dialogs"
                      : "msiexec with " + command.uiOption + ", the full user interface, so "
                        "Windows Installer shows the package's dialogs",
                  (command.uiOption.empty() ? "add /qn to " + path
                                            : "write /qn instead of " + command.uiOption) +
                      " (or /passive for a progress bar)");
    } else if (command.ui == MsiexecCommand::Ui::EndDialog) {
        WarnHolds(context, checked, started,
                  "msiexec with " + command.uiOption + ", so Windows Installer shows a dialog "
                  "box at the end of the installation",
                  "write /qn (or /qb) without the +");
    }
    if (!context.image) return;
    for (const std::string& package : command.packages) {
        if (!checked.UnresolvedIn(package).empty()) continue;  // cannot tell where it is
        const ProgramLookup lookup = LookUpFile(*context.image, package);
        if (lookup.result != ProgramLookup::NotFound) continue;
        context.Warn(checked.item.number, "package-not-found",
                     checked.Subject() + " has msiexec install " + package +
                         ", which is not found below " + context.image->root +
                         " (standing for C:\\): msiexec cannot open it, so nothing is "
                         "installed; fix " + path + " or add the package to the image.");
    }
}

void CheckNsis(const CheckContext& context, const CheckedCommand& checked,
               StartedProgram& started) {
    const NsisCommand command = ReadNsisCommand(checked.line);
    if (command.silent) return;
    const std::string who = started.program + ", an NSIS installer, ";
    if (command.silentInFolder)
        WarnHolds(context, checked, started,
                  who + "with /S after /D=, which takes the rest of the line as the folder to "
                        "install to, so it shows its wizard",
                  "put /S before /D=");
    else if (command.lowerCaseSilent)
        WarnHolds(context, checked, started,
                  who + "with /s, which NSIS does not take for /S (its options are "
                        "case-sensitive), so it shows its wizard",
                  "write /S");
    else
        WarnHolds(context, checked, started, who + "without /S, so it shows its wizard",
                  "add /S (upper case, a word of its own, before any /D=)");
}

// The fix a warning offers: the Path with what is missing added, where that
// can be said for sure, or what to add.
std::string QuietFix(const CheckedCommand& command, const StartedProgram& started,
                     const std::string& add) {
    if (!started.quietLine.empty())
        return "write " + command.Key() + "=" + ValueToWrite(started.quietLine);
    return "add " + add + " to " + command.Key();
}

void CheckInno(const CheckContext& context, const CheckedCommand& checked, StartedProgram& started,
               const std::string& arguments) {
    const InnoCommand command = ReadInnoCommand(arguments);
    const std::string who = started.program + ", an Inno Setup installer, ";
    const std::string add = "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART";
    if (!command.silent)
        WarnHolds(context, checked, started,
                  who + "without /VERYSILENT or /SILENT, so it shows its wizard",
                  QuietFix(checked, started, add));
    else if (!command.suppressMessageBoxes)
        WarnHolds(context, checked, started,
                  who + "without /SUPPRESSMSGBOXES, so it still shows its message boxes (an "
                        "error, a file in use)",
                  QuietFix(checked, started, "/SUPPRESSMSGBOXES"), true);
}

void CheckBundle(const CheckContext& context, const CheckedCommand& checked,
                 StartedProgram& started, const std::string& arguments) {
    if (ReadBundleCommand(arguments).display != BundleCommand::Display::Full) return;
    WarnHolds(context, checked, started,
              started.program + ", a WiX bundle, without /quiet or /passive, so it shows its "
                                "own window",
              QuietFix(checked, started, "/quiet /norestart (or /passive /norestart for a "
                                         "progress bar)"));
}

// The response file an InstallScript setup reads when run with /s: /f1's,
// or setup.iss in the folder of setup.exe (InstallShield's "Setup.exe and
// Update.exe Command-Line Parameters": /f1 names another). Empty when it is
// not known where that is (a bare program name, a relative /f1).
std::string ResponseFileOf(const StartedProgram& started, const InstallShieldCommand& command) {
    if (command.responseFileGiven) return command.responseFile;
    const std::size_t slash = started.program.find_last_of("\\/");
    return slash == std::string::npos ? "" : started.program.substr(0, slash) + "\\setup.iss";
}

// Whether the response file is in the image: true, false, or not known (no
// --root, a %NAME% installwait expands, a place that cannot be looked at).
enum class Presence { There, Missing, NotKnown };

Presence ResponseFilePresence(const CheckContext& context, const CheckedCommand& checked,
                              const std::string& file) {
    if (!context.image || file.empty() || !checked.UnresolvedIn(file).empty())
        return Presence::NotKnown;
    const ProgramLookup lookup = LookUpFile(*context.image, file);
    if (lookup.result == ProgramLookup::Found) return Presence::There;
    return lookup.result == ProgramLookup::NotFound ? Presence::Missing : Presence::NotKnown;
}

// An InstallScript setup: /s plays a response file back, which must be
// there; without /s (or with /r) it shows its dialogs.
void CheckInstallScript(const CheckContext& context, const CheckedCommand& checked,
                        StartedProgram& started, const InstallShieldCommand& command,
                        Presence responseFile) {
    const std::string who = started.program + ", an InstallScript setup (InstallShield), ";
    std::string file = ResponseFileOf(started, command);
    if (file.empty()) file = "C:\\sysprep\\setup.iss";
    const std::string record = "record a response file once with " + started.program +
                               " /r /f1\"" + file + "\" (the answers to its dialogs), then run "
                               "it with /s /f1\"" + file + "\"";
    if (command.record) {
        WarnHolds(context, checked, started,
                  who + "with /r, which records a response file through its dialogs",
                  "remove /r and add /s, with the recorded file in /f1\"...\"");
    } else if (!command.silent) {
        WarnHolds(context, checked, started, who + "without /s, so it shows its dialogs",
                  started.quietLine.empty() ? record : QuietFix(checked, started, "/s"));
    }
    // The response file is read only with /s.
    if (responseFile != Presence::Missing || command.record || !command.silent) return;
    context.Warn(checked.item.number, "package-not-found",
                 checked.Subject() + " runs " + who + "which reads its answers from " + file +
                     (command.responseFileGiven ? " (/f1)" : " (setup.iss beside it, as no /f1 "
                                                             "names another)") +
                     " when run with /s; it is not found below " + context.image->root +
                     " (standing for C:\\), so the silent setup ends without installing; " +
                     record + ".");
}

// A launcher around a Windows Installer package: /s keeps the launcher's
// own dialogs away, /v"/qn" Windows Installer's.
void CheckInstallShieldMsi(const CheckContext& context, const CheckedCommand& checked,
                           StartedProgram& started, const InstallShieldCommand& command) {
    const std::string who =
        started.program + ", an InstallShield setup around a Windows Installer package, ";
    const MsiexecCommand msi = ReadMsiexecCommand(command.msiArguments);
    using Ui = MsiexecCommand::Ui;
    const bool msiQuiet = command.msiOptions > 0 && !msi.uiOption.empty() &&
                          msi.ui != Ui::Full && msi.ui != Ui::EndDialog;
    const std::string fix = QuietFix(checked, started, "/s /v\"/qn REBOOT=ReallySuppress\"");
    if (command.record)
        WarnHolds(context, checked, started,
                  who + "with /r, which records a response file through its dialogs",
                  "remove /r; " + fix);
    else if (!msiQuiet)
        WarnHolds(context, checked, started,
                  who + (command.msiOptions == 0
                             ? "without /v\"/qn\", so Windows Installer shows the package's dialogs"
                             : "whose /v passes msiexec no quiet display option (/qn), so "
                               "Windows Installer shows the package's dialogs"),
                  fix);
    else if (!command.silent)
        WarnHolds(context, checked, started,
                  who + "without /s, so the launcher shows its own dialogs first (such as the "
                        "choice of language)",
                  fix, true);
}

void CheckInstallShield(const CheckContext& context, const CheckedCommand& checked,
                        StartedProgram& started, const std::string& arguments) {
    const InstallShieldCommand command = ReadInstallShieldCommand(arguments);
    if (!command.readable) return;
    if (started.engineKind == InstallShieldKind::InstallScript)
        CheckInstallScript(context, checked, started, command,
                           ResponseFilePresence(context, checked, ResponseFileOf(started, command)));
    else if (started.engineKind == InstallShieldKind::Msi)
        CheckInstallShieldMsi(context, checked, started, command);
}

// With --root: the engine, told from the program's file.
void TellEngineFromFile(StartedProgram& started) {
    InstallerEngine engine;
    InstallShieldKind kind = InstallShieldKind::Unknown;
    if (started.imageFile.empty() || !DetectEngineOfFile(started.imageFile, &engine, &kind))
        return;
    started.engine = engine;
    started.engineKind = kind;
    started.engineSource = EngineSource::File;
}

// The quiet line for a command's arguments: the Path with them replaced.
// installwait's command is in the Path as written, its variables not
// expanded: the arguments must be there as they were read.
void SetQuietLine(const CheckedCommand& command, StartedProgram& started, QuietTarget target,
                  bool responseFileThere) {
    if (started.starts == Starts::No || started.argumentsAt > command.line.size()) return;
    // A comment written after the line is part of it: inline-comment comes first.
    if (InlineCommentAt(command.line, true) != std::string::npos) return;
    const std::string arguments = command.line.substr(started.argumentsAt);
    std::string quiet;
    if (!QuietArguments(target, arguments, responseFileThere, &quiet)) return;
    const std::string& path = command.item.path;
    std::size_t at = started.argumentsAt;
    // Switches added at the end go at the end of the Path as written.
    if (command.wait && quiet.compare(0, arguments.size(), arguments) == 0) {
        started.quietLine = path + quiet.substr(arguments.size());
        return;
    }
    if (command.wait) {
        const std::size_t tail = command.line.size() - started.argumentsAt;
        if (tail > path.size() || path.compare(path.size() - tail, tail, arguments) != 0 ||
            path.size() - tail < command.wait->commandAt)
            return;
        at = path.size() - tail;
    }
    started.quietLine = path.substr(0, at) + quiet;
}

}  // namespace

void CheckInstaller(const CheckContext& context, const CheckedCommand& command,
                    StartedProgram& started) {
    if (started.starts == Starts::No || started.program.empty()) return;
    TellEngineFromFile(started);
    if (const FileKind* kind = NotAProgram(started)) {
        started.starts = Starts::No;
        started.remark = std::string("not started: ") + kind->what + " is not a program";
        context.Warn(command.item.number, "not-a-program",
                     command.Subject() + " names " + started.program + ", " + kind->what +
                         ", as its program: Windows starts only programs (CreateProcessA fails "
                         "with error 193), so " + command.NothingStarts() + "; " +
                         RightWay(command, started, *kind) + ".");
        return;
    }
    std::string program, arguments;
    ProgramAndArguments(command, started, program, arguments);
    const KnownProgram* windows = WindowsProgram(started.program);
    const std::string extension = ExtensionOf(started.program);
    if (windows && windows->role == Role::Msiexec) {
        started.engine = InstallerEngine::Msi;
        started.engineSource = EngineSource::Command;
        SetQuietLine(command, started, QuietTarget::Msiexec, false);
        CheckMsiexec(context, command, started, arguments);
        CheckRestart(context, command, started, QuietTarget::Msiexec, arguments);
        WarnNoWindow(context, command, started, windows->what, false);
    } else if (windows && windows->role == Role::Wusa) {
        SetQuietLine(command, started, QuietTarget::Wusa, false);
        if (!WusaQuiet(arguments))
            WarnHolds(context, command, started,
                      "wusa without /quiet, so it asks whether to install the update",
                      QuietFix(command, started, "/quiet /norestart"));
        CheckRestart(context, command, started, QuietTarget::Wusa, arguments);
        WarnNoWindow(context, command, started, windows->what, false);
    } else if (windows) {
        WarnNoWindow(context, command, started, windows->what,
                     windows->role == Role::RunsWhatItIsGiven);
    } else if (extension == ".bat" || extension == ".cmd") {
        WarnNoWindow(context, command, started, "a batch file through cmd", true);
    } else if (started.engineSource == EngineSource::File &&
               started.engine == InstallerEngine::Nsis) {
        SetQuietLine(command, started, QuietTarget::Nsis, false);
        CheckNsis(context, command, started);
        WarnNoWindow(context, command, started, started.program + " (an NSIS installer)", false);
    } else if (started.engineSource == EngineSource::File &&
               started.engine == InstallerEngine::Inno) {
        SetQuietLine(command, started, QuietTarget::Inno, false);
        CheckInno(context, command, started, arguments);
        CheckRestart(context, command, started, QuietTarget::Inno, arguments);
        WarnNoWindow(context, command, started, started.program + " (an Inno Setup installer)", false);
    } else if (started.engineSource == EngineSource::File &&
               started.engine == InstallerEngine::Burn) {
        // A bundle's own window is no InstallShield_Win one, and it waits
        // for its packages: only a package that leaves an InstallShield
        // installer running would end the search.
        SetQuietLine(command, started, QuietTarget::Bundle, false);
        CheckBundle(context, command, started, arguments);
        CheckRestart(context, command, started, QuietTarget::Bundle, arguments);
        WarnNoWindow(context, command, started, started.program + " (a WiX bundle)", true);
    } else if (started.engineSource == EngineSource::File &&
               started.engine == InstallerEngine::InstallShield) {
        if (started.engineKind == InstallShieldKind::InstallScript) {
            const InstallShieldCommand read = ReadInstallShieldCommand(arguments);
            SetQuietLine(command, started, QuietTarget::InstallScript,
                         ResponseFilePresence(context, command, ResponseFileOf(started, read)) ==
                             Presence::There);
        } else if (started.engineKind == InstallShieldKind::Msi) {
            SetQuietLine(command, started, QuietTarget::InstallShieldMsi, false);
        }
        CheckInstallShield(context, command, started, arguments);
        if (started.engineKind == InstallShieldKind::Msi)
            CheckRestart(context, command, started, QuietTarget::InstallShieldMsi, arguments);
    }
}

std::string ExtensionOf(const std::string& program) {
    std::string name = FileNameOf(program);
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : LowerAscii(name.substr(dot));
}
