#include "tracer/watch/console_stop.h"

#include "tracer/watch/watch_state.h"

namespace {

HANDLE volatile StopPort = nullptr;
volatile LONG StopSignal = -1;  // the first signal received, -1 for none

BOOL WINAPI OnConsoleSignal(DWORD signal) {
    InterlockedCompareExchange(&StopSignal, LONG(signal), -1);
    if (HANDLE port = StopPort) PostQueuedCompletionStatus(port, 0, StopKey, nullptr);
    if (signal == CTRL_C_EVENT || signal == CTRL_BREAK_EVENT) return TRUE;
    // After a closed console, a logoff or a shutdown the process is ended as
    // soon as this returns, or when Windows' time for it is up (about 5 s):
    // until then the main thread ends the trace and writes the reports, and
    // the process ends when it returns.
    Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void WatchConsoleSignals(HANDLE port) {
    StopPort = port;
    SetConsoleCtrlHandler(OnConsoleSignal, TRUE);
}

void StopPostingConsoleSignals() { StopPort = nullptr; }

const char* ConsoleStopReason() {
    switch (StopSignal) {
    case -1:
        return nullptr;
    case CTRL_C_EVENT:
        return "installtrace was interrupted (Ctrl+C); installseq and its installers go on";
    case CTRL_BREAK_EVENT:
        return "installtrace was interrupted (Ctrl+Break); installseq and its installers go on";
    case CTRL_CLOSE_EVENT:
        return "installtrace's console was closed; installseq and its installers go on";
    case CTRL_LOGOFF_EVENT:
        return "the user logged off";
    default:
        return "Windows is shutting down";
    }
}
