/*
 * Turns an exit code into a readable meaning, using constant tables of code and text pairs chosen
 * by the Engine a traced process is judged to have. EngineOf picks the engine from the trace's
 * engine field, else from the image name. ExitMeaning then looks in that engine's own table first
 * and falls back to the Win32 and crash tables, adding a note from ExitContext when Windows
 * Installer was busy. IsFailureCode and IsRestartCode classify the same code by the engine's rules
 * without producing text.
 */
#include "tracer/report/exit_meaning.h"

#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "companion/wait_command.h"

namespace {

// One row of a lookup table. Text points to a string literal, so rows own nothing.
struct Meaning {
    std::uint32_t code;
    const char* text;
};

// Windows Installer's codes (msiexec's exit code is the installation's result).
const Meaning WindowsInstallerCodes[] = {
    {0, "success"},
    {1601, "the Windows Installer service could not be reached"},
    {1602, "the user cancelled the installation"},
    {1603, "a fatal error during the installation"},
    {1604, "the installation was suspended, unfinished"},
    {1605, "the product is not installed (the action is only for installed products)"},
    {1612, "the product's installation source is not available"},
    {1618, "another installation was already under way"},
    {1619, "the package could not be opened (not there, or not readable)"},
    {1620, "the package could not be opened: it is not a valid Windows Installer package"},
    {1622, "the log file could not be opened"},
    {1624, "a transform could not be applied"},
    {1625, "the installation is forbidden by system policy"},
    {1633, "the package does not support this processor type"},
    {1635, "the patch package could not be opened"},
    {1636, "the patch package is not valid"},
    {1638, "another version of this product is already installed"},
    {1639, "a command-line argument is not valid"},
    {1641, "success, and Windows Installer has started a restart"},
    {1642, "the patch's target product is not installed, or not in the version the patch updates"},
    {1643, "the patch is forbidden by system policy"},
    {3010, "success, but a restart is required to finish"},
};

// Win32 errors a start or a child commonly ends with: unambiguous numbers
// only, beyond the small codes programs use for their own meanings.
const Meaning Win32Codes[] = {
    {87, "a parameter is not valid"},
    {193, "not a program Windows can run"},
    {740, "it needs elevation (administrator rights) to start"},
    {1223, "the operation was cancelled by the user (such as at the elevation prompt)"},
    {1460, "a time limit ran out"},
};

// The small Win32 codes, which mean these only where the code is known to be
// a Win32 error (a start that failed).
const Meaning Win32StartCodes[] = {
    {2, "the file was not found"},
    {3, "the folder was not found"},
    {5, "access was denied"},
};

// A process ended by an exception or by Windows: NTSTATUS values no program
// returns as a code of its own.
const Meaning CrashCodes[] = {
    {0xC0000005u, "it crashed: access violation"},
    {0xC00000FDu, "it crashed: stack overflow"},
    {0xC0000135u, "it could not start: a DLL it needs was not found"},
    {0xC0000142u, "it could not start: a DLL failed to initialize"},
    {0xC000013Au, "it was ended by Ctrl+C or by closing its console"},
    {0xC0000374u, "it crashed: the heap is corrupt"},
    {0xC0000409u, "it ended itself at once (fail-fast: a stack buffer overrun or a fatal check)"},
};

// NSIS's error levels.
const Meaning NsisCodes[] = {
    {0, "normal execution, no error"},
    {1, "the installation was cancelled by the user"},
    {2, "the installation was aborted by the installer's script"},
};

// Inno Setup's setup codes, as its documentation gives them.
const Meaning InnoSetupCodes[] = {
    {0, "Setup ran to completion (or only showed its help)"},
    {1, "Setup could not initialize"},
    {2, "cancelled before the installation began (Cancel in the wizard, or No to its first question)"},
    {3, "a fatal error while moving to the next phase of the installation (out of memory or "
        "Windows resources)"},
    {4, "a fatal error during the installation itself"},
    {5, "cancelled during the installation, or Abort chosen at an Abort-Retry-Ignore message"},
    {6, "ended from the debugger of Inno Setup's compiler"},
    {7, "its Preparing to Install stage found that Setup cannot go on"},
    {8, "its Preparing to Install stage found that Setup cannot go on until Windows is restarted"},
};

// A linear scan that returns the first row with an equal code, or null when none matches. The
// tables are small and each code appears once per table.
const char* Find(const Meaning* table, size_t count, std::uint32_t code) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code) return table[i].text;
    return nullptr;
}

// Takes the array by reference so the row count comes from the array type and cannot drift from
// the table.
template <size_t N>
const char* Find(const Meaning (&table)[N], std::uint32_t code) {
    return Find(table, N, code);
}

bool StartsWith(const std::string& text, const char* prefix) {
    // rfind starting at position 0 can only match at the very start, so this tests for a prefix
    // without searching the rest of the text.
    return text.rfind(prefix, 0) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    // The size check comes first so the offset given to compare cannot wrap below zero.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Inno Setup runs its setup as is-XXXXX.tmp\<name>.tmp in the temporary folder.
bool IsInnoSetupStage(const std::string& image) {
    const std::string path = LowerAscii(image);
    const std::string name = FileNameOf(path);
    // A bare name with no folder before it fails here, which also keeps the subtraction below from
    // wrapping.
    if (!EndsWith(name, ".tmp") || path.size() <= name.size()) return false;
    // Drops the name and the one character before it, the separator, then takes the last part of
    // what remains. For "...\is-ab.tmp\setup.tmp" the folder is "is-ab.tmp", which passes both
    // checks.
    const std::string folder = FileNameOf(path.substr(0, path.size() - name.size() - 1));
    return StartsWith(folder, "is-") && EndsWith(folder, ".tmp");
}

// Inno Setup's uninstaller is unins000.exe (unins001.exe...), which hands its
// work to a copy of itself, iu-XXXXX.tmp\_unins.tmp in the temporary folder.
bool IsInnoUninstaller(const std::string& name) {
    return (StartsWith(name, "unins") && EndsWith(name, ".exe")) || name == "_unins.tmp";
}

// The order matters: the unambiguous Win32 codes come first, then the small codes 2, 3 and 5 only
// when the code is known to come from a failed start, then the crash codes. Null when nothing
// matches, so with startError false, code 5 finds no text.
const char* Win32Text(std::uint32_t code, bool startError) {
    const char* text = Find(Win32Codes, code);
    if (!text && startError) text = Find(Win32StartCodes, code);
    return text ? text : Find(CrashCodes, code);
}

std::string Win32Meaning(std::uint32_t code, bool startError) {
    const char* text = Win32Text(code, startError);
    // An unknown code yields "", which callers pass on as "no known meaning".
    return text ? std::string("Windows: ") + text : "";
}

std::string WithBusy(std::string meaning, std::uint32_t code, const ExitContext& context) {
    // An empty meaning stays empty, so the busy note is never added to a code with no text.
    if (!context.installerBusy || meaning.empty()) return meaning;
    if (code == 1618) return meaning + "; Windows Installer was busy with another installation as its msiexec started";
    if (code == 1603)
        return meaning + "; Windows Installer was busy with another installation as its msiexec started, "
                         "a common cause of it";
    return meaning;
}

}  // namespace

Engine EngineOf(const TracedProcess& process) {
    const std::string image = process.image ? *process.image : std::string();
    const std::string name = LowerAscii(FileNameOf(image));
    // Checked before the engine field, so installwait is recognised whatever the trace says about
    // its file.
    if (name == WaitProgramName) return Engine::InstallWait;
    if (process.engine) {
        const std::string& engine = *process.engine;
        if (engine == "msi") return Engine::WindowsInstaller;
        if (engine == "nsis") return Engine::Nsis;
        // The trace's "inno" does not tell setup from uninstaller, so the image name decides.
        if (engine == "inno") return IsInnoUninstaller(name) ? Engine::InnoUninstaller : Engine::InnoSetup;
        if (engine == "installshield") return Engine::InstallShield;
        // "unknown": the file says nothing; its name still may.
    }
    // Reached when the engine field is absent or names none of the engines above; the name checks
    // then decide.
    if (name == "msiexec.exe") return Engine::WindowsInstaller;
    if (IsInnoUninstaller(name)) return Engine::InnoUninstaller;
    if (IsInnoSetupStage(image)) return Engine::InnoSetup;
    return Engine::Unknown;
}

const char* EngineName(Engine engine) {
    switch (engine) {
        case Engine::WindowsInstaller: return "Windows Installer";
        case Engine::Nsis: return "NSIS";
        case Engine::InnoSetup: return "Inno Setup";
        case Engine::InnoUninstaller: return "Inno Setup's uninstaller";
        case Engine::InstallShield: return "InstallShield";
        case Engine::InstallWait: return "installwait";
        // Unknown leaves the switch and shares the fallback "unknown" with any value outside the
        // enumerators.
        case Engine::Unknown: break;
    }
    return "unknown";
}

std::string ExitMeaning(std::uint32_t code, Engine engine, const ExitContext& context) {
    const char* text = nullptr;
    switch (engine) {
        case Engine::WindowsInstaller:
            if ((text = Find(WindowsInstallerCodes, code)))
                return WithBusy(std::string("Windows Installer: ") + text, code, context);
            // Small codes such as 2 or 5 get no Win32 text here, since msiexec's code is not known
            // to be a Win32 error.
            return Win32Meaning(code, false);
        case Engine::Nsis:
            if ((text = Find(NsisCodes, code))) return std::string("NSIS: ") + text;
            // Crash codes do not overlap Win32Codes, so Win32Meaning yields the crash text. Any
            // other code gets the generic text, so an NSIS code never maps to "".
            if (Find(CrashCodes, code)) return Win32Meaning(code, false);
            return "NSIS: an error level its script set";
        case Engine::InnoSetup:
            if ((text = Find(InnoSetupCodes, code))) return std::string("Inno Setup: ") + text;
            if (Find(CrashCodes, code)) return Win32Meaning(code, false);
            return "Inno Setup: not a code it documents; any code but 0 means Setup did not run to completion";
        case Engine::InnoUninstaller:
            if (code == 0)
                return "Inno Setup's uninstaller: it ran to completion (it hands the work to a copy of "
                       "itself, which can still run when this code comes)";
            if (Find(CrashCodes, code)) return Win32Meaning(code, false);
            return "Inno Setup's uninstaller: it did not run to completion (cancelled, or a fatal error)";
        case Engine::InstallWait:
            // A code 0 after a failed start carries no meaning, so it gives "".
            if (code == 0) return context.startFailed ? "" : "installwait: its command ended with 0";
            if (code == WaitExitTimeLimit)
                return "installwait: its --time-limit ran out, and it ended the command's processes";
            // Bad usage is reported only when the command never started; otherwise the same number
            // may be the command's own code.
            if (code == WaitExitBadUsage && context.startFailed)
                return "installwait: bad usage (no command, an unknown option or a bad value)";
            // Here the code is the start's Win32 error, so the small codes apply. For code 2 this
            // gives "installwait could not start the command: the file was not found", and a code
            // in no table is shown as its number.
            if (context.startFailed) {
                if (const char* win32 = Win32Text(code, true))
                    return std::string("installwait could not start the command: ") + win32;
                return "installwait could not start the command (Win32 error " + std::to_string(code) + ")";
            }
            // Otherwise the code is the command's own, read like any program's.
            return Win32Meaning(code, false);
        case Engine::InstallShield:
        case Engine::Unknown:
            // Setups that wrap a Windows Installer package pass its code on.
            if ((text = Find(WindowsInstallerCodes, code)) && code != 0)
                return WithBusy(std::string("Windows Installer's code, passed on: ") + text, code, context);
            return Win32Meaning(code, false);
    }
    // Reached only for an Engine value outside the enumerators.
    return "";
}

// Code 0 is never a failure. For NSIS and both Inno engines, every other code is a failure, so
// 3010 from NSIS counts as a failure while 3010 from Windows Installer does not.
bool IsFailureCode(std::uint32_t code, Engine engine) {
    if (code == 0) return false;
    switch (engine) {
        case Engine::Nsis:
        case Engine::InnoSetup:
        case Engine::InnoUninstaller:
            return true;
        default:
            return !IsRestartCode(code, engine);
    }
}

bool IsRestartCode(std::uint32_t code, Engine engine) {
    // Only 3010 and 1641 ask for a restart, and only for the engines that can pass Windows
    // Installer's codes on. NSIS and Inno never ask for one.
    if (code != 3010 && code != 1641) return false;
    return engine == Engine::WindowsInstaller || engine == Engine::InstallShield ||
           engine == Engine::Unknown || engine == Engine::InstallWait;
}
