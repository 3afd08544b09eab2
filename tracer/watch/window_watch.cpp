#include "tracer/watch/window_watch.h"

#include <cstdio>

#include "companion/json_text.h"
#include "tracer/trace_events.h"
#include "tracer/watch/run_processes.h"
#include "tracking/installer_window.h"

namespace {

// As installseq reads a window's class and title: 127 characters and the terminator.
const int WindowTextBuffer = 128;

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::string TitleOf(HWND window) {
    char title[WindowTextBuffer];
    title[0] = '\0';
    GetWindowTextA(window, title, sizeof title);
    return title;
}

SeenWindow& Remember(WatchState& state, HWND window) {
    auto found = state.windows.find(window);
    if (found != state.windows.end()) return found->second;
    SeenWindow seen{};
    char windowClass[WindowTextBuffer];
    windowClass[0] = '\0';
    GetClassNameA(window, windowClass, sizeof windowClass);
    seen.windowClass = windowClass;
    GetWindowThreadProcessId(window, &seen.pid);
    return state.windows.emplace(window, seen).first->second;
}

// The owners not yet known, looked up once each while they keep windows.
void LookUpOwners(WatchState& state, const std::vector<HWND>& windows, PollSnapshot& snapshot) {
    const DWORD self = GetCurrentProcessId();
    for (HWND window : windows) {
        const DWORD pid = state.windows[window].pid;
        if (pid == 0 || pid == self || FindRunProcess(state, pid)) continue;
        auto checked = state.notOfRun.find(pid);
        if (checked != state.notOfRun.end()) {
            checked->second = state.walk;
            continue;
        }
        const std::vector<SnapshotEntry>* list = SnapshotOfPoll(snapshot);
        if (!list || !AdoptIfOfRun(state, pid, *list)) state.notOfRun[pid] = state.walk;
    }
    for (auto entry = state.notOfRun.begin(); entry != state.notOfRun.end();) {
        if (entry->second != state.walk) entry = state.notOfRun.erase(entry);
        else ++entry;
    }
}

void WriteShown(WatchState& state, HWND window, SeenWindow& seen, bool visible, LONGLONG us) {
    seen.watched = true;
    seen.title = TitleOf(window);
    WriteEvent(state.trace, trace_event::WindowShown,
               {{"hwnd", HandleText(window)},
                {"class", JsonBytes(seen.windowClass)},
                {"title", JsonBytes(seen.title)},
                {"pid", seen.pid ? nlohmann::json(seen.pid) : nlohmann::json()},
                {"visible", visible}},
               us);
}

void WriteGone(WatchState& state, HWND window, SeenWindow& seen, LONGLONG us) {
    seen.watched = false;
    WriteEvent(state.trace, trace_event::WindowGone, {{"hwnd", HandleText(window)}}, us);
}

// What one window looks like in this walk against the last one.
void CompareWindow(WatchState& state, HWND window, SeenWindow& seen, LONGLONG us) {
    const bool installer = seen.windowClass == InstallerWindowClass;
    // An installer window is watched hidden or not: its visibility is read
    // only for its window-shown line (under Wine each read is a round trip
    // to the server).
    const bool readVisible = installer ? !seen.watched : IsLiveRunProcess(state, seen.pid);
    const bool visible = readVisible && IsWindowVisible(window);
    const bool watch = installer || visible;
    if (watch && !seen.watched) {
        WriteShown(state, window, seen, visible, us);
    } else if (watch) {
        const std::string title = TitleOf(window);
        // A window whose process is ending reads an empty title for a moment
        // before it goes: an empty title is written only when the next walk
        // still reads it.
        const bool firstEmpty = title.empty() && !seen.title.empty() && !seen.emptyTitleOnce;
        seen.emptyTitleOnce = firstEmpty;
        if (title != seen.title && !firstEmpty) {
            seen.title = title;
            WriteEvent(state.trace, trace_event::WindowTitle,
                       {{"hwnd", HandleText(window)}, {"title", JsonBytes(title)}}, us);
        }
    } else if (seen.watched) {
        WriteGone(state, window, seen, us);  // hidden, or its process has ended
    }
}

}  // namespace

std::string HandleText(HWND window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)));
    return text;
}

std::vector<HWND> ListTopLevelWindows() {
    std::vector<HWND> windows;
    windows.reserve(64);
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

void WalkWindows(WatchState& state, const std::vector<HWND>& windows, LONGLONG us,
                 PollSnapshot& snapshot) {
    ++state.walk;
    for (HWND window : windows) Remember(state, window).lastWalk = state.walk;
    LookUpOwners(state, windows, snapshot);
    for (auto entry = state.windows.begin(); entry != state.windows.end();) {
        if (entry->second.lastWalk == state.walk) {
            ++entry;
            continue;
        }
        if (entry->second.watched) WriteGone(state, entry->first, entry->second, us);
        entry = state.windows.erase(entry);
    }
    for (HWND window : windows) CompareWindow(state, window, state.windows[window], us);
}

bool IsInstallerWindow(const SeenWindow& window) { return window.windowClass == InstallerWindowClass; }

const std::string* WatchedTitleOf(const WatchState& state, DWORD pid) {
    const std::string* found = nullptr;
    for (const auto& entry : state.windows) {
        const SeenWindow& seen = entry.second;
        if (!seen.watched || seen.pid != pid) continue;
        if (seen.windowClass == InstallerWindowClass) return &seen.title;
        found = &seen.title;
    }
    return found;
}
