// A stand-in for a setup launcher whose real installer goes on after it:
//   fake_installer.exe [OPTIONS] LOGFILE LABEL TITLE SHOW_AFTER_MS LIFE_MS [CLASS]
// starts a detached copy of itself as the installer and exits at once. The
// installer waits SHOW_AFTER_MS, shows a top-level window of class CLASS
// (default InstallShield_Win) titled TITLE, keeps it LIFE_MS milliseconds,
// then ends. Every step is logged. Options:
//   --breakaway     the installer is started outside the launcher's job
//                   (CREATE_BREAKAWAY_FROM_JOB), as some setup launchers do
//   --linger=MS     the launcher waits MS after starting the installer
//   --dialog=TEXT   the installer also shows a visible window of class
//                   AcmeDialog titled TEXT, beside its own
//   --retitle=TEXT  the installer's window takes the title TEXT halfway
//                   through its life
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "helper_log.h"

namespace {

struct Options {
    bool breakaway;
    DWORD lingerMs;
    const char* dialog;   // null: none
    const char* retitle;  // null: the title stays
};

// Leading --options, then the positional arguments from argv[*first] on.
Options ParseOptions(int argc, char** argv, int* first) {
    Options options = {false, 0, nullptr, nullptr};
    int i = *first;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--breakaway") == 0) options.breakaway = true;
        else if (std::strncmp(argv[i], "--linger=", 9) == 0) options.lingerMs = std::strtoul(argv[i] + 9, nullptr, 10);
        else if (std::strncmp(argv[i], "--dialog=", 9) == 0) options.dialog = argv[i] + 9;
        else if (std::strncmp(argv[i], "--retitle=", 10) == 0) options.retitle = argv[i] + 10;
    }
    *first = i;
    return options;
}

HWND ShowWindowOfClass(const char* windowClass, const char* title, DWORD style) {
    WNDCLASSA type = {};
    type.lpfnWndProc = DefWindowProcA;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = windowClass;
    RegisterClassA(&type);
    return CreateWindowA(windowClass, title, style, 0, 0, 200, 100, nullptr, nullptr,
                         type.hInstance, nullptr);
}

// Answers messages until the tick count reaches until, as a real installer does.
void PumpUntil(DWORD until) {
    for (DWORD now = GetTickCount(); int(until - now) > 0; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, until - now, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
}

int RunInstaller(const Options& options, const char* log, const char* label, const char* title,
                 DWORD showAfter, DWORD life, const char* windowClass) {
    LogEvent(log, "installer-start", label, title);
    Sleep(showAfter);
    HWND window = ShowWindowOfClass(windowClass, title, WS_OVERLAPPEDWINDOW);
    LogEvent(log, window ? "window-shown" : "window-failed", label, title);
    HWND dialog = nullptr;
    if (options.dialog) {
        dialog = ShowWindowOfClass("AcmeDialog", options.dialog, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        LogEvent(log, dialog ? "dialog-shown" : "dialog-failed", label, options.dialog);
    }
    const DWORD start = GetTickCount();
    if (options.retitle) {
        PumpUntil(start + life / 2);
        if (window) SetWindowTextA(window, options.retitle);
        LogEvent(log, "window-retitled", label, options.retitle);
    }
    PumpUntil(start + life);
    if (dialog) DestroyWindow(dialog);
    if (window) DestroyWindow(window);
    LogEvent(log, "installer-end", label, "");
    return 0;
}

// Starts this program again in installer mode, detached, and does not wait.
int RunLauncher(const Options& options, int first, int argc, char** argv) {
    const char* log = argv[first];
    const char* label = argv[first + 1];
    LogEvent(log, "launcher-start", label, GetCommandLineA());
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof module);
    char commandLine[2048];
    int length = std::snprintf(commandLine, sizeof commandLine, "\"%s\" --installer", module);
    // The installer's own options travel with it; the launcher's stay here.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--breakaway") == 0 || std::strncmp(argv[i], "--linger=", 9) == 0)
            continue;
        length += std::snprintf(commandLine + length, sizeof commandLine - length, " \"%s\"",
                                argv[i]);
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    const DWORD flags = DETACHED_PROCESS | (options.breakaway ? CREATE_BREAKAWAY_FROM_JOB : 0);
    if (CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        char error[32];
        std::snprintf(error, sizeof error, "%lu", GetLastError());
        LogEvent(log, "installer-failed", label, error);
    }
    Sleep(options.lingerMs);
    LogEvent(log, "launcher-end", label, "");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool installer = argc > 1 && std::strcmp(argv[1], "--installer") == 0;
    int first = installer ? 2 : 1;
    const Options options = ParseOptions(argc, argv, &first);
    if (argc - first < 5) return 2;
    if (installer) {
        return RunInstaller(options, argv[first], argv[first + 1], argv[first + 2],
                            std::strtoul(argv[first + 3], nullptr, 10),
                            std::strtoul(argv[first + 4], nullptr, 10),
                            argc - first > 5 ? argv[first + 5] : "InstallShield_Win");
    }
    return RunLauncher(options, first, argc, argv);
}
