#include "waiter/hand_off.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "tracking/installer_window.h"
#include "waiter/command_start.h"
#include "waiter/console_output.h"
#include "waiter/process_tree.h"
#include "waiter/searcher.h"

namespace {

// While no searcher's handle shows up, the window stays this long after the
// launcher has ended: installseq searches for about a minute.
const DWORD UnfoundWindowMs = 60000;
// How often the searcher's handles are looked at while the command runs (once
// seen, its handle stays until this process ends: installseq waits on it), and
// once the command has ended.
const DWORD HandleCheckWhileRunningMs = 250;
const DWORD HandleCheckMs = 50;
// Where the searcher cannot be looked at, the window stays this long after the
// launcher has ended: installseq's first searches come half a second apart.
const DWORD UnwatchedWindowMs = 5000;

// What the launcher hands the follower, in one word of its command line: the
// pipe the follower reports on, the command's root process, job and port (0:
// none) as handle values, the Windows error of a start that failed (0: it
// started), and the title as hex bytes. The follower writes a byte to the pipe
// once its window is up; one that ends without writing closes it unwritten.
struct HandOffWord {
    HANDLE report;
    HANDLE root;
    HANDLE job;
    HANDLE port;
    DWORD startError;
    std::string title;
};

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

bool FromHex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        if (*end != '\0') return false;
        bytes += char(value);
    }
    return true;
}

std::string HandleText(HANDLE handle) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(handle)));
    return text;
}

bool ReadHandOffWord(const std::string& word, HandOffWord& handOff) {
    ULONG_PTR values[5];
    const char* at = word.c_str();
    for (ULONG_PTR& value : values) {
        char* end = nullptr;
        value = ULONG_PTR(std::strtoull(at, &end, 16));
        if (end == at || *end != ',') return false;
        at = end + 1;
    }
    handOff.report = reinterpret_cast<HANDLE>(values[0]);
    handOff.root = reinterpret_cast<HANDLE>(values[1]);
    handOff.job = reinterpret_cast<HANDLE>(values[2]);
    handOff.port = reinterpret_cast<HANDLE>(values[3]);
    handOff.startError = DWORD(values[4]);
    // Only a command that started has a process; one that did not, an error.
    return FromHex(at, handOff.title) &&
           (handOff.startError ? !handOff.root : GetProcessId(handOff.root) != 0);
}

std::string OwnPath() {
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return length > 0 && length < sizeof path ? std::string(path, length) : "installwait.exe";
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A hidden top-level window: installseq searches hidden windows too.
HWND CreateHandOffWindow(const std::string& title) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = InstallerWindowClass;
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, InstallerWindowClass, title.c_str(), WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}

// Handles the window's messages (a program that broadcasts a message to every
// top-level window waits for ours) until handle is signalled or timeoutMs has
// passed. True when it was signalled.
bool PumpUntil(HANDLE handle, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            const DWORD spent = GetTickCount() - start;
            if (spent >= timeoutMs) return false;
            left = timeoutMs - spent;
        }
        const DWORD result = handle ? MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_ALLINPUT)
                                    : MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT);
        if (handle && result == WAIT_OBJECT_0) return true;
        if (result == WAIT_FAILED) Sleep(HandleCheckMs);
    }
}

struct FollowThread {
    CommandRun* run;
    DWORD timeLimitMs;
    DWORD exitCode;
};

DWORD WINAPI FollowOnThread(LPVOID parameter) {
    FollowThread* follow = static_cast<FollowThread*>(parameter);
    follow->exitCode = FollowCommand(*follow->run, follow->timeLimitMs);
    return 0;
}

// Keeps the window after the command has ended until the searcher holds a
// handle to this process (it has found the window and waits for us), it has
// ended, or it has had the time to search and has not found the window.
void KeepWindowUntilFound(HANDLE searcher, DWORD readyTick, bool found) {
    if (found) return;
    if (!searcher) {
        const DWORD spent = GetTickCount() - readyTick;
        if (spent < UnwatchedWindowMs) PumpUntil(nullptr, UnwatchedWindowMs - spent);
        return;
    }
    for (;;) {
        if (SearcherHoldsHandleToUs(searcher)) return;
        if (GetTickCount() - readyTick >= UnfoundWindowMs) return;
        if (PumpUntil(searcher, HandleCheckMs)) return;  // the searcher has ended
    }
}

}  // namespace

unsigned long HandOver(const std::string& windowTitle, const WaitOptions& options, CommandRun* run,
                       DWORD startError) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE reportRead = nullptr, reportWrite = nullptr;
    PROCESS_INFORMATION follower = {};
    bool followed = CreatePipe(&reportRead, &reportWrite, &inherited, 0) != FALSE;
    if (followed) {
        SetHandleInformation(reportRead, HANDLE_FLAG_INHERIT, 0);
        if (run) InheritCommand(*run);
        std::string line = "\"" + OwnPath() + "\" --hand-off=" + HandleText(reportWrite) + "," +
                           HandleText(run ? run->root.hProcess : nullptr) + "," +
                           HandleText(run ? run->job : nullptr) + "," + HandleText(run ? run->port : nullptr) +
                           "," + HandleText(reinterpret_cast<HANDLE>(ULONG_PTR(startError))) + "," +
                           Hex(windowTitle);
        if (options.timeLimitSeconds) line += " --time-limit=" + std::to_string(options.timeLimitSeconds);
        line += " -- " + options.command;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        followed = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &follower) != FALSE;
        // Only the follower holds the pipe's writing end now: when it ends
        // without writing, the read below fails.
        CloseHandle(reportWrite);
    }
    if (!followed) {
        // Nothing to hand over to: the command is followed here, and installseq
        // searches its minute after it.
        if (reportRead) CloseHandle(reportRead);
        return run ? FollowCommand(*run, TimeLimitMs(options)) : startError;
    }
    if (run) ReleaseCommand(*run);
    CloseHandle(follower.hThread);
    char ready = 0;
    DWORD code = startError, read = 0;
    if (!ReadFile(reportRead, &ready, sizeof ready, &read, nullptr) || read != sizeof ready) {
        // No window: the follower follows the command to its end.
        WaitForSingleObject(follower.hProcess, INFINITE);
        if (!GetExitCodeProcess(follower.hProcess, &code)) code = GetLastError();
    }
    CloseHandle(follower.hProcess);
    CloseHandle(reportRead);
    return code;
}

unsigned long FollowHandedOver(const WaitOptions& options) {
    HandOffWord handOff;
    if (!ReadHandOffWord(options.handOff, handOff)) {
        WriteLine("installwait: --hand-off is installwait's own, not for use", true);
        return WaitExitBadUsage;
    }
    const bool started = handOff.startError == 0;
    CommandRun run = started ? CommandRunOf(handOff.root, handOff.job, handOff.port) : CommandRun{};
    const HANDLE searcher = OpenSearcher();
    // Without a window there is nothing to find: the launcher then waits until
    // this process ends, which follows the command to its end all the same.
    // A command that could not start is handed over too, so that installseq
    // goes on at once instead of searching its minute.
    const HWND window = CreateHandOffWindow(handOff.title);
    if (window) {
        const char ready = 1;
        DWORD written = 0;
        WriteFile(handOff.report, &ready, sizeof ready, &written, nullptr);
    }
    CloseHandle(handOff.report);
    const DWORD readyTick = GetTickCount();
    FollowThread follow = {&run, TimeLimitMs(options), handOff.startError};
    bool found = false;
    if (started) {
        const HANDLE thread = CreateThread(nullptr, 0, FollowOnThread, &follow, 0, nullptr);
        if (thread) {
            // Whether installseq has found the window is looked at meanwhile,
            // so that the end of a long command costs no search of handles.
            while (!PumpUntil(thread, found || !searcher ? INFINITE : HandleCheckWhileRunningMs))
                found = window && SearcherHoldsHandleToUs(searcher);
            CloseHandle(thread);
        } else {
            FollowOnThread(&follow);
        }
    }
    if (window) {
        KeepWindowUntilFound(searcher, readyTick, found);
        DestroyWindow(window);
    }
    if (searcher) CloseHandle(searcher);
    return follow.exitCode;
}
