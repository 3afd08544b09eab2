/*
 * Simulates a slice of Windows for tests (profile files, process start and wait, sleep, handles,
 * registry lookup, top-level window enumeration) in one process-wide World that Reset replaces.
 * Tests seed the world with files, registry values, program scripts, processes and windows, and
 * can ask a chosen call of a named service to fail or to find its window already gone. All
 * services but the two string helpers log their name, arguments and the simulated time, so tests
 * can check the order of calls. Time moves only when a wait or sleep advances the clock, and
 * whether a process or window exists is judged from its start and end times against that clock.
 * Handle counters let tests check for leaks and wrong closes.
 */
#include "platform/sim/simulated_windows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/profile/profile_reader.h"

namespace sim {
namespace {

// CloseHandle refuses registry keys and RegCloseKey refuses the other kinds, so each kind must be
// closed by its own service.
enum class HandleKind { Process, Thread, RegistryKey };

struct HandleEntry {
    HandleKind kind;
    DWORD processId;      // for process and thread handles
    std::string keyPath;  // for registry keys
};

// After callsLeft calls pass, one call fails; with Once the fault then switches off, with any
// other mode every later call fails until Reset or a new FailCall.
struct Fault {
    int callsLeft;  // calls to let through before the failing one
    FailMode mode;
    bool active;
};

// Registry and file keys are stored lower-cased so lookups ignore case; programs are keyed by the
// exact command line.
struct World {
    Millis now = 0;
    // About a hundred years in milliseconds; AdvanceTo aborts rather than let the clock pass it.
    Millis clockLimit = Millis(100) * 365 * 24 * 3600 * 1000;
    // Key path, then value name, then the value's type and raw bytes.
    std::map<std::string, std::map<std::string, std::pair<DWORD, std::string>>> registry;
    std::map<std::string, std::string> files;
    std::map<std::string, ProgramScript> programs;
    std::vector<Process> processes;
    std::vector<Window> windows;
    std::map<std::uintptr_t, HandleEntry> handles;
    // Shared by OpenHandle and by window creation and stepped by 4, so no window handle ever
    // equals a kernel or registry handle.
    std::uintptr_t nextHandle = 0x100;
    // Stepped by 4, so the thread id reported as process id + 1 never equals another process's id.
    DWORD nextProcessId = 1000;
    // Only AddWindow takes from this; scripted windows get 0, so among windows shown in the same
    // millisecond the added ones sort above the scripted ones.
    std::uint64_t nextRaise = 1;
    // Counts every handle ever opened and is never lowered, unlike the size of handles.
    int handlesOpened = 0;
    int badCloses = 0;
    std::map<std::string, Fault> faults;
    std::map<std::string, int> closeAtCall;  // calls to let through before the closing one
    std::vector<Call> calls;
};

// Outside the world: Reset allocates too, and must not disturb the count.
int serviceDepth = 0;

// Marks a simulated service as running for as long as it lives.
struct InsideService {
    // A counter rather than a flag, so nested services keep InService true until the outermost one
    // returns.
    InsideService() { ++serviceDepth; }
    ~InsideService() { --serviceDepth; }
    // A copy would decrement on destruction without ever having incremented, unbalancing the
    // count.
    InsideService(const InsideService&) = delete;
    InsideService& operator=(const InsideService&) = delete;
};

World& TheWorld() {
    static World world;
    return world;
}

// tolower is given unsigned char values, so bytes above 0x7F are passed in range.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Null is logged as null, so the log tells a null pointer from an empty string.
std::string Quoted(const char* text) {
    return text ? "\"" + std::string(text) + "\"" : "null";
}

void Log(const char* name, const std::string& args) {
    TheWorld().calls.push_back({TheWorld().now, name, args});
}

// Whether this call of the service is one that a test asked to fail.
bool Fails(const char* service) {
    auto found = TheWorld().faults.find(service);
    if (found == TheWorld().faults.end() || !found->second.active) return false;
    Fault& fault = found->second;
    // FailCall(s, 3, Once) stores callsLeft 2: calls 1 and 2 pass, call 3 fails, and later calls
    // pass again.
    if (fault.callsLeft > 0) {
        --fault.callsLeft;
        return false;
    }
    if (fault.mode == FailMode::Once) fault.active = false;
    return true;
}

void AdvanceTo(Millis when) {
    World& world = TheWorld();
    // A wait or sleep of Forever would run the clock past the limit; aborting ends a test that
    // would never finish.
    if (when > world.clockLimit) {
        std::fprintf(stderr, "simulated Windows: the clock would pass %llu ms; "
                             "a wait or sleep that never ends?\n",
                     static_cast<unsigned long long>(world.clockLimit));
        std::abort();
    }
    // The clock never goes back: an earlier time leaves it unchanged.
    world.now = std::max(world.now, when);
}

// keyPath is empty for process and thread handles; processId is 0 for registry keys.
HANDLE OpenHandle(HandleKind kind, DWORD processId, const std::string& keyPath = {}) {
    World& world = TheWorld();
    const std::uintptr_t value = world.nextHandle;
    world.nextHandle += 4;
    world.handles[value] = {kind, processId, keyPath};
    ++world.handlesOpened;
    return reinterpret_cast<HANDLE>(value);
}

HandleEntry* FindHandle(const void* handle) {
    auto found = TheWorld().handles.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == TheWorld().handles.end() ? nullptr : &found->second;
}

Process* FindProcess(DWORD id) {
    for (Process& process : TheWorld().processes) {
        if (process.id == id) return &process;
    }
    return nullptr;
}

// Closing an unknown or already closed handle fails and counts as a bad close.
bool CloseEntry(const void* handle) {
    World& world = TheWorld();
    auto found = world.handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == world.handles.end()) {
        ++world.badCloses;
        return false;
    }
    world.handles.erase(found);
    return true;
}

// Saturates at Forever: Plus(5, 10) is 15, while Plus(5, Forever) or any sum past Forever is
// Forever.
Millis Plus(Millis start, Millis after) {
    return after == Forever || start > Forever - after ? Forever : start + after;
}

// The script's windows are created at once but exist only from their shown time; they get
// raisedOrder 0.
DWORD StartProcess(Millis at, const ProcessScript& script) {
    World& world = TheWorld();
    const DWORD id = world.nextProcessId;
    world.nextProcessId += 4;
    world.processes.push_back({id, at, Plus(at, script.runsFor), 0});
    for (const WindowScript& shown : script.windows) {
        const Millis shownAt = Plus(at, shown.shownAfter);
        // A process's windows go with it.
        const Millis goneAt = std::min(Plus(at, shown.goneAfter), Plus(at, script.runsFor));
        world.windows.push_back({reinterpret_cast<HWND>(world.nextHandle), shown.className,
                                 shown.title, id, shownAt, goneAt, 0});
        world.nextHandle += 4;
    }
    return id;
}

// Closes the window now when a test asked for this call of the service to
// find it gone.
void CloseIfAsked(const char* service, HWND handle) {
    auto found = TheWorld().closeAtCall.find(service);
    if (found == TheWorld().closeAtCall.end()) return;
    if (found->second > 0) {
        --found->second;
        return;
    }
    // Erased once used, so only the one requested call closes the window.
    TheWorld().closeAtCall.erase(found);
    for (Window& window : TheWorld().windows) {
        // Exists needs now < goneAt, so setting goneAt to now makes the window vanish for this
        // very call.
        if (window.handle == handle) window.goneAt = std::min(window.goneAt, TheWorld().now);
    }
}

// A window exists over the half-open span from shownAt up to, not including, goneAt.
bool Exists(const Window& window) {
    const Millis now = TheWorld().now;
    return window.shownAt <= now && now < window.goneAt;
}

// The windows that exist now, top of the Z order first: a window comes to the
// top when it is shown, so the later shown is the higher.
std::vector<const Window*> ZOrder() {
    std::vector<const Window*> order;
    for (const Window& window : TheWorld().windows) {
        if (Exists(window)) order.push_back(&window);
    }
    // Windows shown in the same millisecond are ordered by raisedOrder, the higher on top; full
    // ties keep their order of creation thanks to the stable sort.
    std::stable_sort(order.begin(), order.end(), [](const Window* a, const Window* b) {
        if (a->shownAt != b->shownAt) return a->shownAt > b->shownAt;
        return a->raisedOrder > b->raisedOrder;
    });
    return order;
}

const Window* FindWindow(HWND handle) {
    for (const Window& window : TheWorld().windows) {
        if (window.handle == handle && Exists(window)) return &window;
    }
    return nullptr;
}

// The path is lower-cased like the keys SetFile stores, so file names ignore case.
const std::string* FindFile(const char* path) {
    if (path == nullptr) return nullptr;
    auto found = TheWorld().files.find(Lower(path));
    return found == TheWorld().files.end() ? nullptr : &found->second;
}

const HWND DesktopWindow = reinterpret_cast<HWND>(std::uintptr_t(0x10010));

}  // namespace

// Replaces everything, faults and call log included; serviceDepth lives outside the world and is
// untouched.
void Reset() { TheWorld() = World(); }

Millis Now() { return TheWorld().now; }

// Creates the key if it is not there yet; names are stored lower-cased, so RegQueryValueExA finds
// them in any case.
void SetRegistryValue(const std::string& keyPath, const std::string& name, DWORD type,
                      const std::string& bytes) {
    TheWorld().registry[Lower(keyPath)][Lower(name)] = {type, bytes};
}

void SetRegistryString(const std::string& keyPath, const std::string& name,
                       const std::string& text) {
    const DWORD RegSz = 1;
    // The stored bytes include the terminating NUL: "abc" becomes 4 bytes, and RegQueryValueExA
    // reports size 4.
    SetRegistryValue(keyPath, name, RegSz, text + std::string(1, '\0'));
}

// Creates an empty key, so RegOpenKeyExA succeeds on it while every value query finds nothing.
void AddRegistryKey(const std::string& keyPath) { TheWorld().registry[Lower(keyPath)]; }

void SetFile(const std::string& path, const std::string& content) {
    TheWorld().files[Lower(path)] = content;
}

// Matched against the command line byte for byte, case included, unlike files and registry keys.
void SetProgram(const std::string& commandLine, const ProgramScript& script) {
    TheWorld().programs[commandLine] = script;
}

DWORD AddProcess(Millis runsFor) { return StartProcess(TheWorld().now, {runsFor, {}}); }

DWORD AddProcess(const ProcessScript& script) { return StartProcess(TheWorld().now, script); }

// The window is shown now, on top of all earlier added windows; if its owner is a known process it
// goes no later than that process ends.
HWND AddWindow(const std::string& className, const std::string& title, DWORD ownerId,
               Millis goneAfter) {
    World& world = TheWorld();
    const HWND handle = reinterpret_cast<HWND>(world.nextHandle);
    world.nextHandle += 4;
    Millis goneAt = Plus(world.now, goneAfter);
    if (const Process* owner = FindProcess(ownerId)) goneAt = std::min(goneAt, owner->endsAt);
    world.windows.push_back({handle, className, title, ownerId, world.now, goneAt,
                             world.nextRaise++});
    return handle;
}

// nth counts from 1; a new fault on the same service replaces the earlier one.
void FailCall(const std::string& service, int nth, FailMode mode) {
    TheWorld().faults[service] = {nth - 1, mode, true};
}

// nth counts from 1, as in FailCall; CloseIfAsked lets nth - 1 calls pass first.
void CloseWindowAtCall(const std::string& service, int nth) {
    TheWorld().closeAtCall[service] = nth - 1;
}

bool InService() { return serviceDepth > 0; }

const std::vector<Call>& Calls() { return TheWorld().calls; }

std::vector<Call> CallsTo(const std::string& service) {
    std::vector<Call> found;
    for (const Call& call : TheWorld().calls) {
        if (call.name == service) found.push_back(call);
    }
    return found;
}

// Keeps the log's order and any repeats; only names found in ignored are left out.
std::vector<std::string> CallNames(const std::vector<std::string>& ignored) {
    std::vector<std::string> names;
    for (const Call& call : TheWorld().calls) {
        if (std::find(ignored.begin(), ignored.end(), call.name) == ignored.end()) {
            names.push_back(call.name);
        }
    }
    return names;
}

// Handles still open now, while HandlesOpened counts all ever opened; a test can compare the two.
int OpenHandleCount() { return static_cast<int>(TheWorld().handles.size()); }
int HandlesOpened() { return TheWorld().handlesOpened; }
int BadCloses() { return TheWorld().badCloses; }

const std::vector<Process>& Processes() { return TheWorld().processes; }

void SetClockLimit(Millis limit) { TheWorld().clockLimit = limit; }

}  // namespace sim

using namespace sim;

// ---- KERNEL32 ----

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out,
                               DWORD outSize, LPCSTR fileName) {
    InsideService inside;
    Log("GetPrivateProfileStringA", "[" + std::string(section) + "] " + std::string(key) +
                                        " default=" + Quoted(defaultValue) +
                                        " size=" + std::to_string(outSize));
    // A requested failure reads as a missing file, so the caller gets its default value.
    const std::string* file = Fails("GetPrivateProfileStringA") ? nullptr : FindFile(fileName);
    return ProfileReadString(file ? file->data() : nullptr, file ? file->size() : 0, section, key,
                             defaultValue, out, outSize);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    InsideService inside;
    Log("GetPrivateProfileIntA",
        "[" + std::string(section) + "] " + std::string(key) + " default=" +
            std::to_string(defaultValue));
    // As for strings, a requested failure makes the file look missing and yields defaultValue.
    const std::string* file = Fails("GetPrivateProfileIntA") ? nullptr : FindFile(fileName);
    return ProfileReadInt(file ? file->data() : nullptr, file ? file->size() : 0, section, key,
                          defaultValue);
}

// Copies at most maxCount - 1 characters and always terminates when maxCount is positive: "hello"
// with maxCount 3 gives "he".
LPSTR lstrcpynA(LPSTR out, LPCSTR in, int maxCount) {
    InsideService inside;
    if (maxCount <= 0) return out;
    int i = 0;
    for (; i < maxCount - 1 && in[i] != '\0'; ++i) out[i] = in[i];
    out[i] = '\0';
    return out;
}

int lstrcmpA(LPCSTR a, LPCSTR b) {
    InsideService inside;
    const int result = std::strcmp(a, b);
    // strcmp only promises a sign; it is folded to -1, 0 or 1.
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

// Nothing is started: the call is only logged and answered with a success or failure code.
UINT WinExec(LPCSTR commandLine, UINT showState) {
    InsideService inside;
    Log("WinExec", Quoted(commandLine) + " " + std::to_string(showState));
    return Fails("WinExec") ? 2 : 33;  // 31 or less reports a failure
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                    LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
    InsideService inside;
    // The start-up record is logged as "size only" when every field but its
    // size is zero and the size is the record's own.
    STARTUPINFOA zeroed = {};
    zeroed.cb = sizeof zeroed;
    const bool sizeOnly =
        startupInfo && std::memcmp(startupInfo, &zeroed, sizeof zeroed) == 0;
    Log("CreateProcessA",
        "app=" + Quoted(applicationName) + " cmd=" + Quoted(commandLine) +
            " psa=" + (processAttributes ? "set" : "null") +
            " tsa=" + (threadAttributes ? "set" : "null") +
            " inherit=" + std::to_string(inheritHandles) +
            " flags=" + std::to_string(creationFlags) +
            " env=" + (environment ? "set" : "null") + " dir=" + Quoted(currentDirectory) +
            " startup=" + (sizeOnly ? "size-only" : "other"));
    World& world = TheWorld();
    // A null command line is looked up as "", so it finds a program only if one was scripted for
    // "".
    auto program = world.programs.find(commandLine ? commandLine : "");
    if (Fails("CreateProcessA") || program == world.programs.end() ||
        program->second.startFails) {
        return FALSE;
    }
    const ProgramScript& script = program->second;
    const DWORD id = StartProcess(world.now, script.process);
    if (script.leavesInstaller) {
        // The installer process starts later and its id is not returned; no handle is opened for
        // it.
        StartProcess(Plus(world.now, script.installerStartsAfter), script.installer);
    }
    // Counts the two handles handed back, so OpenProcess still reaches the process after its end
    // while they stay open.
    FindProcess(id)->openHandles += 2;
    processInformation->hProcess = OpenHandle(HandleKind::Process, id);
    processInformation->hThread = OpenHandle(HandleKind::Thread, id);
    processInformation->dwProcessId = id;
    // Ids step by 4, so id + 1 is never another process's id.
    processInformation->dwThreadId = id + 1;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    InsideService inside;
    Log("WaitForSingleObject", milliseconds == INFINITE ? "INFINITE" : std::to_string(milliseconds));
    HandleEntry* entry = FindHandle(handle);
    if (Fails("WaitForSingleObject") || entry == nullptr) return WAIT_FAILED;
    const Process* process = FindProcess(entry->processId);
    const Millis endsAt = process->endsAt;
    // A process that has already ended signals at once without moving the clock.
    if (endsAt <= Now()) return WAIT_OBJECT_0;
    // At now 100 with endsAt 350, a 300 ms wait moves the clock to 350 and succeeds, while a 200
    // ms wait moves it to 300 and times out.
    if (milliseconds == INFINITE || endsAt - Now() <= milliseconds) {
        AdvanceTo(endsAt);
        return WAIT_OBJECT_0;
    }
    AdvanceTo(Now() + milliseconds);
    return WAIT_TIMEOUT;
}

void Sleep(DWORD milliseconds) {
    InsideService inside;
    Log("Sleep", std::to_string(milliseconds));
    // The clock moves even for 0 ms, which leaves it where it is; AdvanceTo aborts for a sleep
    // past the clock limit.
    AdvanceTo(Now() + milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
    InsideService inside;
    Log("CloseHandle", "");
    HandleEntry* entry = FindHandle(handle);
    // The process's count of open handles drops before the close itself is checked.
    if (entry && entry->kind != HandleKind::RegistryKey) {
        if (Process* process = FindProcess(entry->processId)) --process->openHandles;
    }
    // Registry keys count as a bad close here and stay open; RegCloseKey must close them.
    if (entry && entry->kind == HandleKind::RegistryKey) {
        ++TheWorld().badCloses;
        return FALSE;
    }
    return CloseEntry(handle) ? TRUE : FALSE;
}

// A process can be opened while it runs, or after its end while a handle to it
// is still open; otherwise its id no longer names anything.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId) {
    InsideService inside;
    Log("OpenProcess", "access=" + std::to_string(desiredAccess) +
                           " inherit=" + std::to_string(inheritHandle) +
                           " id=" + std::to_string(processId));
    Process* process = FindProcess(processId);
    // A process scripted to start later cannot be opened before its start time.
    if (Fails("OpenProcess") || process == nullptr || process->startedAt > Now() ||
        (process->endsAt <= Now() && process->openHandles == 0)) {
        return nullptr;
    }
    ++process->openHandles;
    return OpenHandle(HandleKind::Process, processId);
}

// ---- ADVAPI32 ----

namespace {
// Only HKEY_USERS is simulated; every other root makes RegOpenKeyExA report an invalid handle.
const char* RootName(HKEY root) {
    return root == HKEY_USERS ? "HKEY_USERS" : nullptr;
}
}  // namespace

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
    InsideService inside;
    Log("RegOpenKeyExA", std::string(RootName(key) ? RootName(key) : "?") + "\\" +
                             std::string(subKey) + " options=" + std::to_string(options) +
                             " access=" + std::to_string(desired));
    const char* root = RootName(key);
    // A requested failure is reported before the root is even checked.
    if (Fails("RegOpenKeyExA")) return ERROR_ACCESS_DENIED;
    if (root == nullptr) return ERROR_INVALID_HANDLE;
    // Lower-cased to match the keys SetRegistryValue and AddRegistryKey store.
    const std::string path = Lower(std::string(root) + "\\" + subKey);
    if (TheWorld().registry.count(path) == 0) return ERROR_FILE_NOT_FOUND;
    HANDLE handle = OpenHandle(HandleKind::RegistryKey, 0, path);
    *result = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
    InsideService inside;
    // Whether the type is asked for and the reserved argument is null are part
    // of the call: the caller must not depend on the value's type.
    Log("RegQueryValueExA", Quoted(valueName) + " reserved=" + (reserved ? "set" : "null") +
                                " type=" + (type ? "asked" : "null") + " size=" +
                                (dataSize ? std::to_string(*dataSize) : std::string("null")));
    HandleEntry* entry = FindHandle(key);
    if (Fails("RegQueryValueExA")) return ERROR_ACCESS_DENIED;
    if (entry == nullptr || entry->kind != HandleKind::RegistryKey) return ERROR_INVALID_HANDLE;
    const auto& values = TheWorld().registry[entry->keyPath];
    auto found = values.find(Lower(valueName ? valueName : ""));
    if (found == values.end()) return ERROR_FILE_NOT_FOUND;
    const std::string& bytes = found->second.second;
    if (type) *type = found->second.first;
    // With a buffer too small, the needed size is reported with ERROR_MORE_DATA and nothing is
    // copied; with data null, the call only reports the size.
    if (data && bytes.size() > *dataSize) {
        *dataSize = static_cast<DWORD>(bytes.size());
        return ERROR_MORE_DATA;
    }
    if (data) std::memcpy(data, bytes.data(), bytes.size());
    *dataSize = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    InsideService inside;
    Log("RegCloseKey", "");
    HandleEntry* entry = FindHandle(key);
    // A kernel handle or an unknown value is refused and counted as a bad close.
    if (entry == nullptr || entry->kind != HandleKind::RegistryKey) {
        ++TheWorld().badCloses;
        return ERROR_INVALID_HANDLE;
    }
    CloseEntry(key);
    return ERROR_SUCCESS;
}

// ---- USER32 ----

HWND GetDesktopWindow() {
    InsideService inside;
    Log("GetDesktopWindow", "");
    // A fixed value outside the handle sequence; GetWindow treats it as the parent of every
    // simulated window.
    return DesktopWindow;
}

HWND GetWindow(HWND window, UINT command) {
    InsideService inside;
    Log("GetWindow", command == GW_CHILD ? "GW_CHILD" : command == GW_HWNDNEXT ? "GW_HWNDNEXT"
                                                                               : "?");
    const std::vector<const Window*> order = ZOrder();
    if (command == GW_CHILD) {
        // Only the desktop has children; its first child is the top of the current Z order, or
        // null when no window exists.
        return window == DesktopWindow && !order.empty() ? order.front()->handle : nullptr;
    }
    if (command != GW_HWNDNEXT) return nullptr;
    // The Z order is recomputed on each call, so a window that has just ended is skipped, and
    // asking for the next of an ended window gives null.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i]->handle == window) {
            return i + 1 < order.size() ? order[i + 1]->handle : nullptr;
        }
    }
    return nullptr;
}

namespace {
// Truncates to outSize - 1 characters and returns the count copied: "Setup" with outSize 4 gives
// "Set" and 3.
int CopyWindowText(const std::string& text, LPSTR out, int outSize) {
    if (outSize <= 0) return 0;
    const int length = std::min<int>(static_cast<int>(text.size()), outSize - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return length;
}
}  // namespace

int GetClassNameA(HWND window, LPSTR out, int outSize) {
    InsideService inside;
    Log("GetClassNameA", std::to_string(outSize));
    // Run before the lookup, so on the requested call the window is already gone and the call
    // fails.
    CloseIfAsked("GetClassNameA", window);
    const Window* found = FindWindow(window);
    if (Fails("GetClassNameA") || found == nullptr) return 0;
    return CopyWindowText(found->className, out, outSize);
}

int GetWindowTextA(HWND window, LPSTR out, int outSize) {
    InsideService inside;
    Log("GetWindowTextA", std::to_string(outSize));
    CloseIfAsked("GetWindowTextA", window);
    const Window* found = FindWindow(window);
    if (Fails("GetWindowTextA") || found == nullptr) {
        // On failure the buffer is emptied here, while GetClassNameA leaves it untouched.
        if (outSize > 0) out[0] = '\0';
        return 0;
    }
    return CopyWindowText(found->title, out, outSize);
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
    InsideService inside;
    Log("GetWindowThreadProcessId", "");
    CloseIfAsked("GetWindowThreadProcessId", window);
    const Window* found = FindWindow(window);
    if (Fails("GetWindowThreadProcessId") || found == nullptr) return 0;
    if (processId) *processId = found->ownerId;
    // The thread id is the owner's id + 1, matching what CreateProcessA reports.
    return found->ownerId + 1;
}
