// installtrace.exe running the real installseq.exe under Wine: the trace must
// say what a person watching the machine would have seen, and the run must go
// exactly as it goes without installtrace.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>

#include "tracer_wine.h"

namespace {

const char TraceFile[] = "out/trace.jsonl";
const char TestKey[] = "HKCU\\Software\\InstallseqTest";

std::string Base64Decode(const std::string& text) {
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned long group = 0;
    int bits = 0;
    for (char c : text) {
        const size_t value = digits.find(c);
        if (value == std::string::npos) continue;  // padding
        group = (group << 6) | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += char((group >> bits) & 0xFF);
        }
    }
    return bytes;
}

// 32 or 64: the kind of executable at host path, from its PE header.
int BitsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[4096] = {};
    in.read(header, sizeof header);
    const unsigned offset = *reinterpret_cast<const unsigned*>(header + 0x3c);
    if (offset + 6 > sizeof header) return 0;
    const unsigned short machine = *reinterpret_cast<const unsigned short*>(header + offset + 4);
    return machine == 0x8664 ? 64 : machine == 0x14c ? 32 : 0;
}

// What every finished trace has: the start, watch and software-watch lines
// first, t never going back, every line ending in a line break, trace-end last.
void ExpectWellFormed(const Trace& trace, const std::string& mode) {
    ASSERT_GE(trace.lines.size(), 5u);
    EXPECT_EQ(trace.text.back(), '\n');
    EXPECT_EQ(trace.lines[0]["event"], "trace-start");
    EXPECT_EQ(trace.lines[0]["t"], 0.0);
    EXPECT_EQ(trace.lines[1]["event"], "watch");
    EXPECT_EQ(trace.lines[1]["mode"], mode);
    EXPECT_EQ(trace.lines[2]["event"], "software-watch");
    EXPECT_EQ(trace.lines[3]["event"], "sequencer-start");
    double t = 0;
    for (const Json& line : trace.lines) {
        EXPECT_GE(line["t"].get<double>(), t) << line;
        t = line["t"].get<double>();
    }
    EXPECT_EQ(trace.lines.back()["event"], "trace-end");
}

// Every process-start has its process-end, and every window shown goes.
void ExpectEverythingEnded(const Trace& trace) {
    for (const Json& start : EventsOf(trace, "process-start"))
        EXPECT_TRUE(EventFor(trace, "process-end", start["pid"]).is_object()) << start;
    std::map<std::string, int> shown;
    for (const Json& line : trace.lines) {
        if (line["event"] == "window-shown") ++shown[line["hwnd"]];
        if (line["event"] == "window-gone") --shown[line["hwnd"]];
    }
    for (const auto& window : shown) EXPECT_EQ(window.second, 0) << window.first;
}

// The process-start lines whose parent is pid, in order.
std::vector<Json> ChildrenOf(const Trace& trace, long long pid) {
    std::vector<Json> children;
    for (const Json& start : EventsOf(trace, "process-start"))
        if (start["parent"] == pid) children.push_back(start);
    return children;
}

Json WindowShown(const Trace& trace, const std::string& title) {
    for (const Json& shown : EventsOf(trace, "window-shown"))
        if (shown["title"] == title) return shown;
    ADD_FAILURE() << "no window-shown \"" << title << "\"";
    return Json::object();
}

// t of a line against a helper's log time: never before what it reports
// (less a little for the log line written just after the fact), and at most
// within a generous bound after it.
void ExpectSeenAfter(const Trace& trace, const Json& line, const LogEvent& logged,
                     long long withinMs) {
    const long long lagUs = TraceUs(line) - TraceUs(trace, logged);
    EXPECT_GE(lagUs, -50000) << line << " against " << logged.event << " " << logged.label;
    EXPECT_LE(lagUs, withinMs * 1000) << line << " against " << logged.event << " " << logged.label;
}

// Six items, each showing something the trace must hold: a title change, a
// start that fails, an exit code, a visible dialog, an installer that leaves
// the job, and the exit code 259, which is also what a running process reads.
TEST(TraceRun, RecordsEveryProcessAndWindowOfTheRun) {
    WinePrefix prefix;
    const std::string list = EnglishList({
        {FakeInstaller("\"--retitle=Acme One Setup - finishing\"", "one", "Acme One Setup", 0, 1500),
         "acme one", 0},
        {"C:\\sysprep\\missing-setup.exe /s", "missing", -1},
        {ExitingLauncher("three", 3, "Acme Three Setup", 300, 1000), "acme three", 0},
        {FakeInstaller("\"--dialog=Acme Four Question\"", "four", "Acme Four Setup", 1000, 1500),
         "acme four", 0},
        {FakeInstaller("--breakaway", "five", "Acme Five Setup", 0, 1500), "acme five", 0},
        {ExitingLauncher("six", 259, "Acme Six Setup", 0, 1000), "acme six", 0},
    });
    PrepareTracedRun(prefix, list);
    const TraceRunOutput run = RunInstalltrace(prefix, {"--out", "C:\\out"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const Trace trace = ReadTrace(prefix, TraceFile);
    ExpectWellFormed(trace, "job");
    ASSERT_FALSE(HasFailure()) << trace.text;
    const std::vector<LogEvent> log = prefix.Log();

    // What the run reads, as it was.
    const Json& start = trace.lines[0];
    EXPECT_EQ(start["format"], 1);
    EXPECT_EQ(start["bits"], BitsOf(Env("INSTALLTRACE_EXE")));
    EXPECT_EQ(start["sequencer"]["path"], Installseq);
    EXPECT_EQ(start["sequencer"]["size"], prefix.ReadFile("tools/installseq.exe").size());
    EXPECT_EQ(start["locale"], nullptr);
    EXPECT_TRUE(start["locale_error"].is_string());
    EXPECT_EQ(start["install_list"]["path"], "C:\\sysprep\\path.ini");
    EXPECT_EQ(start["install_list"]["size"], list.size());
    EXPECT_EQ(Base64Decode(start["install_list"]["base64"]), list);
    EXPECT_EQ(trace.lines[3]["command_line"], std::string("\"") + Installseq + "\"");
    EXPECT_EQ(trace.lines.back()["complete"], true);
    EXPECT_TRUE(EventsOf(trace, "left-running").empty());
    ExpectEverythingEnded(trace);
    // The machine as it was: Wine's code page under LC_ALL=C.UTF-8, no restart
    // pending; every view of the installed programs (a fresh prefix has no
    // entries), and nothing installed by the fake installers.
    EXPECT_EQ(start["code_page"], 1252);
    EXPECT_EQ(start["restart_pending"], false);
    EXPECT_EQ(start["restart_markers"], Json::array());
    EXPECT_EQ(trace.lines[2], (Json{{"event", "software-watch"}, {"t", trace.lines[2]["t"]},
                                    {"entries", 0}, {"views", {"64", "32", "user"}}, {"error", nullptr},
                                    {"computer", start["computer"]}, {"run", start["run"]}}));
    // Every line names the machine (under Wine: the host's name) and the run,
    // so that lines mixed with other machines' in a log pipeline still tell
    // where they come from; the first line also names Windows.
    EXPECT_TRUE(start["computer"].is_string() && !start["computer"].get<std::string>().empty()) << start;
    EXPECT_TRUE(std::regex_match(start["run"].get<std::string>(), std::regex(R"(\d{8}T\d{6}Z-\d+)"))) << start;
    EXPECT_TRUE(std::regex_match(start["windows"]["version"].get<std::string>(), std::regex(R"(\d+\.\d+\.\d+)")))
        << start;
    for (const Json& line : trace.lines) {
        EXPECT_EQ(line["computer"], start["computer"]) << line;
        EXPECT_EQ(line["run"], start["run"]) << line;
    }
    EXPECT_TRUE(EventsOf(trace, "software").empty());
    // A dialog up 1.5 s is no window that waits for someone.
    EXPECT_TRUE(EventsOf(trace, "dialog").empty());

    // installseq's own children: the two imports around the five items that
    // started (the missing program leaves no process).
    const long long sequencer = SequencerPid(trace);
    const std::vector<Json> children = ChildrenOf(trace, sequencer);
    std::vector<std::string> names;
    for (const Json& child : children) names.push_back(FileNameIn(child["image"]));
    // The registry editor can end before it is opened: WinExec keeps no handle
    // to it, so its image may be unknown.
    for (size_t i : {size_t(0), names.size() - 1})
        if (names[i].empty()) names[i] = "regedit.exe";
    ASSERT_EQ(names, (std::vector<std::string>{"regedit.exe", "fake_installer.exe",
                                               "bad_launcher.exe", "fake_installer.exe",
                                               "fake_installer.exe", "bad_launcher.exe",
                                               "regedit.exe"}))
        << trace.text;
    EXPECT_EQ(EventFor(trace, "sequencer-end", sequencer)["exit_code"], 0);
    const std::vector<std::string> labels = {"one", "three", "four", "five", "six"};
    const std::map<std::string, int> exitCodes = {{"three", 3}, {"six", 259}};
    std::map<std::string, Json> launcher, installer;
    for (size_t i = 0; i < labels.size(); ++i) {
        const std::string& label = labels[i];
        launcher[label] = children[i + 1];
        const std::vector<Json> below = ChildrenOf(trace, launcher[label]["pid"]);
        ASSERT_EQ(below.size(), 1u) << label;
        installer[label] = below[0];
        EXPECT_EQ(FileNameIn(installer[label]["image"]), "fake_installer.exe");
        EXPECT_EQ(installer[label]["breakaway"], label == "five") << label;
        // No installer engine the planner knows made the tests' stand-ins.
        EXPECT_EQ(launcher[label]["engine"], "unknown") << label;
        EXPECT_EQ(installer[label]["engine"], "unknown") << label;
        EXPECT_EQ(EventFor(trace, "process-end", launcher[label]["pid"])["exit_code"],
                  exitCodes.count(label) ? exitCodes.at(label) : 0);
        EXPECT_EQ(EventFor(trace, "process-end", installer[label]["pid"])["exit_code"], 0);
        // A process of the job is announced before it runs; each end comes
        // after the process's last log line.
        if (label != "five") {
            EXPECT_LE(TraceUs(installer[label]), TraceUs(trace, Find(log, "installer-start", label)));
        }
        EXPECT_GE(TraceUs(EventFor(trace, "process-end", installer[label]["pid"])),
                  TraceUs(trace, Find(log, "installer-end", label)));
    }
    // Each launch comes after the end of the installer before it, in the trace as in fact.
    for (size_t i = 1; i < children.size(); ++i) {
        const std::string before = i >= 2 ? labels[i - 2] : "";
        if (!before.empty()) {
            EXPECT_GT(TraceUs(children[i]),
                      TraceUs(EventFor(trace, "process-end", installer[before]["pid"])));
        }
    }

    // The installer windows (hidden, as installseq searches them), seen within
    // a walk or two of turning up.
    for (const std::string& label : labels) {
        const Json shown = WindowShown(trace, Find(log, "window-shown", label).detail);
        EXPECT_EQ(shown["class"], "InstallShield_Win");
        EXPECT_EQ(shown["pid"], installer[label]["pid"]);
        EXPECT_EQ(shown["visible"], false);
        ExpectSeenAfter(trace, shown, Find(log, "window-shown", label), 1000);
    }
    // The breakaway installer was found through its window.
    EXPECT_LE(TraceUs(installer["five"]), TraceUs(WindowShown(trace, "Acme Five Setup")));
    // Item one's title changed halfway.
    const std::vector<Json> retitled = EventsOf(trace, "window-title");
    ASSERT_EQ(retitled.size(), 1u) << trace.text;
    EXPECT_EQ(retitled[0]["hwnd"], WindowShown(trace, "Acme One Setup")["hwnd"]);
    EXPECT_EQ(retitled[0]["title"], "Acme One Setup - finishing");
    ExpectSeenAfter(trace, retitled[0], Find(log, "window-retitled", "one"), 1000);
    // Item four's installer showed a visible dialog of another class.
    const Json dialog = WindowShown(trace, "Acme Four Question");
    EXPECT_EQ(dialog["class"], "AcmeDialog");
    EXPECT_EQ(dialog["visible"], true);
    EXPECT_EQ(dialog["pid"], installer["four"]["pid"]);
    ExpectSeenAfter(trace, dialog, Find(log, "dialog-shown", "four"), 1000);

    // The report says what happened, item by item; the console got report.txt
    // and nothing else.
    std::string printed = run.output;  // the console's line ends are CRLF
    printed.erase(std::remove(printed.begin(), printed.end(), '\r'), printed.end());
    EXPECT_EQ(printed, prefix.ReadFile("out/report.txt"));
    const Json report = ReadReport(prefix, "out/report.json");
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["complete"], true);
    EXPECT_EQ(report["sequencer_exit_code"], 0);
    EXPECT_EQ(report["section"], "ENUPath");
    ASSERT_EQ(report["imports"].size(), 2u);
    for (const Json& import : report["imports"]) EXPECT_EQ(import["exit_code"], 0) << import;
    ASSERT_EQ(report["items"].size(), 6u);
    const std::vector<std::string> itemLabels = {"one", "", "three", "four", "five", "six"};
    for (size_t i = 0; i < itemLabels.size(); ++i) {
        const Json& item = report["items"][i];
        const std::string& label = itemLabels[i];
        SCOPED_TRACE("item " + std::to_string(i + 1));
        EXPECT_EQ(item["started"], !label.empty());
        if (label.empty()) {
            EXPECT_EQ(item["pid"], nullptr);
            EXPECT_EQ(item["follow_up"]["outcome"], "none");
            continue;
        }
        EXPECT_EQ(item["pid"], launcher[label]["pid"]);
        EXPECT_EQ(item["exit_code"], exitCodes.count(label) ? exitCodes.at(label) : 0);
        EXPECT_EQ(item["follow_up"]["outcome"], "followed");
        EXPECT_EQ(item["follow_up"]["installer_pid"], installer[label]["pid"]);
        EXPECT_EQ(item["follow_up"]["installer_exit_code"], 0);
        EXPECT_EQ(item["follow_up"]["window_title"], Find(log, "window-shown", label).detail);
    }
    bool dialogInItem = false;
    for (const Json& window : report["items"][3]["windows"])
        dialogInItem = dialogInItem || window["title"] == "Acme Four Question";
    EXPECT_TRUE(dialogInItem) << report["items"][3]["windows"];
    EXPECT_EQ(WarningsOf(report),
              (std::vector<std::string>{"2 start-failed", "3 exit-code", "6 exit-code"}));
    if (HasFailure()) std::cerr << "the trace:\n" << trace.text;
}

// installtrace changes nothing of what installseq does: the same list, traced
// and not, launches the same command lines in the same order.
TEST(TraceRun, ATracedRunLaunchesWhatAnUntracedRunLaunches) {
    const std::string list = EnglishList({
        {FakeInstaller("", "a", "Acme A Setup", 0, 800), "acme a", 0},
        {"C:\\sysprep\\missing-setup.exe", "missing", 1},
        {ExitingLauncher("b", 3, "Acme B Setup", 0, 800), "acme b", -1},
        {FakeInstaller("--breakaway", "c", "Acme C Setup", 600, 800), "acme c", 0},
    });
    std::vector<std::vector<std::string>> launches;
    for (bool traced : {false, true}) {
        WinePrefix prefix;
        PrepareTracedRun(prefix, list);
        if (traced) {
            EXPECT_EQ(RunInstalltrace(prefix, {"--out", "C:\\out"}).exitCode, 0);
        } else {
            EXPECT_EQ(prefix.Wine({Installseq}, 90), 0);
            prefix.WaitForAll();
        }
        std::vector<std::string> started;
        for (const LogEvent& event : prefix.Log())
            if (event.event == "start" || event.event == "launcher-start" || event.event == "installer-start")
                started.push_back(event.event + " " + event.label + " " + event.detail);
        launches.push_back(started);
        EXPECT_EQ(prefix.QueryValue(TestKey, "RunOnce"), "imported") << (traced ? "traced" : "untraced");
    }
    EXPECT_EQ(launches[0].size(), 6u);
    EXPECT_EQ(launches[1], launches[0]);
}

// Where no job is used, the process list is read at every poll: a launcher
// that lives a few polls is seen with its installer (whose window must still
// be up half a second after the launcher ends, or installseq searches a
// minute); every installer window is seen whoever owns it.
TEST(TraceRun, FollowsTheRunBySnapshotsWhenAskedTo) {
    WinePrefix prefix;
    PrepareTracedRun(prefix, "[OS_Language_Tag]\r\n0407=GER\r\n[GERPath]\r\nNum=2\r\n"
                             "Path1=" + FakeInstaller("--linger=1000", "g1", "Acme G1 Setup", 0, 3000) +
                             "\r\nTitle1=acme g1\r\nTime1=0\r\n"
                             "Path2=" + FakeInstaller("", "g2", "Acme G2 Setup", 0, 1500) +
                             "\r\nTitle2=acme g2\r\nTime2=0\r\n");
    prefix.SetLocale("00000407");
    const TraceRunOutput run = RunInstalltrace(prefix, {"--snapshots", "--out", "C:\\out"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const Trace trace = ReadTrace(prefix, TraceFile);
    ExpectWellFormed(trace, "snapshots");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(trace.lines[0]["locale"], "00000407");
    EXPECT_NE(trace.lines[1]["reason"].get<std::string>().find("--snapshots"), std::string::npos);
    EXPECT_EQ(trace.lines.back()["complete"], true);

    const long long sequencer = SequencerPid(trace);
    std::vector<Json> launchers;
    for (const Json& child : ChildrenOf(trace, sequencer))
        if (FileNameIn(child["image"]) == "fake_installer.exe") launchers.push_back(child);
    ASSERT_GE(launchers.size(), 1u);
    const std::vector<Json> installers = ChildrenOf(trace, launchers[0]["pid"]);
    ASSERT_EQ(installers.size(), 1u);
    EXPECT_EQ(installers[0]["breakaway"], false);
    EXPECT_EQ(WindowShown(trace, "Acme G1 Setup")["pid"], installers[0]["pid"]);
    EXPECT_EQ(EventFor(trace, "process-end", installers[0]["pid"])["exit_code"], 0);
    EXPECT_EQ(WindowShown(trace, "Acme G2 Setup")["class"], "InstallShield_Win");
    EXPECT_EQ(EventFor(trace, "sequencer-end", sequencer)["exit_code"], 0);

    const Json report = ReadReport(prefix, "out/report.json");
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["section"], "GERPath");
    ASSERT_EQ(report["items"].size(), 2u);
    EXPECT_EQ(report["items"][0]["started"], true) << trace.text;
    EXPECT_EQ(report["items"][0]["follow_up"]["installer_pid"], installers[0]["pid"]);
    EXPECT_EQ(WarningsOf(report), (std::vector<std::string>{"- no-job"}));
}

// Ending installtrace in the middle of a run, by Ctrl+C or by killing it,
// leaves installseq and its installers running: every item still runs, in
// order, and the trace holds what was seen until then.
void InterruptMidRun(int signal) {
    WinePrefix prefix;
    PrepareTracedRun(prefix, EnglishList({
                                 {FakeInstaller("", "k1", "Acme K1 Setup", 0, 1500), "acme k1", 0},
                                 {FakeInstaller("", "k2", "Acme K2 Setup", 0, 1500), "acme k2", 0},
                                 {FakeInstaller("", "k3", "Acme K3 Setup", 0, 1500), "acme k3", 0},
                             }));
    TraceRunOutput run;
    {
        BackgroundTrace background(prefix, {"--out", "C:\\out"});
        ASSERT_TRUE(background.WaitForLine(TraceFile, "Acme K1 Setup", 60));
        ASSERT_TRUE(background.Signal(signal));
        run = background.Wait();  // after every process of the prefix has ended
    }
    const std::vector<LogEvent> log = prefix.Log();
    EXPECT_EQ(StartedLabels(log), (std::vector<std::string>{"k1", "k2", "k3"}));
    for (const char* label : {"k1", "k2"}) {
        const std::string next = label == std::string("k1") ? "k2" : "k3";
        EXPECT_GE(Find(log, "launcher-start", next).us, Find(log, "installer-end", label).us);
    }
    EXPECT_EQ(prefix.QueryValue(TestKey, "RunOnce"), "imported");

    const Trace trace = ReadTrace(prefix, TraceFile);
    ASSERT_GE(trace.lines.size(), 3u);
    EXPECT_EQ(trace.text.back(), '\n');
    EXPECT_TRUE(EventsOf(trace, "sequencer-end").empty());
    if (signal == SIGINT) {
        EXPECT_EQ(run.exitCode, 3) << run.output;
        EXPECT_NE(run.output.find("interrupted (Ctrl+C)"), std::string::npos) << run.output;
        EXPECT_EQ(trace.lines.back()["event"], "trace-end");
        EXPECT_EQ(trace.lines.back()["complete"], false);
        EXPECT_NE(trace.lines.back()["reason"].get<std::string>().find("Ctrl+C"), std::string::npos);
        // The reports of what was seen until then are made all the same.
        const Json report = ReadReport(prefix, "out/report.json");
        EXPECT_EQ(report["complete"], false);
        EXPECT_EQ(report["items"][0]["started"], true);
        const std::vector<std::string> warnings = WarningsOf(report);
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), "- trace-incomplete"), warnings.end());
    } else {
        EXPECT_TRUE(EventsOf(trace, "trace-end").empty());
    }
}

TEST(TraceRun, KilledMidRunTheRunGoesOn) { InterruptMidRun(SIGKILL); }

TEST(TraceRun, InterruptedByCtrlCTheRunGoesOnAndTheTraceSaysWhy) { InterruptMidRun(SIGINT); }

// Nothing is started and no trace is left when the run cannot begin.
TEST(TraceRun, ARunThatCannotStartExitsWith2AndLeavesNoTrace) {
    WinePrefix prefix;
    PrepareTracedRun(prefix, EnglishList({}));
    prefix.WriteFile("tools/notes.exe", "not a program");
    std::system(("mkdir -p '" + prefix.HostPath("kept") + "'").c_str());
    prefix.WriteFile("kept/trace.jsonl", "an earlier trace\n");
    prefix.WriteFile("afile", "x");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--sequencer", "C:\\tools\\no-such.exe", "--out", "C:\\out1"}, "no such program"},
        {{"--sequencer", "C:\\tools\\notes.exe", "--out", "C:\\out2"}, "error 193"},
        {{"--out", "C:\\kept"}, "already exists"},
        {{"--out", "C:\\afile"}, "not a folder"},
        // A folder that cannot be made: on a drive that is not there, on a
        // share that cannot be reached.
        {{"--out", "Q:\\lab\\PC-01"}, "Q:\\lab\\PC-01: "},
        {{"--out", "\\\\noserver\\installs\\PC-01"}, "\\\\noserver\\installs\\PC-01: "},
        {{"--out"}, "needs a value"},
    };
    for (const Case& test : cases) {
        const TraceRunOutput run = RunInstalltrace(prefix, test.args, 60);
        EXPECT_EQ(run.exitCode, 2) << test.message;
        EXPECT_NE(run.output.find(test.message), std::string::npos) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
    EXPECT_EQ(prefix.ReadFile("out1/trace.jsonl"), "");
    EXPECT_EQ(prefix.ReadFile("out2/trace.jsonl"), "");
    // A folder made for the run is not left behind empty.
    EXPECT_NE(access(prefix.HostPath("out2").c_str(), F_OK), 0);
    EXPECT_EQ(prefix.ReadFile("kept/trace.jsonl"), "an earlier trace\n");
    EXPECT_TRUE(prefix.Log().empty());
}

}  // namespace
