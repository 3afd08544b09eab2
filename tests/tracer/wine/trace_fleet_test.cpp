// Two machines of a lab, each a Wine prefix with a computer name of its own,
// run the same install list side by side and write their traces to one share
// (one through a UNC path, one through a mapped drive); installtrace.exe
// --summary over the share then says which item failed where.
//
// Wine takes the computer name from the host's name when a prefix's session
// begins, so each prefix's session runs in a UTS namespace of its own
// (unshare -u) whose host name is the machine's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "tests/common/host_command.h"
#include "tracer_wine.h"

namespace {

// The command that runs a command in a UTS namespace of its own, or "" when
// this host cannot make one (not root and no user namespaces).
std::string Unshare() {
    const std::string command = geteuid() == 0 ? "unshare -u" : "unshare -r -u";
    return std::system((command + " true >/dev/null 2>&1").c_str()) == 0 ? command : "";
}

// A registry file that adds a program to the installed programs.
std::string UninstallEntry(const std::string& key, const std::string& name) {
    return "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
           key + "]\r\n\"DisplayName\"=\"" + name + "\"\r\n\"DisplayVersion\"=\"1.0\"\r\n";
}

struct Machine {
    std::string name;
    std::string out;  // installtrace's --out, as the machine names the share
    WinePrefix prefix;
    int exitCode = -1;
    std::string log;

    // WINEPREFIX: the folder above drive_c.
    std::string Root() const {
        std::string root = prefix.HostPath("");
        return root.substr(0, root.rfind("/drive_c"));
    }

    // installtrace.exe --out OUT in a session of the prefix that begins in a
    // namespace named after the machine; then every process of it ends.
    void Run(const std::string& unshare, const std::string& scratch) {
        const std::string logFile = scratch + "/" + name + ".log";
        const std::string script =
            "hostname \"$0\" || exit 90; wine 'C:\\tools\\installtrace.exe' --out \"$1\"; code=$?; "
            "wineserver -w; exit $code";
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=" + ShellQuote(Root()) +
            " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' LC_ALL=C.UTF-8 timeout -k 5 120 " + unshare +
            " sh -c " + ShellQuote(script) + " " + ShellQuote(name) + " " + ShellQuote(out) + " >" +
            ShellQuote(logFile) + " 2>&1";
        const int status = std::system(command.c_str());
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        log = SlurpFile(logFile);
    }
};

TEST(TraceFleet, TwoMachinesRunsSummarisedTogether) {
    const std::string unshare = Unshare();
    if (unshare.empty())
        GTEST_SKIP() << "each machine needs a computer name of its own, which Wine takes from the host name: "
                        "this host cannot run a command in a UTS namespace of its own (unshare -u needs root, "
                        "unshare -r -u user namespaces)";
    char scratchPattern[] = "/tmp/installtrace-fleet-XXXXXX";
    ASSERT_NE(mkdtemp(scratchPattern), nullptr);
    const std::string scratch = scratchPattern, share = scratch + "/share";
    ASSERT_EQ(std::system(("mkdir -p " + ShellQuote(share)).c_str()), 0);

    // Both lists alike: two items through installwait (no minute of
    // searching), each importing a program's uninstall entry. LAB-PC-02 lacks
    // the second one's file: reg fails there.
    const std::string one = "C:\\sysprep\\installwait.exe reg import C:\\sysprep\\one.reg";
    const std::string two = "C:\\sysprep\\installwait.exe reg import C:\\sysprep\\two.reg";
    const std::string list = EnglishList({{one, "acme one", 0}, {two, "acme two", 0}});
    Machine machines[2];
    machines[0].name = "LAB-PC-01", machines[0].out = "\\\\fileserver\\installs\\LAB-PC-01";
    machines[1].name = "LAB-PC-02", machines[1].out = "S:\\LAB-PC-02";
    for (Machine& machine : machines) {
        PrepareTracedRun(machine.prefix, list);
        machine.prefix.WriteFile("sysprep/one.reg", UninstallEntry("AcmeOne", "Acme One"));
        if (machine.name == "LAB-PC-01")
            machine.prefix.WriteFile("sysprep/two.reg", UninstallEntry("AcmeTwo", "Acme Two"));
        // The share, as a UNC path and as the drive S:.
        const std::string devices = machine.Root() + "/dosdevices";
        ASSERT_EQ(std::system(("mkdir -p " + ShellQuote(devices + "/unc/fileserver") + " && ln -s " +
                               ShellQuote(share) + " " + ShellQuote(devices + "/unc/fileserver/installs") +
                               " && ln -s " + ShellQuote(share) + " " + ShellQuote(devices + "/s:"))
                                  .c_str()),
                  0);
    }
    std::thread alongside([&] { machines[1].Run(unshare, scratch); });
    machines[0].Run(unshare, scratch);
    alongside.join();
    for (const Machine& machine : machines) {
        SCOPED_TRACE(machine.name);
        ASSERT_EQ(machine.exitCode, 0) << machine.log;
        // Every line names the machine and the run; the first also Windows.
        std::istringstream lines(SlurpFile(share + "/" + machine.name + "/trace.jsonl"));
        std::set<std::string> computers, runs;
        int count = 0;
        Json first;
        for (std::string line; std::getline(lines, line); ++count) {
            const Json parsed = Json::parse(line);
            if (count == 0) first = parsed;
            computers.insert(parsed.value("computer", "?"));
            runs.insert(parsed.value("run", "?"));
        }
        EXPECT_GT(count, 5);
        EXPECT_EQ(computers, std::set<std::string>{machine.name});
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NE(*runs.begin(), "?");
        EXPECT_EQ(first["event"], "trace-start");
        EXPECT_TRUE(first["windows"]["version"].is_string()) << first;
    }

    // The summary, made on the first machine from the share.
    const TraceRunOutput summary = RunInstalltrace(
        machines[0].prefix, {"--summary", "\\\\fileserver\\installs", "--out", "C:\\summary"}, 60);
    EXPECT_EQ(summary.exitCode, 1) << summary.output;  // something to look at: a failure
    const Json result = Json::parse(machines[0].prefix.ReadFile("summary/summary.json"), nullptr, false);
    ASSERT_TRUE(result.is_object()) << summary.output;
    EXPECT_EQ(result["machines"], 2);
    EXPECT_EQ(result["complete"], 2);
    EXPECT_EQ(result["cut"], 0);
    EXPECT_EQ(result["failed"], 1);
    EXPECT_EQ(result["unreadable"], Json::array());
    EXPECT_EQ(result["lists"].size(), 1u);
    std::map<std::string, std::string> outcomes;
    for (const Json& machine : result["per_machine"]) {
        outcomes[machine["computer"]] = machine["outcome"];
        EXPECT_EQ(machine["computer_named"], true);
        EXPECT_TRUE(machine["report"].is_string()) << machine;
        EXPECT_TRUE(machine["seconds"].is_number()) << machine;
    }
    EXPECT_EQ(outcomes, (std::map<std::string, std::string>{{"LAB-PC-01", "ok"}, {"LAB-PC-02", "failed"}}));
    ASSERT_EQ(result["items"].size(), 2u) << result.dump(2);
    const Json& first = result["items"][0];
    EXPECT_EQ(first["command_line"], one);
    EXPECT_EQ(first["machines"], 2);
    EXPECT_EQ(first["installed"], 2);
    EXPECT_EQ(first["failed"], 0);
    const Json& second = result["items"][1];
    EXPECT_EQ(second["command_line"], two);
    EXPECT_EQ(second["machines"], 2);
    EXPECT_EQ(second["installed"], 1);
    EXPECT_EQ(second["failed"], 1);
    ASSERT_EQ(second["failures"].size(), 1u) << second;
    EXPECT_EQ(second["failures"][0]["machines"], 1);
    EXPECT_NE(second["failures"][0]["exit_code"], 0);
    for (const Json& item : result["items"]) {
        EXPECT_EQ(item["vain_minute"], 0) << item;
        EXPECT_EQ(item["cut"], 0) << item;
        EXPECT_EQ(item["dialog"], 0) << item;
        EXPECT_EQ(item["seconds"]["machines"], 2) << item;
    }
    // The printed summary is summary.txt; the CSV names both machines.
    std::string printed = summary.output;
    printed.erase(std::remove(printed.begin(), printed.end(), '\r'), printed.end());
    EXPECT_EQ(printed, machines[0].prefix.ReadFile("summary/summary.txt"));
    const std::string csv = machines[0].prefix.ReadFile("summary/summary.csv");
    EXPECT_NE(csv.find("\r\nLAB-PC-01,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nLAB-PC-02,"), std::string::npos) << csv;
    std::system(("rm -rf " + ShellQuote(scratch)).c_str());
}

}  // namespace
