/*
 * Reads three registry markers of a pending restart from HKLM in the 64-bit view and turns them
 * into two trace-start fields. Each marker comes out as Set, NotSet or Unreadable: a missing key
 * or value counts as NotSet, and any other failure counts as Unreadable. AddRestartMarkers reads
 * all three on each call and lists the ones that are set by name. It gives null only when none of
 * them could be read.
 */
#include "tracer/watch/restart_markers.h"

#include <windows.h>

#include <vector>

namespace {

// 32-bit Windows has no other view and ignores the flag.
const REGSAM View64 = KEY_WOW64_64KEY;

// Unreadable keeps a failed read apart from an absent marker, so restart_pending can be null
// instead of false.
enum class Marker { Set, NotSet, Unreadable };

// A marker that is a key: set when the key exists.
Marker KeyExists(const char* path) {
    HKEY key;
    const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE | View64, &key);
    if (opened == ERROR_SUCCESS) {
        RegCloseKey(key);
        return Marker::Set;
    }
    return opened == ERROR_FILE_NOT_FOUND ? Marker::NotSet : Marker::Unreadable;
}

// PendingFileRenameOperations: set when the list holds a name (a list of
// nothing but its terminating zeros is empty).
Marker FileRenamesPending() {
    HKEY key;
    LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                0, KEY_QUERY_VALUE | View64, &key);
    if (result != ERROR_SUCCESS) return result == ERROR_FILE_NOT_FOUND ? Marker::NotSet : Marker::Unreadable;
    std::vector<BYTE> data(4096);
    // Each ERROR_MORE_DATA grows the buffer to the reported size plus 2 bytes. If all four tries
    // report more data, result stays ERROR_MORE_DATA and the marker is Unreadable.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = DWORD(data.size());
        result = RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, data.data(), &size);
        if (result == ERROR_MORE_DATA) {
            data.resize(size + 2);  // the list may grow between the two reads
            continue;
        }
        // On success the buffer is cut to the bytes read, so bytes left over from a larger buffer
        // are not looked at.
        data.resize(result == ERROR_SUCCESS ? size : 0);
        break;
    }
    RegCloseKey(key);
    if (result == ERROR_FILE_NOT_FOUND) return Marker::NotSet;
    if (result != ERROR_SUCCESS) return Marker::Unreadable;
    // Any nonzero byte means set; a value of four zero bytes gives NotSet.
    for (BYTE byte : data)
        if (byte != 0) return Marker::Set;
    return Marker::NotSet;
}

}  // namespace

void AddRestartMarkers(nlohmann::json& fields) {
    const struct {
        const char* name;
        Marker state;
    } markers[] = {
        {"windows-update",
         KeyExists("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired")},
        {"component-based-servicing",
         KeyExists("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending")},
        {"pending-file-renames", FileRenamesPending()},
    };
    nlohmann::json found = nlohmann::json::array();
    bool anyRead = false;
    for (const auto& marker : markers) {
        // For example, with both keys Unreadable and the renames value NotSet, anyRead is true and
        // restart_pending is false.
        anyRead = anyRead || marker.state != Marker::Unreadable;
        if (marker.state == Marker::Set) found.push_back(marker.name);
    }
    fields["restart_pending"] = !found.empty() ? nlohmann::json(true)
                                : anyRead      ? nlohmann::json(false)
                                               : nlohmann::json();
    fields["restart_markers"] = found;
}
