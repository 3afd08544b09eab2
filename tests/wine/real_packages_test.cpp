// The real installseq.exe under Wine with real installers of others' engines:
// Windows Installer packages built by wixl (msiexec /i ... /qn) and an NSIS
// installer built by makensis (/S), mixed with the InstallShield-style fake
// launcher. None of the real installers shows a window of class
// "InstallShield_Win", so each costs the whole minute of searching after it
// ends; through installwait (the second test, with an Inno Setup installer
// and its uninstaller too) none does. A watcher of the tests' own logs when
// each installer process starts and ends, on the clock the helpers log with.
// installplan.exe plans the same list in the same image first, and its plan
// is held against the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "wine_prefix.h"

namespace {

using Json = nlohmann::json;

using View = WinePrefix::RegistryView;

const char Uninstall[] = "Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string N(int n) { return std::to_string(n); }

std::string Item(int n, const std::string& path, const std::string& title) {
    return "Path" + N(n) + "=" + path + "\r\nTitle" + N(n) + "=" + title + "\r\nTime" + N(n) +
           "=0\r\n";
}

std::string HostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void CopyPackage(const WinePrefix& prefix, const std::string& name) {
    std::error_code error;
    std::filesystem::copy_file(Env("INSTALLSEQ_PACKAGES") + "/" + name,
                               prefix.HostPath("sysprep/" + name), error);
    ASSERT_FALSE(error) << name << ": " << error.message();
}

// One process's life as the watcher logged it, in microseconds.
struct Span {
    long long start;
    long long end;
};

// The processes of one program file, in the order they started.
// A process the watcher saw renamed was not the program whose name it first
// showed (Wine's launcher of a 64-bit program shows that program's name for a
// moment).
bool LaterRenamed(const std::vector<LogEvent>& log, size_t start) {
    for (size_t j = start + 1; j < log.size(); ++j) {
        if (log[j].event == "process-renamed" && log[j].detail == log[start].detail) return true;
    }
    return false;
}

std::vector<Span> ProcessesOf(const std::vector<LogEvent>& log, const std::string& image) {
    std::vector<Span> spans;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].event != "process-start" || log[i].label != image || LaterRenamed(log, i))
            continue;
        Span span{log[i].us, -1};
        for (size_t j = i + 1; j < log.size() && span.end < 0; ++j) {
            if (log[j].event == "process-end" && log[j].detail == log[i].detail)
                span.end = log[j].us;
        }
        EXPECT_GE(span.end, 0) << image << " " << log[i].detail << " never ended";
        spans.push_back(span);
    }
    return spans;
}

std::vector<std::string> StartedImages(const std::vector<LogEvent>& log) {
    std::vector<std::string> images;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].event == "process-start" && !LaterRenamed(log, i)) images.push_back(log[i].label);
    }
    return images;
}

double SecondsBetween(long long earlierUs, long long laterUs) {
    return (laterUs - earlierUs) / 1e6;
}

// What a person checks after a package's install: its file, its registry
// value and its entry in the list of installed programs, where Windows puts
// them for its bitness.
struct Package {
    const char* name;           // "Acme Alpha"
    const char* file;           // below C:\ (host separators)
    const char* softwareKey;    // below HKLM\Software, as a 64-bit program sees it
    const char* uninstallRoot;  // "Wow6432Node\\" for a 32-bit package, else ""
    const char* uninstallName;  // the entry's key: {ProductCode} for a package
};

const Package Alpha = {"Acme Alpha", "Program Files (x86)/Acme Alpha/readme.txt",
                       "Wow6432Node\\Acme\\Alpha", "Wow6432Node\\",
                       "{4C3D9E10-6A2B-4F57-8E21-7B0C5D3AA101}"};
const Package Beta = {"Acme Beta", "Program Files/Acme Beta/readme.txt", "Acme\\Beta", "",
                      "{4C3D9E10-6A2B-4F57-8E21-7B0C5D3AB201}"};
const Package Gamma = {"Acme Gamma", "Program Files (x86)/Acme Gamma/readme.txt",
                       "Wow6432Node\\Acme\\Gamma", "Wow6432Node\\", "AcmeGamma"};
const Package Delta = {"Acme Delta", "Program Files (x86)/Acme Delta/readme.txt",
                       "Wow6432Node\\Acme\\Delta", "Wow6432Node\\",
                       "{4C3D9E10-6A2B-4F57-8E21-7B0C5D3AD401}"};

void ExpectInstalled(const WinePrefix& prefix, const Package& package, const std::string& payload) {
    EXPECT_EQ(prefix.ReadFile(package.file), payload) << package.name;
    EXPECT_EQ(prefix.QueryValue(std::string("HKLM\\Software\\") + package.softwareKey, "Version",
                                View::Native64),
              "1.0.0")
        << package.name;
    EXPECT_EQ(prefix.QueryValue(std::string("HKLM\\Software\\") + package.uninstallRoot +
                                    Uninstall + package.uninstallName,
                                "DisplayName", View::Native64),
              package.name);
}

void ExpectNotInstalled(const WinePrefix& prefix, const Package& package) {
    EXPECT_FALSE(std::filesystem::exists(prefix.HostPath(package.file))) << package.name;
    EXPECT_EQ(prefix.QueryValue(std::string("HKLM\\Software\\") + package.softwareKey, "Version",
                                View::Native64),
              "")
        << package.name;
    EXPECT_EQ(prefix.QueryValue(std::string("HKLM\\Software\\") + package.uninstallRoot +
                                    Uninstall + package.uninstallName,
                                "DisplayName", View::Native64),
              "")
        << package.name;
}

// installplan.exe's plan of the prefix's list, with the prefix's C:\ as the
// image, for the build of installseq under test.
Json PlanInThePrefix(const WinePrefix& prefix) {
    std::string output;
    const int exitCode = prefix.Wine(
        {Env("INSTALLPLAN_EXE"), "--json", "--root", "C:\\", "--bits",
         std::to_string(ExecutableBits(E2EBuild::Get().installseq))},
        120, &output);
    EXPECT_EQ(exitCode, 1) << output;  // with warnings
    const Json plan = Json::parse(output, nullptr, false);
    EXPECT_FALSE(plan.is_discarded()) << output;
    return plan.is_discarded() ? Json::object() : plan;
}

// Runs installseq.exe with the watcher logging the processes of these
// program names (and installseq's own) as they start and end: the watcher
// first, and the run once it looks.
void WatchedRun(const std::vector<std::string>& images, const WinePrefix& prefix, int timeoutSeconds) {
    std::vector<std::string> watch = {"C:\\sysprep\\process_watch.exe", ItemLog, "installseq.exe"};
    watch.insert(watch.end(), images.begin(), images.end());
    WinePrefix::Background watcher = prefix.StartWine(watch, 600);
    for (int waited = 0;
         prefix.ReadFile("sysprep/log.txt").find("watch-ready") == std::string::npos; ++waited) {
        ASSERT_LT(waited, 300) << "the watcher did not start";
        usleep(100 * 1000);
    }
    const WinePrefix::RunResult run = prefix.RunInstallseq(timeoutSeconds);
    EXPECT_EQ(watcher.Wait(), 0);
    EXPECT_EQ(run.exitCode, 0);
    std::printf("the run took %.1f s\n", run.seconds);
}

// The warning codes installplan gives one item.
std::set<std::string> CodesOf(const Json& plan, int item) {
    std::set<std::string> codes;
    for (const Json& warning : plan.value("warnings", Json::array()))
        if (warning["item"] == item) codes.insert(warning["code"].get<std::string>());
    return codes;
}

// Two Windows Installer packages (a 32-bit and a 64-bit one), an NSIS
// installer, and an item naming a package itself, between two fake launchers
// whose installer windows are followed. Each real installer is followed by a
// minute of searching; the item naming the .msi starts nothing and costs
// nothing; installplan.exe foretells both. About 3 minutes and 15 s.
TEST(RealPackagesSlow, AMixedListInstallsEveryPackageInOrderWithAMinuteAfterEach) {
    WinePrefix prefix;
    prefix.PrepareSysprep(
        "[OS_Language_Tag]\r\n0409=ENU\r\n[ENUPath]\r\nNum=6\r\n" +
        Item(1, FakeInstallerItem("first", "Acme Launcher - InstallShield Wizard", 0, 1500),
             "acme launcher") +
        Item(2, "msiexec /i C:\\sysprep\\acme-alpha.msi /qn", "acme alpha") +
        Item(3, "C:\\sysprep\\acme-gamma-setup.exe /S", "acme gamma") +
        Item(4, "C:\\sysprep\\acme-delta.msi", "acme delta") +
        Item(5, "msiexec /i C:\\sysprep\\acme-beta.msi /qn", "acme beta") +
        Item(6, FakeInstallerItem("last", "Acme Last Setup", 0, 1500), "acme last setup"));
    for (const char* name :
         {"acme-alpha.msi", "acme-beta.msi", "acme-delta.msi", "acme-gamma-setup.exe"}) {
        CopyPackage(prefix, name);
    }
    prefix.CopyHelper("process_watch.exe", "sysprep/process_watch.exe");
    const Json plan = PlanInThePrefix(prefix);

    WatchedRun({"msiexec.exe", "acme-gamma-setup.exe", "fake_installer.exe"}, prefix, 420);

    // Exactly these processes, in this order: the item naming the .msi started
    // none, and each launcher its one installer.
    const std::vector<LogEvent> log = prefix.Log();
    EXPECT_EQ(StartedImages(log), (std::vector<std::string>{
                                      "installseq.exe", "fake_installer.exe", "fake_installer.exe",
                                      "msiexec.exe", "acme-gamma-setup.exe", "msiexec.exe",
                                      "fake_installer.exe", "fake_installer.exe"}));
    const std::vector<Span> msiexec = ProcessesOf(log, "msiexec.exe");
    const std::vector<Span> nsis = ProcessesOf(log, "acme-gamma-setup.exe");
    ASSERT_EQ(msiexec.size(), 2u);
    ASSERT_EQ(nsis.size(), 1u);
    const Span first{Find(log, "launcher-start", "first").us,
                     Find(log, "installer-end", "first").us};
    const Span last{Find(log, "launcher-start", "last").us, Find(log, "installer-end", "last").us};

    // In the listed order, none overlapping the one before; after each real
    // installer, the minute of searching (120 looks, 500 ms apart) before the
    // next start, and not much more.
    const Span order[] = {first, msiexec[0], nsis[0], msiexec[1], last};
    const char* const names[] = {"first launcher", "Acme Alpha", "Acme Gamma", "Acme Beta",
                                 "last launcher"};
    const long long zero = ProcessesOf(log, "installseq.exe").at(0).start;
    for (int i = 0; i < 5; ++i) {
        std::printf("%7.2f s to %7.2f s  %s\n", SecondsBetween(zero, order[i].start),
                    SecondsBetween(zero, order[i].end), names[i]);
    }
    for (int i = 1; i < 5; ++i) {
        const double gap = SecondsBetween(order[i - 1].end, order[i].start);
        std::printf("%-14s ended, %6.2f s later %s started\n", names[i - 1], gap, names[i]);
        const bool searched = i >= 2;  // after a real installer
        EXPECT_GE(gap, searched ? 60.0 : 0.0) << names[i];
        EXPECT_LT(gap, searched ? 66.0 : 2.0) << names[i];
    }

    const std::string payload =
        HostFile(Env("INSTALLSEQ_SOURCE_DIR") + "/tests/packages/payload.txt");
    ExpectInstalled(prefix, Alpha, payload);
    ExpectInstalled(prefix, Gamma, payload);
    ExpectInstalled(prefix, Beta, payload);
    ExpectNotInstalled(prefix, Delta);
    EXPECT_EQ(prefix.QueryValue("HKCU\\Software\\InstallseqTest", "RunOnce"), "imported");

    // installplan agrees with the run, item by item: what started, and which
    // items were followed by the minute of searching (the next launch, or for
    // the last item installseq's end, a minute or more after the item ended).
    struct Observed {
        const char* what;
        bool started;
        Span span;
        const char* engine;  // what installplan tells from the command or the file
    };
    const Span none{-1, -1};
    const Span sequencer = ProcessesOf(log, "installseq.exe").at(0);
    const Observed items[] = {
        {"first launcher", true, first, "unknown"}, {"Acme Alpha", true, msiexec[0], "msi"},
        {"Acme Gamma", true, nsis[0], "nsis"},      {"acme-delta.msi named", false, none, "msi"},
        {"Acme Beta", true, msiexec[1], "msi"},     {"last launcher", true, last, "unknown"},
    };
    ASSERT_EQ(plan.value("items", Json::array()).size(), 6u) << plan.dump();
    for (int i = 0; i < 6; ++i) {
        const Observed& item = items[i];
        const Json& planned = plan["items"][i];
        SCOPED_TRACE(std::string("item ") + std::to_string(i + 1) + ", " + item.what);
        EXPECT_EQ(planned["starts"], item.started);
        EXPECT_EQ(planned["engine"], item.engine);
        const std::set<std::string> codes = CodesOf(plan, i + 1);
        bool searched = false;
        if (item.started) {
            int next = i + 1;
            while (next < 6 && !items[next].started) ++next;
            const long long nextStart = next < 6 ? items[next].span.start : sequencer.end;
            searched = SecondsBetween(item.span.end, nextStart) >= 60.0;
        }
        EXPECT_EQ(codes.count("no-installer-window") == 1, searched);
        EXPECT_EQ(codes.count("not-a-program") == 1, !item.started);
        // msiexec without /norestart: the package may restart the machine.
        const bool msiexec = item.started && std::string(item.engine) == "msi";
        EXPECT_EQ(codes.count("may-restart") == 1, msiexec);
        EXPECT_EQ(codes.size(), size_t((searched || !item.started ? 1 : 0) + (msiexec ? 1 : 0)));
    }
}

// The same real installers, an Inno Setup installer, its uninstaller (which
// hands its work to a copy of itself and exits) and a launcher whose installer
// shows a window of another class for more than a minute. The list is written
// as people write it: installers without their silent or no-restart switches,
// a Title in capitals, a comment after a Path, no installwait; installplan.exe
// --fix mends it (the uninstaller and the launcher, which it cannot know, are
// written with installwait already). The mended list runs as installplan then
// plans it: every item followed to its last process's end through installwait
// at under 2 s beyond it, no minute of searching after any of them, no item
// waiting for a click or starting while the one before still runs. About 80 s,
// most of it the launcher's installer.
TEST(RealPackagesSlow, AListMendedByInstallplanRunsEveryEngineToItsEnd) {
    WinePrefix prefix;
    const std::string wait = "C:\\sysprep\\installwait.exe ";
    const std::string bits = std::to_string(ExecutableBits(E2EBuild::Get().installseq));
    const std::string uninstaller =
        Item(4, wait + "\"%ProgramFiles(x86)%\\Acme Epsilon\\unins000.exe\" /VERYSILENT /SUPPRESSMSGBOXES",
             "acme epsilon removal");
    const std::string launcher =
        Item(5, wait + FakeInstallerItem("long", "Acme Long Setup", 0, 65000) + " AcmeSetupWindow",
             "acme long");
    prefix.PrepareSysprep(
        "[OS_Language_Tag]\r\n0409=ENU\r\n[ENUPath]\r\nNum=6\r\n" +
        Item(1, "msiexec /i C:\\sysprep\\acme-alpha.msi", "Acme Alpha") +
        Item(2, "C:\\sysprep\\acme-gamma-setup.exe ; the NSIS one", "acme gamma") +
        Item(3, "C:\\sysprep\\acme-epsilon-setup.exe", "acme epsilon") + uninstaller + launcher +
        Item(6, "msiexec /i C:\\sysprep\\acme-beta.msi /qn", "acme beta"));
    for (const char* name : {"acme-alpha.msi", "acme-beta.msi", "acme-gamma-setup.exe", "acme-epsilon-setup.exe"})
        CopyPackage(prefix, name);
    prefix.CopyHelper("process_watch.exe", "sysprep/process_watch.exe");

    // Mended into a file of its own, then put in the list's place.
    std::string said;
    EXPECT_EQ(prefix.Wine({Env("INSTALLPLAN_EXE"), "--fix", "--root", "C:\\", "--bits", bits,
                           "--output", "C:\\sysprep\\mended.ini"},
                          120, &said),
              1)
        << said;
    std::printf("%s", said.c_str());
    const std::string mended = prefix.ReadFile("sysprep/mended.ini");
    EXPECT_EQ(mended,
              "[OS_Language_Tag]\r\n0409=ENU\r\n[ENUPath]\r\nNum=6\r\n" +
                  Item(1, wait + "msiexec /i C:\\sysprep\\acme-alpha.msi /qn /norestart", "acme alpha") +
                  "; the NSIS one\r\n" + Item(2, wait + "C:\\sysprep\\acme-gamma-setup.exe /S", "acme gamma") +
                  Item(3,
                       wait + "C:\\sysprep\\acme-epsilon-setup.exe /VERYSILENT /SUPPRESSMSGBOXES /NORESTART",
                       "acme epsilon") +
                  uninstaller + launcher +
                  Item(6, wait + "msiexec /i C:\\sysprep\\acme-beta.msi /qn /norestart", "acme beta"));
    std::error_code error;
    std::filesystem::rename(prefix.HostPath("sysprep/mended.ini"), prefix.HostPath("sysprep/path.ini"), error);
    ASSERT_FALSE(error) << error.message();
    const Json plan = PlanInThePrefix(prefix);  // with item 4's warning

    WatchedRun({"msiexec.exe", "acme-gamma-setup.exe", "acme-epsilon-setup.exe", "acme-epsilon-setup.tmp",
                "unins000.exe", "_unins.tmp", "fake_installer.exe"},
               prefix, 240);

    const std::vector<LogEvent> log = prefix.Log();
    const std::vector<Span> msiexec = ProcessesOf(log, "msiexec.exe");
    ASSERT_EQ(msiexec.size(), 2u);
    // Each item's processes: from its first start to its last end.
    struct ItemSpan {
        const char* name;
        std::vector<const char*> images;
        Span span;
    };
    const auto spanOf = [&](std::initializer_list<const char*> images) {
        Span span{-1, -1};
        for (const char* image : images) {
            for (const Span& process : ProcessesOf(log, image)) {
                if (span.start < 0 || process.start < span.start) span.start = process.start;
                if (process.end > span.end) span.end = process.end;
            }
        }
        EXPECT_GE(span.start, 0) << *images.begin() << " never ran";
        return span;
    };
    const Span items[] = {
        msiexec[0],
        spanOf({"acme-gamma-setup.exe"}),
        spanOf({"acme-epsilon-setup.exe", "acme-epsilon-setup.tmp"}),
        spanOf({"unins000.exe", "_unins.tmp"}),
        {Find(log, "launcher-start", "long").us, Find(log, "installer-end", "long").us},
        msiexec[1],
    };
    const char* const names[] = {"Acme Alpha (msiexec)", "Acme Gamma (NSIS)", "Acme Epsilon (Inno Setup)",
                                 "its uninstaller and the copy it hands over to", "the launcher's installer",
                                 "Acme Beta (msiexec)"};
    const long long zero = ProcessesOf(log, "installseq.exe").at(0).start;
    const long long sequencerEnd = ProcessesOf(log, "installseq.exe").at(0).end;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        const long long next = i + 1 < 6 ? items[i + 1].start : sequencerEnd;
        const double cost = SecondsBetween(items[i].end, next);
        std::printf("%7.2f s to %7.2f s  %-46s then %.2f s to the next step\n", SecondsBetween(zero, items[i].start),
                    SecondsBetween(zero, items[i].end), names[i], cost);
        EXPECT_GE(cost, 0.0) << "the next item started while this one ran";
        EXPECT_LT(cost, 2.0);
    }
    // The uninstaller's copy outlives it: it is what installwait waited for.
    const std::vector<Span> copy = ProcessesOf(log, "_unins.tmp");
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_GT(copy[0].end, ProcessesOf(log, "unins000.exe").at(0).end);
    EXPECT_GE(SecondsBetween(items[4].start, items[4].end), 65.0);

    const std::string payload = HostFile(Env("INSTALLSEQ_SOURCE_DIR") + "/tests/packages/payload.txt");
    ExpectInstalled(prefix, Alpha, payload);
    ExpectInstalled(prefix, Gamma, payload);
    ExpectInstalled(prefix, Beta, payload);
    EXPECT_FALSE(std::filesystem::exists(prefix.HostPath("Program Files (x86)/Acme Epsilon"))) << "uninstalled";
    EXPECT_EQ(prefix.QueryValue("HKLM\\Software\\Wow6432Node\\Acme\\Epsilon", "Installed", View::Native64), "");
    EXPECT_EQ(prefix.QueryValue(std::string("HKLM\\Software\\Wow6432Node\\") + Uninstall + "Acme Epsilon_is1",
                                "DisplayName", View::Native64),
              "");
    EXPECT_EQ(prefix.QueryValue("HKCU\\Software\\InstallseqTest", "RunOnce"), "imported");

    // installplan foretold it: every item followed through installwait, with
    // no minute in the estimate. The uninstaller is not in the image before
    // the run (item 3 puts it there): the plan says so, and that such an item
    // would cost no minute either.
    ASSERT_EQ(plan.value("items", Json::array()).size(), 6u) << plan.dump();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        const bool inImage = i != 3;
        EXPECT_EQ(plan["items"][i]["starts"], inImage);
        EXPECT_EQ(plan["items"][i]["follow_up"], "followed");
        EXPECT_EQ(CodesOf(plan, i + 1),
                  inImage ? std::set<std::string>{} : std::set<std::string>{"program-not-found"})
            << plan.dump();
    }
    EXPECT_LT(plan["estimated_seconds"].get<double>(), 6 * 0.5 + 0.01);
}

}  // namespace
