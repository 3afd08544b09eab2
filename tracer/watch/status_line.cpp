#include "tracer/watch/status_line.h"

#include <cstdio>

#include "companion/command_line.h"
#include "tracer/watch/run_processes.h"
#include "tracer/watch/window_watch.h"

namespace {

bool IsRegistryEditor(const std::string& image) {
    return lstrcmpiA(FileNameOf(image).c_str(), "regedit.exe") == 0;
}

std::string Duration(LONGLONG us) {
    const LONGLONG seconds = us / 1000000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

std::string ProcessText(const RunProcess& process) {
    const std::string name = process.image.empty() ? "?" : FileNameOf(process.image);
    return name + " (pid " + std::to_string(process.pid) + ")";
}

// installseq's items are its own children other than the registry editor; the
// count is the item number as long as every item started.
std::string RunText(WatchState& state, LONGLONG now, LONGLONG deadline) {
    const RunProcess& sequencer = state.processes.front();
    if (sequencer.ended) {
        const int live = LiveProcessCount(state);
        return "installseq ended; waiting up to " + std::to_string((deadline - now) / 1000000 + 1) +
               " s for " + std::to_string(live) + (live == 1 ? " process" : " processes") +
               " of the run still running";
    }
    int items = 0;
    const RunProcess* item = nullptr;
    const RunProcess* latest = nullptr;  // the latest process of the run still running
    for (const RunProcess& process : state.processes) {
        if (process.sequencer || process.imagePending || IsRegistryEditor(process.image)) continue;
        if (process.parent == sequencer.pid) {
            ++items;
            item = &process;
        }
        if (!process.ended) latest = &process;
    }
    if (!item) return "installseq running " + Duration(now - sequencer.startUs) + ", no item started yet";
    std::string text = "item " + std::to_string(items) + "  " + Duration(now - item->startUs) + "  ";
    const RunProcess* shown = !item->ended ? item : latest;
    if (!shown) return text + "no process of the run running (searching or pausing)";
    text += ProcessText(*shown);
    if (const std::string* title = WatchedTitleOf(state, shown->pid)) text += "  \"" + *title + "\"";
    return text;
}

void Show(StatusLine& status, std::string text) {
    CONSOLE_SCREEN_BUFFER_INFO screen;
    size_t width = 80;
    if (GetConsoleScreenBufferInfo(status.console, &screen) && screen.dwSize.X > 1)
        width = size_t(screen.dwSize.X);
    // One character short of the width, so that the line never wraps and \r
    // always goes back to its start.
    if (text.size() > width - 1) text.resize(width - 1);
    std::string line = "\r" + text;
    if (status.shown.size() > text.size()) line += std::string(status.shown.size() - text.size(), ' ');
    line += "\r" + text;
    DWORD written;
    WriteConsoleA(status.console, line.data(), DWORD(line.size()), &written, nullptr);
    status.shown = text;
}

}  // namespace

void OpenStatusLine(StatusLine& status) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    status.console = out && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode) ? out : nullptr;
    status.shown.clear();
}

void UpdateStatusLine(WatchState& state, LONGLONG leftRunningDeadlineUs) {
    if (!state.status.console || state.processes.empty()) return;
    const std::string text = "installtrace: " + RunText(state, TraceNowUs(state.trace),
                                                        leftRunningDeadlineUs);
    if (text != state.status.shown) Show(state.status, text);
}

void CloseStatusLine(StatusLine& status) {
    if (!status.console || status.shown.empty()) return;
    const std::string line = "\r" + std::string(status.shown.size(), ' ') + "\r";
    DWORD written;
    WriteConsoleA(status.console, line.data(), DWORD(line.size()), &written, nullptr);
    status.shown.clear();
}
