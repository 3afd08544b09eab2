// installtrace: runs installseq and watches it from outside, then reports what
// each item of the install list did and where the run's time went. Also makes
// those reports later, anywhere, from a trace copied off the machine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "companion/whole_file.h"
#include "tracer/report/report.h"
#include "tracer/summary/summary_command.h"
#ifdef _WIN32
#include <windows.h>

#include "tracer/watch/trace_run.h"
#endif

namespace {

const char Usage[] =
    "usage: installtrace [--out DIR] [--sequencer EXE] [--snapshots]\n"
    "       installtrace --report TRACE.jsonl [--out DIR]\n"
    "       installtrace --summary DIR... [--out DIR]\n"
    "\n"
    "Runs installseq and watches it from outside, changing nothing of what it does:\n"
    "every process the run starts, every window of class InstallShield_Win and every\n"
    "visible window of the run's processes. Each event is written to DIR\\trace.jsonl\n"
    "as it happens. At the end it reports what each item of the install list did and\n"
    "where the time went: DIR\\report.txt (also printed), report.json, report.html.\n"
    "While the run goes on, a status line on the console shows the current item,\n"
    "how long it has run, its process and the title of a window it shows.\n"
    "\n"
    "  --out DIR        where the trace and the reports go (default: a new folder\n"
    "                   installtrace-YYYYMMDD-HHMMSS in the current folder; with\n"
    "                   --report, the folder that holds the trace)\n"
    "  --sequencer EXE  the program to run (default: installseq.exe in installtrace's\n"
    "                   own folder); it is started as it would be without installtrace:\n"
    "                   the same current folder and environment, no arguments\n"
    "  --snapshots      follow the processes by reading the process list at every poll,\n"
    "                   as installtrace does by itself when the sequencer cannot be put\n"
    "                   in a job object (a process that lives less than a poll is missed)\n"
    "  --report TRACE   make the reports from a trace, whole or cut short, without\n"
    "                   running anything (works on any system)\n"
    "  --summary DIR... one summary of many machines: every trace.jsonl under the\n"
    "                   folders (at any depth; a trace found twice counts once), each\n"
    "                   made into its report as --report does; writes summary.txt\n"
    "                   (also printed), summary.json, summary.csv and summary.html to\n"
    "                   --out (default: the one DIR given; needed with several). A\n"
    "                   machine's report.html next to its trace is linked; where there\n"
    "                   is none, its reports are written under OUT\\reports\\, never\n"
    "                   into the machine's folder. A trace that is cut or cannot be\n"
    "                   read is counted and named, not an error\n"
    "  --version        print the version\n"
    "  --help           show this text\n"
    "\n"
    "After installseq has ended, installtrace waits up to 30 s for processes of the\n"
    "run still running, then records them as left running and ends; it never ends a\n"
    "process itself. Ending installtrace leaves installseq and its installers running.\n"
    "\n"
    "Exit code: 0 when the run was traced to its end (or the reports were made; for\n"
    "--summary: when every machine's trace is complete and no item failed, else 1:\n"
    "something to look at);\n"
    "2 for bad usage, a file that is not a trace, or a run that could not begin (the\n"
    "sequencer cannot be started, even for want of elevation, or the trace file cannot\n"
    "be created): nothing was started then; 3 when the trace could not be completed\n"
    "(installtrace was interrupted, the trace file could not be written).\n";

const char Program[] = "installtrace";

// Writes "installtrace: <message>" to stderr and hands the code back, so each failure path can end
// with `return Fail(code, ...)` and the code becomes the exit code.
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", Program, message.c_str());
    return code;
}

// Bad usage always exits with 2, and the message points to --help.
int UsageError(const std::string& message) {
    return Fail(2, message + " (installtrace --help shows the usage)");
}

// A trace of a long run with busy windows is a few MB; far beyond that it is
// no trace, and a device such as /dev/zero is not read without end.
const std::size_t MaxTraceBytes = std::size_t(256) << 20;

// Every file read here is read as a trace, capped at MaxTraceBytes (256 << 20 bytes, 256 MiB),
// with "a trace" passed along for the reason text.
bool ReadFile(const std::string& name, std::string& data, std::string& reason) {
    return ReadWholeFile(name, MaxTraceBytes, "a trace", data, reason);
}

// Makes the folder unless it is there; false with the reason.
bool MakeFolder(const std::filesystem::path& dir, std::string& reason) {
    // The error_code overloads keep filesystem failures from throwing; a failed check simply falls
    // through to the next test.
    std::error_code error;
    if (std::filesystem::is_directory(dir, error)) return true;
    if (std::filesystem::exists(dir, error)) {
        reason = dir.string() + " is not a folder";
        return false;
    }
    // create_directories makes missing parents too, so "--out a\b\c" works when only "a" exists.
    std::filesystem::create_directories(dir, error);
    if (error) reason = dir.string() + ": " + error.message();
    return !error;
}

// The reports of trace in dir, and report.txt printed. 0, or code with a
// one-line error.
int WriteReports(const std::string& traceName, const std::string& trace,
                 const std::filesystem::path& dir, int code) {
    // The caller picks the failure code: 2 for --report, 3 after a traced run.
    Reports reports;
    std::string error;
    if (!MakeReports(trace, reports, error)) return Fail(code, traceName + ": " + error);
    // The three files are written in this order, and the first failure stops the rest, so a failed
    // report.json leaves no report.html.
    if (!WriteWholeFile(dir / "report.txt", reports.text, error) ||
        !WriteWholeFile(dir / "report.json", reports.json, error) ||
        !WriteWholeFile(dir / "report.html", reports.html, error))
        return Fail(code, error);
    // report.txt is printed only after all three files were written.
    std::fwrite(reports.text.data(), 1, reports.text.size(), stdout);
    std::fflush(stdout);
    return 0;
}

int ReportCommand(const std::string& traceName, std::string out) {
    std::string trace, reason;
    if (!ReadFile(traceName, trace, reason)) return Fail(2, traceName + ": " + reason);
    // By default the reports go next to the trace. For a bare "trace.jsonl" the parent path is
    // empty, so "." is used instead.
    if (out.empty()) {
        out = std::filesystem::path(traceName).parent_path().string();
        if (out.empty()) out = ".";
    }
    // The folder is made before the reports are built, so even an unreadable trace's reason is
    // reported only after the folder exists.
    if (!MakeFolder(out, reason)) return Fail(2, reason);
    return WriteReports(traceName, trace, out, 2);
}

#ifdef _WIN32
std::string DefaultSequencer() {
    char module[MAX_PATH * 2];
    // A length equal to the buffer size means the path was cut short. In that case the bare name
    // is used, to be found relative to the current folder.
    const DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
    if (length == 0 || length >= sizeof module) return "installseq.exe";
    return (std::filesystem::path(std::string(module, length)).parent_path() / "installseq.exe")
        .string();
}

std::string DefaultOut() {
    const std::time_t now = std::time(nullptr);
    char name[64];
    // The name comes from the local time, so two runs in the same second get the same folder. The
    // trace check in TraceCommand then refuses the second run.
    std::strftime(name, sizeof name, "installtrace-%Y%m%d-%H%M%S", std::localtime(&now));
    return name;
}

// Every check that can fail with 2 happens before TraceRun, so code 2 here means nothing was
// started.
int TraceCommand(std::string sequencer, std::string out, bool snapshots) {
    if (sequencer.empty()) sequencer = DefaultSequencer();
    std::error_code error;
    if (!std::filesystem::is_regular_file(sequencer, error))
        return Fail(2, "cannot start " + sequencer + ": no such program");
    if (out.empty()) out = DefaultOut();
    // This is recorded before MakeFolder, so the clean-up below removes only a folder this run
    // created.
    const bool folderExisted = std::filesystem::exists(out, error);
    std::string reason;
    if (!MakeFolder(out, reason)) return Fail(2, reason);
    const std::filesystem::path traceFile = std::filesystem::path(out) / "trace.jsonl";
    // A trace is never overwritten: it may be all that is left of a run.
    if (std::filesystem::exists(traceFile, error))
        return Fail(2, traceFile.string() + " already exists; give another --out folder");

    const TraceRunResult run = TraceRun(TraceRunOptions{sequencer, traceFile.string(), snapshots});
    if (run.exitCode == 2) {
        // Nothing was started: a folder made for this run goes again (only if empty).
        if (!folderExisted) std::filesystem::remove(out, error);
        return Fail(2, run.error);
    }
    std::string trace;
    // The reports are built from the trace as written on disk, whatever TraceRun ended with. The
    // run's own error is added to the reason when there is one.
    if (!ReadFile(traceFile.string(), trace, reason))
        return Fail(3, traceFile.string() + ": " + reason + (run.error.empty() ? "" : "; " + run.error));
    // The reports are made even for an interrupted run. The run's nonzero code then takes
    // precedence over the report result, and its error is printed.
    const int reported = WriteReports(traceFile.string(), trace, out, 3);
    if (run.exitCode != 0) return Fail(run.exitCode, run.error);
    return reported;
}
#endif

// Each value option may appear only once and must have a non-empty value. The next argument is
// taken as the value even if it starts with "--", so "--out --x" writes to a folder named "--x".
int Main(int argc, char** argv) {
    std::string out, sequencer, report;
    std::vector<std::string> summary;
    bool haveOut = false, haveSequencer = false, haveReport = false, haveSummary = false, snapshots = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string* value = nullptr;
        bool* seen = nullptr;
        if (arg == "--summary") {
            // The folders up to the next option.
            if (haveSummary) return UsageError(arg + " given twice");
            haveSummary = true;
            // --summary takes every following argument until one starts with "--". In "--summary a
            // b --out c", the folders are a and b.
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
                if (argv[i + 1][0] == '\0') return UsageError("--summary: an empty folder name");
                summary.push_back(argv[++i]);
            }
            if (summary.empty()) return UsageError(arg + " needs at least one folder");
            continue;
        } else if (arg == "--help" || arg == "-h" || arg == "/?") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("installtrace %s\n", INSTALLSEQ_VERSION);
            return 0;
        } else if (arg == "--snapshots") {
            snapshots = true;
            continue;
        } else if (arg == "--out") {
            value = &out, seen = &haveOut;
        } else if (arg == "--sequencer") {
            value = &sequencer, seen = &haveSequencer;
        } else if (arg == "--report") {
            value = &report, seen = &haveReport;
        } else {
            return UsageError("unknown argument " + arg);
        }
        if (*seen) return UsageError(arg + " given twice");
        // An empty argument ("") counts as a missing value, just as running out of arguments does.
        if (i + 1 >= argc || argv[i + 1][0] == '\0') return UsageError(arg + " needs a value");
        *value = argv[++i];
        *seen = true;
    }
    // The modes are chosen in this order: summary, report, then trace. --out is the only option
    // they share.
    if (haveSummary) {
        if (haveReport || haveSequencer || snapshots)
            return UsageError("--summary reads traces and runs nothing; give it folders and --out only");
        std::string error;
        const int code = SummaryCommand(summary, out, error);
        // Only code 2 comes with an error text to print. Other codes (0 or 1) are returned as they
        // are, and SummaryCommand has already printed its output.
        return code == 2 ? Fail(2, error) : code;
    }
    if (haveReport) {
        if (haveSequencer || snapshots)
            return UsageError("--report makes reports from a trace and runs nothing");
        return ReportCommand(report, out);
    }
#ifdef _WIN32
    return TraceCommand(sequencer, out, snapshots);
#else
    // Builds without Windows reach this line only when neither --summary nor --report was given.
    return UsageError("this build only makes reports (--report TRACE.jsonl, --summary DIR...); "
                      "tracing a run needs Windows");
#endif
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Any exception that escapes becomes exit code 3, the code for a trace that could not be
        // completed, and never an abort.
        return Main(argc, argv);
    } catch (const std::exception& failure) {
        return Fail(3, std::string("internal error: ") + failure.what());
    } catch (...) {
        return Fail(3, "internal error");
    }
}
