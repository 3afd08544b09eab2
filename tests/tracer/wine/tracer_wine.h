// What installtrace's Wine tests need beyond the prefix: installtrace.exe next
// to installseq.exe in the prefix, running it (also in the background, to
// interrupt or kill it), install lists, and the trace it wrote.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "wine_prefix.h"

using Json = nlohmann::json;

// Where the two programs go in the prefix: installtrace finds installseq.exe
// in its own folder.
inline const char ToolsDir[] = "C:\\tools";
inline const char Installtrace[] = "C:\\tools\\installtrace.exe";
inline const char Installseq[] = "C:\\tools\\installseq.exe";

// The install list's sysprep folder (with bad_launcher.exe too), and both
// programs in C:\tools.
void PrepareTracedRun(const WinePrefix& prefix, const std::string& pathIni);

// A fake installer item with its options (such as "--breakaway") before the
// usual arguments.
std::string FakeInstaller(const std::string& options, const std::string& label,
                          const std::string& title, int showAfterMs, int lifeMs);
// A launcher that starts a fake installer showing title, then exits with code.
std::string ExitingLauncher(const std::string& label, int code, const std::string& title,
                            int showAfterMs, int lifeMs);

struct TraceRunOutput {
    int exitCode;
    std::string output;        // standard output and error
    std::string wineMessages;  // Wine's own lines ("wine: ..."), kept out of output
};
// Runs installtrace.exe with args in the prefix, then, unless told not to,
// waits for every process of the prefix (what the run left behind) to end.
TraceRunOutput RunInstalltrace(const WinePrefix& prefix, const std::vector<std::string>& args,
                               int timeoutSeconds = 90, bool waitForAll = true);

// installtrace.exe running in the background.
class BackgroundTrace {
public:
    BackgroundTrace(const WinePrefix& prefix, const std::vector<std::string>& args);
    ~BackgroundTrace();
    // Waits until the trace file holds a line containing text; false after timeoutSeconds.
    bool WaitForLine(const std::string& traceBelowDriveC, const std::string& text,
                     int timeoutSeconds);
    // Sends a Unix signal to installtrace's Wine process: SIGINT is Ctrl+C, SIGKILL ends it.
    bool Signal(int signal);
    TraceRunOutput Wait();

private:
    const WinePrefix& prefix_;
    std::thread thread_;
    TraceRunOutput result_{-1, "", ""};
    bool waited_ = false;
};

// The lines of a trace, each parsed; a line that is not a JSON object fails the test.
struct Trace {
    std::vector<Json> lines;
    std::string text;
};
Trace ReadTrace(const WinePrefix& prefix, const std::string& belowDriveC);

// report.json of a run, parsed (a JSON null when it is missing or broken).
Json ReadReport(const WinePrefix& prefix, const std::string& belowDriveC);
// The warnings of a report as "item code" text ("- code" for the whole run).
std::vector<std::string> WarningsOf(const Json& report);

std::vector<Json> EventsOf(const Trace& trace, const std::string& event);
// The sequencer's pid, from the sequencer-start line; -1 when there is none.
long long SequencerPid(const Trace& trace);
// The one line of event about pid; null Json when there is none.
Json EventFor(const Trace& trace, const std::string& event, long long pid);
// The file name of a Windows path held in a JSON string; "" for null.
std::string FileNameIn(const Json& path);
// Microseconds from the trace's start to a helper's log time.
long long TraceUs(const Trace& trace, const LogEvent& logged);
long long TraceUs(const Json& event);
