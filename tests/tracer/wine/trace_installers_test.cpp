// installtrace.exe over real installers under Wine: Windows Installer
// packages that install and one that fails, an NSIS installer that gives up,
// Inno Setup installing and its uninstaller removing, a registry entry of the
// user's, a helper that registers nothing. The trace must hold what each left
// among the installed programs, each process's installer engine, whether
// Windows Installer was busy, the restart markers; the report the verdicts
// drawn from them. And Inno Setup's wizard left waiting: its dialog line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>

#include "tracer_wine.h"

namespace {

const char TraceFile[] = "out/trace.jsonl";
const char AlphaCode[] = "{4C3D9E10-6A2B-4F57-8E21-7B0C5D3AA101}";
const char BetaCode[] = "{4C3D9E10-6A2B-4F57-8E21-7B0C5D3AB201}";
const char EpsilonKey[] = "Acme Epsilon_is1";
const char EpsilonSilent[] = "C:\\sysprep\\acme-epsilon-setup.exe /VERYSILENT /SUPPRESSMSGBOXES /NORESTART";

void CopyPackages(const WinePrefix& prefix, std::initializer_list<const char*> names) {
    for (const char* name : names)
        prefix.CopyIn(Env("INSTALLSEQ_PACKAGES") + "/" + name, std::string("sysprep/") + name);
}

// The process-start lines whose parent is pid, in order.
std::vector<Json> ChildrenOf(const Trace& trace, long long pid) {
    std::vector<Json> children;
    for (const Json& start : EventsOf(trace, "process-start"))
        if (start["parent"] == pid) children.push_back(start);
    return children;
}

// pid and every process below it.
std::vector<Json> TreeOf(const Trace& trace, const Json& top) {
    std::vector<Json> tree = {top};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const Json& child : ChildrenOf(trace, tree[i]["pid"])) tree.push_back(child);
    return tree;
}

double T(const Json& line) { return line["t"].get<double>(); }

// What an item of an installwait run shows in the trace: its launcher, the
// command it ran with all the command's processes, and the follower that
// handed it over (the launcher's other child).
struct TracedItem {
    Json launcher;
    std::vector<Json> command;  // the command's process first
    Json follower;
    double start, end;          // the launcher's start, the follower's end
};

std::vector<TracedItem> ItemsOf(const Trace& trace) {
    std::vector<TracedItem> items;
    for (const Json& child : ChildrenOf(trace, SequencerPid(trace))) {
        if (FileNameIn(child["image"]) != "installwait.exe") continue;
        TracedItem item{child, {}, Json(), T(child), 0};
        for (const Json& below : ChildrenOf(trace, child["pid"])) {
            if (FileNameIn(below["image"]) == "installwait.exe") item.follower = below;
            else item.command = TreeOf(trace, below);
        }
        const Json end = EventFor(trace, "process-end", item.follower.value("pid", -1LL));
        item.end = end.is_object() ? T(end) : 1e9;
        items.push_back(item);
    }
    return items;
}

Json Entry(const char* change, const char* view, const char* key, Json name, Json version,
           Json publisher, Json location, bool windowsInstaller) {
    return {{"change", change}, {"view", view},           {"key", key},
            {"name", name},     {"version", version},     {"publisher", publisher},
            {"location", location}, {"windows_installer", windowsInstaller}};
}

// A software line without its event name and time.
// A software line's entry: without what every line has (the event, its time,
// the machine and the run) and the state before a change.
Json EntryOf(const Json& line) {
    Json entry = line;
    for (const char* common : {"event", "t", "computer", "run", "was"}) entry.erase(common);
    return entry;
}

// Eight items, each through installwait so that none costs a minute: every
// real engine installing, failing and removing. Another installation holds
// Windows Installer's mutex until item 2 ends it; a restart is pending.
TEST(TraceInstallers, RealEnginesInstallFailAndRemoveAsTheTraceAndReportSay) {
    WinePrefix prefix;
    const std::string userEntry = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\AcmeUser";
    PrepareTracedRun(prefix, EnglishList({
        {InstallwaitItem("msiexec /i C:\\sysprep\\acme-alpha.msi /qn"), "acme alpha", 0},
        {InstallwaitItem("C:\\sysprep\\marker.exe C:\\release.txt release"), "release", 0},
        {InstallwaitItem("msiexec /i C:\\sysprep\\acme-refused.msi /qn"), "acme refused", 0},
        {InstallwaitItem("msiexec /i C:\\sysprep\\acme-beta.msi /qn"), "acme beta", 0},
        {InstallwaitItem("C:\\sysprep\\acme-abort-setup.exe /S"), "acme abort", 0},
        {InstallwaitItem(EpsilonSilent), "acme epsilon", 0},
        {InstallwaitItem("\"%ProgramFiles(x86)%\\Acme Epsilon\\unins000.exe\" /VERYSILENT /SUPPRESSMSGBOXES"),
         "acme epsilon removal", 0},
        {InstallwaitItem("reg add " + userEntry + " /v DisplayName /d \"Acme User\" /f"), "acme user", 0},
    }));
    CopyPackages(prefix, {"acme-alpha.msi", "acme-refused.msi", "acme-beta.msi", "acme-abort-setup.exe",
                          "acme-epsilon-setup.exe"});
    prefix.CopyHelper("hold_mutex.exe", "hold_mutex.exe");
    // The holder also keeps the prefix's Wine session up: Wine carries out
    // pending file renames, and drops their list, when a session begins.
    WinePrefix::Background holder = prefix.StartWine(
        {"C:\\hold_mutex.exe", "Global\\_MSIExecute", "C:\\held.txt", "C:\\release.txt", "120000"}, 150);
    for (int waited = 0; access(prefix.HostPath("held.txt").c_str(), F_OK) != 0; ++waited) {
        ASSERT_LT(waited, 600) << "the mutex holder did not start";
        usleep(100 * 1000);
    }
    EXPECT_EQ(prefix.Wine({"reg", "add", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager", "/v",
                           "PendingFileRenameOperations", "/t", "REG_MULTI_SZ", "/d",
                           "\\??\\C:\\sysprep\\old.txt\\0", "/f"},
                          60),
              0);
    EXPECT_EQ(prefix.Wine({"reg", "add",
                           "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired",
                           "/f", "/reg:64"},
                          60),
              0);

    const TraceRunOutput run = RunInstalltrace(prefix, {"--out", "C:\\out"}, 180);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(holder.Wait(), 0);
    const Trace trace = ReadTrace(prefix, TraceFile);
    ASSERT_GE(trace.lines.size(), 5u);
    EXPECT_EQ(trace.lines.back()["complete"], true);

    // The machine as the run began.
    const Json& start = trace.lines[0];
    EXPECT_EQ(start["code_page"], 1252);
    EXPECT_EQ(start["restart_pending"], true);
    EXPECT_EQ(start["restart_markers"], (Json{"windows-update", "pending-file-renames"}));
    const Json watch = EventsOf(trace, "software-watch").at(0);
    EXPECT_EQ(watch["entries"], 0);
    EXPECT_EQ(watch["views"], (Json{"64", "32", "user"}));

    const std::vector<TracedItem> items = ItemsOf(trace);
    ASSERT_EQ(items.size(), 8u) << trace.text;
    for (const TracedItem& item : items) ASSERT_FALSE(item.command.empty() || item.follower.is_null()) << trace.text;

    // Each process's engine, as installplan tells it: msiexec from its name,
    // the others from their files (Inno Setup's setup program, unpacked as
    // is-*.tmp, and its uninstaller's copy, _unins.tmp, too).
    const std::vector<std::vector<std::string>> engines = {
        {"\"msi\""}, {"\"unknown\""}, {"\"msi\""}, {"\"msi\""}, {"\"nsis\""},
        {"\"inno\"", "\"inno\""}, {"\"inno\"", "\"inno\""}, {"\"unknown\""}};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i + 1));
        std::vector<std::string> seen;
        for (const Json& process : items[i].command) {
            // Wine's console host, which it starts for reg.exe, is no part of the item's work.
            if (FileNameIn(process["image"]) != "conhost.exe") seen.push_back(process["engine"].dump());
        }
        EXPECT_EQ(seen, engines[i]) << trace.text;
        EXPECT_EQ(items[i].launcher["engine"], "unknown");
    }
    // Windows Installer was busy for the first msiexec only: a line for each
    // msiexec, after its start, and for nothing else.
    const std::map<long long, bool> busy = {{items[0].command[0]["pid"], true},
                                            {items[2].command[0]["pid"], false},
                                            {items[3].command[0]["pid"], false}};
    const std::vector<Json> busyLines = EventsOf(trace, "installer-busy");
    EXPECT_EQ(busyLines.size(), busy.size()) << trace.text;
    for (const Json& line : busyLines) {
        ASSERT_EQ(busy.count(line["pid"]), 1u) << line;
        EXPECT_EQ(line["busy"], busy.at(line["pid"])) << line;
        EXPECT_GE(T(line), T(EventFor(trace, "process-start", line["pid"])));
    }
    EXPECT_EQ(EventFor(trace, "process-end", items[2].command[0]["pid"])["exit_code"], 1603);
    EXPECT_EQ(EventFor(trace, "process-end", items[4].command[0]["pid"])["exit_code"], 2);

    // The installed programs: what each item left, seen while it ran (at the
    // latest when its last process ended, give or take a poll). Where a
    // reading fell between an installer's writes, a changed line follows.
    struct Expected {
        size_t item;
        Json entry;
    };
    const Json epsilon = Entry("added", "32", EpsilonKey, "Acme Epsilon version 1.0", "1.0", "Acme",
                               "C:\\Program Files (x86)\\Acme Epsilon\\", false);
    Json epsilonRemoved = epsilon;
    epsilonRemoved["change"] = "removed";
    const std::vector<Expected> expected = {
        {0, Entry("added", "32", AlphaCode, "Acme Alpha", "1.0.0", "Acme Test", "", true)},
        {3, Entry("added", "64", BetaCode, "Acme Beta", "1.0.0", "Acme Test", "", true)},
        {5, epsilon},
        {6, epsilonRemoved},
        {7, Entry("added", "user", "AcmeUser", "Acme User", nullptr, nullptr, nullptr, false)},
    };
    std::vector<Json> software = EventsOf(trace, "software");
    size_t next = 0;
    for (const Expected& want : expected) {
        SCOPED_TRACE(want.entry.dump());
        ASSERT_LT(next, software.size()) << trace.text;
        const Json& line = software[next++];
        Json last = EntryOf(line);
        EXPECT_EQ(last["change"], want.entry["change"]);
        while (next < software.size() && software[next]["change"] == "changed" &&
               software[next]["key"] == want.entry["key"]) {
            last = EntryOf(software[next++]);
            last["change"] = want.entry["change"];
        }
        EXPECT_EQ(last, want.entry);
        const TracedItem& item = items[want.item];
        EXPECT_GE(T(line), T(item.command[0]));
        EXPECT_LE(T(line), item.end + 0.3);
    }
    EXPECT_EQ(next, software.size()) << trace.text;

    // The report's verdicts.
    const Json report = ReadReport(prefix, "out/report.json");
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["restart_pending"], true);
    EXPECT_EQ(report["software_watched"], true);
    std::vector<std::string> verdicts;
    for (const Json& item : report["items"]) verdicts.push_back(item.value("verdict", "?"));
    EXPECT_EQ(verdicts, (std::vector<std::string>{"installed", "nothing-registered", "failed", "installed",
                                                  "failed", "installed", "removed", "installed"}));
    const std::vector<std::string> warnings = WarningsOf(report);
    for (const char* warning : {"- restart-pending", "1 installer-busy", "3 exit-code", "5 exit-code"})
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), warning), warnings.end()) << warning;
    if (HasFailure()) std::cerr << "the trace:\n" << trace.text << "\nthe report:\n" << report.dump(1) << "\n";
}

// Inno Setup's wizard, started without its silent switches, waits for a
// click: after 20 s unchanged it is a dialog line with its title, texts and
// buttons, read from the live trace. Ending the wizard's process ends the run.
TEST(TraceInstallers, AWizardLeftWaitingIsADialogWithItsTextsAndButtons) {
    WinePrefix prefix;
    PrepareTracedRun(prefix, EnglishList({{InstallwaitItem("C:\\sysprep\\acme-epsilon-setup.exe"), "acme epsilon", 0}}));
    CopyPackages(prefix, {"acme-epsilon-setup.exe"});
    Json dialog;
    TraceRunOutput run;
    {
        BackgroundTrace background(prefix, {"--out", "C:\\out"});
        const bool seen = background.WaitForLine(TraceFile, "\"event\":\"dialog\"", 90);
        for (const Json& line : EventsOf(ReadTrace(prefix, TraceFile), "dialog")) dialog = line;
        // The wizard's setup program (is-*.tmp\acme-epsilon-setup.tmp) goes;
        // the setup that started it, and the run, then end.
        EXPECT_EQ(prefix.Wine({"taskkill", "/F", "/IM", "acme-epsilon-setup.tmp"}, 60), 0);
        run = background.Wait();
        ASSERT_TRUE(seen) << prefix.ReadFile(TraceFile);
    }
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(dialog.is_object());
    EXPECT_EQ(dialog["title"], "Setup - Acme Epsilon version 1.0");
    EXPECT_EQ(dialog["buttons"], (Json{"B&rowse...", "&Next", "Cancel"}));
    EXPECT_EQ(dialog["texts"], (Json{"Select Destination Location", "Where should Acme Epsilon be installed?",
                                     "Setup will install Acme Epsilon into the following folder.",
                                     "To continue, click Next. If you would like to select a different folder, "
                                     "click Browse.",
                                     "C:\\Program Files (x86)\\Acme Epsilon",
                                     "At least 3.4 MB of free disk space is required."}));

    const Trace trace = ReadTrace(prefix, TraceFile);
    EXPECT_EQ(trace.lines.back()["complete"], true);
    EXPECT_EQ(trace.lines[0]["restart_pending"], false);
    EXPECT_EQ(trace.lines[0]["restart_markers"], Json::array());
    EXPECT_EQ(EventsOf(trace, "dialog").size(), 1u) << trace.text;
    // The wizard's window, owned by the setup program, unchanged since it
    // came up (or as good as: it may still be filled in for a moment);
    // written once it had been so for 20 s, within the second after.
    Json wizard;
    for (const Json& shown : EventsOf(trace, "window-shown"))
        if (shown["class"] == "TWizardForm") wizard = shown;
    ASSERT_TRUE(wizard.is_object()) << trace.text;
    EXPECT_EQ(dialog["hwnd"], wizard["hwnd"]);
    EXPECT_EQ(dialog["pid"], wizard["pid"]);
    const Json setup = EventFor(trace, "process-start", wizard["pid"]);
    EXPECT_EQ(setup["engine"], "inno");
    EXPECT_NE(setup["image"].get<std::string>().find("\\is-"), std::string::npos) << setup;
    EXPECT_GE(dialog["since"].get<double>(), T(wizard));
    EXPECT_LT(dialog["since"].get<double>(), T(wizard) + 5.0);
    EXPECT_GE(T(dialog) - dialog["since"].get<double>(), 20.0);
    EXPECT_LT(T(dialog) - dialog["since"].get<double>(), 21.5);
    EXPECT_EQ(EventsOf(trace, "sequencer-end").at(0)["exit_code"], 0);

    // The report shows the item's dialog and warns of it.
    const Json report = ReadReport(prefix, "out/report.json");
    ASSERT_TRUE(report.is_object());
    const Json& dialogs = report["items"][0]["dialogs"];
    ASSERT_EQ(dialogs.size(), 1u) << report.dump(1);
    EXPECT_EQ(dialogs[0]["title"], dialog["title"]);
    EXPECT_EQ(dialogs[0]["buttons"], dialog["buttons"]);
    const std::vector<std::string> warnings = WarningsOf(report);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "1 dialog"), warnings.end()) << report["warnings"];
}

// The kept trace the reports' host tests read (tests/tracer/data/
// wine_mixed_run.jsonl) comes from this run. It runs only when asked, as it
// costs a minute (item 3's Title has an upper-case letter, so installseq
// searches in vain), from the top of the source tree:
//   INSTALLTRACE_WRITE_MIXED_RUN=$PWD/tests/tracer/data/wine_mixed_run.jsonl
//   ctest --test-dir build/windows-x86 -R TraceData  (with the variable exported)
TEST(TraceData, WineMixedRunForTheReportTests) {
    const char* const out = std::getenv("INSTALLTRACE_WRITE_MIXED_RUN");
    if (!out || !*out) GTEST_SKIP() << "INSTALLTRACE_WRITE_MIXED_RUN names no file to write";
    WinePrefix prefix;
    // An installer that leaves the job and shows a dialog beside its window;
    // a program that is not there; a Title that never matches; a batch file
    // that starts a launcher and ends with code 3.
    PrepareTracedRun(prefix, EnglishList({
        {FakeInstaller("\"--dialog=Acme needs a restart\" --breakaway", "item1", "Acme One Setup", 0, 2500),
         "acme one", 0},
        {"C:\\sysprep\\missing.exe /s", "x", 3},
        {FakeInstaller("\"--retitle=Acme Three Setup - finishing\"", "item3", "Acme Three Setup", 0, 3000),
         "Acme Three", 0},
        {"C:\\sysprep\\prep.bat", "acme four", 1},
    }));
    prefix.WriteFile("sysprep/prep.bat", "@C:\\sysprep\\fake_installer.exe C:\\sysprep\\log.txt item4 "
                                         "\"Acme Four Setup\" 0 1500\r\n@exit 3\r\n");
    // Started in C:\tools, as by hand: Wine gives a folder of the prefix as
    // its C: path, so that no folder of this machine goes into the kept trace.
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(prefix.HostPath("tools").c_str()), 0);
    const TraceRunOutput run = RunInstalltrace(prefix, {"--out", "C:\\out"}, 200);
    EXPECT_EQ(chdir(here), 0);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const Trace trace = ReadTrace(prefix, TraceFile);
    ASSERT_GE(trace.lines.size(), 5u);
    EXPECT_EQ(trace.lines.back()["complete"], true);
    EXPECT_EQ(trace.lines[0]["current_directory"], "C:\\tools");
    // What the reports' tests rely on: item 1's installer, announced as it
    // left the job, its dialog window, and the batch file's code.
    bool breakaway = false;
    for (const Json& start : EventsOf(trace, "process-start")) breakaway = breakaway || start["breakaway"] == true;
    EXPECT_TRUE(breakaway) << trace.text;
    bool dialogShown = false;
    for (const Json& shown : EventsOf(trace, "window-shown"))
        dialogShown = dialogShown || (shown["title"] == "Acme needs a restart" && shown["visible"] == true);
    EXPECT_TRUE(dialogShown) << trace.text;
    bool exit3 = false;
    for (const Json& end : EventsOf(trace, "process-end")) exit3 = exit3 || end["exit_code"] == 3;
    EXPECT_TRUE(exit3) << trace.text;
    ASSERT_FALSE(HasFailure());
    std::ofstream(out, std::ios::binary) << trace.text;
    std::cout << "wrote " << out << "\n";
}

}  // namespace
