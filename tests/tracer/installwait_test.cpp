// Items run through installwait: its launcher starts the command and hands
// it to a second installwait, the follower, which holds the window installseq
// follows and ends with the command's exit code. The report shows the command
// as the item's own, and installwait's processes as installwait's.
#include <gtest/gtest.h>

#include "trace_builder.h"

namespace {

using namespace tracetest;

const char WaitPath[] = "C:\\sysprep\\installwait.exe msiexec /i C:\\sysprep\\acme.msi /qn";

struct WaitCase {
    const char* name;
    bool handOff;                  // the launcher hands the command over (a Title named the window)
    bool commandStarts;            // the command's first process starts
    std::uint32_t commandExit;     // its exit code
    std::uint32_t waitExit;        // the installwait that ran the command ends with
    bool registers;                // an entry appears
    const char* verdict;
    json pid;                      // report.json's pid: the command's
    const char* meaning;           // exit_meaning
    const char* followUp;          // in the text's follow-up line
    bool underFollower = false;    // the command is the follower's child, not the launcher's
};

std::string WaitTrace(const WaitCase& c) {
    TraceBuilder trace(InstallListText({{WaitPath, "acme notes", 0}}));
    trace.Watch("job").SoftwareWatch(0.002).Sequencer(0.03, 400);
    trace.Start(0.04, 404, 400, "C:\\windows\\regedit.exe").End(0.3, 404);
    const unsigned launcher = 408, handOff = 412, command = 416;
    double next;
    trace.Start(0.05, launcher, 400, "C:\\sysprep\\installwait.exe");
    if (c.handOff) {
        trace.Start(0.3, handOff, launcher, "C:\\sysprep\\installwait.exe");
        trace.Window(0.6, "0x100", "InstallShield_Win", "acme notes", handOff, false);
        trace.End(0.9, launcher, 0);
        if (c.commandStarts)
            trace.Start(c.underFollower ? 0.35 : 0.2, command, c.underFollower ? handOff : launcher,
                        "C:\\windows\\syswow64\\msiexec.exe")
                .End(20.0, command, c.commandExit);
        trace.Gone(20.04, "0x100").End(20.05, handOff, c.waitExit);
        next = 20.06;
    } else {
        // No hand-off: the launcher runs the command itself, then installseq
        // searches a minute in vain.
        if (c.commandStarts)
            trace.Start(0.35, command, launcher, "C:\\windows\\syswow64\\msiexec.exe").End(20.0, command, c.commandExit);
        trace.End(20.05, launcher, c.waitExit);
        next = 80.6;
    }
    if (c.registers) trace.Software(19.5, "added", "{AC1E-0001}", "Acme Notes", "1.0");
    trace.Start(next, 430, 400, "C:\\windows\\regedit.exe").End(next + 0.3, 430);
    trace.SequencerEnd(next + 0.01, 400).TraceEnd(next + 0.31);
    return trace.Text();
}

TEST(InstallWait, TheCommandIsTheItemsOwnAndInstallwaitIsNamedAsSuch) {
    const WaitCase cases[] = {
        {"installed", true, true, 0, 0, true, "installed", 416, "Windows Installer: success",
         "followed through installwait: found \"acme notes\" after 0.50 s of searching; waited for installwait pid 412 "
         "(installwait.exe), which ended with the command's last process at 20.05 s"},
        {"the command failed", true, true, 1603, 1603, false, "failed", 416,
         "Windows Installer: a fatal error during the installation", "followed through installwait"},
        {"the command failed, started by the follower", true, true, 1603, 1603, false, "failed", 416,
         "Windows Installer: a fatal error during the installation", "followed through installwait", true},
        {"its time limit ran out", true, true, 1, 1460, false, "failed", 416,
         "installwait: its --time-limit ran out, and it ended the command's processes", "followed through installwait"},
        {"the command could not start", true, false, 0, 2, false, "failed", nullptr,
         "installwait could not start the command: the file was not found", "followed through installwait"},
        {"no hand-off", false, true, 0, 0, true, "installed", 416, "Windows Installer: success", "gave up after searching"},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Made made = Make(WaitTrace(c));
        ASSERT_TRUE(made.ok) << made.error;
        const json& item = made.report["items"][0];
        EXPECT_EQ(item["verdict"], c.verdict);
        EXPECT_EQ(item["pid"], c.pid);
        EXPECT_EQ(item["exit_code"], c.waitExit);
        EXPECT_EQ(item["exit_meaning"], c.meaning ? json(c.meaning) : json(nullptr));
        EXPECT_EQ(item["installwait"]["launcher_pid"], 408);
        EXPECT_EQ(item["installwait"]["hand_off_pid"], c.handOff ? json(412) : json(nullptr));
        EXPECT_EQ(item["installwait"]["command_pid"], c.commandStarts ? json(416) : json(nullptr));
        const std::string& text = made.reports.text;
        EXPECT_NE(text.find(c.followUp), std::string::npos) << text;
        EXPECT_NE(text.find("  installwait     launcher pid 408 (installwait.exe)"), std::string::npos) << text;
        // installwait is never called the installer.
        EXPECT_EQ(text.find("its installer pid 412"), std::string::npos) << text;
        EXPECT_EQ(text.find("installer exit"), std::string::npos) << text;
        // One warning for a failing code, naming the command and installwait.
        const auto codes = WarningsOf(made.report, "exit-code");
        if (c.waitExit == 0) {
            EXPECT_TRUE(codes.empty());
        } else {
            ASSERT_EQ(codes.size(), 1u);
            EXPECT_NE(codes[0].second.find(c.commandStarts ? "its command pid 416 (msiexec.exe), through installwait pid 412"
                                                           : "(installwait, which started no command)"),
                      std::string::npos)
                << codes[0].second;
        }
    }
}

}  // namespace
