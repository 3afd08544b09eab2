// How the installers that an item runs read their own command lines: msiexec
// (Windows Installer), wusa (the Windows Update Standalone Installer) and an
// NSIS installer. Only reading here; what it means for the run is in
// checks_installer.cpp.
#pragma once

#include <string>
#include <vector>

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
};
MsiexecCommand ReadMsiexecCommand(const std::string& arguments);

// Whether a wusa command line has /quiet (without it wusa asks before it
// installs). Its options are compared without regard to case.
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
struct InnoCommand {
    bool silent;
    bool suppressMessageBoxes;
};
InnoCommand ReadInnoCommand(const std::string& arguments);
