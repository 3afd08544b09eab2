// The installers' switches as installplan reads them (msiexec's restart
// options and REBOOT, wusa, Inno Setup, WiX bundles, InstallShield setups),
// the line that makes each one silent and restart-free, and the warnings
// installplan gives for them with --root on real files: the Inno Setup
// installer built by its compiler (tests/packages) and programs of ours with
// a bundle's section and InstallShield launchers' version information
// (tests/engine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "companion/json_text.h"
#include "planner/installer_command.h"
#include "tests/common/host_command.h"

namespace {

using Json = nlohmann::json;

// ---- Readings ----------------------------------------------------------------

struct MsiexecRestartCase {
    // The arguments after msiexec's program name, as one command line.
    const char* arguments;
    // Whether any restart is still possible after the last restart option and REBOOT are applied.
    bool mayRestart;
    // Whether the line itself demands a restart, either through /forcerestart or REBOOT=Force.
    bool forces;
};

TEST(EngineChecks, MsiexecRestartOptionsAndRebootProperty) {
    // The cases show these rules. Option names match in any case and with '-' or '/'. The REBOOT
    // property name must be upper case, while its value may be in any case. Only ReallySuppress or
    // /norestart stops every restart. Of several restart options, the last one wins.
    // /promptrestart after REBOOT=ReallySuppress still counts as a possible restart.
    const MsiexecRestartCase cases[] = {
        {"/i a.msi /qn", true, false},
        {"/i a.msi /qn /norestart", false, false},
        {"/i a.msi /qn -NoRestart", false, false},
        {"/i a.msi /qn REBOOT=ReallySuppress", false, false},
        {"/i a.msi /qn REBOOT=\"reallysuppress\"", false, false},
        // Suppress leaves the ForceReboot action's restart.
        {"/i a.msi /qn REBOOT=Suppress", true, false},
        // A property name in lower case is a private property of its own.
        {"/i a.msi /qn reboot=ReallySuppress", true, false},
        {"/i a.msi /qn /forcerestart", true, true},
        {"/i a.msi /qn REBOOT=Force", true, true},
        {"/i a.msi /qn /promptrestart", true, false},
        // The last restart option counts.
        {"/i a.msi /qn /forcerestart /norestart", false, false},
        {"/i a.msi /qn /norestart /promptrestart", true, false},
        {"/i a.msi /qn /promptrestart REBOOT=ReallySuppress", true, false},
    };
    for (const MsiexecRestartCase& c : cases) {
        const MsiexecCommand command = ReadMsiexecCommand(c.arguments);
        EXPECT_EQ(MsiexecMayRestart(command), c.mayRestart) << c.arguments;
        EXPECT_EQ(MsiexecForcesRestart(command), c.forces) << c.arguments;
    }
    // A restart option takes no value: the package is still read.
    const MsiexecCommand command = ReadMsiexecCommand("/norestart /i a.msi /qn");
    // /norestart before /i must not consume "/i" as its value. Otherwise the package list would be
    // empty and the line would read as a usage error.
    EXPECT_EQ(command.packages, std::vector<std::string>{"a.msi"});
    EXPECT_EQ(command.restart, RestartOption::No);
}

TEST(EngineChecks, WusaInnoAndBundleSwitches) {
    // wusa switches match in any case. /warnrestart maps to the Prompt option.
    EXPECT_EQ(ReadWusaCommand("C:\\u.msu /QUIET /NoRestart").restart, RestartOption::No);
    EXPECT_TRUE(ReadWusaCommand("C:\\u.msu /QUIET").quiet);
    EXPECT_EQ(ReadWusaCommand("C:\\u.msu /quiet /warnrestart").restart, RestartOption::Prompt);
    EXPECT_EQ(ReadWusaCommand("C:\\u.msu /quiet /forcerestart").restart, RestartOption::Force);

    // Inno Setup arguments start with the blank that follows the program name. /verysilent also
    // sets silent.
    const InnoCommand inno = ReadInnoCommand(" /verysilent /SuppressMsgBoxes /norestart");
    EXPECT_TRUE(inno.silent && inno.verySilent && inno.suppressMessageBoxes && inno.noRestart);
    const InnoCommand silent = ReadInnoCommand(" /SILENT /NORESTARTAPPLICATIONS");
    EXPECT_TRUE(silent.silent);
    EXPECT_FALSE(silent.verySilent || silent.noRestart);

    using Display = BundleCommand::Display;
    // A bundle's display is None for /quiet, -Q, /s and /SILENT, Passive for /passive, and Full
    // otherwise. The last display option wins. A word without '/' or '-' is no option. A quoted
    // /log value is skipped as one word.
    const struct {
        const char* arguments;
        Display display;
        RestartOption restart;
    } bundles[] = {
        {"", Display::Full, RestartOption::None},
        {" /quiet", Display::None, RestartOption::None},
        {" -Q /norestart", Display::None, RestartOption::No},
        {" /s", Display::None, RestartOption::None},
        {" /SILENT", Display::None, RestartOption::None},
        {" /passive /forcerestart", Display::Passive, RestartOption::Force},
        {" /quiet /passive", Display::Passive, RestartOption::None},  // the last one
        {" /log \"C:\\a b.log\" /promptrestart", Display::Full, RestartOption::Prompt},
        {" quiet", Display::Full, RestartOption::None},  // no option
    };
    for (const auto& c : bundles) {
        const BundleCommand command = ReadBundleCommand(c.arguments);
        EXPECT_EQ(command.display, c.display) << c.arguments;
        EXPECT_EQ(command.restart, c.restart) << c.arguments;
    }
}

TEST(EngineChecks, InstallShieldLauncherSwitches) {
    // /f1 with a quoted path gives the path without its quotes. A response file given there sets
    // responseFileGiven. /f2 is not an MSI option, so msiOptions stays 0.
    InstallShieldCommand command =
        ReadInstallShieldCommand(" /S /f1\"C:\\a b\\setup.iss\" /f2\"C:\\log.txt\"");
    EXPECT_TRUE(command.readable && command.silent && command.responseFileGiven);
    EXPECT_EQ(command.responseFile, "C:\\a b\\setup.iss");
    EXPECT_EQ(command.msiOptions, 0);

    // Inside the quoted /v value, \" stands for a quote that is passed on to msiexec. msiArguments
    // holds the value with those escapes removed.
    const std::string line = " -s /v\"/qn INSTALLDIR=\\\"C:\\My Files\\\"\"";
    command = ReadInstallShieldCommand(line);
    EXPECT_TRUE(command.readable && command.silent && command.msiQuoted);
    EXPECT_EQ(command.msiOptions, 1);
    EXPECT_EQ(command.msiArguments, "/qn INSTALLDIR=\"C:\\My Files\"");
    // msiAt and msiEnd mark where the whole /v option starts and ends in the original line,
    // escapes included. This lets a caller replace it in place.
    EXPECT_EQ(line.substr(command.msiAt, command.msiEnd - command.msiAt),
              "/v\"/qn INSTALLDIR=\\\"C:\\My Files\\\"\"");

    // An unquoted /v takes the rest of the word as the msiexec arguments.
    command = ReadInstallShieldCommand(" /s /v/qn");
    EXPECT_FALSE(command.msiQuoted);
    EXPECT_EQ(command.msiArguments, "/qn");
    EXPECT_TRUE(ReadInstallShieldCommand(" /r").record);
    // /sms is its own switch and must not be read as /s.
    EXPECT_FALSE(ReadInstallShieldCommand(" /sms").silent);
    EXPECT_FALSE(ReadInstallShieldCommand(" /s /v\"/qn").readable);  // a quote left open
}

// ---- The quiet line ------------------------------------------------------------

struct QuietCase {
    // Selects which installer's rules QuietArguments applies.
    QuietTarget target;
    const char* arguments;
    // The expected suggested argument text. nullptr expects QuietArguments to return false and to
    // leave an empty string.
    const char* quiet;  // nullptr: none (nothing missing, or not sure)
    // Matters only for InstallScript: whether a response file is known to exist. Other targets
    // leave it false.
    bool responseFileThere = false;
};

TEST(EngineChecks, TheArgumentsThatMakeEachInstallerQuiet) {
    using T = QuietTarget;
    // The suggestion appends only the switches that are missing, keeping the original text and
    // order. It gives nothing when nothing is missing. It also gives nothing when adding switches
    // would change what the existing ones mean, as with /l*v taking the next word or /D= taking
    // the rest of the line, or when a quote is left open. For InstallShield MSI launchers, the /v
    // value is rewritten in place, quoted, with /s added in front when it is missing.
    const QuietCase cases[] = {
        {T::Msiexec, " /i C:\\a.msi", " /i C:\\a.msi /qn /norestart"},
        {T::Msiexec, " /i C:\\a.msi /passive", " /i C:\\a.msi /passive /norestart"},
        {T::Msiexec, " /i \"C:\\a b.msi\" /qn", " /i \"C:\\a b.msi\" /qn /norestart"},
        {T::Msiexec, " /i C:\\a.msi /qn REBOOT=ReallySuppress", nullptr},  // nothing missing
        {T::Msiexec, " /i C:\\a.msi /qn /norestart", nullptr},
        {T::Msiexec, " /i C:\\a.msi /qf", nullptr},              // would take replacing /qf
        {T::Msiexec, " /i C:\\a.msi /qn+", nullptr},
        {T::Msiexec, " /i C:\\a.msi /qn /forcerestart", nullptr},  // a forced restart written
        {T::Msiexec, " /i C:\\a.msi /qn REBOOT=Suppress", nullptr},
        {T::Msiexec, " /qn", nullptr},                           // no package: usage
        {T::Msiexec, " /i C:\\a.msi /l*v", nullptr},  // /qn would become the log's name
        {T::Msiexec, " /i \"C:\\a.msi", nullptr},     // a quote left open
        {T::Wusa, " C:\\u.msu", " C:\\u.msu /quiet /norestart"},
        {T::Wusa, " C:\\u.msu /quiet", " C:\\u.msu /quiet /norestart"},
        {T::Wusa, " C:\\u.msu /quiet /norestart", nullptr},
        {T::Wusa, " C:\\u.msu /quiet /warnrestart", nullptr},
        {T::Nsis, "", " /S"},
        {T::Nsis, " /NCRC", " /NCRC /S"},
        {T::Nsis, " /NCRC /D=C:\\Acme Tools", " /NCRC /S /D=C:\\Acme Tools"},
        {T::Nsis, " /s", " /s /S"},
        {T::Nsis, " /S", nullptr},
        {T::Nsis, " /D=C:\\Acme /S", nullptr},  // which folder was meant is not sure
        {T::Inno, "", " /VERYSILENT /SUPPRESSMSGBOXES /NORESTART"},
        {T::Inno, " /silent", " /silent /SUPPRESSMSGBOXES /NORESTART"},
        {T::Inno, " /VerySilent /norestart", " /VerySilent /norestart /SUPPRESSMSGBOXES"},
        {T::Inno, " /VERYSILENT /SUPPRESSMSGBOXES /NORESTART", nullptr},
        {T::Bundle, "", " /quiet /norestart"},
        {T::Bundle, " /passive", " /passive /norestart"},
        {T::Bundle, " -q -norestart", nullptr},
        {T::Bundle, " /quiet /forcerestart", nullptr},
        {T::Bundle, " INSTALLFOLDER=\"C:\\a b\\\"", nullptr},  // \" inside a word
        {T::InstallShieldMsi, "", " /s /v\"/qn REBOOT=ReallySuppress\""},
        {T::InstallShieldMsi, " /s", " /s /v\"/qn REBOOT=ReallySuppress\""},
        {T::InstallShieldMsi, " /v\"/qn\"", " /s /v\"/qn REBOOT=ReallySuppress\""},
        {T::InstallShieldMsi, " /S /v/qn", " /S /v\"/qn REBOOT=ReallySuppress\""},
        {T::InstallShieldMsi, " /s /v\"INSTALLDIR=\\\"C:\\a b\\\"\"",
         " /s /v\"INSTALLDIR=\\\"C:\\a b\\\" /qn REBOOT=ReallySuppress\""},
        {T::InstallShieldMsi, " /s /v\"/qb /norestart\"", nullptr},
        {T::InstallShieldMsi, " /s /v\"/qn /l*v C:\\x.log\"",
         " /s /v\"/qn /l*v C:\\x.log REBOOT=ReallySuppress\""},
        {T::InstallShieldMsi, " /s /v\"/qf\"", nullptr},
        {T::InstallShieldMsi, " /s /v\"/qn\" /v\"/norestart\"", nullptr},  // two /v
        {T::InstallShieldMsi, " /r", nullptr},
        {T::InstallShieldMsi, " /s /v\"/qn", nullptr},
        {T::InstallScript, "", " /s", true},
        {T::InstallScript, " /f1\"C:\\sysprep\\setup.iss\"", " /f1\"C:\\sysprep\\setup.iss\" /s",
         true},
        {T::InstallScript, "", nullptr, false},  // no response file known to be there
        {T::InstallScript, " /s", nullptr, true},
    };
    for (const QuietCase& c : cases) {
        // The output string is pre-filled, so the test also proves that a false return clears it
        // to "".
        std::string quiet = "left";
        const bool known = QuietArguments(c.target, c.arguments, c.responseFileThere, &quiet);
        EXPECT_EQ(known, c.quiet != nullptr) << c.arguments;
        EXPECT_EQ(quiet, c.quiet ? c.quiet : "") << c.arguments;
    }
}

// ---- installplan over an image ---------------------------------------------------

class EngineChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the new directory's name.
        char pattern[] = "/tmp/engine_checks_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The tree under image/ mirrors the C: drive that installplan --root resolves against.
        Put(std::string(TEST_PACKAGES) + "/acme-epsilon-setup.exe", "sysprep/epsilon-setup.exe");
        Put(Sample("wix-bundle.exe"), "sysprep/bundle.exe");
        // The same InstallScript program goes into script/ without a Setup.iss and into answered/
        // with one. The cases below differ on exactly this: only script/ draws package-not-found.
        Put(Sample("installscript-setup.exe"), "sysprep/script/setup.exe");
        Put(Sample("installscript-setup.exe"), "sysprep/answered/setup.exe");
        Put(std::string(SOURCE_DIR) + "/tests/packages/payload.txt", "sysprep/answered/Setup.iss");
        Put(Sample("basic-msi-setup.exe"), "sysprep/notes/setup.exe");
        Put(Sample("installshield-product.exe"), "sysprep/older/setup.exe");
        Put(std::string(SOURCE_DIR) + "/tests/packages/payload.txt", "Windows/System32/msiexec.exe");
        Put(std::string(SOURCE_DIR) + "/tests/packages/payload.txt", "sysprep/installwait.exe");
    }
    // Removes the whole temporary tree, including the image and the generated path.ini.
    void TearDown() override { std::system(("rm -rf " + ShellQuote(dir_)).c_str()); }

    static std::string Sample(const char* name) {
        return std::string(ENGINE_SAMPLES) + "/" + name;
    }
    // Copies one file below image/, creating its parent directories first. A failing copy fails
    // the test at the point of the call.
    void Put(const std::string& from, const std::string& belowRoot) const {
        const std::string to = dir_ + "/image/" + belowRoot;
        ASSERT_EQ(std::system(("mkdir -p " + ShellQuote(to.substr(0, to.rfind('/'))) + " && cp " +
                               ShellQuote(from) + " " + ShellQuote(to))
                                  .c_str()),
                  0)
            << from;
    }
    // installplan --root over a list of these Paths (titles in lower case);
    // the JSON plan, or with json false the text in last_.
    Json Plan(const std::vector<std::string>& paths, bool json = true) const {
        // Writes an install list for language 0409 whose Num equals the number of paths. Every
        // item gets Title "t" and Time 0, so only the Paths differ between cases.
        std::string ini = "[OS_Language_Tag]\n0409=ENU\n[ENUPath]\nNum=" +
                          std::to_string(paths.size()) + "\n";
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            ini += "Path" + n + "=" + paths[i] + "\nTitle" + n + "=t\nTime" + n + "=0\n";
        }
        // Written in binary mode, so the list keeps its LF line endings exactly as built.
        std::ofstream(dir_ + "/path.ini", std::ios::binary) << ini;
        std::vector<std::string> args = {"--ini", dir_ + "/path.ini", "--root", dir_ + "/image"};
        if (json) args.push_back("--json");
        // last_ is mutable so that this const helper can record the run. The text tests read its
        // exit code and output afterwards.
        last_ = RunCommand(INSTALLPLAN, args, dir_);
        // In text mode there is no JSON to parse, and the caller reads last_ instead.
        if (!json) return Json();
        Json plan = Json::parse(last_.out, nullptr, false);
        EXPECT_FALSE(plan.is_discarded()) << last_.out << last_.err;
        return plan;
    }

    std::string dir_;
    // Result of the latest Plan call. Each call overwrites it.
    mutable CommandResult last_;
};

// The same conversion as in the corpus test: JSON string to bytes, with a failed conversion
// recorded as a test failure.
std::string Text(const Json& value) {
    std::string bytes;
    EXPECT_TRUE(BytesFromJson(value, bytes)) << value.dump();
    return bytes;
}

struct ItemCase {
    std::string path;
    const char* engine;
    // nullptr requires the item to have no engine_kind key at all, not merely an empty value.
    const char* kind;                // engine_kind; nullptr: absent
    // Kept sorted, because the test sorts the warning codes it collects before comparing.
    std::vector<std::string> codes;  // sorted
    // nullptr requires quiet_line to be JSON null.
    const char* quiet;               // quiet_line; nullptr: null
};

TEST_F(EngineChecksTest, EachEnginesSwitchesWarningsAndQuietLine) {
    // The trailing blank lets each case append installwait's own arguments directly.
    const std::string iw = "C:\\sysprep\\installwait.exe ";
    const ItemCase cases[] = {
        // Inno Setup, built by its compiler.
        {"C:\\sysprep\\epsilon-setup.exe", "inno", nullptr,
         {"installer-not-silent", "may-restart", "no-installer-window"},
         "C:\\sysprep\\epsilon-setup.exe /VERYSILENT /SUPPRESSMSGBOXES /NORESTART"},
        {"C:\\sysprep\\epsilon-setup.exe /SILENT /NORESTART", "inno", nullptr,
         {"installer-not-silent", "no-installer-window"},
         "C:\\sysprep\\epsilon-setup.exe /SILENT /NORESTART /SUPPRESSMSGBOXES"},
        {"C:\\sysprep\\epsilon-setup.exe /VERYSILENT /SUPPRESSMSGBOXES", "inno", nullptr,
         {"may-restart", "no-installer-window"},
         "C:\\sysprep\\epsilon-setup.exe /VERYSILENT /SUPPRESSMSGBOXES /NORESTART"},
        {"C:\\sysprep\\epsilon-setup.exe /verysilent /suppressmsgboxes /norestart", "inno",
         nullptr, {"no-installer-window"}, nullptr},
        // A WiX bundle: its own window is no InstallShield one.
        {"C:\\sysprep\\bundle.exe", "burn", nullptr,
         {"installer-not-silent", "may-restart", "no-installer-window"},
         "C:\\sysprep\\bundle.exe /quiet /norestart"},
        {"C:\\sysprep\\bundle.exe /quiet", "burn", nullptr, {"may-restart", "no-installer-window"},
         "C:\\sysprep\\bundle.exe /quiet /norestart"},
        {"C:\\sysprep\\bundle.exe /passive /norestart", "burn", nullptr, {"no-installer-window"},
         nullptr},
        {"C:\\sysprep\\bundle.exe /quiet /forcerestart", "burn", nullptr,
         {"may-restart", "no-installer-window"}, nullptr},
        // InstallScript: its response file beside it, or in /f1; its restart
        // is the response file's, which the line cannot tell.
        {"C:\\sysprep\\answered\\setup.exe", "installshield", "installscript",
         {"installer-not-silent"}, "C:\\sysprep\\answered\\setup.exe /s"},
        {"C:\\sysprep\\answered\\setup.exe /s", "installshield", "installscript", {}, nullptr},
        {"C:\\sysprep\\script\\setup.exe /s", "installshield", "installscript",
         {"package-not-found"}, nullptr},
        {"C:\\sysprep\\script\\setup.exe /s /f1\"C:\\sysprep\\answered\\setup.iss\"",
         "installshield", "installscript", {}, nullptr},
        {"C:\\sysprep\\script\\setup.exe", "installshield", "installscript",
         {"installer-not-silent"}, nullptr},
        {"C:\\sysprep\\answered\\setup.exe /r", "installshield", "installscript",
         {"installer-not-silent"}, nullptr},
        // A launcher around a Windows Installer package.
        {"C:\\sysprep\\notes\\setup.exe", "installshield", "msi",
         {"installer-not-silent", "may-restart"},
         "C:\\sysprep\\notes\\setup.exe /s /v\"/qn REBOOT=ReallySuppress\""},
        {"C:\\sysprep\\notes\\setup.exe /s /v\"/qn\"", "installshield", "msi", {"may-restart"},
         "C:\\sysprep\\notes\\setup.exe /s /v\"/qn REBOOT=ReallySuppress\""},
        {"C:\\sysprep\\notes\\setup.exe /v\"/qn /norestart\"", "installshield", "msi",
         {"installer-not-silent"}, "C:\\sysprep\\notes\\setup.exe /s /v\"/qn /norestart\""},
        {"C:\\sysprep\\notes\\setup.exe /s /v\"/qn REBOOT=ReallySuppress\"", "installshield",
         "msi", {}, nullptr},
        // An older launcher: its kind, and so its switches, not told.
        {"C:\\sysprep\\older\\setup.exe", "installshield", nullptr, {}, nullptr},
        // msiexec, from the command; through installwait, the whole Path.
        {"msiexec /i C:\\sysprep\\a.msi /qn", "msi", nullptr,
         {"may-restart", "no-installer-window", "package-not-found"},
         "msiexec /i C:\\sysprep\\a.msi /qn /norestart"},
        {iw + "--title t msiexec /i %SystemRoot%\\a.msi", "msi", nullptr,
         {"installer-not-silent", "may-restart", "package-not-found"},
         "C:\\sysprep\\installwait.exe --title t msiexec /i %SystemRoot%\\a.msi /qn /norestart"},
        {iw + "C:\\sysprep\\notes\\setup.exe /s /v\"/qn\"", "installshield", "msi",
         {"may-restart"},
         "C:\\sysprep\\installwait.exe C:\\sysprep\\notes\\setup.exe /s /v\"/qn "
         "REBOOT=ReallySuppress\""},
    };
    // A list holds at most 20 items: a few at a time.
    const std::size_t count = sizeof cases / sizeof cases[0], chunk = 8;
    // 22 cases in chunks of 8 give lists of 8, 8 and 6 items. Each list is planned separately.
    for (std::size_t first = 0; first < count; first += chunk) {
        std::vector<std::string> paths;
        for (std::size_t i = first; i < std::min(count, first + chunk); ++i)
            paths.push_back(cases[i].path);
        const Json plan = Plan(paths);
        ASSERT_EQ(plan["items"].size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const ItemCase& c = cases[first + i];
            // Items and warnings are numbered within the chunk's own list. That is why warnings
            // are matched against i + 1 and not against the case's overall position.
            const Json& item = plan["items"][i];
            EXPECT_EQ(item["engine"], c.engine) << c.path;
            if (c.kind) EXPECT_EQ(item["engine_kind"], c.kind) << c.path;
            else EXPECT_FALSE(item.contains("engine_kind")) << c.path;
            // JSON null is built explicitly, because comparing with a null char pointer would not
            // match a null value.
            EXPECT_EQ(item["quiet_line"], c.quiet ? Json(c.quiet) : Json(nullptr)) << c.path;
            std::vector<std::string> codes;
            for (const Json& w : plan["warnings"])
                if (w["item"] == int(i) + 1) codes.push_back(Text(w["code"]));
            // The order of warnings within the plan is not part of what is checked.
            std::sort(codes.begin(), codes.end());
            EXPECT_EQ(codes, c.codes) << c.path;
        }
    }
}

// The message of may-restart says what a restart costs: the rest of the
// list, and the import that ends the run; and how to stop it.
TEST_F(EngineChecksTest, MayRestartSaysWhatARestartCosts) {
    // Three items that all keep a possible restart. Each should produce one may-restart warning,
    // in item order.
    const Json plan = Plan({"C:\\sysprep\\bundle.exe /quiet", "msiexec /i C:\\a.msi /qn",
                            "C:\\sysprep\\epsilon-setup.exe /VERYSILENT /SUPPRESSMSGBOXES"});
    std::vector<std::string> messages;
    for (const Json& w : plan["warnings"])
        if (w["code"] == "may-restart") messages.push_back(Text(w["message"]));
    ASSERT_EQ(messages.size(), 3u);
    // The first item's restart would stop items 2 and 3 and the final registry import. The message
    // also gives the Path line with /norestart added.
    EXPECT_NE(messages[0].find("items 2 and 3 never run, nor the import of "
                               "c:\\sysprep\\arunonce.reg"),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find("Path1=C:\\sysprep\\bundle.exe /quiet /norestart"),
              std::string::npos)
        << messages[0];
    // The second item's message names only the one item left after it.
    EXPECT_NE(messages[1].find("item 3 never runs"), std::string::npos) << messages[1];
    EXPECT_NE(messages[2].find("restarts the machine without asking"), std::string::npos)
        << messages[2];
    // The third item is the last one, so its message speaks only of the import that ends the run.
    EXPECT_NE(messages[2].find("so the import of c:\\sysprep\\arunonce.reg that ends the run "
                               "never runs"),
              std::string::npos)
        << messages[2];
}

// The text names the kind with the engine, and the quiet line.
TEST_F(EngineChecksTest, TheTextShowsTheKindAndTheQuietLine) {
    // json false runs the plain-text output. Plan then returns an empty Json, and the checks read
    // last_.
    Plan({"C:\\sysprep\\notes\\setup.exe", "C:\\sysprep\\script\\setup.exe /s",
          "C:\\sysprep\\bundle.exe /quiet /norestart"},
         false);
    // Exit status 1 is expected for this list. The error stream is printed if it differs.
    EXPECT_EQ(last_.exitCode, 1) << last_.err;
    // Each fragment must appear as shown, including the column alignment and the line that follows
    // the engine line.
    for (const char* part :
         {"  engine        installshield, a setup around a Windows Installer package (from the "
          "program's file)\n  quiet line    C:\\sysprep\\notes\\setup.exe /s /v\"/qn "
          "REBOOT=ReallySuppress\"\n",
          "  engine        installshield, an InstallScript setup (from the program's file)\n  "
          "title",
          "  engine        burn (from the program's file)\n  title"})
        EXPECT_NE(last_.out.find(part), std::string::npos) << part << "\n" << last_.out;
}

}  // namespace
