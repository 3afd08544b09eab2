// What an exit code means, for the installer engine of the process that ended
// with it: Windows Installer's codes, NSIS's error levels, Inno Setup's setup
// and uninstaller codes, installwait's own, and the Win32 and crash codes any
// program may end with. A code means failure or asks for a restart by its
// engine's rules.
#pragma once

#include <cstdint>
#include <string>

#include "tracer/report/trace.h"

enum class Engine {
    Unknown,
    WindowsInstaller,  // msiexec
    Nsis,
    InnoSetup,
    InnoUninstaller,   // unins000.exe
    InstallShield,
    InstallWait,       // installwait itself: its launcher or the process it hands the command to
};

// The engine of a process: the trace's "engine" field when it names one, else
// from the image's name (msiexec.exe; Inno Setup's is-*.tmp\*.tmp and
// unins*.exe; installwait.exe), else Unknown.
Engine EngineOf(const TracedProcess& process);
const char* EngineName(Engine engine);  // "Windows Installer", "NSIS", ...

// What else the trace tells about the process that ended with the code.
struct ExitContext {
    bool installerBusy = false;  // a msiexec of the item started while another installation ran
    // installwait ended without starting the command: its code is the Win32
    // error of that start (or its own, 87 or 1460).
    bool startFailed = false;
};

// "Windows Installer: a fatal error during the installation"; "" when the code
// has no meaning known for the engine (an unknown engine's small codes say
// nothing for sure).
std::string ExitMeaning(std::uint32_t code, Engine engine, const ExitContext& context = ExitContext());

bool IsFailureCode(std::uint32_t code, Engine engine);
bool IsRestartCode(std::uint32_t code, Engine engine);
