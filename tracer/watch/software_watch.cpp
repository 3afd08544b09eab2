#include "tracer/watch/software_watch.h"

#include "companion/ascii_case.h"
#include "companion/json_text.h"
#include "tracer/trace_events.h"
#include "tracer/watch/system_text.h"

namespace {

const char UninstallPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Where the Uninstall key is made when it is not there (a user's often is not).
const char UninstallParentPath[] = "Software\\Microsoft\\Windows\\CurrentVersion";
// An entry's values live in its own subkey: the whole tree is watched, for
// subkeys made or removed and values written.
const DWORD ChangeFilter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
// Without notification a view is read again at most once a second.
const LONGLONG RereadUs = 1000000;
// A value beyond this is not an installed program's name or folder.
const DWORD MaxValueBytes = 64 * 1024;

bool IsWindows64() {
    if (sizeof(void*) == 8) return true;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// A text value (REG_SZ or REG_EXPAND_SZ, as written, up to its first zero);
// none when it is missing, of another type or cannot be read.
std::optional<std::string> TextValue(HKEY key, const char* name) {
    std::string data(256, '\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = DWORD(data.size());
        const LONG result =
            RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data[0]), &size);
        if (result == ERROR_MORE_DATA && size <= MaxValueBytes) {
            data.assign(size + 1, '\0');  // it may still grow before the next reading
            continue;
        }
        if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) break;
        data.resize(size);
        return data.substr(0, data.find('\0'));
    }
    return std::nullopt;
}

bool FlagValue(HKEY key, const char* name) {
    DWORD value = 0, type = 0, size = sizeof value;
    return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
               ERROR_SUCCESS &&
           type == REG_DWORD && value != 0;
}

// Every entry of the open Uninstall key. ERROR_SUCCESS, or why not.
LONG ReadEntries(const UninstallView& view, std::map<std::string, UninstallEntry>& entries) {
    for (DWORD index = 0;; ++index) {
        char name[256];  // a key's name has at most 255 characters
        DWORD length = sizeof name;
        const LONG listed =
            RegEnumKeyExA(view.key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (listed == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (listed != ERROR_SUCCESS) return listed;
        UninstallEntry entry{};
        entry.key.assign(name, length);
        HKEY sub;
        const LONG opened = RegOpenKeyExA(view.key, entry.key.c_str(), 0, KEY_QUERY_VALUE | view.view, &sub);
        if (opened == ERROR_FILE_NOT_FOUND) continue;  // removed since it was listed
        if (opened == ERROR_SUCCESS) {
            entry.name = TextValue(sub, "DisplayName");
            entry.version = TextValue(sub, "DisplayVersion");
            entry.publisher = TextValue(sub, "Publisher");
            entry.location = TextValue(sub, "InstallLocation");
            entry.windowsInstaller = FlagValue(sub, "WindowsInstaller");
            RegCloseKey(sub);
        }
        entries[LowerAscii(entry.key)] = entry;
    }
}

nlohmann::json TextField(const std::optional<std::string>& value) {
    return value ? JsonBytes(*value) : nlohmann::json();
}

nlohmann::json EntryFields(const char* change, const UninstallView& view, const UninstallEntry& entry) {
    return {{"change", change},
            {"view", view.name},
            {"key", JsonBytes(entry.key)},
            {"name", TextField(entry.name)},
            {"version", TextField(entry.version)},
            {"publisher", TextField(entry.publisher)},
            {"location", TextField(entry.location)},
            {"windows_installer", entry.windowsInstaller}};
}

bool SameEntry(const UninstallEntry& a, const UninstallEntry& b) {
    return a.key == b.key && a.name == b.name && a.version == b.version &&
           a.publisher == b.publisher && a.location == b.location &&
           a.windowsInstaller == b.windowsInstaller;
}

// Writes what differs between the entries last seen and these, then keeps these.
void WriteChanges(UninstallView& view, std::map<std::string, UninstallEntry>& now, TraceFile& trace) {
    const LONGLONG seenUs = TraceNowUs(trace);
    auto before = view.entries.begin();
    auto after = now.begin();
    while (before != view.entries.end() || after != now.end()) {
        if (after == now.end() || (before != view.entries.end() && before->first < after->first)) {
            WriteEvent(trace, trace_event::Software, EntryFields("removed", view, before->second), seenUs);
            ++before;
        } else if (before == view.entries.end() || after->first < before->first) {
            WriteEvent(trace, trace_event::Software, EntryFields("added", view, after->second), seenUs);
            ++after;
        } else {
            if (!SameEntry(before->second, after->second)) {
                nlohmann::json fields = EntryFields("changed", view, after->second);
                const UninstallEntry& was = before->second;
                fields["was"] = {{"name", TextField(was.name)},
                                 {"version", TextField(was.version)},
                                 {"publisher", TextField(was.publisher)},
                                 {"location", TextField(was.location)}};
                WriteEvent(trace, trace_event::Software, fields, seenUs);
            }
            ++before;
            ++after;
        }
    }
    view.entries.swap(now);
}

void CloseKey(HKEY& key) {
    if (key) RegCloseKey(key);
    key = nullptr;
}

// Opens the Uninstall key; while it is not there, the key it would be made in,
// so that its making is noticed. ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (not
// there: no entries), or why it cannot be read.
LONG OpenView(UninstallView& view) {
    const LONG opened = RegOpenKeyExA(view.root, UninstallPath, 0, KEY_READ | view.view, &view.key);
    if (opened == ERROR_SUCCESS) {
        CloseKey(view.parent);
        return opened;
    }
    view.key = nullptr;
    if (opened == ERROR_FILE_NOT_FOUND && !view.parent &&
        RegOpenKeyExA(view.root, UninstallParentPath, 0, KEY_NOTIFY | view.view, &view.parent) !=
            ERROR_SUCCESS) {
        view.parent = nullptr;  // then the key is looked for once a second
    }
    return opened;
}

// Asks Windows to set the view's event at the next change: of the Uninstall
// tree, or while it is not there, of the names of the subkeys of its parent.
void Arm(UninstallView& view) {
    HKEY watched = view.key ? view.key : view.parent;
    view.notified = view.changed && watched &&
                    RegNotifyChangeKeyValue(watched, view.key != nullptr,
                                            view.key ? ChangeFilter : REG_NOTIFY_CHANGE_NAME,
                                            view.changed, TRUE) == ERROR_SUCCESS;
}

// Reads the view again and writes what changed (nothing is written on the
// first reading). The notification is armed before the reading, so that a
// change made while it reads is seen at a later poll.
void Refresh(UninstallView& view, TraceFile* trace) {
    LONG result = view.key ? ERROR_SUCCESS : OpenView(view);
    Arm(view);
    std::map<std::string, UninstallEntry> now;
    if (view.key) {
        result = ReadEntries(view, now);
        if (result == ERROR_KEY_DELETED) {
            // The whole key went: no entries, and its making again is watched for.
            CloseKey(view.key);
            OpenView(view);
            Arm(view);
            now.clear();
            result = ERROR_FILE_NOT_FOUND;
        }
    }
    // A reading that failed keeps the entries last seen and is made again.
    const bool read = result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    if (read && trace) WriteChanges(view, now, *trace);
    if (read && !trace) view.entries.swap(now);
    if (!read || !view.notified) {
        view.notified = false;
        view.nextReadUs = (trace ? TraceNowUs(*trace) : 0) + RereadUs;
    }
}

}  // namespace

void StartSoftwareWatch(UninstallWatch& watch, TraceFile& trace) {
    watch.views.clear();
    const auto add = [&watch](const char* name, HKEY root, REGSAM view) {
        UninstallView added{};
        added.name = name;
        added.root = root;
        added.view = view;
        watch.views.push_back(added);
    };
    // 32-bit Windows has one view, and no other to name.
    const bool windows64 = IsWindows64();
    if (windows64) add("64", HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
    add("32", HKEY_LOCAL_MACHINE, windows64 ? KEY_WOW64_32KEY : 0);
    add("user", HKEY_CURRENT_USER, 0);
    nlohmann::json views = nlohmann::json::array();
    std::string errors;
    size_t entries = 0;
    for (UninstallView& view : watch.views) {
        const LONG opened = OpenView(view);
        view.readable = opened == ERROR_SUCCESS || opened == ERROR_FILE_NOT_FOUND;
        if (!view.readable) {
            errors += std::string(errors.empty() ? "" : "; ") + view.name + ": " + SystemErrorText(opened);
            continue;
        }
        view.changed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        Refresh(view, nullptr);
        view.nextReadUs = TraceNowUs(trace) + RereadUs;
        if (view.changed) watch.events.push_back(view.changed);
        views.push_back(view.name);
        entries += view.entries.size();
    }
    WriteEvent(trace, trace_event::SoftwareWatch,
               {{"entries", entries},
                {"views", views},
                {"error", views.empty() ? JsonBytes(errors) : nlohmann::json()}});
}

void PollSoftwareWatch(UninstallWatch& watch, TraceFile& trace) {
    // One look at every event; the views are looked at one by one only when
    // one is set. The wait has reset the first event set (the lowest index).
    const DWORD count = DWORD(watch.events.size());
    const DWORD waited = count ? WaitForMultipleObjects(count, watch.events.data(), FALSE, 0) : WAIT_TIMEOUT;
    const HANDLE firstSet = waited < WAIT_OBJECT_0 + count ? watch.events[waited - WAIT_OBJECT_0] : nullptr;
    const LONGLONG now = TraceNowUs(trace);
    for (UninstallView& view : watch.views) {
        if (!view.readable) continue;
        bool due = !view.notified && now >= view.nextReadUs;
        if (firstSet && view.changed)
            due = due || view.changed == firstSet || WaitForSingleObject(view.changed, 0) == WAIT_OBJECT_0;
        if (due) Refresh(view, &trace);
    }
}

void StopSoftwareWatch(UninstallWatch& watch) {
    for (UninstallView& view : watch.views) {
        CloseKey(view.key);
        CloseKey(view.parent);
        if (view.changed) CloseHandle(view.changed);
        view.changed = nullptr;
    }
    watch.events.clear();
}
