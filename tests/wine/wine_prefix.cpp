/*
 * Test harness that gives each test its own throwaway Wine prefix and runs programs inside it.
 * Each WinePrefix copies a template prefix into a fresh /tmp directory, and every Wine run goes
 * through StartWineProcess and StartProcess, which wrap it in coreutils timeout and give it a
 * fixed environment. Helpers then read back what the programs left behind: files under drive_c,
 * registry values through reg query, and the event log the test helpers write to sysprep/log.txt.
 * RunInstallseq waits for every process of the prefix before it returns, so checks made after it
 * see a settled prefix.
 */
#include "wine_prefix.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/common/host_command.h"

extern char** environ;

namespace {

// Starts argv with extra environment entries; returns its process id, or -1.
pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                   const std::string& outputFile) {
    // The child gets the host environment minus the display variables and minus any variable that
    // extraEnv sets, and the extra entries are appended last; for example, an inherited
    // "WINEPREFIX=/old" is dropped when extraEnv holds "WINEPREFIX=/tmp/x/pfx".
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // No display: windows go to Wine's null driver.
        if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
        bool overridden = false;
        for (const std::string& extra : extraEnv) {
            // Entries are compared by their "NAME=" prefix, so only a whole variable name matches,
            // never a longer name that merely starts the same way.
            overridden = overridden || text.substr(0, text.find('=') + 1) ==
                                           extra.substr(0, extra.find('=') + 1);
        }
        if (!overridden) env.push_back(text);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // envp and args point into env and argvCopy, which both live until posix_spawnp has returned.
    std::vector<char*> envp, args;
    for (std::string& entry : env) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (std::string& arg : argvCopy) args.push_back(&arg[0]);
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin is /dev/null so no child can wait for keyboard input; stdout is truncated on each
    // start, and stderr is a duplicate of it, so both land in one file.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = outputFile.empty() ? "/dev/null" : outputFile;
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    // The p variant searches PATH, so argv[0] can be a bare name such as "wine" or "timeout".
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return -1;
    }
    return pid;
}

// Waits for a process StartProcess started; returns its exit code.
int WaitForProcess(pid_t pid) {
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // Gives the exit code, or 128 plus the signal number as a shell reports it; a failed start
    // (pid -1) gives -1 without waiting.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs argv with extra environment entries, waits, returns the exit code.
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
          const std::string& outputFile) {
    return WaitForProcess(StartProcess(argv, extraEnv, outputFile));
}

std::string SourceDir() { return Env("INSTALLSEQ_SOURCE_DIR"); }

}  // namespace

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    // An empty value counts as unset, and the caller gets "" after the failure is recorded.
    if (value == nullptr || *value == '\0') {
        ADD_FAILURE() << name << " is not set: run the end-to-end tests through CTest";
        return {};
    }
    return value;
}

const E2EBuild& E2EBuild::Get() {
    // A function-local static, so the four variables are read once on the first call and later
    // changes to the environment are not seen.
    static const E2EBuild build{Env("INSTALLSEQ_EXE"), Env("INSTALLWAIT_EXE"),
                                Env("INSTALLSEQ_HELPERS"), Env("INSTALLSEQ_WINE_TEMPLATE")};
    return build;
}

WinePrefix::WinePrefix() {
    char root[] = "/tmp/installseq-e2e-XXXXXX";
    // If mkdtemp fails, root_ stays empty, and the destructor's prefix check below then keeps rm
    // away from it.
    root_ = mkdtemp(root) ? root : "";
    prefix_ = root_ + "/pfx";
    const int copied = Spawn({"bash", SourceDir() + "/tests/wine/copy_prefix.sh",
                              E2EBuild::Get().templatePrefix, prefix_},
                             {}, "");
    if (copied != 0) ADD_FAILURE() << "cannot copy the template prefix";
}

WinePrefix::~WinePrefix() {
    // Killing the prefix's wineserver first ends every Windows process still running, so none is
    // left writing into the tree while it is being removed.
    Spawn({"wineserver", "-k"}, {"WINEPREFIX=" + prefix_}, "");
    if (root_.rfind("/tmp/installseq-e2e-", 0) == 0) Spawn({"rm", "-rf", root_}, {}, "");
}

std::string WinePrefix::HostPath(const std::string& belowDriveC) const {
    // Backslashes become slashes, so callers may write either form: "sysprep\\log.txt" and
    // "sysprep/log.txt" map to the same host file.
    std::string path = prefix_ + "/drive_c/" + belowDriveC;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

void WinePrefix::WriteFile(const std::string& belowDriveC, const std::string& content) const {
    std::ofstream(HostPath(belowDriveC), std::ios::binary) << content;
}

std::string WinePrefix::ReadFile(const std::string& belowDriveC) const {
    return SlurpFile(HostPath(belowDriveC));
}

void WinePrefix::CopyHelper(const std::string& helper, const std::string& belowDriveC) const {
    CopyIn(E2EBuild::Get().helpers + "/" + helper, belowDriveC);
}

void WinePrefix::CopyIn(const std::string& hostPath, const std::string& belowDriveC) const {
    if (Spawn({"cp", hostPath, HostPath(belowDriveC)}, {}, "") != 0)
        ADD_FAILURE() << "cannot copy " << hostPath << " to C:\\" << belowDriveC;
}

int WinePrefix::Wine(const std::vector<std::string>& args, int timeoutSeconds,
                     std::string* output) const {
    // Every call writes to this same file, truncating it first, so *output only ever holds this
    // call's output.
    const std::string outFile = root_ + "/wine-output.txt";
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = StartWineProcess(args, timeoutSeconds, outFile);
    // What the prefix runs a second before the limit, while the program that
    // ran into it is still there to be seen.
    std::string beforeTheLimit;
    int status = 0;
    // Polls every 100 ms rather than blocking, so that it can take the process snapshot while the
    // program is still alive; with a 60 s limit, the snapshot is taken at about 59 s.
    while (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
        if (beforeTheLimit.empty() &&
            std::chrono::steady_clock::now() - start >= std::chrono::seconds(timeoutSeconds - 1))
            beforeTheLimit = RunningProcesses();
        usleep(100 * 1000);
    }
    const int code = pid < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const auto took = std::chrono::steady_clock::now() - start;
    if (output) *output = SlurpFile(outFile);
    // 137 also comes from a test that kills the run on purpose: only a run
    // that lasted the whole limit ran into it.
    if ((code == 124 || code == 137) && took >= std::chrono::seconds(timeoutSeconds)) {
        std::string command;
        for (const std::string& arg : args) command += " " + arg;
        std::cerr << "wine" << command << ": no end within " << timeoutSeconds
                  << " s; a second before, the prefix ran:\n"
                  << beforeTheLimit << "and then:\n"
                  << RunningProcesses();
    }
    return code;
}

WinePrefix::Background WinePrefix::StartWine(const std::vector<std::string>& args,
                                             int timeoutSeconds) const {
    return Background{StartWineProcess(args, timeoutSeconds, "")};
}

// Sets pid to -1 after waiting, so a second Wait returns -1 instead of waiting on a reaped or
// reused id.
int WinePrefix::Background::Wait() {
    const int code = WaitForProcess(pid);
    pid = -1;
    return code;
}

pid_t WinePrefix::StartWineProcess(const std::vector<std::string>& args, int timeoutSeconds,
                                   const std::string& outputFile) const {
    std::vector<std::string> argv = {"timeout", "-k", "5", std::to_string(timeoutSeconds), "wine"};
    argv.insert(argv.end(), args.begin(), args.end());
    // WINEDEBUG=-all silences Wine's debug channels, and the empty override disables mscoree and
    // mshtml. The entries in environment_ come after these defaults.
    std::vector<std::string> environment = {"WINEPREFIX=" + prefix_, "WINEDEBUG=-all",
                                            "WINEDLLOVERRIDES=mscoree,mshtml=", "LC_ALL=C.UTF-8"};
    environment.insert(environment.end(), environment_.begin(), environment_.end());
    return StartProcess(argv, environment, outputFile);
}

void WinePrefix::WaitForAll() const {
    const int AllowedSeconds = 120;
    // wineserver -w blocks until every process of this prefix has ended; timeout turns a hang into
    // code 124.
    const int code = Spawn({"timeout", std::to_string(AllowedSeconds), "wineserver", "-w"},
                           {"WINEPREFIX=" + prefix_}, "");
    if (code == 124) {
        std::cerr << "the prefix's processes still ran after " << AllowedSeconds << " s:\n"
                  << RunningProcesses();
    }
}

std::vector<WinePrefix::HostProcess> WinePrefix::HostProcesses() const {
    const std::string wanted = "WINEPREFIX=" + prefix_;
    std::vector<HostProcess> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        // Only the numeric entries of /proc are processes.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::istringstream variables(SlurpFile("/proc/" + pid + "/environ"));
        bool ours = false;
        // A process counts as the prefix's only if its environment holds exactly this WINEPREFIX
        // entry. A process whose environ cannot be read, such as another user's or one that just
        // ended, yields no entries and is skipped.
        for (std::string variable; !ours && std::getline(variables, variable, '\0');)
            ours = variable == wanted;
        if (!ours) continue;
        HostProcess process{static_cast<pid_t>(std::atoi(pid.c_str())), {}};
        std::istringstream args(SlurpFile("/proc/" + pid + "/cmdline"));
        for (std::string arg; std::getline(args, arg, '\0');) process.args.push_back(arg);
        found.push_back(process);
    }
    closedir(proc);
    return found;
}

// A line per process of the prefix, its command line as Wine shows it (the
// Windows program's), so that a wait that ran out says what it waited for.
std::string WinePrefix::RunningProcesses() const {
    std::string listing;
    for (const HostProcess& process : HostProcesses()) {
        std::string command;
        for (const std::string& arg : process.args) command += " " + arg;
        while (!command.empty() && command.back() == ' ') command.pop_back();
        listing += "  " + std::to_string(process.pid) + ":" + command + "\n";
    }
    return listing;
}

void WinePrefix::SetLocale(const std::string& value) const {
    // reg exits with 0 on success; a failure is recorded, but the test continues.
    EXPECT_EQ(Wine({"reg", "add", "HKU\\.Default\\Control Panel\\International", "/v", "Locale",
                    "/d", value, "/f"},
                   60),
              0);
}

std::string WinePrefix::QueryValue(const std::string& key, const std::string& name,
                                   RegistryView view) const {
    std::vector<std::string> args = {"reg", "query", key, "/v", name};
    if (view == RegistryView::Native64) args.push_back("/reg:64");
    std::string output;
    // A missing key or value makes reg exit nonzero, so absence and an empty value both come back
    // as "".
    if (Wine(args, 60, &output) != 0) return "";
    // "    Name    REG_SZ    data"
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // For "    Version    REG_SZ    1.0.0", the search skips past the type word and the blanks
        // after it, giving "1.0.0". Only the first line that names a type is used.
        const size_t type = line.find("REG_");
        if (type == std::string::npos) continue;
        size_t data = line.find_first_of(" \t", type);
        data = line.find_first_not_of(" \t", data);
        std::string value = data == std::string::npos ? "" : line.substr(data);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        return value;
    }
    return "";
}

// Lays out what a run expects under C:\sysprep: the list, two .reg files whose values (SysHide,
// RunOnce = "imported") let tests see that the imports ran, and the helper executables.
void WinePrefix::PrepareSysprep(const std::string& pathIni) const {
    Spawn({"mkdir", "-p", HostPath("sysprep")}, {}, "");
    WriteFile("sysprep/path.ini", pathIni);
    WriteFile("sysprep/sys_hide.reg",
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\InstallseqTest]\r\n"
              "\"SysHide\"=\"imported\"\r\n");
    WriteFile("sysprep/arunonce.reg",
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\InstallseqTest]\r\n"
              "\"RunOnce\"=\"imported\"\r\n");
    CopyHelper("marker.exe", "sysprep/marker.exe");
    CopyHelper("fake_installer.exe", "sysprep/fake_installer.exe");
    CopyIn(E2EBuild::Get().installwait, "sysprep/installwait.exe");
}

std::vector<LogEvent> WinePrefix::Log() const {
    std::vector<LogEvent> events;
    std::istringstream lines(ReadFile("sysprep/log.txt"));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        LogEvent event;
        // Each line is "microseconds event label detail"; the detail is the rest of the line, so
        // it may contain spaces.
        fields >> event.us >> event.event >> event.label;
        std::getline(fields >> std::ws, event.detail);
        events.push_back(event);
    }
    return events;
}

WinePrefix::RunResult WinePrefix::RunInstallseq(int timeoutSeconds) const {
    const auto start = std::chrono::steady_clock::now();
    const int code = Wine({E2EBuild::Get().installseq}, timeoutSeconds);
    // The time is taken before WaitForAll, so RunResult::seconds covers installseq's own run and
    // not the processes it left behind.
    const auto end = std::chrono::steady_clock::now();
    WaitForAll();  // the imports the run started, and anything it left running
    return {code, std::chrono::duration<double>(end - start).count()};
}

std::string MarkerItem(const std::string& label, int runMs, int exitCode) {
    return std::string("C:\\sysprep\\marker.exe ") + ItemLog + " " + label + " " +
           std::to_string(runMs) + " " + std::to_string(exitCode);
}

std::string FakeInstallerItem(const std::string& label, const std::string& title, int showAfterMs,
                              int lifeMs) {
    // The title is quoted so that one containing spaces reaches the installer as a single
    // argument: "...fake_installer.exe <log> first \"Acme Launcher - InstallShield Wizard\" 0
    // 1500".
    return std::string("C:\\sysprep\\fake_installer.exe ") + ItemLog + " " + label + " \"" + title +
           "\" " + std::to_string(showAfterMs) + " " + std::to_string(lifeMs);
}

std::string EnglishList(const std::vector<ListItem>& items) {
    // Num is the item count, and the items are numbered from 1, so two items give
    // Path1/Title1/Time1 and Path2/Title2/Time2.
    std::string list = "[OS_Language_Tag]\r\n0409=ENU\r\n[ENUPath]\r\nNum=" +
                       std::to_string(items.size()) + "\r\n";
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        list += "Path" + n + "=" + items[i].path + "\r\nTitle" + n + "=" + items[i].title +
                "\r\nTime" + n + "=" + std::to_string(items[i].time) + "\r\n";
    }
    return list;
}

std::string LogText(const std::vector<LogEvent>& log) {
    std::string lines;
    for (const LogEvent& entry : log)
        lines += "  " + std::to_string(entry.us) + " " + entry.event + " " + entry.label + " " + entry.detail + "\n";
    return lines;
}

const LogEvent& Find(const std::vector<LogEvent>& log, const std::string& event,
                     const std::string& label) {
    // Returns the first matching entry; when there is none, the static entry below has us 0 and
    // empty strings, so callers keep running after the recorded failure.
    for (const LogEvent& entry : log) {
        if (entry.event == event && entry.label == label) return entry;
    }
    // The whole log, so that a failure tells what happened instead.
    ADD_FAILURE() << "no \"" << event << " " << label << "\" in the log, which holds:\n" << LogText(log);
    static const LogEvent none{0, "", "", ""};
    return none;
}

std::vector<std::string> StartedLabels(const std::vector<LogEvent>& log) {
    std::vector<std::string> labels;
    for (const LogEvent& entry : log) {
        // Both plain starts and launcher starts count, in the order they appear in the log.
        if (entry.event == "start" || entry.event == "launcher-start") labels.push_back(entry.label);
    }
    return labels;
}

// 32 or 64: the bits of a Windows executable, from its PE header.
int ExecutableBits(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char header[0x40];
    file.read(header, sizeof header);
    // Offset 0x3C of the DOS header holds the little-endian file offset of the "PE\0\0" signature,
    // and the COFF machine field follows those 4 bytes.
    const std::uint32_t peAt = std::uint32_t(std::uint8_t(header[0x3C])) |
                               std::uint32_t(std::uint8_t(header[0x3D])) << 8 |
                               std::uint32_t(std::uint8_t(header[0x3E])) << 16;
    file.seekg(peAt + 4);
    unsigned char machine[2] = {};
    file.read(reinterpret_cast<char*>(machine), 2);
    // The machine field is little-endian, so the bytes 64 86 are 0x8664, the x86-64 machine type.
    // Any other value, including the zeros left by a failed read, gives 32.
    return machine[0] == 0x64 && machine[1] == 0x86 ? 64 : 32;
}
