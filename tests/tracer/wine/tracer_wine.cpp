/*
 * Sets up a Wine prefix for installtrace runs, builds item command lines for the fake installer
 * and bad launcher, runs installtrace in the foreground or on a thread, and reads back the trace
 * and report it wrote as JSON. RunInstalltrace splits Wine's combined output line by line into
 * Wine loader lines and installtrace's own output. BackgroundTrace starts RunInstalltrace on a
 * thread as soon as it is constructed; WaitForLine polls the trace file, Signal signals matching
 * host processes, and Wait joins the thread once, which the destructor also calls. Trace lookups
 * go by the "event" and "pid" fields; times come either from a line's "t" seconds or from a
 * helper's log microseconds taken relative to the first trace line's "clock_us".
 */
#include "tracer_wine.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "tests/common/host_command.h"

namespace {

// The installtrace.exe under test: its build's, set by CTest.
const std::string& InstalltraceExe() {
    static const std::string exe = Env("INSTALLTRACE_EXE");
    return exe;
}

// The Unix processes of this prefix that are program.
std::vector<pid_t> UnixProcessesOf(const WinePrefix& prefix, const std::string& program) {
    std::vector<pid_t> found;
    for (const WinePrefix::HostProcess& process : prefix.HostProcesses()) {
        // A process with no arguments is compared as "", which only an empty program name would
        // match.
        const std::string first = process.args.empty() ? "" : process.args[0];
        // A suffix test on the first argument, so "C:\tools\installtrace.exe" matches
        // "installtrace.exe" whatever folder or drive precedes it.
        if (first.size() >= program.size() &&
            first.compare(first.size() - program.size(), program.size(), program) == 0)
            found.push_back(process.pid);
    }
    return found;
}

}  // namespace

void PrepareTracedRun(const WinePrefix& prefix, const std::string& pathIni) {
    prefix.PrepareSysprep(pathIni);
    prefix.CopyHelper("bad_launcher.exe", "sysprep/bad_launcher.exe");
    // The -p keeps an existing tools folder from failing the command; neither std::system result
    // is checked.
    std::system(("mkdir -p '" + prefix.HostPath("tools") + "'").c_str());
    // Both executables land side by side in tools, which is where installtrace looks for
    // installseq.exe.
    std::system(("cp '" + E2EBuild::Get().installseq + "' '" + InstalltraceExe() + "' '" +
                 prefix.HostPath("tools") + "/'")
                    .c_str());
}

std::string FakeInstaller(const std::string& options, const std::string& label,
                          const std::string& title, int showAfterMs, int lifeMs) {
    // For example, FakeInstaller("", "late", "Acme Late Setup", 0, 300000) yields the program, two
    // spaces (empty options), ItemLog, "late", the title in quotes so its spaces stay one
    // argument, then "0 300000".
    return "C:\\sysprep\\fake_installer.exe " + options + " " + ItemLog + " " + label + " \"" +
           title + "\" " + std::to_string(showAfterMs) + " " + std::to_string(lifeMs);
}

std::string ExitingLauncher(const std::string& label, int code, const std::string& title,
                            int showAfterMs, int lifeMs) {
    // The launcher's mode argument is written as "exit:<code>", such as "exit:1603".
    return std::string("C:\\sysprep\\bad_launcher.exe ") + ItemLog + " " + label + " exit:" +
           std::to_string(code) + " \"" + title + "\" " + std::to_string(showAfterMs) + " " +
           std::to_string(lifeMs);
}

TraceRunOutput RunInstalltrace(const WinePrefix& prefix, const std::vector<std::string>& args,
                               int timeoutSeconds, bool waitForAll) {
    std::vector<std::string> command = {Installtrace};
    command.insert(command.end(), args.begin(), args.end());
    // exitCode stays -1 only until Wine returns.
    TraceRunOutput run{-1, "", ""};
    std::string all;
    run.exitCode = prefix.Wine(command, timeoutSeconds, &all);
    // Wine's loader reports on any process of the prefix ("wine: Unhandled page
    // fault ..." when one of its own services falls over on a loaded machine):
    // not installtrace's words, so not part of what it printed.
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\n', start);
        end = end == std::string::npos ? all.size() : end + 1;
        const std::string line = all.substr(start, end - start);
        (line.rfind("wine: ", 0) == 0 ? run.wineMessages : run.output) += line;
        start = end;
    }
    // Waiting happens after the output is split, so the returned text is already complete; passing
    // false lets a test see processes still running.
    if (waitForAll) prefix.WaitForAll();
    return run;
}

BackgroundTrace::BackgroundTrace(const WinePrefix& prefix, const std::vector<std::string>& args)
    : prefix_(prefix) {
    // args is captured by value because the caller's vector may be gone before the thread runs;
    // prefix_ is a reference, so the prefix must outlive this object. result_ is read only after
    // the join in Wait.
    thread_ = std::thread([this, args] { result_ = RunInstalltrace(prefix_, args, 120); });
}

// Joining here keeps a still-joinable std::thread from being destroyed, which would call
// std::terminate.
BackgroundTrace::~BackgroundTrace() { Wait(); }

bool BackgroundTrace::WaitForLine(const std::string& traceBelowDriveC, const std::string& text,
                                  int timeoutSeconds) {
    // steady_clock, so changes to the wall clock cannot shorten or stretch the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < until) {
        // The whole file is reread every 50 ms, and text may match anywhere in it, not just within
        // one line.
        if (prefix_.ReadFile(traceBelowDriveC).find(text) != std::string::npos) return true;
        usleep(50 * 1000);
    }
    return false;
}

bool BackgroundTrace::Signal(int signal) {
    // Every matching process is signalled; the result says one was found, not that kill succeeded.
    const std::vector<pid_t> processes = UnixProcessesOf(prefix_, "installtrace.exe");
    for (pid_t pid : processes) kill(pid, signal);
    return !processes.empty();
}

TraceRunOutput BackgroundTrace::Wait() {
    // waited_ lets a second call, such as the destructor's after an explicit Wait, return the same
    // result without joining again.
    if (!waited_ && thread_.joinable()) thread_.join();
    waited_ = true;
    return result_;
}

Trace ReadTrace(const WinePrefix& prefix, const std::string& belowDriveC) {
    Trace trace;
    trace.text = prefix.ReadFile(belowDriveC);
    std::istringstream lines(trace.text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // Parsing with exceptions off yields a discarded value on bad input, so an empty line also
        // fails the test; number counts every line, bad ones included.
        const Json parsed = Json::parse(line, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            ADD_FAILURE() << belowDriveC << " line " << number << " is not a JSON object: " << line;
            continue;
        }
        trace.lines.push_back(parsed);
    }
    return trace;
}

Json ReadReport(const WinePrefix& prefix, const std::string& belowDriveC) {
    const Json report = Json::parse(prefix.ReadFile(belowDriveC), nullptr, false);
    if (report.is_discarded() || !report.is_object()) {
        ADD_FAILURE() << belowDriveC << " is not a JSON object";
        return Json();
    }
    return report;
}

std::vector<std::string> WarningsOf(const Json& report) {
    std::vector<std::string> warnings;
    if (!report.is_object()) return warnings;
    for (const Json& warning : report["warnings"]) {
        const std::string item =
            warning["item"].is_number() ? std::to_string(warning["item"].get<int>()) : "-";
        warnings.push_back(item + " " + warning["code"].get<std::string>());
    }
    return warnings;
}

std::vector<Json> EventsOf(const Trace& trace, const std::string& event) {
    std::vector<Json> found;
    for (const Json& line : trace.lines)
        if (line.value("event", "") == event) found.push_back(line);
    return found;
}

long long SequencerPid(const Trace& trace) {
    const std::vector<Json> starts = EventsOf(trace, "sequencer-start");
    if (starts.empty()) {
        ADD_FAILURE() << "no sequencer-start line";
        return -1;
    }
    // Only the first sequencer-start line counts.
    return starts[0]["pid"].get<long long>();
}

Json EventFor(const Trace& trace, const std::string& event, long long pid) {
    for (const Json& line : trace.lines)
        if (line.value("event", "") == event && line.value("pid", -1LL) == pid) return line;
    return Json();
}

std::string FileNameIn(const Json& path) {
    if (!path.is_string()) return "";
    const std::string text = path.get<std::string>();
    // With no backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole text comes
    // back; "C:\sysprep\fake_installer.exe" gives "fake_installer.exe".
    return text.substr(text.find_last_of('\\') + 1);
}

long long TraceUs(const Trace& trace, const LogEvent& logged) {
    // The first trace line's clock_us is the zero point; at throws when the trace is empty or that
    // field is missing.
    return logged.us - trace.lines.at(0).at("clock_us").get<long long>();
}

long long TraceUs(const Json& event) {
    // Seconds to microseconds, rounded to nearest: 61.2345674 s gives 61234567.4 + 0.5, truncated
    // to 61234567.
    return static_cast<long long>(event.at("t").get<double>() * 1e6 + 0.5);
}
