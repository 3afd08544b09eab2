// How the installers that an item runs read their own command lines: msiexec
// (Windows Installer), wusa (the Windows Update Standalone Installer), NSIS,
// Inno Setup, WiX bundles (Burn) and InstallShield setups; and the switches a
// command line lacks to run silently and without restarting the machine.
// Only reading here; what it means for the run is in checks_installer.cpp and
// checks_restart.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "planner/engine.h"

// What an installer is told about restarting the machine at its end: the
// last of its restart options.
enum class RestartOption {
    None,    // none given: the installer's default
    No,      // /norestart (msiexec, wusa, bundles), /NORESTART (Inno Setup)
    Force,   // /forcerestart: always restarts
    Prompt,  // /promptrestart (and wusa's /warnrestart): asks, or warns, first
};

// What msiexec is told, as its documented options have it: case-insensitive,
// written with "/" or "-", an option's value glued to it (/i"C:\a b\x.msi")
// or in the next word; quotes group words and are not part of a value.
struct MsiexecCommand {
    std::string action;  // the option that says what to do ("/i", "/package", "/x"...), as
                         // written, with what it acts on; empty: none, so msiexec shows
                         // its usage
    bool help;           // /? or /help: msiexec shows its usage
    // The packages it is to install or patch (/i, /package, /p, /update; a
    // list after /p or /update is split at ';'). A product code is no file
    // and is not among them.
    std::vector<std::string> packages;
    // The user interface level of the last display option; Full without one.
    enum class Ui {
        None,       // /q, /qn, /quiet: no user interface
        Basic,      // /qb, /qb-, /qb!, /passive: a progress bar, nothing to answer
        Reduced,    // /qr: no wizard and no dialog box at the end
        EndDialog,  // /qn+, /qb+: a dialog box at the end that waits for a click
        Full,       // /qf, or no display option: the package's own dialogs
    } ui;
    std::string uiOption;  // the display option as written; empty: none
    RestartOption restart;  // the last of /norestart, /forcerestart, /promptrestart
    // The value of the REBOOT property (REBOOT=..., the name in capitals as
    // Windows Installer's public properties are; quotes removed); empty: not set.
    std::string reboot;
};
MsiexecCommand ReadMsiexecCommand(const std::string& arguments);

// Whether Windows Installer may restart the machine at the end: not when
// /norestart is the last restart option, or none is given and REBOOT is
// ReallySuppress. Windows Installer documents /norestart as REBOOT=
// ReallySuppress, which suppresses every restart and restart prompt, those of
// the ForceReboot action too; REBOOT=Suppress leaves ForceReboot's, so it is
// not enough ("REBOOT property", "Command-Line Options", Windows Installer).
bool MsiexecMayRestart(const MsiexecCommand& command);
// Whether it restarts whatever the package needs: /forcerestart, or REBOOT=Force.
bool MsiexecForcesRestart(const MsiexecCommand& command);

// What wusa is told: /quiet (without it wusa asks before it installs) and its
// restart options (/norestart, /forcerestart, /promptrestart, /warnrestart;
// with /quiet and none of them it restarts by itself when the update needs it).
// Its options are compared without regard to case.
struct WusaCommand {
    bool quiet;
    RestartOption restart;
};
WusaCommand ReadWusaCommand(const std::string& arguments);
bool WusaQuiet(const std::string& arguments);

// What an NSIS installer makes of its whole command line: it skips its own
// name (quoted, or up to the first space) and takes /S, exactly so, as a word
// between spaces (not tabs) before /D=, which takes the rest of the line as
// the folder to install to. Measured with makensis's installers: /s, -S, "/S"
// and a tab before /S all show the wizard.
struct NsisCommand {
    bool silent;
    bool silentInFolder;   // a /S after /D=, which is part of the folder
    bool lowerCaseSilent;  // a /s, which NSIS does not take for /S
};
NsisCommand ReadNsisCommand(const std::string& commandLine);

// Whether an Inno Setup setup or uninstaller is told to run without its
// wizard: /SILENT or /VERYSILENT among its arguments, as a word of its own,
// whatever its case (Inno Setup's switches are not case-sensitive). Measured
// under Wine: without either, its wizard waits for a click; with them but
// without /SUPPRESSMSGBOXES, an error still asks in a message box.
// /NORESTART: "Prevents Setup from restarting the system following a
// successful installation, or after a Preparing to Install failure that
// requests a restart"; without it a silent setup that needs a restart asks
// "Reboot now?" in a message box, a very silent one restarts without asking
// (Inno Setup's help, "Setup Command Line Parameters"; its uninstaller takes
// /NORESTART too).
struct InnoCommand {
    bool silent;      // /SILENT or /VERYSILENT
    bool verySilent;  // /VERYSILENT
    bool suppressMessageBoxes;
    bool noRestart;
};
InnoCommand ReadInnoCommand(const std::string& arguments);

// What a WiX bundle's engine (Burn) makes of its arguments, split as
// CommandLineToArgvW splits them: options begin with "/" or "-" and are
// compared without regard to case. /q, /quiet, /s, /silent: no window;
// /passive: progress only; the last one counts. /norestart, /forcerestart,
// /promptrestart: the last one counts. With /quiet or /passive and none of
// them, Burn restarts the machine by itself when a package needs it
// (BOOTSTRAPPER_RESTART_AUTOMATIC; WiX's burn/engine/core.cpp, ParseCommandLine).
struct BundleCommand {
    enum class Display { Full, Passive, None } display;
    RestartOption restart;
};
BundleCommand ReadBundleCommand(const std::string& arguments);

// What an InstallShield setup launcher (setup.exe) is told. Its options begin
// with "/" or "-", take no blank before their value, and a value with blanks
// is quoted, a quote inside written \" ("Setup.exe and Update.exe Command-Line
// Parameters", InstallShield): /s silent, /r record a response file, /f1 the
// response file, /v what to pass to msiexec (the last of the launcher's own
// options).
struct InstallShieldCommand {
    bool readable;   // the quotes close; false: nothing below can be relied on
    bool silent;     // /s
    bool record;     // /r: it records a response file through its dialogs
    int msiOptions;  // how many /v
    std::string msiArguments;  // the last /v's value as msiexec gets it (\" as ")
    std::size_t msiAt, msiEnd;  // the last /v word's place in the arguments
    bool msiQuoted;  // that word is /v"...", its value in one pair of quotes
    bool responseFileGiven;     // /f1
    std::string responseFile;   // /f1's value, quotes removed
};
InstallShieldCommand ReadInstallShieldCommand(const std::string& arguments);

// The readers whose switches QuietArguments knows.
enum class QuietTarget {
    Msiexec, Wusa, Nsis, Inno, Bundle,
    InstallScript,     // an InstallScript setup: /s, its response file beside it or in /f1
    InstallShieldMsi,  // an InstallShield launcher around a package: /s /v"/qn ..."
};

// An installer's arguments (what follows its program in the command line,
// from the blank after it) with the switches added that it lacks to run
// silently and without restarting the machine; false, with *quiet empty, when
// nothing is missing, or when what to add cannot be said for sure: a display
// option that asks (/qf) or a restart option other than "no" written out, a
// quote left open, an InstallScript setup without a response file known to be
// there (responseFileThere), or a reading of the result that is not silent
// and restart-free. Only ever adds: the program and every argument stay as
// written (NSIS's /S goes before /D=, InstallShield's /s before /v, what /v
// passes into its quotes). A restart that only the engine's own data decides
// (NSIS, an InstallScript setup's response file) is left as it is.
bool QuietArguments(QuietTarget target, const std::string& arguments, bool responseFileThere,
                    std::string* quiet);
