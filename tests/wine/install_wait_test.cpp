// installwait.exe under Wine, as an item of the real installseq.exe and on its
// own: it follows every process of its command to the end, hands the item over
// so that no minute is lost, and says what went wrong where a console sees it.
#include <gtest/gtest.h>

#include "wine_prefix.h"

namespace {

// The most an item may add to its command's own time: installseq's first
// search comes half a second after the launcher ends; process starts under
// Wine cost tens of milliseconds each.
const double ItemCostMs = 2000.0;

// The command's processes end (the last logged event of label) before the next
// item's first process starts, and not much before.
void ExpectHandedOverPromptly(const std::vector<LogEvent>& log, const std::string& lastEvent,
                              const std::string& label, const std::string& nextLabel) {
    SCOPED_TRACE(label + " then " + nextLabel);
    const LogEvent& end = Find(log, lastEvent, label);
    const LogEvent* next = nullptr;
    for (const LogEvent& entry : log)
        if (entry.label == nextLabel && !next) next = &entry;
    ASSERT_NE(next, nullptr) << "nothing of " << nextLabel << " in the log, which holds:\n" << LogText(log);
    const double gap = MsBetween(end, *next);
    EXPECT_GE(gap, 0.0) << "the next item started while this one's processes ran";
    EXPECT_LT(gap, ItemCostMs);
}

// Items of every shape through installwait, in one run with no minute in it:
// a command that ends at once, one that runs seconds and exits with a code of
// its own, a launcher that exits at once while its installer (a window of
// another class) goes on, a title given with --title, a command that cannot
// start. Each is followed to its last process's end and costs under 2 s more.
TEST(InstallWait, EveryItemIsFollowedToItsEndWithNoMinuteLost) {
    WinePrefix prefix;
    prefix.PrepareSysprep(EnglishList({
        {InstallwaitItem(MarkerItem("quick")), "acme quick", -1},
        {InstallwaitItem(MarkerItem("long", 3000, 5)), "acme long", 0},
        {InstallwaitItem(FakeInstallerItem("launcher", "Acme Other", 0, 3000) + " AcmeSetupWindow"),
         "acme launcher", -1},
        {InstallwaitItem("--title \"Acme Given Setup\" " + MarkerItem("given")), "acme given", -1},
        {InstallwaitItem("C:\\sysprep\\missing.exe /S"), "acme missing", -1},
        {InstallwaitItem(MarkerItem("last", 500)), "acme last", -1},
    }));
    const WinePrefix::RunResult run = prefix.RunInstallseq(40);
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<LogEvent> log = prefix.Log();
    EXPECT_EQ(StartedLabels(log), (std::vector<std::string>{"quick", "long", "launcher", "given", "last"}));
    ExpectHandedOverPromptly(log, "end", "quick", "long");
    ExpectHandedOverPromptly(log, "end", "long", "launcher");
    // The launcher's installer outlives it by 3 s and is still waited for.
    EXPECT_GE(MsBetween(Find(log, "launcher-end", "launcher"), Find(log, "installer-end", "launcher")), 2900.0);
    ExpectHandedOverPromptly(log, "installer-end", "launcher", "given");
    // Item 5 starts nothing; both neighbours together cost what two items do.
    const double around = MsBetween(Find(log, "end", "given"), Find(log, "start", "last"));
    EXPECT_LT(around, 2 * ItemCostMs);
    EXPECT_LT(run.seconds, 25.0);
    EXPECT_EQ(prefix.QueryValue("HKCU\\Software\\InstallseqTest", "RunOnce"), "imported");
}

// installwait run by hand: it follows the whole tree itself (no item of the
// list is its command line), ends with the command's exit code, and says in
// one line what is wrong with a command line it cannot run.
TEST(InstallWait, OnItsOwnItWaitsForTheWholeTreeAndEndsWithItsCode) {
    WinePrefix prefix;
    prefix.PrepareSysprep(EnglishList({}));
    prefix.AddEnvironment("ACME_LABEL=fromvariable");
    const struct {
        const char* name;
        std::string arguments;
        int exitCode;          // as the shell sees it: the Windows code modulo 256
        const char* saidPart;  // part of what it writes; "" for nothing in particular
    } cases[] = {
        {"exit code", MarkerItem("code", 200, 7), 7, ""},
        {"launcher's installer", FakeInstallerItem("tree", "Tree Setup", 0, 2000) + " AcmeSetupWindow", 0, ""},
        {"variables", "C:\\sysprep\\marker.exe C:\\sysprep\\log.txt %ACME_LABEL% 0 0 %NO_SUCH_VARIABLE%", 0, ""},
        {"time limit", "--time-limit 2 " + MarkerItem("slow", 30000), 1460 % 256, ""},
        {"no command", "--title acme", 87, "installwait: no command given"},
        {"unknown option", "--wait 5 setup.exe", 87, "installwait: unknown option --wait"},
        {"its own option", "--hand-off=1,2,3,4,0,61 -- cmd /c exit", 87, "--hand-off is installwait's own"},
        {"cannot start", "C:\\sysprep\\missing.exe /S", 2, "installwait: cannot start C:\\sysprep\\missing.exe /S:"},
        {"not a program", "C:\\sysprep\\path.ini", 193, "installwait: cannot start C:\\sysprep\\path.ini:"},
        {"help", "--help", 0, "usage: installwait [--title TEXT] [--time-limit SECONDS] COMMAND LINE"},
        {"version", "--version", 0, "installwait 1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        EXPECT_EQ(prefix.Wine({"cmd", "/c", InstallwaitItem(c.arguments)}, 60, &output), c.exitCode);
        EXPECT_NE(output.find(c.saidPart), std::string::npos) << output;
    }
    prefix.WaitForAll();
    const std::vector<LogEvent> log = prefix.Log();
    // installwait ended only after the installer its launcher left behind.
    EXPECT_EQ(Find(log, "installer-end", "tree").label, "tree");
    EXPECT_LT(Find(log, "installer-end", "tree").us, Find(log, "start", "fromvariable").us);
    EXPECT_NE(Find(log, "start", "fromvariable").detail.find("%NO_SUCH_VARIABLE%"), std::string::npos);
    // The command whose time ran out was ended before its own end.
    for (const LogEvent& entry : log) EXPECT_FALSE(entry.event == "end" && entry.label == "slow");
}

// Where installwait cannot have a job of its own it follows the process list:
// a launcher's installer is still waited for, by the build made for the tests.
TEST(InstallWait, WithoutAJobTheProcessListIsFollowed) {
    WinePrefix prefix;
    prefix.PrepareSysprep(EnglishList({
        {"C:\\sysprep\\installwait_without_job.exe " + FakeInstallerItem("listed", "Acme Listed", 0, 2500) +
             " AcmeSetupWindow",
         "acme listed", -1},
        {"C:\\sysprep\\installwait_without_job.exe " + MarkerItem("next"), "acme next", -1},
    }));
    prefix.CopyHelper("installwait_without_job.exe", "sysprep/installwait_without_job.exe");
    const WinePrefix::RunResult run = prefix.RunInstallseq(30);
    EXPECT_EQ(run.exitCode, 0);
    ExpectHandedOverPromptly(prefix.Log(), "installer-end", "listed", "next");
}

// A program that asks to start a process outside its job is refused: nothing
// of the command escapes being waited for.
TEST(InstallWait, NoProcessOfTheCommandLeavesIt) {
    WinePrefix prefix;
    prefix.PrepareSysprep(EnglishList({}));
    EXPECT_EQ(prefix.Wine({"cmd", "/c", InstallwaitItem("C:\\sysprep\\fake_installer.exe --breakaway " +
                                                        std::string(ItemLog) + " away Away 0 500")},
                          60),
              0);
    EXPECT_EQ(Find(prefix.Log(), "installer-failed", "away").detail, "5");
}

// Under installtrace, which holds installseq in a job of its own, installwait's
// job nests in it: the launcher's installer is waited for, and installtrace
// sees every process of the command.
TEST(InstallWait, UnderInstalltraceItsJobNestsInInstalltraces) {
    WinePrefix prefix;
    prefix.PrepareSysprep(EnglishList({
        {InstallwaitItem(FakeInstallerItem("nested", "Acme Nested", 0, 2000) + " AcmeSetupWindow"), "acme nested",
         -1},
        {InstallwaitItem(MarkerItem("after")), "acme after", -1},
    }));
    prefix.CopyIn(Env("INSTALLTRACE_EXE"), "installtrace.exe");
    prefix.CopyIn(E2EBuild::Get().installseq, "installseq.exe");
    std::string output;
    EXPECT_EQ(prefix.Wine({"C:\\installtrace.exe", "--sequencer", "C:\\installseq.exe", "--out", "C:\\trace"},
                          90, &output),
              0)
        << output;
    const std::vector<LogEvent> log = prefix.Log();
    ExpectHandedOverPromptly(log, "installer-end", "nested", "after");
    const std::string trace = prefix.ReadFile("trace/trace.jsonl");
    size_t fakeInstallers = 0;
    for (size_t at = trace.find("fake_installer.exe"); at != std::string::npos;
         at = trace.find("fake_installer.exe", at + 1)) {
        ++fakeInstallers;
    }
    EXPECT_GE(fakeInstallers, 2u) << "the launcher and its installer, in the trace";
    EXPECT_EQ(trace.find("\"breakaway\":true"), std::string::npos);
}

// A Title with an upper-case letter can never match a folded window title:
// installwait hands nothing over and follows the command itself, so the next
// item still waits for the launcher's installer, after installseq's minute.
TEST(InstallWaitSlow, AnUpperCaseTitleIsNotHandedOverButStillWaitedFor) {
    WinePrefix prefix;
    prefix.PrepareSysprep(EnglishList({
        {InstallwaitItem(FakeInstallerItem("upper", "Acme Upper", 0, 3000) + " AcmeSetupWindow"), "Acme Upper", -1},
        {InstallwaitItem(MarkerItem("then")), "acme then", -1},
    }));
    const WinePrefix::RunResult run = prefix.RunInstallseq(120);
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<LogEvent> log = prefix.Log();
    const double gap = MsBetween(Find(log, "installer-end", "upper"), Find(log, "start", "then"));
    EXPECT_GE(gap, 59000.0);
    EXPECT_LT(gap, 66000.0);
}

}  // namespace
