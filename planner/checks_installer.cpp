// What an item's program is and how its installer engine behaves in a run: a
// file that Windows cannot start as a program; the engine, told from the
// command (msiexec) or, with --root, from the program's file; an installer
// that waits for a click; a package that msiexec cannot find; and the minute
// of searching after an installer that never shows a window of class
// InstallShield_Win. The installers' own command lines are read in
// installer_command.cpp.
#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "planner/checks.h"
#include "planner/installer_command.h"

namespace {

std::string Number(const PlannedItem& item) { return std::to_string(item.number); }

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

// The extension of the file Windows opens: the periods and blanks at the end
// of a name are removed (setup.msi. opens setup.msi; measured under Wine
// too), lower-cased; empty without one.
std::string ExtensionOf(const std::string& program) {
    std::string name = FileNameOf(program);
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : LowerAscii(name.substr(dot));
}

// What the item's program is if it is no program: by its name, or with
// --root by its content (a package named setup.exe is still a package:
// Windows goes by the content, and fails with error 193 here as well,
// measured under Wine).
const FileKind* NotAProgram(const PlannedItem& item) {
    std::string extension = ExtensionOf(item.program);
    if (item.engineSource == EngineSource::File && item.engine == InstallerEngine::Msi)
        extension = ".msi";
    for (const FileKind& kind : NotPrograms)
        if (extension == kind.extension) return &kind;
    return nullptr;
}

// The program as the command line writes it (quoted where it has a blank),
// and the arguments after it.
void ProgramAndArguments(const PlannedItem& item, std::string& program, std::string& arguments) {
    const ProgramSplit split = SplitCommandLine(item.path);
    program = item.program;
    arguments.clear();
    if (!split.candidates.empty() && split.candidates[split.intended] == item.program) {
        program = Trimmed(item.path.substr(0, split.argumentsAt));
        arguments = item.path.substr(split.argumentsAt);
    }
    if (program.find(' ') != std::string::npos && program[0] != '"')
        program = "\"" + program + "\"";
}

// The Path that runs the file as it is meant to run, or what to do instead.
std::string RightWay(const PlannedItem& item, const FileKind& kind) {
    std::string file, arguments;
    ProgramAndArguments(item, file, arguments);
    const std::string path = "Path" + Number(item) + "=";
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

void WarnNoWindow(const CheckContext& context, PlannedItem& item, const std::string& what,
                  bool runsWhatItIsGiven) {
    item.searchedInVain = true;
    context.Warn(item.number, "no-installer-window",
                 "Item " + Number(item) + " runs " + what +
                     ", which never shows a window of class InstallShield_Win: after it ends, "
                     "installseq searches for one for about a minute in vain before it goes on" +
                     (runsWhatItIsGiven ? " (unless what it runs leaves an InstallShield "
                                          "installer with its window open)"
                                        : "") +
                     "; the estimate counts that minute, and nothing in the list shortens it.");
}

void WarnHolds(const CheckContext& context, PlannedItem& item, const std::string& why,
               const std::string& fix) {
    item.waitsForAClick = true;
    context.Warn(item.number, "installer-not-silent",
                 "Item " + Number(item) + " runs " + why +
                     " and waits for a click: installseq waits for it without a time limit, so "
                     "the run holds until someone answers; " + fix + ".");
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

void CheckMsiexec(const CheckContext& context, PlannedItem& item, const std::string& arguments) {
    const std::string path = "Path" + Number(item);
    const MsiexecCommand command = ReadMsiexecCommand(arguments);
    if (command.help || command.action.empty()) {
        WarnHolds(context, item,
                  command.help ? "msiexec with /? (or /help), so msiexec shows its usage in a "
                                 "window"
                               : "msiexec with no package to act on (such as /i <package>), "
                                 "so msiexec shows its usage in a window",
                  "write " + path + "=msiexec /i " + PackageNamed(arguments) + " /qn");
    } else if (command.ui == MsiexecCommand::Ui::Full) {
        WarnHolds(context, item,
                  command.uiOption.empty()
                      ? "msiexec without a quiet display option (/qn, /quiet or /passive), so "
                        "Windows Installer shows the package's dialogs"
                      : "msiexec with " + command.uiOption + ", the full user interface, so "
                        "Windows Installer shows the package's dialogs",
                  (command.uiOption.empty() ? "add /qn to " + path
                                            : "write /qn instead of " + command.uiOption) +
                      " (or /passive for a progress bar)");
    } else if (command.ui == MsiexecCommand::Ui::EndDialog) {
        WarnHolds(context, item,
                  "msiexec with " + command.uiOption + ", so Windows Installer shows a dialog "
                  "box at the end of the installation",
                  "write /qn (or /qb) without the +");
    }
    if (!context.image) return;
    for (const std::string& package : command.packages) {
        const ProgramLookup lookup = LookUpFile(*context.image, package);
        if (lookup.result != ProgramLookup::NotFound) continue;
        context.Warn(item.number, "package-not-found",
                     "Item " + Number(item) + " has msiexec install " + package +
                         ", which is not found below " + context.image->root +
                         " (standing for C:\\): msiexec cannot open it, so nothing is "
                         "installed; fix " + path + " or add the package to the image.");
    }
}

void CheckNsis(const CheckContext& context, PlannedItem& item) {
    const NsisCommand command = ReadNsisCommand(item.path);
    if (command.silent) return;
    const std::string who = item.program + ", an NSIS installer, ";
    if (command.silentInFolder)
        WarnHolds(context, item,
                  who + "with /S after /D=, which takes the rest of the line as the folder to "
                        "install to, so it shows its wizard",
                  "put /S before /D=");
    else if (command.lowerCaseSilent)
        WarnHolds(context, item,
                  who + "with /s, which NSIS does not take for /S (its options are "
                        "case-sensitive), so it shows its wizard",
                  "write /S");
    else
        WarnHolds(context, item, who + "without /S, so it shows its wizard",
                  "add /S (upper case, a word of its own, before any /D=)");
}

// With --root: the engine, told from the program's file.
void TellEngineFromFile(PlannedItem& item) {
    InstallerEngine engine;
    if (item.imageFile.empty() || !DetectEngineOfFile(item.imageFile, &engine)) return;
    item.engine = engine;
    item.engineSource = EngineSource::File;
}

}  // namespace

void CheckInstaller(const CheckContext& context, PlannedItem& item) {
    if (item.starts == Starts::No || item.program.empty()) return;
    TellEngineFromFile(item);
    const std::string n = Number(item);
    if (const FileKind* kind = NotAProgram(item)) {
        item.starts = Starts::No;
        item.remark = std::string("not started: ") + kind->what + " is not a program";
        context.Warn(item.number, "not-a-program",
                     "Item " + n + " names " + item.program + ", " + kind->what +
                         ", as its program: Windows starts only programs (CreateProcessA fails "
                         "with error 193), so nothing is started and the item costs only its "
                         "pause; " + RightWay(item, *kind) + ".");
        return;
    }
    std::string program, arguments;
    ProgramAndArguments(item, program, arguments);
    const KnownProgram* windows = WindowsProgram(item.program);
    const std::string extension = ExtensionOf(item.program);
    if (windows && windows->role == Role::Msiexec) {
        item.engine = InstallerEngine::Msi;
        item.engineSource = EngineSource::Command;
        CheckMsiexec(context, item, arguments);
        WarnNoWindow(context, item, windows->what, false);
    } else if (windows && windows->role == Role::Wusa) {
        if (!WusaQuiet(arguments))
            WarnHolds(context, item,
                      "wusa without /quiet, so it asks whether to install the update",
                      "add /quiet /norestart to Path" + n);
        WarnNoWindow(context, item, windows->what, false);
    } else if (windows) {
        WarnNoWindow(context, item, windows->what, windows->role == Role::RunsWhatItIsGiven);
    } else if (extension == ".bat" || extension == ".cmd") {
        WarnNoWindow(context, item, "a batch file through cmd", true);
    } else if (item.engineSource == EngineSource::File && item.engine == InstallerEngine::Nsis) {
        CheckNsis(context, item);
        WarnNoWindow(context, item, item.program + " (an NSIS installer)", false);
    }
}
