#include "tracer/watch/status_line.h"

#include <cstdio>

#include <memory>

#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "config/install_list.h"
#include "tracer/watch/dialog_watch.h"
#include "tracer/watch/run_processes.h"
#include "tracer/watch/window_watch.h"

namespace {

bool IsRegistryEditor(const std::string& image) {
    return LowerAscii(FileNameOf(image)) == "regedit.exe";
}

// The install list as installseq reads it: which programs each item may start.
std::vector<std::vector<std::string>> ItemPrograms() {
    char key[LanguageKeyCapacity + 1];
    ReadLanguageKey(key);
    std::unique_ptr<InstallList> list(new InstallList());
    ReadInstallList(ProfileFile, key, *list, nullptr);
    std::vector<std::vector<std::string>> items;
    for (int i = 0; i < ItemCount(*list); ++i) items.push_back(ProgramsOf(list->Items[i].Path));
    return items;
}

// The item a new child of installseq is for: the next one whose program it
// runs (the ones between did not start), else simply the next one.
int NextItem(const StatusLine& status, int item, const std::string& image) {
    const std::string name = LowerAscii(FileNameOf(image));
    for (size_t next = size_t(item); next < status.itemPrograms.size() && !name.empty(); ++next) {
        for (const std::string& program : status.itemPrograms[next])
            if (program == name) return int(next) + 1;
    }
    return item + 1;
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

// installseq's first child is the sys_hide.reg import; its other children but
// the arunonce.reg import are its items.
std::string RunText(WatchState& state, LONGLONG now, LONGLONG deadline) {
    const RunProcess& sequencer = state.processes.front();
    if (sequencer.ended) {
        const int live = LiveProcessCount(state);
        if (live == 0) return "installseq ended";
        return "installseq ended; waiting up to " + std::to_string((deadline - now) / 1000000 + 1) +
               " s for " + std::to_string(live) + (live == 1 ? " process" : " processes") +
               " of the run still running";
    }
    int item = 0, children = 0;
    const RunProcess* itemProcess = nullptr;
    const RunProcess* latest = nullptr;  // the latest process of the run still running
    for (const RunProcess& process : state.processes) {
        if (process.sequencer || process.imagePending) continue;
        if (process.parent == sequencer.pid && ++children > 1 && !IsRegistryEditor(process.image)) {
            item = NextItem(state.status, item, process.image);
            itemProcess = &process;
        }
        if (!process.ended && !IsRegistryEditor(process.image)) latest = &process;
    }
    if (!itemProcess)
        return "installseq running " + Duration(now - sequencer.startUs) + ", no item started yet";
    std::string text = "item " + std::to_string(item);
    if (!state.status.itemPrograms.empty())
        text += " of " + std::to_string(state.status.itemPrograms.size());
    text += "  " + Duration(now - itemProcess->startUs) + "  ";
    // A window that has waited 20 s unchanged is what holds the run: its
    // title first, which a narrow console still shows.
    if (const SeenWindow* dialog = WaitingDialog(state)) {
        const RunProcess* owner = FindRunProcess(state, dialog->pid);
        return text + "waits on a dialog: \"" + dialog->dialogTitle + "\", unchanged for " +
               Duration(now - dialog->dialogSinceUs) + ", of " + (owner ? ProcessText(*owner) : "?");
    }
    const RunProcess* shown = !itemProcess->ended ? itemProcess : latest;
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
    if (status.console) status.itemPrograms = ItemPrograms();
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
