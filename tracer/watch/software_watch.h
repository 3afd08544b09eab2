// The installed programs: the entries under the Uninstall keys of the 64-bit
// and 32-bit registry views and of the user, read at the start and again
// whenever Windows says a view changed (registry change notification, looked
// at in the watching loop's polls). Each entry that appears, changes or goes
// is written as a software line when it is seen.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tracer/watch/trace_file.h"

struct UninstallEntry {
    std::string key;  // the subkey's name, as the registry gives it
    std::optional<std::string> name, version, publisher, location;
    bool windowsInstaller;
};

struct UninstallView {
    const char* name;    // "64", "32" or "user", as the trace names it
    HKEY root;
    REGSAM view;         // KEY_WOW64_64KEY, KEY_WOW64_32KEY or 0
    HKEY key;            // the Uninstall key, open; null while it is not there
    HKEY parent;         // while the key is not there: the key it would be made in, watched for it
    HANDLE changed;      // set by Windows when the watched key changes; null without notification
    bool notified;       // a notification is armed on key or parent
    LONGLONG nextReadUs; // without notification: the next re-reading (at most one a second)
    bool readable;       // read at the start (a missing key reads as no entries)
    std::map<std::string, UninstallEntry> entries;  // by the key's name in lower case
};

struct UninstallWatch {
    std::vector<UninstallView> views;
    std::vector<HANDLE> events;  // the views' events, for one look at all of them
};

// Reads every view, arms the notifications and writes the software-watch line.
void StartSoftwareWatch(UninstallWatch& watch, TraceFile& trace);
// At a poll: re-reads each view whose notification fired (or, without one, a
// second after the last reading) and writes what changed.
void PollSoftwareWatch(UninstallWatch& watch, TraceFile& trace);
// Closes the keys and events.
void StopSoftwareWatch(UninstallWatch& watch);
