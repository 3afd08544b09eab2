// End-to-end tests run the real Windows executables under Wine, each test in a
// throwaway prefix of its own, and look only at what a person could observe:
// what ran and when (the helpers' logs), the registry, the exit code.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A variable CTest sets for the end-to-end tests; fails the test when absent.
std::string Env(const char* name);

// Where the build under test and its helpers are; set by CTest.
struct E2EBuild {
    std::string installseq;   // the installseq.exe under test
    std::string installwait;  // the installwait.exe of the same build
    std::string helpers;      // folder of the helper programs of the same build
    std::string templatePrefix;
    static const E2EBuild& Get();
};

// One line of a helper's log: "<microseconds> <event> <label> <detail>".
struct LogEvent {
    long long us;
    std::string event;
    std::string label;
    std::string detail;
};

class WinePrefix {
public:
    WinePrefix();   // a fresh copy of the template prefix
    ~WinePrefix();  // ends every process of the prefix and removes it
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // The host path of a path below C:\, written with forward slashes.
    std::string HostPath(const std::string& belowDriveC) const;
    void WriteFile(const std::string& belowDriveC, const std::string& content) const;
    std::string ReadFile(const std::string& belowDriveC) const;
    // Copies a helper program of the build into the prefix.
    void CopyHelper(const std::string& helper, const std::string& belowDriveC) const;
    // Copies a file of the host into the prefix.
    void CopyIn(const std::string& hostPath, const std::string& belowDriveC) const;
    // An environment variable ("NAME=value") every later wine command gets.
    void AddEnvironment(const std::string& variable) { environment_.push_back(variable); }

    // Runs `wine args...` with a time limit; returns the exit code (124 or
    // 137 when the limit was hit). Output goes to *output when given.
    int Wine(const std::vector<std::string>& args, int timeoutSeconds,
             std::string* output = nullptr) const;
    // Starts `wine args...` (with the same time limit) and goes on; Wait()
    // waits for it and gives its exit code.
    struct Background {
        pid_t pid;
        int Wait();
    };
    Background StartWine(const std::vector<std::string>& args, int timeoutSeconds) const;
    // Waits until every process of the prefix has ended.
    void WaitForAll() const;
    // The host processes of the prefix (their environment names it) with their
    // arguments: Wine gives a Windows program's process the program's path as
    // its first argument.
    struct HostProcess {
        pid_t pid;
        std::vector<std::string> args;
    };
    std::vector<HostProcess> HostProcesses() const;

    void SetLocale(const std::string& value) const;
    // Which registry a query sees. `wine reg` is the 32-bit reg.exe in the
    // 64-bit prefix: it sees HKLM\Software as 32-bit programs do (their keys
    // without Wow6432Node in the path). Native64 sees what a 64-bit program and
    // regedit show: 32-bit programs' keys under HKLM\Software\Wow6432Node.
    enum class RegistryView { Default, Native64 };
    // A registry value's data as `reg query` shows it, or "" when absent.
    std::string QueryValue(const std::string& key, const std::string& name,
                           RegistryView view = RegistryView::Default) const;

    // The test's sysprep folder with the two registry files that mark their
    // import, the helpers, installwait.exe, and the install list given.
    void PrepareSysprep(const std::string& pathIni) const;
    // The events in C:\sysprep\log.txt, in the order written.
    std::vector<LogEvent> Log() const;

    // Runs the installseq.exe under test, timing the run. The default limit
    // fails a run that took a minute-long give-up it should not have.
    struct RunResult {
        int exitCode;
        double seconds;
    };
    RunResult RunInstallseq(int timeoutSeconds = 45) const;

private:
    pid_t StartWineProcess(const std::vector<std::string>& args, int timeoutSeconds,
                           const std::string& outputFile) const;
    // The processes of the prefix still running, a line each.
    std::string RunningProcesses() const;

    std::string root_;    // the test's temporary folder
    std::string prefix_;  // WINEPREFIX
    std::vector<std::string> environment_;
};

// A command line that runs installwait.exe in the test's sysprep folder.
inline std::string InstallwaitItem(const std::string& arguments) {
    return "C:\\sysprep\\installwait.exe " + arguments;
}

// The log path items write to, as the items see it.
inline const char ItemLog[] = "C:\\sysprep\\log.txt";

// A command line that runs the marker helper: logs start, runs ms, logs end.
std::string MarkerItem(const std::string& label, int runMs = 0, int exitCode = 0);
// A command line that runs the fake installer launcher.
std::string FakeInstallerItem(const std::string& label, const std::string& title, int showAfterMs,
                              int lifeMs);

struct ListItem {
    std::string path;
    std::string title;
    int time;
};
// An install list whose English section [ENUPath] holds these items.
std::string EnglishList(const std::vector<ListItem>& items);
// Milliseconds from one logged event to another.
inline double MsBetween(const LogEvent& earlier, const LogEvent& later) {
    return (later.us - earlier.us) / 1000.0;
}

// The first event with this event name and label; fails the test when absent.
// The log as lines, for a failure's message.
std::string LogText(const std::vector<LogEvent>& log);
const LogEvent& Find(const std::vector<LogEvent>& log, const std::string& event,
                     const std::string& label);
// Labels of the "start" events in order.
std::vector<std::string> StartedLabels(const std::vector<LogEvent>& log);

// 32 or 64: the bits of a Windows executable, from its PE header.
int ExecutableBits(const std::string& path);
