#include "tracer/watch/dialog_watch.h"

#include <cstdio>

#include "companion/ascii_case.h"
#include "companion/json_text.h"
#include "tracer/trace_events.h"
#include "tracer/watch/run_processes.h"
#include "tracer/watch/window_watch.h"

namespace {

// A window's texts are read again at most this often.
const LONGLONG ReadEveryUs = 1000000;
const size_t MaxTexts = 64;
const size_t MaxButtons = 32;
// Each text is cut to 255 bytes.
const int TextBuffer = 256;
// Children looked at in one window, at most: a window with thousands of
// controls costs no more than this.
const int MaxChildren = 1024;
// How long another process may take to answer WM_GETTEXT. A window that does
// not answer in time is asked nothing more in that reading.
const UINT AnswerMs = 100;

struct DialogText {
    std::string title;
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
};

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Buttons are of class Button or of a class whose name ends so (TNewButton,
// TButton...); a group box is a Button too, but only a frame's caption.
bool IsButton(const std::string& lowerClass, LONG style) {
    if (lowerClass == "button") return (style & BS_TYPEMASK) != BS_GROUPBOX;
    return EndsWith(lowerClass, "button");
}

// An edit control's text is not its window's name: it is asked for it.
bool IsEditLike(const std::string& lowerClass) {
    return lowerClass.find("edit") != std::string::npos || lowerClass.find("memo") != std::string::npos;
}

// Reads a window's children: the visible ones, in the order Windows lists
// them, a hidden child's own children not at all (a wizard's other pages).
class ChildReader {
public:
    explicit ChildReader(std::unordered_map<HWND, std::string>& classes) : classes_(classes) {}

    void Read(HWND parent, DialogText& text) {
        for (HWND child = GetWindow(parent, GW_CHILD); child && looked_ < MaxChildren;
             child = GetWindow(child, GW_HWNDNEXT)) {
            ++looked_;
            const LONG style = GetWindowLongA(child, GWL_STYLE);
            if (!(style & WS_VISIBLE)) continue;
            AddText(child, style, text);
            Read(child, text);
        }
    }

private:
    const std::string& ClassOf(HWND window) {
        auto known = classes_.find(window);
        if (known != classes_.end()) return known->second;
        char name[TextBuffer] = "";
        GetClassNameA(window, name, sizeof name);
        return classes_.emplace(window, LowerAscii(name)).first->second;
    }

    std::string TextOf(HWND window, bool ask) {
        char text[TextBuffer] = "";
        DWORD_PTR copied = 0;
        if (ask && !unanswered_) {
            if (SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                                    SMTO_ABORTIFHUNG | SMTO_BLOCK, AnswerMs, &copied)) {
                text[sizeof text - 1] = '\0';
                return text;
            }
            unanswered_ = true;
        }
        // The name Windows keeps for the window: no message is sent.
        GetWindowTextA(window, text, sizeof text);
        return text;
    }

    void AddText(HWND child, LONG style, DialogText& text) {
        const std::string& lowerClass = ClassOf(child);
        const bool button = IsButton(lowerClass, style);
        std::vector<std::string>& list = button ? text.buttons : text.texts;
        if (list.size() >= (button ? MaxButtons : MaxTexts)) return;
        std::string value = TextOf(child, !button && IsEditLike(lowerClass));
        if (!value.empty()) list.push_back(value);
    }

    std::unordered_map<HWND, std::string>& classes_;
    int looked_ = 0;
    bool unanswered_ = false;
};

std::string Key(const DialogText& text) {
    std::string key = text.title;
    for (const std::string& value : text.texts) key += '\1' + value;
    key += '\2';
    for (const std::string& value : text.buttons) key += '\1' + value;
    return key;
}

nlohmann::json BytesList(const std::vector<std::string>& values) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& value : values) list.push_back(JsonBytes(value));
    return list;
}

// A window with nothing on it (a program's hidden-in-plain-sight main window
// of no size, such as Delphi's TApplication) waits for no one.
bool HasSomethingToRead(HWND window, const DialogText& text) {
    RECT area;
    if (!GetWindowRect(window, &area) || area.right <= area.left || area.bottom <= area.top)
        return false;
    return !text.title.empty() || !text.texts.empty() || !text.buttons.empty();
}

void ReadWindow(WatchState& state, HWND window, SeenWindow& seen, LONGLONG walkUs) {
    DialogText text;
    char title[TextBuffer] = "";
    GetWindowTextA(window, title, sizeof title);
    text.title = title;
    ChildReader(state.dialogChildClasses).Read(window, text);
    const std::string key = Key(text);
    if (!seen.dialogRead || key != seen.dialogText) {
        seen.dialogRead = true;
        seen.dialogText = key;
        seen.dialogTitle = text.title;
        seen.dialogSinceUs = walkUs;
        seen.dialogWritten = false;
    }
    if (seen.dialogWritten || walkUs - seen.dialogSinceUs < DialogQuietUs ||
        !HasSomethingToRead(window, text)) {
        return;
    }
    seen.dialogWritten = true;
    WriteEvent(state.trace, trace_event::Dialog,
               {{"hwnd", HandleText(window)},
                {"pid", seen.pid},
                {"title", JsonBytes(text.title)},
                {"texts", BytesList(text.texts)},
                {"buttons", BytesList(text.buttons)},
                {"since", double(seen.dialogSinceUs) / 1e6}},
               walkUs);
}

}  // namespace

void WatchDialogs(WatchState& state, LONGLONG walkUs) {
    for (auto& entry : state.windows) {
        SeenWindow& seen = entry.second;
        // The visible windows of the run; a window of the installer class is
        // watched hidden too, and its visibility is read only when it is due.
        if (!seen.watched || !IsLiveRunProcess(state, seen.pid)) {
            seen.dialogRead = seen.dialogWritten = false;
            seen.nextDialogReadUs = 0;  // read at once when it is watched again
            continue;
        }
        if (walkUs < seen.nextDialogReadUs) continue;
        seen.nextDialogReadUs = walkUs + ReadEveryUs;
        if (IsInstallerWindow(seen) && !IsWindowVisible(entry.first)) {
            seen.dialogRead = seen.dialogWritten = false;
            continue;
        }
        ReadWindow(state, entry.first, seen, walkUs);
    }
    // Child windows go with their dialogs: the classes are learnt again.
    if (state.dialogChildClasses.size() > 4096) state.dialogChildClasses.clear();
}

const SeenWindow* WaitingDialog(const WatchState& state) {
    const SeenWindow* waiting = nullptr;
    for (const auto& entry : state.windows) {
        const SeenWindow& seen = entry.second;
        if (seen.dialogWritten && (!waiting || seen.dialogSinceUs < waiting->dialogSinceUs))
            waiting = &seen;
    }
    return waiting;
}
