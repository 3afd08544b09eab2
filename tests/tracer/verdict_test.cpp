// What each item did, in a word: its verdict from its exit codes (read by its
// installer engine) and from the installed programs' entries that changed
// while it ran, which changes are whose, and the dialogs it left waiting.
#include <gtest/gtest.h>

#include <functional>

#include "trace_builder.h"
#include "tracer/report/exit_meaning.h"

namespace {

using namespace tracetest;

// Two items, each a launcher with an installer it leaves running:
//   item 1: pid 408, 0.05 to 1.0 s; its installer pid 412, 0.5 to 9.0 s, with
//           the window "Acme Setup" (2.3 to 8.9 s); then its pause of 2 s;
//   item 2: pid 420 from 11.0 s; its installer pid 424, to 13.0 s;
//   the arunonce.reg import at 13.0 s, installseq's end at 13.01 s.
struct TwoItems {
    // Exit code of the item 1 launcher, pid 408.
    std::uint32_t ownExit = 0;
    // Exit code of item 1's installer, pid 412. Read with installerImage and installerEngine, it
    // decides the engine and so the meaning of the code.
    std::uint32_t installerExit = 0;
    // Item 1's installer path. Cases switch it to msiexec.exe or an Inno .tmp path to choose the
    // engine by name.
    std::string installerImage = "C:\\setup\\acme\\installer.exe";
    // False leaves out the software-watch line, as a trace that never watched the installed
    // programs.
    bool watched = true;
    // Called after every fixed line has been written, so a case can add software changes, header
    // fields or busy lines. Its times may fall anywhere in the run.
    std::function<void(TraceBuilder&)> more;  // lines of the case
    double cutAt = 0;                          // > 0: the trace ends there, cut short
    const char* installerEngine = nullptr;     // its process-start's engine field
};

// The install list has two entries: acme with "/s" and beta. Their paths match the launchers 408
// and 420 below.
std::string TwoItemTrace(const TwoItems& run) {
    TraceBuilder trace(InstallListText({{"C:\\setup\\acme.exe /s", "acme", 2}, {"C:\\setup\\beta.exe", "beta", 0}}));
    trace.Watch("job");
    // Written only when watched. Cases that are not watched may still add their own failed watch
    // line through more.
    if (run.watched) trace.SoftwareWatch(0.002);
    trace.Sequencer(0.03, 400);
    trace.Start(0.04, 404, 400, "C:\\windows\\regedit.exe").End(0.3, 404);
    // Only the launcher's exit code is a parameter here; item 2's processes always end without one
    // given.
    trace.Start(0.05, 408, 400, "C:\\setup\\acme.exe").End(1.0, 408, run.ownExit);
    trace.Start(0.5, 412, 408, run.installerImage);
    // With follows 412's Start, so the engine field goes on the installer's process-start. nullptr
    // leaves that field out.
    if (run.installerEngine) trace.With("engine", run.installerEngine);
    trace.End(9.0, 412, run.installerExit);
    // The window lies between 412's start at 0.5 s and its end at 9.0 s.
    trace.Window(2.3, "0x100", "InstallShield_Win", "Acme Setup", 412, false).Gone(8.9, "0x100");
    trace.Start(11.0, 420, 400, "C:\\setup\\beta.exe").End(11.5, 420);
    trace.Start(11.05, 424, 420, "C:\\setup\\beta\\installer.exe").End(13.0, 424);
    trace.Window(11.3, "0x200", "InstallShield_Win", "Beta Setup", 424, false).Gone(12.9, "0x200");
    // The regedit import starts at 13.0 s, the moment item 2's installer ends. The sequencer ends
    // while it still runs, at 13.01 s.
    trace.Start(13.0, 430, 400, "C:\\windows\\regedit.exe").End(13.3, 430);
    trace.SequencerEnd(13.01, 400).TraceEnd(13.4);
    if (run.more) run.more(trace);
    std::string text = trace.Text();
    // A cut keeps lines in order until the first one, after the header, whose t is later than
    // cutAt. With cutAt 5.0 a line at 4.0 is kept, and one at 9.0 ends the copy along with
    // everything after it.
    if (run.cutAt > 0) {
        // Every line up to the cut.
        std::string kept;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            // Each line is taken with its '\n', so the kept text stays newline-terminated like a
            // whole trace.
            const std::string line = text.substr(at, end - at + 1);
            // at > 0 always keeps the first line, the trace-start; a cut inside that line is
            // refused outright, as the cut test shows. It also means only lines after it are
            // parsed for t.
            if (at > 0 && json::parse(line)["t"].get<double>() > run.cutAt) break;
            kept += line;
            at = end + 1;
        }
        text = kept;
    }
    return text;
}

// One row of the verdict table: the run to build, both items' expected verdicts, and text that
// item 1's verdict sentence must contain.
struct VerdictCase {
    const char* name;
    TwoItems run;
    const char* first;   // item 1's verdict
    const char* second;  // item 2's
    const char* says;    // in item 1's verdict sentence
};

TEST(Verdict, FromExitCodesAndTheInstalledProgramsEntries) {
    // Returns a more callback that adds one software line for "Acme Notes" 1.0. [=] copies t and
    // the two pointers; they point at string literals, so the closure can run after this call
    // returns.
    const auto software = [](double t, const char* change, const char* key = "{AC1E-0001}") {
        return [=](TraceBuilder& trace) { trace.Software(t, change, key, "Acme Notes", "1.0"); };
    };
    // Each run is written positionally in TwoItems' field order: ownExit, installerExit, image,
    // watched, more, then cutAt and engine where needed.
    const VerdictCase cases[] = {
        {"an entry appeared", {0, 0, "C:\\setup\\acme\\installer.exe", true, software(8.5, "added")},
         "installed", "nothing-registered", "registered \"Acme Notes\" 1.0, Acme"},
        // A failing code beats the entry the installer left.
        {"Windows Installer's fatal error", {0, 1603, "C:\\windows\\system32\\msiexec.exe", true, software(8.5, "added")},
         "failed", "nothing-registered",
         "exit code 1603 (Windows Installer: a fatal error during the installation) of its installer pid 412"},
        {"a restart asked for", {0, 3010, "C:\\windows\\system32\\msiexec.exe", true, software(8.5, "added")},
         "restart-required", "nothing-registered", "restart is required to finish) of its installer pid 412"},
        {"an entry went", {0, 0, "C:\\setup\\acme\\installer.exe", true, software(8.5, "removed")},
         "removed", "nothing-registered", "removed \"Acme Notes\""},
        {"nothing changed", {}, "nothing-registered", "nothing-registered",
         "no entry appeared among the installed programs (not called a failure"},
        {"not watched (an older trace)", {0, 0, "C:\\setup\\acme\\installer.exe", false, nullptr},
         "unverified", "unverified", "whether it installed anything cannot tell"},
        {"could not be watched", {0, 0, "C:\\setup\\acme\\installer.exe", false,
                                  [](TraceBuilder& trace) {
                                      // watched is false, so this failed watch line is the only
                                      // one. Its error text reaches the verdict sentence in
                                      // brackets.
                                      trace.SoftwareWatch(0.002, {}, 0, "access denied");
                                  }},
         "unverified", "unverified", "could not be watched (access denied)"},
        // Its pause is the item's.
        {"changed during the pause", {0, 0, "C:\\setup\\acme\\installer.exe", true, software(10.0, "changed")},
         "installed", "nothing-registered", "changed \"Acme Notes\" 1.0"},
        // The entries are read as each process of the run ends, before the
        // next step is known: a change seen after the next item began is its.
        {"seen just after the next item began", {0, 0, "C:\\setup\\acme\\installer.exe", true, software(11.3, "added")},
         "nothing-registered", "installed", "no entry appeared"},
        {"seen after the last import began", {0, 0, "C:\\setup\\acme\\installer.exe", true, software(13.2, "added")},
         "nothing-registered", "nothing-registered", "no entry appeared"},
        // There and gone again within the item: nothing left of it.
        {"appeared and went", {0, 0, "C:\\setup\\acme\\installer.exe", true,
                               [](TraceBuilder& trace) {
                                   // A key added and then removed within item 1's time leaves
                                   // nothing. The item counts as nothing-registered, as if no line
                                   // had been seen.
                                   trace.Software(5.0, "added", "{TMP}", "Acme Helper");
                                   trace.Software(6.0, "removed", "{TMP}", "Acme Helper");
                               }},
         "nothing-registered", "nothing-registered", "no entry appeared"},
        {"NSIS cancelled", {0, 1, "C:\\setup\\acme\\acme-setup.exe", true, nullptr, 0, "nsis"},
         "failed", "nothing-registered",
         "exit code 1 (NSIS: the installation was cancelled by the user) of its installer pid 412"},
        {"Inno Setup cancelled", {0, 2, "C:\\Users\\x\\AppData\\Local\\Temp\\is-AB12C.tmp\\acme-setup.tmp", true, nullptr},
         "failed", "nothing-registered", "(Inno Setup: cancelled before the installation began"},
        // An unknown program's small code means nothing known, but still fails.
        {"the launcher's own code", {1, 0, "C:\\setup\\acme\\installer.exe", true, software(8.5, "added")},
         "failed", "nothing-registered", "exit code 1 of its process pid 408 (acme.exe)"},
        {"the trace ends while the installer runs", {0, 0, "C:\\setup\\acme\\installer.exe", true, software(4.0, "added"), 5.0},
         "cut", "cut", "the trace ends while its installer pid 412 (installer.exe) still runs; registered"},
    };
    // Each case builds a fresh trace from its run, so callbacks and cuts do not carry over between
    // cases.
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Made made = Make(TwoItemTrace(c.run));
        ASSERT_TRUE(made.ok) << made.error;
        const json& items = made.report["items"];
        // Both items are checked, because a change can land in item 2 instead of item 1 depending
        // on when it was seen.
        EXPECT_EQ(items[0]["verdict"], c.first);
        EXPECT_EQ(items[1]["verdict"], c.second);
        // find returns the first verdict row, which is item 1's, since the text report lists items
        // in order.
        const size_t line = made.reports.text.find("  verdict         ");
        ASSERT_NE(line, std::string::npos);
        // The sentence runs from the row's start to its newline; find minus line gives the row's
        // length.
        const std::string sentence = made.reports.text.substr(line, made.reports.text.find('\n', line) - line);
        EXPECT_NE(sentence.find(c.says), std::string::npos) << sentence;
        // The HTML item card leads with it.
        EXPECT_NE(made.reports.html.find("<span class=\"tag " + std::string(c.first) + "\">"), std::string::npos);
    }
}

// One item with several software changes: how the report JSON holds each of them, and a change
// that falls outside every item.
TEST(Verdict, SoftwareInReportJson) {
    TwoItems run;
    // An msiexec path makes the installer Windows Installer by name, so its exit 0 gets that
    // engine's meaning.
    run.installerImage = "C:\\windows\\system32\\msiexec.exe";
    run.more = [](TraceBuilder& trace) {
        // The optional last argument here picks the registry view; left out, as for Acme Fonts,
        // the builder uses its own default.
        trace.Software(8.0, "added", "{AC1E-0001}", "Acme Notes", "1.0", "32");
        // std::nullopt for the version and the last argument must come out as JSON null, as the
        // version and publisher checks below expect.
        trace.Software(8.1, "added", "AcmeTool_is1", "Acme Tool", std::nullopt, "user", std::nullopt);
        // A removal is listed with its key under removed, not among the added.
        trace.Software(8.2, "removed", "OldAcme", "Old Acme", "0.9", "64");
        // Changed twice within the item: one change, from the first values to the last.
        trace.Software(8.3, "changed", "{AC1E-0002}", "Acme Fonts", "2.0");
        // The second change of the same key within the item. The two lines merge into one entry
        // carrying the last version, 2.1.
        trace.Software(8.4, "changed", "{AC1E-0002}", "Acme Fonts", "2.1");
        // t 0.01 is before item 1's launcher starts at 0.05 s, so the change belongs to no item
        // and goes to software_outside_items.
        trace.Software(0.01, "added", "Early", "Before the items");
    };
    const Made made = Make(TwoItemTrace(run));
    ASSERT_TRUE(made.ok) << made.error;
    const json& software = made.report["items"][0]["software"];
    // Only the two additions inside item 1 count; "Before the items" is kept apart.
    ASSERT_EQ(software["added"].size(), 2u);
    EXPECT_EQ(software["added"][0], (json{{"name", "Acme Notes"}, {"version", "1.0"}, {"publisher", "Acme"},
                                         {"view", "32"}, {"key", "{AC1E-0001}"}}));
    EXPECT_EQ(software["added"][1]["view"], "user");
    EXPECT_TRUE(software["added"][1]["version"].is_null());
    EXPECT_TRUE(software["added"][1]["publisher"].is_null());
    ASSERT_EQ(software["removed"].size(), 1u);
    EXPECT_EQ(software["removed"][0]["key"], "OldAcme");
    ASSERT_EQ(software["changed"].size(), 1u);
    EXPECT_EQ(software["changed"][0]["version"], "2.1");
    // The merged change's was has no version: the first change line alone supplies no earlier
    // version.
    EXPECT_TRUE(software["changed"][0]["was"]["version"].is_null());
    EXPECT_EQ(made.report["items"][0]["verdict"], "installed");
    EXPECT_EQ(made.report["items"][0]["installer_exit_meaning"], "Windows Installer: success");
    // The launcher's own exit 0 has no meaning to report, while its installer's code does.
    EXPECT_TRUE(made.report["items"][0]["exit_meaning"].is_null());  // 0 of an unknown program
    EXPECT_EQ(made.report["software_watched"], true);
    ASSERT_EQ(made.report["software_outside_items"]["added"].size(), 1u);
    EXPECT_EQ(made.report["software_outside_items"]["added"][0]["name"], "Before the items");
    // The text report also has a section for changes outside the items.
    EXPECT_NE(made.reports.text.find("software changed outside the items"), std::string::npos);
}

// ---- what exit codes mean ----

TEST(ExitMeaning, ByTheEngineOfTheProcess) {
    // How an engine is chosen: from the trace's engine field, from the image's file name, or from
    // both.
    const struct {
        const char* image;
        const char* engine;  // the trace's field; nullptr: none
        Engine expected;
    } engines[] = {
        {"C:\\Windows\\System32\\msiexec.exe", nullptr, Engine::WindowsInstaller},
        {"C:\\setup\\setup.exe", "msi", Engine::WindowsInstaller},
        {"C:\\setup\\setup.exe", "nsis", Engine::Nsis},
        {"C:\\setup\\setup.exe", "inno", Engine::InnoSetup},
        {"C:\\Program Files\\Acme\\unins000.exe", "inno", Engine::InnoUninstaller},
        {"C:\\Program Files\\Acme\\unins000.exe", nullptr, Engine::InnoUninstaller},
        // The copy the uninstaller hands its work to, as Wine showed it.
        {"C:\\users\\root\\Temp\\iu-14D2N.tmp\\_unins.tmp", "inno", Engine::InnoUninstaller},
        {"C:\\Temp\\is-Q1W2E.tmp\\acme-setup.tmp", nullptr, Engine::InnoSetup},
        {"C:\\Temp\\acme-setup.tmp", nullptr, Engine::Unknown},
        {"C:\\setup\\setup.exe", "installshield", Engine::InstallShield},
        // "unknown" from the file; the name still tells.
        {"C:\\Windows\\SysWOW64\\MSIEXEC.EXE", "unknown", Engine::WindowsInstaller},
        {"C:\\sysprep\\installwait.exe", nullptr, Engine::InstallWait},
        {"C:\\setup\\setup.exe", nullptr, Engine::Unknown},
    };
    // Each row fills a fresh TracedProcess, so no engine carries over from the row before.
    for (const auto& c : engines) {
        SCOPED_TRACE(c.image);
        TracedProcess process;
        process.image = std::string(c.image);
        // The engine is set only when the row gives one; otherwise process.engine stays unset, as
        // for a trace with no engine field.
        if (c.engine) process.engine = std::string(c.engine);
        EXPECT_EQ(EngineOf(process), c.expected);
    }

    // Code and engine to expected meaning, and whether the code counts as a failure and as a
    // restart. "" means ExitMeaning must return an empty string.
    const struct {
        std::uint32_t code;
        Engine engine;
        const char* meaning;  // "" for none
        bool failure, restart;
    } codes[] = {
        {0, Engine::WindowsInstaller, "Windows Installer: success", false, false},
        {1602, Engine::WindowsInstaller, "Windows Installer: the user cancelled the installation", true, false},
        {1603, Engine::WindowsInstaller, "Windows Installer: a fatal error during the installation", true, false},
        {1605, Engine::WindowsInstaller, "Windows Installer: the product is not installed", true, false},
        {1618, Engine::WindowsInstaller, "Windows Installer: another installation was already under way", true, false},
        {1619, Engine::WindowsInstaller, "Windows Installer: the package could not be opened", true, false},
        {1620, Engine::WindowsInstaller, "not a valid Windows Installer package", true, false},
        {1625, Engine::WindowsInstaller, "forbidden by system policy", true, false},
        {1633, Engine::WindowsInstaller, "does not support this processor type", true, false},
        {1638, Engine::WindowsInstaller, "another version of this product is already installed", true, false},
        {1639, Engine::WindowsInstaller, "a command-line argument is not valid", true, false},
        {1641, Engine::WindowsInstaller, "Windows Installer has started a restart", false, true},
        {3010, Engine::WindowsInstaller, "a restart is required to finish", false, true},
        {2, Engine::WindowsInstaller, "", true, false},
        {0, Engine::Nsis, "NSIS: normal execution, no error", false, false},
        {1, Engine::Nsis, "NSIS: the installation was cancelled by the user", true, false},
        {2, Engine::Nsis, "NSIS: the installation was aborted by the installer's script", true, false},
        {7, Engine::Nsis, "NSIS: an error level its script set", true, false},
        {3010, Engine::Nsis, "NSIS: an error level its script set", true, false},
        {1, Engine::InnoSetup, "Inno Setup: Setup could not initialize", true, false},
        {2, Engine::InnoSetup, "Inno Setup: cancelled before the installation began", true, false},
        {3, Engine::InnoSetup, "Inno Setup: a fatal error while moving to the next phase", true, false},
        {4, Engine::InnoSetup, "Inno Setup: a fatal error during the installation itself", true, false},
        {5, Engine::InnoSetup, "Inno Setup: cancelled during the installation, or Abort", true, false},
        {6, Engine::InnoSetup, "Inno Setup: ended from the debugger", true, false},
        {7, Engine::InnoSetup, "Inno Setup: its Preparing to Install stage found that Setup cannot go on", true, false},
        {8, Engine::InnoSetup, "cannot go on until Windows is restarted", true, false},
        {9, Engine::InnoSetup, "Inno Setup: not a code it documents", true, false},
        {1, Engine::InnoUninstaller, "Inno Setup's uninstaller: it did not run to completion", true, false},
        // An unknown program: small codes mean nothing for sure; Win32 and
        // Windows Installer numbers do.
        {1, Engine::Unknown, "", true, false},
        {2, Engine::Unknown, "", true, false},
        {5, Engine::Unknown, "", true, false},
        {87, Engine::Unknown, "Windows: a parameter is not valid", true, false},
        {193, Engine::Unknown, "Windows: not a program Windows can run", true, false},
        {740, Engine::Unknown, "Windows: it needs elevation", true, false},
        {1223, Engine::Unknown, "Windows: the operation was cancelled by the user", true, false},
        {1603, Engine::Unknown, "Windows Installer's code, passed on: a fatal error", true, false},
        {3010, Engine::InstallShield, "Windows Installer's code, passed on: success, but a restart", false, true},
        {0xC0000005u, Engine::Unknown, "Windows: it crashed: access violation", true, false},
        {0xC0000005u, Engine::Nsis, "Windows: it crashed: access violation", true, false},
        {1460, Engine::InstallWait, "installwait: its --time-limit ran out", true, false},
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(std::to_string(c.code) + " for " + EngineName(c.engine));
        const std::string meaning = ExitMeaning(c.code, c.engine);
        // *c.meaning is false only for "". A match anywhere in the meaning is enough, so rows may
        // give just a distinctive part of it.
        if (*c.meaning)
            EXPECT_EQ(meaning.rfind(c.meaning, 0) == 0 || meaning.find(c.meaning) != std::string::npos, true)
                << meaning;
        else
            EXPECT_EQ(meaning, "");
        // Failure and restart are checked for every row, including rows with no meaning: 2 from
        // Windows Installer is a failure with no meaning text.
        EXPECT_EQ(IsFailureCode(c.code, c.engine), c.failure);
        EXPECT_EQ(IsRestartCode(c.code, c.engine), c.restart);
    }

    // What installwait says when it could not start the command.
    ExitContext start;
    // The context alters the meaning of a code. Under startFailed, installwait's 2, 740 and 87
    // describe why the command could not start.
    start.startFailed = true;
    EXPECT_EQ(ExitMeaning(2, Engine::InstallWait, start), "installwait could not start the command: the file was not found");
    EXPECT_EQ(ExitMeaning(740, Engine::InstallWait, start),
              "installwait could not start the command: it needs elevation (administrator rights) to start");
    EXPECT_EQ(ExitMeaning(87, Engine::InstallWait, start),
              "installwait: bad usage (no command, an unknown option or a bad value)");
    // A busy Windows Installer explains 1618 and many a 1603.
    ExitContext busy;
    // Windows Installer busy at the installer's start adds an explanation to 1618 and 1603 without
    // changing which engine they belong to.
    busy.installerBusy = true;
    EXPECT_NE(ExitMeaning(1618, Engine::WindowsInstaller, busy).find("busy with another installation"), std::string::npos);
    EXPECT_NE(ExitMeaning(1603, Engine::WindowsInstaller, busy).find("a common cause of it"), std::string::npos);
}

// ---- what was there before the run, and around each msiexec ----

TEST(RunState, ARestartPendingAndABusyWindowsInstaller) {
    // The header's restart_pending value and its markers, with the report's value and text
    // expected for each. warned means exactly one restart-pending warning.
    const struct {
        const char* name;
        // The string "absent" tells the callback to write neither header field, as a trace from
        // before these fields existed.
        json pending;  // the header's value; "absent": an older trace
        json markers;
        json expected;
        const char* says;
        bool warned;
    } cases[] = {
        {"pending", true, {"windows-update", "pending-file-renames"}, true,
         "yes, before the run began (windows-update, pending-file-renames)", true},
        {"none", false, json::array(), false, "restart pending no", false},
        {"could not be read", nullptr, json::array(), nullptr, "cannot tell: none of its markers could be read", false},
        {"older trace", "absent", nullptr, nullptr, "not recorded", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoItems run;
        run.installerImage = "C:\\windows\\system32\\msiexec.exe";
        run.installerExit = 1618;
        // The two values are copied out so the callback can capture them by value without keeping
        // a reference into the cases array.
        const json pending = c.pending, markers = c.markers;
        run.more = [=](TraceBuilder& trace) {
            // restart_markers is written only together with restart_pending.
            if (pending != "absent") trace.Header("restart_pending", pending).Header("restart_markers", markers);
            // Busy at 0.5 s, the moment msiexec pid 412 starts. This is what ties the busy state
            // to item 1's 1618 below.
            trace.InstallerBusy(0.5, 412, true);
        };
        const Made made = Make(TwoItemTrace(run));
        ASSERT_TRUE(made.ok) << made.error;
        EXPECT_EQ(made.report["restart_pending"], c.expected);
        EXPECT_NE(made.reports.text.find(c.says), std::string::npos) << made.reports.text.substr(0, 900);
        // Only "pending" (true) warns; false, null and absent give no warning.
        EXPECT_EQ(WarningsOf(made.report, "restart-pending").size(), c.warned ? 1u : 0u);
        const json& item = made.report["items"][0];
        // Every case has the same 1618 exit, so item 1 fails whatever the restart state.
        EXPECT_EQ(item["verdict"], "failed");
        EXPECT_NE(item["installer_exit_meaning"].get<std::string>().find(
                      "another installation was already under way; Windows Installer was busy"),
                  std::string::npos)
            << item["installer_exit_meaning"];
        const auto busy = WarningsOf(made.report, "installer-busy");
        ASSERT_EQ(busy.size(), 1u);
        // The pair's first value must be 1 for this one warning, and its message names pid 412 and
        // msiexec.exe.
        EXPECT_EQ(busy[0].first, 1);
        EXPECT_NE(busy[0].second.find("pid 412 (msiexec.exe) started while another installation held"),
                  std::string::npos);
    }
}

// ---- dialogs ----

// An Inno Setup wizard that waits on its first page: the run never goes on.
TEST(Dialogs, AStuckWizardIsShownWithWhatItAsks) {
    // A single list entry whose launcher and installer never end. With no sequencer-end or
    // trace-end line, the trace stops while the wizard is still up.
    TraceBuilder trace(InstallListText({{"C:\\sysprep\\acme-inno-setup.exe", "acme inno", 0}}));
    trace.Watch("job").SoftwareWatch(0.002).Sequencer(0.03, 400);
    trace.Start(0.04, 404, 400, "C:\\windows\\regedit.exe").End(0.3, 404);
    // The launcher carries engine "inno"; the installer below has none. Its .tmp path under an
    // is-*.tmp folder names it Inno Setup, as the engine table shows.
    trace.Start(0.05, 408, 400, "C:\\sysprep\\acme-inno-setup.exe").With("engine", "inno");
    trace.Start(0.4, 412, 408, "C:\\Windows\\Temp\\is-7GH2K.tmp\\acme-inno-setup.tmp");
    trace.Window(1.0, "0x300", "TWizardForm", "Setup - Acme Inno", 412);
    // The dialog is seen at 21.0 s with since 1.0, the moment the window appeared. since must not
    // be later than the line's own t, which the reader test refuses.
    trace.Dialog(21.0, "0x300", 412, "Setup - Acme Inno",
                 {"Welcome to the Acme Inno Setup Wizard", "This will install Acme Inno 2.0 on your computer."},
                 {"&Next >", "Cancel"}, 1.0);
    // Someone pressed Next; the next page waits as well.
    trace.Dialog(45.0, "0x300", 412, "Setup - Acme Inno", {"Select Destination Location"},
                 {"< &Back", "&Next >", "Cancel"}, 24.5);
    const Made made = Make(trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    const json& dialogs = made.report["items"][0]["dialogs"];
    // Two pages of one window make two dialog entries, with each page's texts and buttons kept
    // apart.
    ASSERT_EQ(dialogs.size(), 2u);
    // first and last come from since: the first page shows from 1.0 to 24.5, when the next page
    // replaced it.
    EXPECT_EQ(dialogs[0], (json{{"pid", 412},
                                {"title", "Setup - Acme Inno"},
                                {"texts", {"Welcome to the Acme Inno Setup Wizard",
                                           "This will install Acme Inno 2.0 on your computer."}},
                                {"buttons", {"&Next >", "Cancel"}},
                                {"first", 1.0},
                                {"last", 24.5}}));
    EXPECT_EQ(dialogs[1]["first"], 24.5);
    EXPECT_TRUE(dialogs[1]["last"].is_null());  // still up when the trace ends
    // The trace ends while 412 still runs, so the verdict is cut, not failed.
    EXPECT_EQ(made.report["items"][0]["verdict"], "cut");
    // One warning for the window: where it waits now, and how often it waited.
    const auto waiting = WarningsOf(made.report, "dialog");
    ASSERT_EQ(waiting.size(), 1u);
    // One warning for the window, worked from the two lines: unchanged from 24.50 for 45.0 - 24.5
    // = 20.50 s, and 23.5 + 20.5 = 44.00 s in all over 2 waits.
    EXPECT_NE(waiting[0].second.find("\"Setup - Acme Inno\": Select Destination Location [< &Back] [&Next >] "
                                     "[Cancel]; pid 412 (acme-inno-setup.tmp), unchanged from 24.50 s for 20.50 s, "
                                     "still up when the trace ends; it waited 2 times, 44.00 s in all"),
              std::string::npos)
        << waiting[0].second;
    EXPECT_NE(made.reports.text.find("  dialogs         \"Setup - Acme Inno\": Welcome to the Acme Inno Setup Wizard"),
              std::string::npos);
    // The HTML report escapes & and >, so the button "&Next >" appears as "[&amp;Next &gt;]".
    EXPECT_NE(made.reports.html.find("[&amp;Next &gt;]"), std::string::npos);
}

}  // namespace
