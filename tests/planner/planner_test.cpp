// installplan as a user runs it: small install lists in a temporary folder,
// the exit code, the JSON it prints, its error lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "companion/json_text.h"
#include "tests/common/host_command.h"

namespace {

using Json = nlohmann::json;

using RunResult = CommandResult;

// The bytes a JSON string of installplan stands for.
std::string Text(const Json& value) {
    std::string bytes;
    EXPECT_TRUE(BytesFromJson(value, bytes)) << value.dump();
    return bytes;
}

class PlannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/installplan_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + ShellQuote(dir_)).c_str()); }

    std::string Write(const std::string& name, const std::string& content) const {
        const std::string path = dir_ + "/" + name;
        std::system(("mkdir -p " + ShellQuote(path.substr(0, path.rfind('/')))).c_str());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Runs installplan; `input`, when given, goes to its standard input.
    RunResult Run(const std::vector<std::string>& args, const std::string& input = "") const {
        return RunCommand(INSTALLPLAN, args, dir_, Write("stdin", input));
    }

    // Runs --json on an install list; the parsed plan.
    Json Plan(const std::string& ini, std::vector<std::string> args = {},
              int* exitCode = nullptr) const {
        const std::string path = Write("path.ini", ini);
        args.insert(args.begin(), {"--ini", path, "--json"});
        const RunResult r = Run(args);
        Json plan = Json::parse(r.out, nullptr, false);
        EXPECT_FALSE(plan.is_discarded()) << r.out << r.err;
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
        if (exitCode) *exitCode = r.exitCode;
        return plan;
    }

    std::string dir_;
};

// "item:code" for each warning, sorted; item 0 for the whole file.
std::vector<std::string> Codes(const Json& plan) {
    std::vector<std::string> codes;
    for (const Json& w : plan["warnings"])
        codes.push_back(std::to_string(w["item"].is_null() ? 0 : w["item"].get<int>()) + ":" +
                        Text(w["code"]));
    std::sort(codes.begin(), codes.end());
    return codes;
}

const char Tags[] = "[OS_Language_Tag]\n0409=ENU\n0407=GER\n";

// A list section with one good item, then the given lines.
std::string List(const std::string& lines, int num = 1) {
    return std::string(Tags) + "[ENUPath]\nNum=" + std::to_string(num) +
           "\nPath1=C:\\setup\\a.exe /s\nTitle1=acme\nTime1=2\n" + lines;
}

// What the first item of List() adds to an estimate: its pause of 2 s, and a
// minute of searching, since a.exe is not known to show an InstallShield window.
const double FirstItem = 2 + 60.5;

// The good first item, then one item for each command line given (titles
// in lower case, no pause).
std::string ListOf(const std::vector<std::string>& paths) {
    std::string lines;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string n = std::to_string(i + 2);
        lines += "Path" + n + "=" + paths[i] + "\nTitle" + n + "=t" + n + "\nTime" + n + "=0\n";
    }
    return List(lines, int(paths.size()) + 1);
}

// "n:code" for each of the items from..to.
std::vector<std::string> Each(int from, int to, const char* code) {
    std::vector<std::string> codes;
    for (int n = from; n <= to; ++n) codes.push_back(std::to_string(n) + ":" + code);
    return codes;
}

std::vector<std::string> Sorted(std::vector<std::string> codes) {
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::vector<std::string> Both(const std::vector<std::string>& a,
                              const std::vector<std::string>& b) {
    std::vector<std::string> codes = a;
    codes.insert(codes.end(), b.begin(), b.end());
    return Sorted(codes);
}

std::string Items(int from, int to) {
    std::string lines;
    for (int n = from; n <= to; ++n) {
        const std::string i = std::to_string(n);
        lines += "Path" + i + "=C:\\setup\\" + i + ".exe\nTitle" + i + "=t" + i + "\nTime" + i +
                 "=0\n";
    }
    return lines;
}

// Text as UTF-16 little-endian with its mark (or big-endian, with its own).
std::string Utf16(const std::u16string& text, bool bigEndian = false) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::u16string Widened(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

struct WarningCase {
    const char* name;
    std::string ini;
    std::vector<std::string> args;
    std::vector<std::string> codes;  // sorted "item:code"
    const char* gets = nullptr;      // the command line installseq gets for the last item
    double estimate = -1;            // the estimated seconds, where the case is about them
    // Sorted "Key=value" of the warnings' fixes, where the case is about them.
    std::vector<std::string> fixes = {};
};

void PrintTo(const WarningCase& c, std::ostream* out) { *out << c.name; }

class WarningTest : public PlannerTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(WarningTest, FindsExactlyTheseWarnings) {
    const WarningCase& c = GetParam();
    int exitCode = -1;
    const Json plan = Plan(c.ini, c.args, &exitCode);
    EXPECT_EQ(Codes(plan), c.codes);
    EXPECT_EQ(exitCode, c.codes.empty() ? 0 : 1);
    for (const Json& w : plan["warnings"]) {
        const std::string message = Text(w["message"]);
        ASSERT_FALSE(message.empty());
        EXPECT_EQ(message.back(), '.') << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    if (c.gets) {
        ASSERT_FALSE(plan["items"].empty());
        EXPECT_EQ(Text(plan["items"].back()["path"]), c.gets);
    }
    if (c.estimate >= 0) {
        EXPECT_EQ(plan["estimated_seconds"], c.estimate);
    }
    std::vector<std::string> fixes;
    for (const Json& w : plan["warnings"])
        if (w.contains("fix")) fixes.push_back(Text(w["fix"]["key"]) + "=" + Text(w["fix"]["value"]));
    std::sort(fixes.begin(), fixes.end());
    if (!c.fixes.empty()) EXPECT_EQ(fixes, c.fixes);
}

const std::string Long300(300, 'p');

INSTANTIATE_TEST_SUITE_P(
    Lists, WarningTest,
    ::testing::Values(
        WarningCase{"Clean", List("Path2=\"C:\\Program Files\\b.exe\" /q\nTitle2=\nTime2=-1\n", 2),
                    {}, {}},
        WarningCase{"UpperCaseTitle", List("Path2=b.exe\nTitle2=Acme Tools\n", 2), {},
                    {"2:title-uppercase"}},
        WarningCase{"TitleMissing", List("Path2=b.exe\nTime2=0\n", 2), {}, {"2:title-missing"}},
        WarningCase{"TitleTruncated", List("Path2=b.exe\nTitle2=" + std::string(40, 't') + "\n", 2),
                    {}, {"2:title-truncated"}},
        WarningCase{"PathMissing", List("Title2=b\n", 2), {}, {"2:path-missing"}},
        WarningCase{"PathEmpty", List("Path2=\nTitle2=b\n", 2), {}, {"2:path-missing"}},
        WarningCase{"PathTruncated", List("Path2=C:\\" + Long300 + ".exe\nTitle2=b\n", 2), {},
                    {"2:path-truncated"}},
        // Quotes around a whole line that works once they are gone: the fix
        // quotes the program alone (and doubles the outer pair where the
        // line then ends in a quote, for the reading to remove), and is read
        // back as meant.
        WarningCase{"QuotesAroundAWorkingLine",
                    List("Path2=\"C:\\sysprep\\Setup Files\\setup.exe /s\"\nTitle2=b\n", 2), {},
                    {"2:quotes-stripped"}, "C:\\sysprep\\Setup Files\\setup.exe /s", -1,
                    {"Path2=\"C:\\sysprep\\Setup Files\\setup.exe\" /s"}},
        WarningCase{"QuotesStrippedTakeAnArgumentsQuote",
                    List("Path2=\"C:\\sysprep\\Setup Files\\setup.exe /s /v\"/qn\"\nTitle2=b\n", 2),
                    {}, {"2:quotes-stripped"}, "C:\\sysprep\\Setup Files\\setup.exe /s /v\"/qn", -1,
                    {"Path2=\"\"C:\\sysprep\\Setup Files\\setup.exe\" /s /v\"/qn\"\""}},
        WarningCase{"QuotesStrippedAroundAResponseFile",
                    List("Path2=\"C:\\sysprep\\Setup Files\\setup.exe /s /f1\"C:\\sysprep\\s.iss\"\"\n"
                         "Title2=b\n", 2),
                    {}, {"2:quotes-stripped"}, nullptr, -1,
                    {"Path2=\"\"C:\\sysprep\\Setup Files\\setup.exe\" /s /f1\"C:\\sysprep\\s.iss\"\""}},
        WarningCase{"FixedLineIsReadAsMeant",
                    List("Path2=\"\"C:\\sysprep\\Setup Files\\setup.exe\" /s /v\"/qn\"\"\nTitle2=b\n",
                         2),
                    {}, {}, "\"C:\\sysprep\\Setup Files\\setup.exe\" /s /v\"/qn\""},
        // Unquoted, the line works; the advice keeps it working.
        WarningCase{"UnquotedSpacesBeforeAQuotedArgument",
                    List("Path2=C:\\sysprep\\Setup Files\\setup.exe /s /v\"/qn\"\nTitle2=b\n", 2), {},
                    {"2:path-unquoted-spaces"}, nullptr, -1,
                    {"Path2=\"\"C:\\sysprep\\Setup Files\\setup.exe\" /s /v\"/qn\"\""}},
        // The doubled quotes of the old advice: the quotes hold the arguments.
        WarningCase{"QuotesHoldTheArguments",
                    List("Path2=\"\"C:\\sysprep\\Setup Files\\setup.exe /s\"\"\nTitle2=b\n", 2), {},
                    {"2:quotes-hold-arguments"}, nullptr, FirstItem,
                    {"Path2=\"C:\\sysprep\\Setup Files\\setup.exe\" /s"}},
        // Windows finds the package past My.exe and cannot start it.
        WarningCase{"PackageInAFolderWithABlank",
                    List("Path2=C:\\sysprep\\My Apps\\app.msi /qn\nTitle2=b\n", 2), {},
                    {"2:not-a-program"}, nullptr, FirstItem},
        WarningCase{"QuotedPackageInAFolderWithABlank",
                    List("Path2=\"C:\\sysprep\\My Apps\\app.msi\" /qn\nTitle2=b\n", 2), {},
                    {"2:not-a-program"}, nullptr, FirstItem},
        // start and call are cmd's, not programs.
        WarningCase{"StartIsACommandOfCmd", List("Path2=start /wait C:\\x\\y.exe\nTitle2=b\n", 2),
                    {}, {"2:shell-command"}, nullptr, FirstItem,
                    {"Path2=cmd /c start /wait C:\\x\\y.exe"}},
        WarningCase{"CallIsACommandOfCmd", List("Path2=CALL C:\\x\\y.bat\nTitle2=b\n", 2), {},
                    {"2:shell-command"}, nullptr, -1, {"Path2=cmd /c CALL C:\\x\\y.bat"}},
        // What cmd /c runs is checked as an item's command.
        WarningCase{"NotSilentThroughCmd",
                    List("Path2=cmd /c msiexec /i C:\\x\\a.msi /norestart\nTitle2=b\n", 2), {},
                    {"2:installer-not-silent", "2:no-installer-window"}},
        WarningCase{"NotSilentThroughCmdQuoted",
                    List("Path2=cmd /s /c \"msiexec /i \"C:\\x y\\a.msi\" /norestart\"\nTitle2=b\n",
                         2),
                    {}, {"2:installer-not-silent", "2:no-installer-window"}},
        WarningCase{"CmdSwitchesWrittenTogether",
                    List("Path2=cmd /q/d/c msiexec /i C:\\x\\a.msi /norestart\nTitle2=b\n", 2), {},
                    {"2:installer-not-silent", "2:no-installer-window"}},
        WarningCase{"PackageOpenedByCmd", List("Path2=cmd /c C:\\x\\a.msi\nTitle2=b\n", 2), {},
                    {"2:installer-not-silent", "2:no-installer-window"}},
        WarningCase{"SilentThroughCmd",
                    List("Path2=cmd /c msiexec /i C:\\x\\a.msi /qn /norestart\nTitle2=b\n", 2), {},
                    {"2:no-installer-window"}},
        // Milliseconds meant: over half an hour.
        WarningCase{"PauseInMilliseconds", List("Path2=b.exe\nTitle2=b\nTime2=2000\n", 2), {},
                    {"2:time-too-large"}},
        WarningCase{"PauseOfTenMinutes", List("Path2=b.exe\nTitle2=b\nTime2=600\n", 2), {}, {}},
        // Every program but an InstallShield setup costs the minute.
        WarningCase{"UnknownProgramsCostTheMinute", List("Path2=b.exe\nTitle2=b\nTime2=0\n", 2), {},
                    {}, nullptr, 2 + 2 * 60.5},
        WarningCase{"UnquotedSpaces",
                    List("Path2=C:\\Program Files\\Acme\\setup.exe /s\nTitle2=b\n", 2), {},
                    {"2:path-unquoted-spaces"}, nullptr, -1,
                    {"Path2=\"C:\\Program Files\\Acme\\setup.exe\" /s"}},
        // The program is cmd; the blank separates its arguments.
        WarningCase{"BlankBeforeArguments", List("Path2=cmd /c C:\\x\\y.cmd\nTitle2=b\n", 2), {},
                    {"2:no-installer-window"}},
        WarningCase{"NumOverCapacity",
                    std::string(Tags) + "[ENUPath]\nNum=21\n" + Items(1, 21), {},
                    {"0:num-over-capacity"}},
        WarningCase{"NumZero", std::string(Tags) + "[ENUPath]\nNum=0\n", {}, {"0:list-empty"}},
        WarningCase{"NumNegative", std::string(Tags) + "[ENUPath]\nNum=-3\n", {},
                    {"0:list-empty"}},
        WarningCase{"NoNum", std::string(Tags) + "[ENUPath]\nPath=x\n", {}, {"0:list-empty"}},
        WarningCase{"NoSection", std::string(Tags) + "[GERPath]\nNum=1\n" + Items(1, 1), {},
                    {"0:list-empty"}},
        WarningCase{"TagMissing", std::string("[OS_Language_Tag]\n0407=GER\n"), {},
                    {"0:list-empty", "0:tag-missing"}},
        // Without a tag the section asked for is "Path" (the default tag " "
        // with its blank stripped): a [Path] section is read as the list.
        WarningCase{"TagMissingReadsPathSection",
                    std::string("[OS_Language_Tag]\n0407=GER\n[Path]\nNum=1\n") + Items(1, 1), {},
                    {"0:tag-missing"}},
        WarningCase{"TagTooLong",
                    std::string("[OS_Language_Tag]\n0409=") + std::string(28, 'T') + "\n[" +
                        std::string(28, 'T') + "Path]\nNum=1\n" + Items(1, 1),
                    {}, {"0:list-empty", "0:tag-too-long"}},
        WarningCase{"TagOfTwentySevenFits",
                    std::string("[OS_Language_Tag]\n0409=") + std::string(27, 'T') + "\n[" +
                        std::string(27, 'T') + "Path]\nNum=1\n" + Items(1, 1),
                    {}, {}},
        WarningCase{"KeysBeyondNum", List("Path3=c.exe\nTitle3=c\nTime4=1\n"), {},
                    {"3:keys-beyond-num", "4:keys-beyond-num"}},
        WarningCase{"DuplicateKey", List("Path1=C:\\other.exe\n"), {}, {"1:duplicate-key"}},
        WarningCase{"DuplicateTag", List("0409=XXX\n") + "[OS_Language_Tag]\n0409=GER\n", {},
                    {"0:duplicate-section"}},
        WarningCase{"DuplicateSectionInOtherCase", List("") + "[enupath]\nNum=5\n", {},
                    {"0:duplicate-section"}},
        WarningCase{"TimeNotNumeric", List("Path2=b.exe\nTitle2=b\nTime2=abc\n", 2), {},
                    {"2:time-not-numeric"}},
        WarningCase{"TimeTrailingText", List("Path2=b.exe\nTitle2=b\nTime2=5s\n", 2), {},
                    {"2:time-not-numeric"}},
        WarningCase{"TimeOverflows", List("Path2=b.exe\nTitle2=b\nTime2=99999999999\n", 2), {},
                    {"2:time-too-large"}},
        WarningCase{"TimeInMilliseconds", List("Path2=b.exe\nTitle2=b\nTime2=5000\n", 2), {},
                    {"2:time-too-large"}},
        // Windows glues the mark to the first line: [OS_Language_Tag] is lost.
        WarningCase{"Utf8Mark", "\xEF\xBB\xBF" + List(""), {},
                    {"0:list-empty", "0:tag-missing", "0:utf8-bom"}},
        WarningCase{"Utf8MarkBeforeComment", "\xEF\xBB\xBF; list\n" + List(""), {},
                    {"0:utf8-bom"}},

        // Quotes around the whole value are removed by the profile functions:
        // the usual silent line of a setup launcher loses its program's quotes.
        WarningCase{"QuotesStripped",
                    List("Path2=\"C:\\setup\\setup.exe\" /s /v\"/qn\"\nTitle2=b\n", 2), {},
                    {"2:quotes-stripped"}, "C:\\setup\\setup.exe\" /s /v\"/qn"},
        WarningCase{"QuotesStrippedLeaveBlanks",
                    List("Path2=\"C:\\Program Files\\b.exe\"\nTitle2=b\n", 2), {},
                    {"2:quotes-stripped"}, "C:\\Program Files\\b.exe", -1,
                    {"Path2=\"\"C:\\Program Files\\b.exe\"\""}},
        WarningCase{"QuotesStrippedHarmless", List("Path2=\"C:\\setup\\b.exe\"\nTitle2=b\n", 2),
                    {}, {}, "C:\\setup\\b.exe"},
        WarningCase{"QuotesDoubledAsTheFix",
                    List("Path2=\"\"C:\\setup\\setup.exe\" /s /v\"/qn\"\"\nTitle2=b\n", 2), {}, {},
                    "\"C:\\setup\\setup.exe\" /s /v\"/qn\""},
        // No comments at the end of a line: the text is part of the value.
        WarningCase{"CommentInTitle", List("Path2=b.exe\nTitle2=acme ; reader\n", 2), {},
                    {"2:inline-comment"}, "b.exe"},
        WarningCase{"CommentAfterTabInTitle", List("Path2=b.exe\nTitle2=acme\t;reader\n", 2), {},
                    {"2:inline-comment"}},
        WarningCase{"SemicolonInsideAWord", List("Path2=b.exe /x;y\nTitle2=a;b\n", 2), {}, {}},
        WarningCase{"SemicolonInAQuotedArgument",
                    List("Path2=b.exe /list \"a ; b\"\nTitle2=b\n", 2), {}, {}},
        WarningCase{"CommentInPath", List("Path2=b.exe /s ; silent\nTitle2=b\n", 2), {},
                    {"2:inline-comment"}, "b.exe /s ; silent"},
        WarningCase{"CommentInTime", List("Path2=b.exe\nTitle2=b\nTime2=5 ; seconds\n", 2), {},
                    {"2:inline-comment"}},
        WarningCase{"CommentInNum",
                    std::string(Tags) + "[ENUPath]\nNum=1 ; one item\n" + Items(1, 1), {},
                    {"0:inline-comment"}},
        WarningCase{"CommentInTag",
                    "[OS_Language_Tag]\n0409=ENU ; English\n[ENUPath]\nNum=1\n" + Items(1, 1), {},
                    {"0:inline-comment", "0:list-empty"}},
        // The README's example as it was: the comment makes the tag too long.
        WarningCase{"CommentMakesTheTagTooLong",
                    "[OS_Language_Tag]\n0409=ENU              ; language key (last four hex "
                    "digits of Locale) = tag\n[ENUPath]\nNum=1\n" + Items(1, 1),
                    {}, {"0:inline-comment", "0:list-empty", "0:tag-too-long"}},
        WarningCase{"CommentAfterSectionName",
                    std::string(Tags) + "[ENUPath] ; English [US]\nNum=1\n" + Items(1, 1), {},
                    {"0:inline-comment"}, "C:\\setup\\1.exe"},
        WarningCase{"UnbalancedQuote", List("Path2=\"C:\\dir\\setup.exe /s\nTitle2=b\n", 2), {},
                    {"2:unbalanced-quote"}, "\"C:\\dir\\setup.exe /s"},
        WarningCase{"EnvironmentVariableInProgram",
                    List("Path2=%SystemRoot%\\system32\\cmd.exe /c exit\nTitle2=b\n", 2), {},
                    {"2:env-var-not-expanded"}, "%SystemRoot%\\system32\\cmd.exe /c exit"},
        WarningCase{"EnvironmentVariableInQuotedProgram",
                    List("Path2=\"%ProgramFiles%\\Acme\\setup.exe\" /s\nTitle2=b\n", 2), {},
                    {"2:env-var-not-expanded"}},
        WarningCase{"EnvironmentVariableInArguments",
                    List("Path2=C:\\setup\\b.exe /log %TEMP%\\b.log\nTitle2=b\n", 2), {},
                    {"2:env-var-in-arguments"}},
        // The command shell expands them itself.
        WarningCase{"EnvironmentVariableForTheShell",
                    List("Path2=cmd /c copy %TEMP%\\a C:\\b\nTitle2=b\n", 2), {},
                    {"2:no-installer-window"}},
        WarningCase{"DotInFolderBeforeTheBlank",
                    List("Path2=C:\\Acme.Tools v2\\setup.exe /s\nTitle2=b\n", 2), {},
                    {"2:path-unquoted-spaces"}, nullptr, -1,
                    {"Path2=\"C:\\Acme.Tools v2\\setup.exe\" /s"}},
        // Text that is not ANSI.
        WarningCase{"Utf8WithoutMark", List("Path2=C:\\M\xC3\xBCller\\b.exe\nTitle2=b\n", 2), {},
                    {"0:not-ansi"}},
        // UTF-8 only in comment lines: the items read the same (a note).
        WarningCase{"Utf8OnlyInComments",
                    List("; M\xC3\xBCller's tools\nPath2=C:\\setup\\b.exe\nTitle2=b\n", 2), {}, {}},
        WarningCase{"AnsiBytesAreNotUtf8", List("Path2=C:\\M\xFCller\\b.exe\nTitle2=b\n", 2), {},
                    {}},
        WarningCase{"Utf16BigEndian", Utf16(Widened(List("")), true), {},
                    {"0:list-empty", "0:not-ansi"}},
        WarningCase{"Utf16WithoutMark", Utf16(Widened(List(""))).substr(2), {},
                    {"0:list-empty", "0:not-ansi"}},
        // Windows reads CR line ends as lines (the "CR only" file of the
        // conformance tests), so such a file is a whole list.
        WarningCase{"CrLineEnds",
                    "[OS_Language_Tag]\r0409=ENU\r[ENUPath]\rNum=1\rPath1=a.exe\rTitle1=a\rTime1=0\r",
                    {}, {}, "a.exe"},
        // A lone CR ends the value; the long rest is a line of its own.
        WarningCase{"LoneCrBeforeALongTail",
                    List("Path2=a.exe\r" + std::string(300, 'x') + "\nTitle2=b\n", 2), {}, {},
                    "a.exe"},

        // Packages, scripts and documents are no programs: nothing starts, and
        // each costs only its pause (the first item's 2.5 s here).
        WarningCase{"PackagesAreNoPrograms",
                    ListOf({"C:\\setup\\b.msi /qn", "C:\\setup\\fix.MSP", "C:\\setup\\kb.msu",
                            "C:\\setup\\pkg.msi.", "\"C:\\My Files\\b.msi\" /qn"}),
                    {}, Each(2, 6, "not-a-program"), nullptr, FirstItem},
        WarningCase{"ScriptsAreNoPrograms",
                    ListOf({"C:\\setup\\s.ps1 -Force", "C:\\setup\\s.vbs", "C:\\setup\\s.js",
                            "C:\\setup\\s.wsf"}),
                    {}, Each(2, 5, "not-a-program"), nullptr, FirstItem},
        WarningCase{"DocumentsAndArchivesAreNoPrograms",
                    ListOf({"C:\\setup\\hide.reg", "C:\\setup\\readme.txt", "C:\\setup\\a.zip",
                            "C:\\setup\\a.cab", "C:\\setup\\Setup.lnk"}),
                    {}, Each(2, 6, "not-a-program"), nullptr, FirstItem},
        // A batch file runs through cmd, whose window is no installer's; a
        // program without an extension, or with an unusual one, is started.
        WarningCase{"BatchFilesRunThroughCmd",
                    ListOf({"C:\\setup\\b.bat", "C:\\setup\\b.CMD /quiet"}), {},
                    Each(2, 3, "no-installer-window"), nullptr, FirstItem + 2 * 60.5},
        WarningCase{"OtherNamesStart", ListOf({"C:\\setup\\tool", "C:\\setup\\tool.dat"}), {},
                    {}, nullptr, 3 * 60.5 + 2},

        // msiexec: every quiet display option, in its spellings; each item
        // costs the minute after msiexec, counted once with a title that never
        // matches either.
        WarningCase{"MsiexecQuietSpellings",
                    ListOf({"msiexec /i C:\\s\\b.msi /qn", "msiexec /I C:\\s\\b.msi /QN",
                            "MSIEXEC.EXE -i C:\\s\\b.msi -qn", "msiexec /i C:\\s\\b.msi /q",
                            "msiexec /i C:\\s\\b.msi /qb", "msiexec /i C:\\s\\b.msi /qb-",
                            "msiexec /i C:\\s\\b.msi /qb!", "msiexec /i C:\\s\\b.msi /qb!-",
                            "msiexec /i C:\\s\\b.msi /qr", "msiexec /package C:\\s\\b.msi /quiet",
                            "msiexec /x C:\\s\\b.msi /passive", "msiexec /i C:\\s\\b.msi /QUIET",
                            "msiexec /qn /i C:\\s\\b.msi", "msiexec /i\"C:\\s\\b.msi\" /qn",
                            "C:\\Windows\\System32\\msiexec.exe /update C:\\s\\b.msp /qn"}),
                    {}, Both(Each(2, 16, "may-restart"), Each(2, 16, "no-installer-window")), nullptr,
                    FirstItem + 15 * 60.5},
        WarningCase{"MsiexecMinuteCountedOnce",
                    List("Path2=msiexec /i C:\\s\\b.msi /qn /norestart\nTitle2=Acme\nTime2=0\n", 2),
                    {}, {"2:no-installer-window", "2:title-uppercase"}, nullptr, FirstItem + 60.5},
        WarningCase{"MsiexecNotQuiet",
                    ListOf({"msiexec /i C:\\s\\b.msi", "msiexec /i C:\\s\\b.msi /qf",
                            "msiexec /i C:\\s\\b.msi /qn+", "msiexec /i C:\\s\\b.msi /qb+!",
                            "msiexec /x {4C3D9E10-6A2B-4F57-8E21-7B0C5D3AA101}",
                            "msiexec /i C:\\s\\b.msi /qn /qf", "msiexec /i C:\\s\\b.msi QN=1"}),
                    {},
                    Sorted(Both(Both(Each(2, 8, "installer-not-silent"), Each(2, 8, "may-restart")),
                                Each(2, 8, "no-installer-window")))},
        // Without an action msiexec shows its usage, which waits for a click.
        WarningCase{"MsiexecWithoutAction",
                    ListOf({"msiexec C:\\s\\b.msi /qn", "msiexec /qn", "msiexec /? /qn",
                            "msiexec /qn /i"}),
                    {},
                    Both(Each(2, 5, "installer-not-silent"), Each(2, 5, "no-installer-window"))},
        WarningCase{"Wusa",
                    ListOf({"wusa C:\\s\\kb.msu", "wusa C:\\s\\kb.msu /QUIET /norestart"}), {},
                    Sorted({"2:installer-not-silent", "2:may-restart", "2:no-installer-window",
                            "3:no-installer-window"})},
        // Script hosts and programs of Windows show no installer window; a
        // program of the same name elsewhere is someone else's.
        WarningCase{"ProgramsOfWindows",
                    ListOf({"cscript //nologo C:\\s\\a.vbs", "powershell -File C:\\s\\a.ps1",
                            "regedit /s C:\\s\\a.reg",
                            "C:\\Windows\\SysWOW64\\reg.exe add HKLM\\Software\\Acme /f",
                            "C:\\setup\\regedit.exe /s C:\\s\\a.reg"}),
                    {}, Each(2, 5, "no-installer-window"), nullptr, FirstItem + 5 * 60.5},

        // installwait runs the command after its options and hands the item
        // over with a window titled from the list's Titles: no minute after
        // msiexec, a batch file or wusa, only the first search's 0.5 s.
        WarningCase{"InstallwaitHandsOver",
                    ListOf({"C:\\sysprep\\installwait.exe msiexec /i C:\\s\\b.msi /qn /norestart",
                            "\"C:\\Setup Tools\\installwait.exe\" C:\\s\\b.bat",
                            "installwait --time-limit 600 -- wusa C:\\s\\kb.msu /quiet /norestart"}),
                    {}, {}, nullptr, FirstItem + 3 * 0.5},
        // A Title with upper-case letters is left out of the window's title:
        // nothing is handed over, and the item costs the minute.
        WarningCase{"InstallwaitUpperCaseTitle",
                    List("Path2=C:\\sysprep\\installwait.exe msiexec /i C:\\s\\b.msi /qn /norestart\n"
                         "Title2=Acme\nTime2=0\n", 2),
                    {}, {"2:title-uppercase"}, nullptr, FirstItem + 60.5},
        // --title names the window; the Title must be in it, folded.
        WarningCase{"InstallwaitTitleOption",
                    List("Path2=C:\\sysprep\\installwait.exe --title \"Acme Notes Setup\" msiexec "
                         "/i C:\\s\\b.msi /qn /norestart\nTitle2=notes setup\nTime2=0\n"
                         "Path3=C:\\sysprep\\installwait.exe --title=Setup msiexec /i C:\\s\\b.msi "
                         "/qn /norestart\nTitle3=notes\nTime3=0\n", 3),
                    {}, {"3:installwait-title-mismatch"}, nullptr, FirstItem + 0.5 + 60.5},
        // A comment after the Title is part of it, and of the window's
        // title too: the item is still followed.
        WarningCase{"InstallwaitTitleWithComment",
                    List("Path2=C:\\sysprep\\installwait.exe msiexec /i C:\\s\\b.msi /qn /norestart\n"
                         "Title2=notes ; the package\nTime2=0\n", 2),
                    {}, {"2:inline-comment"}, nullptr, FirstItem + 0.5},
        // Items with the same Path share one window, titled with their
        // lower-case Titles: the one in upper case is not found in it.
        WarningCase{"InstallwaitSharedPath",
                    List("Path2=C:\\sysprep\\installwait.exe C:\\s\\b.bat\nTitle2=first\nTime2=0\n"
                         "Path3=C:\\sysprep\\installwait.exe C:\\s\\b.bat\nTitle3=second\nTime3=0\n"
                         "Path4=C:\\sysprep\\installwait.exe C:\\s\\b.bat\nTitle4=Third\nTime4=0\n",
                         4),
                    {}, {"4:title-uppercase"}, nullptr, FirstItem + 0.5 + 0.5 + 60.5},
        // Bad usage: installwait starts nothing and ends at once.
        WarningCase{"InstallwaitBadUsage",
                    ListOf({"C:\\sysprep\\installwait.exe",
                            "C:\\sysprep\\installwait.exe --wait msiexec /i C:\\s\\b.msi /qn",
                            "C:\\sysprep\\installwait.exe --time-limit 0 C:\\s\\b.exe",
                            "C:\\sysprep\\installwait.exe --title",
                            "C:\\sysprep\\installwait.exe --help C:\\s\\b.exe"}),
                    {}, Each(2, 6, "installwait-usage"), nullptr, FirstItem + 5 * 60.5},
        // The command is checked as any Path, its variables expanded; a
        // command that cannot be started is handed over all the same, so
        // that installseq goes on at once. installwait expands variables
        // itself: none is reported as passed as written.
        WarningCase{"InstallwaitCommandChecked",
                    ListOf({"C:\\sysprep\\installwait.exe msiexec /i C:\\s\\b.msi /norestart",
                            "C:\\sysprep\\installwait.exe C:\\s\\b.msi /qn",
                            "C:\\sysprep\\installwait.exe %ProgramFiles%\\Acme\\setup.exe /s",
                            "C:\\sysprep\\installwait.exe C:\\s\\b.exe /log %TEMP%\\b.log",
                            "C:\\sysprep\\installwait.exe \"C:\\s\\b.exe /s"}),
                    {},
                    Sorted({"2:installer-not-silent", "3:not-a-program", "4:path-unquoted-spaces",
                            "6:unbalanced-quote"}),
                    nullptr, FirstItem + 5 * 0.5}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return info.param.name; });

struct WaitCase {
    std::string path;  // empty: the case before's
    const char* title;
    std::vector<std::string> args;
    // The item's program, whether it starts and its engine: the command's.
    Json program, starts, engine;
    Json installwait;  // the "installwait" object
    const char* followUp;  // nullptr: null
};

// What an installwait item's JSON says: installwait and what it is told,
// the command's program, the follow-up.
TEST_F(PlannerTest, InstallwaitItemsDescribeTheCommandTheyRun) {
    const std::string iw = "C:\\sysprep\\installwait.exe";
    const auto wait = [&](Json command, Json expanded, Json title, Json limit,
                          const std::string& program = "C:\\sysprep\\installwait.exe") {
        return Json{{"program", program}, {"command", command}, {"expanded", expanded},
                    {"title", title}, {"time_limit", limit}};
    };
    const std::string setup = "\"%ProgramFiles%\\Acme\\setup.exe\" /s";
    const WaitCase cases[] = {
        {"C:\\sysprep\\installwait.exe msiexec /i C:\\s\\b.msi /qn /norestart", "notes", {},
         "msiexec.exe", true, "msi",
         wait("msiexec /i C:\\s\\b.msi /qn /norestart", "msiexec /i C:\\s\\b.msi /qn /norestart",
              "notes", nullptr),
         "followed"},
        {"\"C:\\Setup Tools\\installwait.exe\" --title \"Acme Setup\" --time-limit 900 "
         "C:\\s\\setup.exe /s",
         "acme", {}, "C:\\s\\setup.exe", true, nullptr,
         wait("C:\\s\\setup.exe /s", "C:\\s\\setup.exe /s", "Acme Setup", 900,
              "C:\\Setup Tools\\installwait.exe"),
         "followed"},
        // Names of variables in any case, as Windows takes them.
        {"C:\\sysprep\\installwait.exe %systemroot%\\System32\\msiexec.exe /i C:\\s\\b.msi /qn",
         "notes", {}, "C:\\Windows\\System32\\msiexec.exe", true, "msi",
         wait("%systemroot%\\System32\\msiexec.exe /i C:\\s\\b.msi /qn",
              "C:\\Windows\\System32\\msiexec.exe /i C:\\s\\b.msi /qn", "notes", nullptr),
         "followed"},
        // The 32-bit installwait sees the 32-bit program folder as ProgramFiles.
        {"C:\\sysprep\\installwait.exe " + setup, "acme", {"--bits", "32"},
         "C:\\Program Files (x86)\\Acme\\setup.exe", true, nullptr,
         wait(setup, "\"C:\\Program Files (x86)\\Acme\\setup.exe\" /s", "acme", nullptr),
         "followed"},
        {"", "acme", {"--bits", "64"}, "C:\\Program Files\\Acme\\setup.exe", true, nullptr,
         wait(setup, "\"C:\\Program Files\\Acme\\setup.exe\" /s", "acme", nullptr), "followed"},
        // A variable not known here stays as written: it cannot be told
        // whether the program starts.
        {"C:\\sysprep\\installwait.exe %AcmeMedia%\\setup.exe /s", "acme", {},
         "%AcmeMedia%\\setup.exe", nullptr, nullptr,
         wait("%AcmeMedia%\\setup.exe /s", "%AcmeMedia%\\setup.exe /s", "acme", nullptr),
         "followed"},
        // "--" ends the options.
        {"C:\\sysprep\\installwait.exe -- --setup.exe", "acme", {}, "--setup.exe", true, nullptr,
         wait("--setup.exe", "--setup.exe", "acme", nullptr), "followed"},
        // Bad usage: installwait is the program, and runs nothing.
        {"C:\\sysprep\\installwait.exe --title", "acme", {}, iw, true, nullptr,
         wait(nullptr, nullptr, nullptr, nullptr), "vain-minute"},
        {"C:\\sysprep\\installwait.exe C:\\s\\setup.exe", "Acme", {}, "C:\\s\\setup.exe", true,
         nullptr, wait("C:\\s\\setup.exe", "C:\\s\\setup.exe", nullptr, nullptr), "vain-minute"},
        // A command that cannot be started is handed over all the same, where
        // the Title allows it.
        {"C:\\sysprep\\installwait.exe C:\\s\\b.msi /qn", "acme", {}, "C:\\s\\b.msi", false,
         nullptr, wait("C:\\s\\b.msi /qn", "C:\\s\\b.msi /qn", "acme", nullptr), "followed"},
        {"", "Acme", {}, "C:\\s\\b.msi", false, nullptr,
         wait("C:\\s\\b.msi /qn", "C:\\s\\b.msi /qn", nullptr, nullptr), "vain-minute"},
    };
    std::string previous;
    for (const WaitCase& c : cases) {
        const std::string path = c.path.empty() ? previous : c.path;
        previous = path;
        const Json plan = Plan(List("Path2=" + path + "\nTitle2=" + c.title + "\nTime2=0\n", 2),
                               c.args);
        ASSERT_EQ(plan["items"].size(), 2u) << path;
        const Json& item = plan["items"][1];
        EXPECT_EQ(item["program"], c.program) << path;
        EXPECT_EQ(item["starts"], c.starts) << path;
        EXPECT_EQ(item["engine"], c.engine) << path;
        EXPECT_EQ(item["installwait"], c.installwait) << path;
        EXPECT_EQ(item["follow_up"], c.followUp ? Json(c.followUp) : Json(nullptr)) << path;
    }
}

TEST_F(PlannerTest, TheTextShowsWhatInstallwaitRuns) {
    const std::string ini = Write(
        "path.ini",
        List("Path2=C:\\sysprep\\installwait.exe --time-limit 600 %SystemRoot%\\system32\\"
             "msiexec.exe /i %Media%\\b.msi /qn /norestart\nTitle2=acme notes\nTime2=0\n"
             "Path3=msiexec /i C:\\s\\b.msi /qn\nTitle3=b\nTime3=0\n",
             3));
    const RunResult r = Run({"--ini", ini});
    EXPECT_EQ(r.exitCode, 1);
    for (const char* part :
         {"  command line  C:\\sysprep\\installwait.exe --time-limit 600 %SystemRoot%\\system32\\"
          "msiexec.exe /i %Media%\\b.msi /qn /norestart\n"
          "  installwait   C:\\sysprep\\installwait.exe\n"
          "  hand-off      a window titled \"acme notes\" (from the list's Titles)\n"
          "  time limit    600 s\n"
          "  runs          C:\\Windows\\system32\\msiexec.exe /i %Media%\\b.msi /qn /norestart\n"
          "  written       %SystemRoot%\\system32\\msiexec.exe /i %Media%\\b.msi /qn /norestart\n"
          "                (not known here, left as written: %Media%)\n"
          "  program       C:\\Windows\\system32\\msiexec.exe\n"
          "  engine        msi (from the command: msiexec)\n"
          "  title         \"acme notes\"\n"
          "  pause         0 s\n"
          "  follow-up     followed to the end of the command through installwait's window\n",
          "  follow-up     a minute in vain: it shows no window of class InstallShield_Win\n",
          "estimated time beyond the installers' own work: 123.5 s\n",
          "  60.0 s of it: the search after item 3, whose installer shows no such window\n",
          "  follow-up     a minute, unless the program is an InstallShield setup whose window's "
          "title holds the title\n",
          "  60.0 s of it: the search after item 1, whose program is not known to show such a "
          "window (less if it is an InstallShield setup)\n",
          "  no minute after item 2: installwait hands it over to installseq\n"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

// The minute after an installer with no InstallShield_Win window: the
// warning offers the same Path through installwait, where it fits.
TEST_F(PlannerTest, NoInstallerWindowOffersInstallwait) {
    const std::string fits = "msiexec /i C:\\s\\" + std::string(204, 'x') + ".msi /qn";  // 228
    const std::string tooLong = "msiexec /i C:\\s\\" + std::string(205, 'x') + ".msi /qn";
    const struct {
        std::string path, title, says;
    } cases[] = {
        {"msiexec /i C:\\s\\b.msi /qn", "b",
         "; the estimate counts that minute; run the same Path through installwait, which has "
         "installseq follow it to its end instead: Path2=C:\\sysprep\\installwait.exe msiexec "
         "/i C:\\s\\b.msi /qn."},
        {"cmd /c C:\\s\\a.cmd", "Acme",
         "instead (with Title2 in lower case): Path2=C:\\sysprep\\installwait.exe cmd /c "
         "C:\\s\\a.cmd."},
        {fits, "b", "Path2=C:\\sysprep\\installwait.exe " + fits + "."},
        {tooLong, "b",
         "C:\\sysprep\\installwait.exe before Path2 makes 256 characters, beyond the 255 "
         "installseq reads: shorten Path2 to run it through installwait."},
    };
    for (const auto& c : cases) {
        const Json plan = Plan(List("Path2=" + c.path + "\nTitle2=" + c.title + "\nTime2=0\n", 2));
        std::string message;
        for (const Json& w : plan["warnings"])
            if (Text(w["code"]) == "no-installer-window") message = Text(w["message"]);
        EXPECT_NE(message.find(c.says), std::string::npos) << c.says << "\n" << message;
    }
}

TEST_F(PlannerTest, ReportsTheValuesAsReadAndTheTimeTheRunAdds) {
    const Json plan = Plan(List(
        "Path2=b.exe\nTitle2=Setup\nTime2=-1\n"   // never matches: a minute
        "Title3=c\nTime3=3\n"                      // nothing starts, the pause is taken
        "Path4=\"C:\\x y\\d.exe\" 'a'\nTitle4=\"quoted\"\nTime4=+4\n"
        "Path5=e.exe\nTitle5=acme ; e\nTime5=0\n",  // never matches either
        5));
    EXPECT_EQ(Text(plan["language_key"]), "0409");
    EXPECT_EQ(Text(plan["language_key_origin"]),
              "no --locale: the default installseq takes without a Locale");
    EXPECT_EQ(Text(plan["language_tag"]), "ENU");
    EXPECT_EQ(Text(plan["section"]), "ENUPath");
    EXPECT_EQ(plan["num"], 5);
    ASSERT_EQ(plan["items"].size(), 5u);
    const Json& fourth = plan["items"][3];
    EXPECT_EQ(fourth["number"], 4);
    EXPECT_EQ(Text(fourth["path"]), "\"C:\\x y\\d.exe\" 'a'");
    EXPECT_EQ(Text(fourth["program"]), "C:\\x y\\d.exe");
    EXPECT_EQ(fourth["starts"], true);
    EXPECT_EQ(Text(fourth["title"]), "quoted");
    EXPECT_EQ(fourth["time"], 4);
    const Json& third = plan["items"][2];
    EXPECT_EQ(Text(third["path"]), "");  // Windows strips the default " "
    EXPECT_TRUE(third["program"].is_null());
    EXPECT_EQ(third["starts"], false);
    // Pauses 2 + 3 + 4, four items start (2 s), two titles never match, and
    // two programs are not known to show an InstallShield window.
    EXPECT_EQ(plan["estimated_seconds"], 9 + 2 + 120 + 120);
    // The fields in the order they have always had, the new ones beside them.
    const RunResult r = Run({"--ini", dir_ + "/path.ini", "--json"});
    const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> fields;
    for (auto field = ordered.begin(); field != ordered.end(); ++field) fields.push_back(field.key());
    EXPECT_EQ(fields, (std::vector<std::string>{"language_key", "language_key_origin",
                                                "language_tag", "section", "num", "items",
                                                "warnings", "notes", "estimated_seconds"}));
    fields.clear();
    const nlohmann::ordered_json& first = ordered["items"][0];
    for (auto field = first.begin(); field != first.end(); ++field) fields.push_back(field.key());
    EXPECT_EQ(fields, (std::vector<std::string>{"number", "path", "title", "time", "program",
                                                "starts", "engine", "quiet_line", "installwait",
                                                "follow_up"}));
    EXPECT_TRUE(first["engine"].is_null());  // no --root
    EXPECT_TRUE(first["installwait"].is_null());
    // The follow-up: not known for an unknown program, a minute in vain for a
    // title that never matches, none where nothing starts.
    const Json followUps = {nullptr, "vain-minute", nullptr, nullptr, "vain-minute"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(plan["items"][i]["follow_up"], followUps[i]) << i + 1;
}

TEST_F(PlannerTest, TheProgramIsTheOneWindowsStarts) {
    const Json plan = Plan(List("Path2=C:\\Acme.Tools v2\\setup.exe /s\nTitle2=b\n"
                                "Path3=\"C:\\dir\\setup.exe\nTitle3=c\n"
                                "Path4=regedit /s x.reg\nTitle4=d\n"
                                "Path5=C:\\setup\\run /x\nTitle5=e\n"
                                "Path6=\"C:\\Program Files\\Acme\\setup.exe /s\nTitle6=f\n",
                                6));
    const char* const programs[] = {"C:\\setup\\a.exe",   "C:\\Acme.Tools v2\\setup.exe",
                                    "C:\\dir\\setup.exe", "regedit.exe",
                                    "C:\\setup\\run.exe", "C:\\Program Files\\Acme\\setup.exe"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(plan["items"][i]["program"]), programs[i]) << i;
    EXPECT_EQ(plan["items"][2]["starts"], false);  // the quote is not closed
}

TEST_F(PlannerTest, RunsAtMostNineteenItems) {
    const Json plan = Plan(std::string(Tags) + "[ENUPath]\nNum=25\n" + Items(1, 25));
    ASSERT_EQ(plan["items"].size(), 19u);
    EXPECT_EQ(plan["num"], 25);
    EXPECT_EQ(Text(plan["items"][18]["path"]), "C:\\setup\\19.exe");
}

TEST_F(PlannerTest, Utf16FileIsRead) {
    const Json plan = Plan(Utf16(Widened(List(""))));
    EXPECT_EQ(Codes(plan), std::vector<std::string>{});
    ASSERT_EQ(plan["items"].size(), 1u);
    EXPECT_EQ(Text(plan["items"][0]["path"]), "C:\\setup\\a.exe /s");
}

// Windows turns UTF-16 into the ANSI code page with its best fit: 'Ł' becomes
// 'L', which then makes a Title upper-case; in code page 1250 it is a letter
// of its own.
TEST_F(PlannerTest, Utf16GetsTheBestFitOfTheCodePage) {
    const std::u16string lodz = u"\u0141\u00F3d\u017A";
    const std::string list = Utf16(Widened(List("Path2=C:\\", 2)) + lodz + Widened(".exe\nTitle2=") +
                                   lodz + Widened("\nTime2=0\n"));
    Json plan = Plan(list);
    ASSERT_EQ(plan["items"].size(), 2u);
    EXPECT_EQ(Text(plan["items"][1]["title"]), "L\xF3" "dz");
    EXPECT_EQ(Text(plan["items"][1]["path"]), "C:\\L\xF3" "dz.exe");
    EXPECT_EQ(Codes(plan), std::vector<std::string>{"2:title-uppercase"});
    plan = Plan(list, {"--codepage", "1250"});
    EXPECT_EQ(Text(plan["items"][1]["title"]), "\xA3\xF3" "d\x9F");
    EXPECT_EQ(Codes(plan), std::vector<std::string>{});
}

TEST_F(PlannerTest, BytesAboveAsciiSurviveTheJson) {
    const Json plan = Plan(List("Path2=C:\\caf\xE9.exe\nTitle2=\x80uro\n", 2));
    ASSERT_EQ(plan["items"].size(), 2u);
    EXPECT_EQ(Text(plan["items"][1]["path"]), "C:\\caf\xE9.exe");
    EXPECT_EQ(Text(plan["items"][1]["title"]), "\x80uro");
}

struct LocaleCase {
    const char* locale;
    const char* key;
    const char* tag;
};

TEST_F(PlannerTest, LocaleGivesTheKeyAsInstallseqDerivesIt) {
    const LocaleCase cases[] = {
        {"00000407", "0407", "GER"},
        {"00000409", "0409", "ENU"},
        {"0001040C", "040C", ""},          // no such tag
        {"12345", "5", ""},                // short: what is there is taken
        {"abcd0407ijklmnopqrstuvwxyz01234", "0407", "GER"},   // 31 characters fit
        {"abcd0407ijklmnopqrstuvwxyz012345", "0409", "ENU"},  // 32 do not
    };
    for (const LocaleCase& c : cases) {
        const Json plan =
            Plan(List("") + "[GERPath]\nNum=1\n" + Items(1, 1), {"--locale", c.locale});
        EXPECT_EQ(Text(plan["language_key"]), c.key) << c.locale;
        EXPECT_EQ(Text(plan["language_tag"]), c.tag) << c.locale;
        EXPECT_EQ(Text(plan["language_key_origin"]).rfind(std::string("--locale ") + c.locale, 0), 0u);
    }
}

TEST_F(PlannerTest, PlainOutputShowsEveryPart) {
    const std::string ini =
        Write("path.ini", List("Path2=C:\\Program Files\\b.exe\nTitle2=B\nTime2=-1\n", 2));
    const RunResult r = Run({"--ini", ini, "--locale", "00000409"});
    EXPECT_EQ(r.exitCode, 1);
    for (const char* part : {"language key  0409 (--locale 00000409)", "tag           \"ENU\"",
                             "list section  [ENUPath]", "Num           2", "item 2",
                             "command line  C:\\Program Files\\b.exe",
                             "program       C:\\Program Files\\b.exe (Windows first tries "
                             "C:\\Program.exe)",
                             "title         \"B\"", "pause         none (-1)", "2 warnings:",
                             "item 2  title-uppercase: ", "item 2  path-unquoted-spaces: ",
                             "estimated time beyond the installers' own work: 123.0 s"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    EXPECT_EQ(r.err, "");
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // part of the one-line error
};

TEST_F(PlannerTest, BadUsageAndUnreadableFilesExitWithTwo) {
    const std::string ini = Write("path.ini", List(""));
    const UsageCase cases[] = {
        {"NoIni", {}, "give the install list with --ini FILE"},
        {"Unknown", {"--ini", ini, "--verbose"}, "unknown argument --verbose"},
        {"IniWithoutValue", {"--ini"}, "--ini needs a value"},
        {"LocaleWithoutValue", {"--ini", ini, "--locale"}, "--locale needs a value"},
        {"IniTwice", {"--ini", ini, "--ini", ini}, "--ini given twice"},
        {"LanguageKeyForLocale", {"--ini", ini, "--locale", "0407"}, "such as 00000407"},
        {"EmptyLocale", {"--ini", ini, "--locale", ""}, "--locale needs a value"},
        {"BadBits", {"--ini", ini, "--bits", "16"}, "--bits takes 32 or 64"},
        {"DoubleByteCodePage", {"--ini", ini, "--codepage", "932"}, "874, 1250 to 1258"},
        {"CodePageNotANumber", {"--ini", ini, "--codepage", "latin1"}, "not latin1"},
        {"MissingFile", {"--ini", dir_ + "/none.ini"}, "none.ini: no such file"},
        {"Folder", {"--ini", dir_}, ": is a folder"},
        {"RootNotAFolder", {"--ini", ini, "--root", ini}, "path.ini: is not a folder"},
        {"EndlessDevice", {"--ini", "/dev/zero"}, "more than 16 MiB"},
    };
    for (const UsageCase& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err.rfind("installplan: ", 0), 0u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one line";
    }
}

TEST_F(PlannerTest, HelpAndVersion) {
    RunResult r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--ini FILE", "--locale VALUE", "--root DIR", "--bits 32|64",
                               "--codepage N", "--json", "--version", "Exit code"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    r = Run({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string("installplan ") + INSTALLSEQ_VERSION + "\n");
}

// A pipe can be read only once: the plan from it is the plan from the file.
TEST_F(PlannerTest, ReadsAPipeOnceAndWhole) {
    const std::string list = List("Path2=b.exe\nTitle2=B\nTime2=3\n", 2);
    const RunResult fromFile = Run({"--ini", Write("path.ini", list), "--json"});
    const RunResult fromPipe = Run({"--ini", "/dev/stdin", "--json"}, list);
    EXPECT_EQ(fromPipe.exitCode, 1);
    EXPECT_EQ(fromPipe.out, fromFile.out);
}

// Duplicates and keys beyond Num are found in one pass over the keys.
TEST_F(PlannerTest, ManyKeysArePlannedQuickly) {
    std::string list = List("", 1);
    for (int i = 0; i < 100000; ++i) list += "Extra" + std::to_string(i % 50000) + "=x\n";
    const auto start = std::chrono::steady_clock::now();
    int exitCode = -1;
    const Json plan = Plan(list, {}, &exitCode);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(Codes(plan).size(), 50000u);  // each name given twice
    EXPECT_LT(seconds, 10.0);
}

// The example of README.md, as it stands there, plans without a warning.
TEST_F(PlannerTest, TheReadmeExamplePlansClean) {
    const std::string readme = SlurpFile(README);
    const std::size_t section = readme.find("## The install list");
    ASSERT_NE(section, std::string::npos);
    const std::size_t begin = readme.find("```ini\n", section);
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = readme.find("```", begin + 7);
    ASSERT_NE(end, std::string::npos);
    const std::string example = readme.substr(begin + 7, end - begin - 7);
    int exitCode = -1;
    const Json plan = Plan(example, {}, &exitCode);
    EXPECT_EQ(Codes(plan), std::vector<std::string>{}) << example;
    EXPECT_EQ(exitCode, 0);
    EXPECT_GE(plan["items"].size(), 2u);
}

// --root: programs are looked for in the image as Windows would find them.
class ImageTest : public PlannerTest {
protected:
    std::string Root() const { return dir_ + "/image"; }
    Json PlanWithRoot(const std::string& lines, int num, std::vector<std::string> args = {}) const {
        args.insert(args.end(), {"--root", Root()});
        return Plan(std::string(Tags) + "[ENUPath]\nNum=" + std::to_string(num) + "\n" + lines,
                    args);
    }
};

// A short name is looked up where only one entry can have it, and is not
// found where none can; where the number decides (PROGRA~1 or ~2 of two
// "Program..." folders), the image does not show which, and the program is
// not checked.
TEST_F(ImageTest, ShortNamesAreLookedUpWhereTheyCanBeTold) {
    Write("image/Program Files/Acme/setup.exe", "");
    Write("image/sysprep/Setup Files/setup.exe", "");
    const std::string lines = "Path1=C:\\PROGRA~1\\Acme\\setup.exe\nTitle1=a\n"
                              "Path2=C:\\sysprep\\SETUPF~1\\setup.exe\nTitle2=b\n"
                              "Path3=C:\\sysprep\\SETUPF~2\\setup.exe\nTitle3=c\n"
                              "Path4=C:\\sysprep\\OTHERS~1\\setup.exe\nTitle4=d\n";
    Json plan = PlanWithRoot(lines, 4);
    EXPECT_EQ(Codes(plan), std::vector<std::string>{"4:program-not-found"});
    const Json alone = {true, true, nullptr, false};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plan["items"][i]["starts"], alone[i]) << i + 1;
    Write("image/Program Files (x86)/keep", "");
    plan = PlanWithRoot(lines, 4);
    EXPECT_TRUE(plan["items"][0]["starts"].is_null());
    EXPECT_NE(Text(plan["items"][0]["program"]).find("PROGRA~1"), std::string::npos);
}

TEST_F(PlannerTest, Utf8OnlyInCommentsIsANoteNotAWarning) {
    int exitCode = -1;
    const Json plan = Plan(List("; M\xC3\xBCller\nPath2=b.exe\nTitle2=b\n", 2), {}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(plan["notes"].size(), 1u);
    EXPECT_EQ(Text(plan["notes"][0]["code"]), "utf8-in-comments");
    EXPECT_NE(Text(plan["notes"][0]["message"]).find("C3 BC"), std::string::npos);
}

TEST_F(ImageTest, FindsProgramsWhateverTheCaseOfTheirNames) {
    Write("image/Program Files/Acme/SETUP.exe", "");
    Write("image/WINDOWS/system32/regedit.EXE", "");
    // No extension, with a folder: Windows documents that it adds no ".exe"
    // and starts the file as it is (as Wine does when there is no run.exe).
    Write("image/Tools/run", "");
    Write("image/Tools/Sub/x.exe/keep", "");  // a folder named like a program
    const Json plan = PlanWithRoot("Path1=\"c:\\program files\\acme\\setup.exe\" /s\nTitle1=a\n"
                                   "Path2=regedit /s c:\\x.reg\nTitle2=b\n"
                                   "Path3=C:\\tools\\run\nTitle3=c\n"
                                   "Path4=\\Tools\\Sub\\x.exe\nTitle4=d\n"
                                   "Path5=D:\\setup.exe\nTitle5=e\n"
                                   "Path6=C:\\Tools\\..\\Program Files\\.\\acme\\setup.exe\nTitle6=f\n",
                                   6);
    EXPECT_EQ(Codes(plan), (std::vector<std::string>{"2:no-installer-window",
                                                     "4:program-not-found",
                                                     "6:path-unquoted-spaces"}));
    const Json expected = {true, true, true, false, nullptr, true};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(plan["items"][i]["starts"], expected[i]) << i + 1;
    EXPECT_EQ(Text(plan["items"][2]["program"]), "C:\\tools\\run");
    // Item 4 starts nothing; item 5 is on another drive and is not checked;
    // the registry editor of item 2 shows no installer window (a minute), and
    // items 1, 3, 5 and 6 are not known to show one (a minute each).
    EXPECT_EQ(plan["estimated_seconds"], 5 * 60.5);
}

// Windows removes the periods at the end of a name when it opens it, and adds
// no ".exe" to a name that ends in one (documented, and so under Wine).
TEST_F(ImageTest, NamesEndingInAPeriod) {
    Write("image/Tools/run", "");
    Write("image/Tools/setup.exe", "");
    const Json plan = PlanWithRoot("Path1=C:\\Tools\\run.\nTitle1=a\n"
                                   "Path2=C:\\Tools\\setup.\nTitle2=b\n"
                                   "Path3=C:\\Tools.\\setup.exe..\nTitle3=c\n",
                                   3);
    EXPECT_EQ(Codes(plan), std::vector<std::string>{"2:program-not-found"});
    const Json expected = {true, false, true};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(plan["items"][i]["starts"], expected[i]) << i + 1;
}

TEST_F(ImageTest, ShowsWhichProgramAnUnquotedPathStarts) {
    Write("image/Program Files/Acme/setup.exe", "");
    const std::string ini =
        Write("path.ini", List("Path2=C:\\Program Files\\Acme\\setup.exe /s\nTitle2=b\n", 2));
    RunResult r = Run({"--ini", ini, "--root", Root()});
    EXPECT_NE(r.out.find("program       C:\\Program Files\\Acme\\setup.exe (Windows first tries "
                         "C:\\Program.exe)"),
              std::string::npos)
        << r.out;
    Write("image/program.EXE", "");  // planted
    r = Run({"--ini", ini, "--root", Root()});
    EXPECT_NE(r.out.find("program       C:\\Program.exe\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("path-unquoted-spaces"), std::string::npos);
}

// A bare name is looked for along the search order; what cannot be looked at
// (installseq's own folder, the current folder, PATH) leaves it not checked,
// without a warning.
TEST_F(ImageTest, BareNamesAlongTheSearchOrder) {
    Write("image/Windows/System32/regedit.exe", "");
    Write("image/Windows/System32/wbem/WMIC.exe", "");
    Write("image/Windows/System32/WindowsPowerShell/v1.0/powershell.exe", "");
    Write("image/Windows/System/old16.exe", "");
    Write("image/Windows/notepad.exe", "");
    const Json plan = PlanWithRoot("Path1=regedit /s x.reg\nTitle1=a\n"
                                   "Path2=wmic qfe list\nTitle2=b\n"
                                   "Path3=powershell -File x.ps1\nTitle3=c\n"
                                   "Path4=old16\nTitle4=d\n"
                                   "Path5=notepad\nTitle5=e\n"
                                   "Path6=helper.exe /x\nTitle6=f\n",
                                   6);
    // Programs of Windows, none of which shows an installer window.
    EXPECT_EQ(Codes(plan), (std::vector<std::string>{"1:no-installer-window",
                                                     "2:no-installer-window",
                                                     "3:no-installer-window"}));
    const Json expected = {true, true, true, true, true, nullptr};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(plan["items"][i]["starts"], expected[i]) << i + 1;
    const RunResult r = Run({"--ini", dir_ + "/path.ini", "--root", Root()});
    EXPECT_NE(r.out.find("program       helper.exe (not checked: installseq's own folder, the "
                         "current folder and PATH"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("wmic.exe (found in C:\\Windows\\System32\\Wbem, a folder of Windows's "
                         "default PATH)"),
              std::string::npos)
        << r.out;
}

// The 32-bit installseq on 64-bit Windows sees SysWOW64 where a path names
// System32, and the real System32 where it names Sysnative.
TEST_F(ImageTest, Wow64Redirection) {
    Write("image/Windows/System32/pnputil.exe", "");
    Write("image/Windows/System32/drivers/etc/tool.exe", "");
    Write("image/Windows/SysWOW64/cmd.exe", "");
    Write("image/Windows/System32/cmd.exe", "");
    const std::string lines = "Path1=C:\\Windows\\System32\\pnputil.exe /add-driver x.inf\nTitle1=a\n"
                              "Path2=pnputil /add-driver x.inf\nTitle2=b\n"
                              "Path3=C:\\Windows\\Sysnative\\pnputil.exe\nTitle3=c\n"
                              "Path4=C:\\Windows\\System32\\drivers\\etc\\tool.exe\nTitle4=d\n"
                              "Path5=C:\\Windows\\System32\\cmd.exe /c exit\nTitle5=e\n";
    Json plan = PlanWithRoot(lines, 5);
    EXPECT_EQ(Codes(plan), (std::vector<std::string>{"1:wow64-redirected", "2:wow64-redirected",
                                                     "3:no-installer-window",
                                                     "5:no-installer-window"}));
    Json expected = {false, false, true, true, true};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(plan["items"][i]["starts"], expected[i]) << i + 1;
    plan = PlanWithRoot(lines, 5, {"--bits", "64"});
    const std::vector<std::string> codes64 = {"1:no-installer-window", "2:no-installer-window",
                                              "3:program-not-found", "5:no-installer-window"};
    EXPECT_EQ(Codes(plan), codes64);
    expected = {true, true, false, true, true};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(plan["items"][i]["starts"], expected[i]) << i + 1;
    // A 32-bit Windows has no SysWOW64 and redirects nothing.
    std::system(("rm -rf " + ShellQuote(Root() + "/Windows/SysWOW64")).c_str());
    plan = PlanWithRoot(lines, 5);
    EXPECT_EQ(Codes(plan), codes64);
}

// The list's bytes are characters of the image's code page, matched against
// the names of the image's files.
TEST_F(ImageTest, NonAsciiNamesInTheCodePage) {
    Write("image/M\xC3\xBCller/setup.exe", "");       // Müller, as the host names it
    Write("image/\xC5\x81\xC3\xB3" "d\xC5\xBA/setup.exe", "");  // Łódź
    Json plan = PlanWithRoot("Path1=C:\\M\xFCller\\setup.exe\nTitle1=a\n"
                             "Path2=C:\\M\xDCLLER\\SETUP.EXE\nTitle2=b\n", 2);
    EXPECT_EQ(Codes(plan), std::vector<std::string>{});
    // The same name written as UTF-8 is another name for installseq.
    plan = PlanWithRoot("Path1=C:\\M\xC3\xBCller\\setup.exe\nTitle1=a\n", 1);
    EXPECT_EQ(Codes(plan), (std::vector<std::string>{"0:not-ansi", "1:program-not-found"}));
    const std::string lodz = "Path1=C:\\\xA3\xF3" "d\x9F\\setup.exe\nTitle1=a\n";
    EXPECT_EQ(Codes(PlanWithRoot(lodz, 1, {"--codepage", "1250"})), std::vector<std::string>{});
    EXPECT_EQ(Codes(PlanWithRoot(lodz, 1)), std::vector<std::string>{"1:program-not-found"});
}

// The installers of real engines, built by wixl, makensis and the mingw-w64
// toolchain, in an image: the engine each item's program has, the package
// msiexec is to install, the switch an NSIS installer needs.
class EngineImageTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        Write("image/Windows/System32/msiexec.exe", "");
        Copy(std::string(TEST_PACKAGES) + "/acme-alpha.msi", "sysprep/acme-alpha.msi");
        Copy(std::string(TEST_PACKAGES) + "/acme-alpha.msi", "Path With Blanks/Acme.msi");
        Copy(std::string(TEST_PACKAGES) + "/acme-alpha.msi", "sysprep/package.exe");
        Copy(std::string(TEST_PACKAGES) + "/acme-gamma-setup.exe", "sysprep/gamma-setup.exe");
        Copy(std::string(TEST_PACKAGES) + "/acme-epsilon-setup.exe", "sysprep/epsilon-setup.exe");
        Copy(std::string(ENGINE_SAMPLES) + "/installshield-product.exe", "sysprep/setup.exe");
        Copy(std::string(ENGINE_SAMPLES) + "/plain.exe", "sysprep/plain.exe");
    }
    void Copy(const std::string& from, const std::string& belowRoot) const {
        const std::string to = Root() + "/" + belowRoot;
        ASSERT_EQ(std::system(("mkdir -p " + ShellQuote(to.substr(0, to.rfind('/'))) + " && cp " +
                               ShellQuote(from) + " " + ShellQuote(to))
                                  .c_str()),
                  0)
            << from;
    }
};

struct EngineCase {
    const char* path;
    const char* engine;  // as the JSON names it; nullptr: null
    std::vector<std::string> codes;  // sorted, without the item number
    bool starts;
};

TEST_F(EngineImageTest, EachItemsEngineAndWhatItWaitsFor) {
    const EngineCase cases[] = {
        {"msiexec /i C:\\sysprep\\acme-alpha.msi /qn /norestart", "msi", {"no-installer-window"},
         true},
        {"msiexec /i\"c:\\path with blanks\\ACME.MSI\" /qn /norestart", "msi",
         {"no-installer-window"}, true},
        {"msiexec /i C:\\sysprep\\missing.msi /qn /norestart", "msi",
         {"no-installer-window", "package-not-found"}, true},
        {"msiexec /p C:\\sysprep\\acme-alpha.msi;C:\\sysprep\\fix.msp /qn /norestart", "msi",
         {"no-installer-window", "package-not-found"}, true},
        // A package in the current folder, or given by its product code, is
        // not looked for.
        {"msiexec /i acme-alpha.msi /qn /norestart", "msi", {"no-installer-window"}, true},
        {"msiexec /x {4C3D9E10-6A2B-4F57-8E21-7B0C5D3AA101} /qn /norestart", "msi",
         {"no-installer-window"}, true},
        {"C:\\sysprep\\gamma-setup.exe /S", "nsis", {"no-installer-window"}, true},
        {"C:\\sysprep\\gamma-setup.exe /NCRC /S /D=C:\\Acme Gamma", "nsis",
         {"no-installer-window"}, true},
        {"C:\\sysprep\\gamma-setup.exe", "nsis", {"installer-not-silent", "no-installer-window"},
         true},
        {"C:\\sysprep\\gamma-setup.exe /s", "nsis", {"installer-not-silent", "no-installer-window"},
         true},
        {"C:\\sysprep\\gamma-setup.exe /D=C:\\Acme /S", "nsis",
         {"installer-not-silent", "no-installer-window"}, true},
        {"C:\\sysprep\\epsilon-setup.exe /VERYSILENT /SUPPRESSMSGBOXES /NORESTART", "inno",
         {"no-installer-window"}, true},
        // /SILENT asks nothing, but an error may still ask in a message box;
        // and the setup may restart the machine.
        {"C:\\sysprep\\epsilon-setup.exe /silent", "inno",
         {"installer-not-silent", "may-restart", "no-installer-window"}, true},
        {"C:\\sysprep\\epsilon-setup.exe /NORESTART", "inno",
         {"installer-not-silent", "no-installer-window"}, true},
        {"C:\\sysprep\\setup.exe /s", "installshield", {}, true},
        {"C:\\sysprep\\plain.exe", "unknown", {}, true},
        // A package named as the program: its engine, and nothing starts.
        {"C:\\sysprep\\acme-alpha.msi", "msi", {"not-a-program"}, false},
        {"C:\\sysprep\\package.exe /qn", "msi", {"not-a-program"}, false},
        {"C:\\sysprep\\nothing.exe", nullptr, {"program-not-found"}, false},
    };
    std::string lines;
    const int count = int(sizeof cases / sizeof cases[0]);
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i + 1);
        lines += "Path" + n + "=" + cases[i].path + "\nTitle" + n + "=t\nTime" + n + "=0\n";
    }
    const Json plan = PlanWithRoot(lines, count);
    ASSERT_EQ(plan["items"].size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        const EngineCase& c = cases[i];
        const Json& item = plan["items"][i];
        EXPECT_EQ(item["engine"], c.engine ? Json(c.engine) : Json(nullptr)) << c.path;
        EXPECT_EQ(item["starts"], c.starts) << c.path;
        std::vector<std::string> codes;
        for (const Json& w : plan["warnings"])
            if (w["item"] == i + 1) codes.push_back(Text(w["code"]));
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, c.codes) << c.path;
    }
    // Without --root only msiexec's engine is known, from the command.
    const Json plain = Plan(std::string(Tags) + "[ENUPath]\nNum=" + std::to_string(count) + "\n" +
                            lines);
    for (int i = 0; i < count; ++i) {
        const bool msiexec = std::string(cases[i].path).rfind("msiexec", 0) == 0;
        EXPECT_EQ(plain["items"][i]["engine"], msiexec ? Json("msi") : Json(nullptr))
            << cases[i].path;
    }
}

// The text names each engine and where it was told from, and how much of the
// estimate the minutes after installers with no InstallShield window make.
TEST_F(EngineImageTest, TheTextShowsEnginesAndTheirMinutes) {
    const std::string ini = Write(
        "path.ini", std::string(Tags) + "[ENUPath]\nNum=4\n"
                    "Path1=msiexec /i C:\\sysprep\\acme-alpha.msi /qn\nTitle1=a\nTime1=3\n"
                    "Path2=C:\\sysprep\\gamma-setup.exe\nTitle2=b\nTime2=0\n"
                    "Path3=C:\\sysprep\\setup.exe\nTitle3=c\nTime3=0\n"
                    "Path4=C:\\sysprep\\plain.exe\nTitle4=d\nTime4=0\n");
    const RunResult r = Run({"--ini", ini, "--root", Root()});
    EXPECT_EQ(r.exitCode, 1);
    for (const char* part :
         {"program       msiexec.exe (found as C:\\Windows\\System32\\msiexec.exe along the "
          "search order)\n  engine        msi (from the command: msiexec)\n",
          "program       C:\\sysprep\\gamma-setup.exe\n  engine        nsis (from the program's "
          "file)\n",
          "engine        installshield (from the program's file)\n",
          "engine        unknown (from the program's file)\n",
          "estimated time beyond the installers' own work: 185.0 s\n",
          "  120.0 s of it: the search after items 1 and 2, whose installers show no such window\n",
          "  60.0 s of it: the search after item 4, whose program is not known to show such a "
          "window (less if it is an InstallShield setup)\n",
          "  not counted: item 2 waits for a click, and the run with it\n"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

// Quotes stripped from a value name what Windows then does instead.
TEST_F(ImageTest, StrippedQuotesNameWhatStarts) {
    Write("image/Program Files/Acme/setup.exe", "");
    const std::string line = "Path1=\"C:\\Program Files\\Acme\\setup.exe\" /s /v\"/qn\"\nTitle1=a\n";
    Json plan = PlanWithRoot(line, 1);
    EXPECT_EQ(Codes(plan), std::vector<std::string>{"1:quotes-stripped"});
    EXPECT_EQ(plan["items"][0]["starts"], false);
    EXPECT_NE(Text(plan["warnings"][0]["message"]).find("nothing is started"), std::string::npos);
    Write("image/Program.exe", "");
    plan = PlanWithRoot(line, 1);
    EXPECT_EQ(plan["items"][0]["starts"], true);
    EXPECT_NE(Text(plan["warnings"][0]["message"]).find("Windows starts C:\\Program.exe instead"),
              std::string::npos);
}

struct WrappedCase {
    std::string path;
    std::vector<std::string> args;
    std::vector<std::string> codes;  // sorted, without the item number
    Json starts;
    const char* program;
};

// The command installwait runs, looked for in the image as Windows would find
// it when installwait starts it: a bare name in installwait's folder first,
// the program folder of installwait's build, System32 as installwait sees it.
// The warnings say it is installwait's command.
TEST_F(ImageTest, TheCommandInstallwaitRunsIsLookedFor) {
    Write("image/sysprep/installwait.exe", "");
    Write("image/sysprep/setup.exe", "");
    Write("image/Windows/System32/msiexec.exe", "");
    Write("image/Windows/SysWOW64/msiexec.exe", "");
    Write("image/Windows/System32/only64.exe", "");
    Write("image/Program Files (x86)/Acme/setup.exe", "");
    const std::string iw = "C:\\sysprep\\installwait.exe ";
    const std::string acme = iw + "\"%ProgramFiles%\\Acme\\setup.exe\" /s";
    const WrappedCase cases[] = {
        {iw + "setup.exe /s", {}, {}, true, "setup.exe"},
        {iw + "helper.exe", {}, {}, nullptr, "helper.exe"},
        {iw + "C:\\sysprep\\missing.exe", {}, {"program-not-found"}, false,
         "C:\\sysprep\\missing.exe"},
        {acme, {}, {}, true, "C:\\Program Files (x86)\\Acme\\setup.exe"},
        {acme, {"--bits", "64"}, {"program-not-found"}, false,
         "C:\\Program Files\\Acme\\setup.exe"},
        // Not known here: not looked for, and no warning.
        {iw + "%AcmeMedia%\\setup.exe", {}, {}, nullptr, "%AcmeMedia%\\setup.exe"},
        {iw + "C:\\Windows\\System32\\only64.exe", {}, {"wow64-redirected"}, false,
         "C:\\Windows\\System32\\only64.exe"},
        {iw + "msiexec /i C:\\sysprep\\missing.msi /qn /norestart", {}, {"package-not-found"}, true,
         "msiexec.exe"},
        {iw + "msiexec /i %AcmeMedia%\\b.msi /qn /norestart", {}, {}, true, "msiexec.exe"},
    };
    for (const WrappedCase& c : cases) {
        const Json plan = PlanWithRoot("Path1=" + c.path + "\nTitle1=a\nTime1=0\n", 1, c.args);
        ASSERT_EQ(plan["items"].size(), 1u) << c.path;
        const Json& item = plan["items"][0];
        EXPECT_EQ(item["starts"], c.starts) << c.path;
        EXPECT_EQ(Text(item["program"]), c.program) << c.path;
        EXPECT_FALSE(item["installwait"].is_null()) << c.path;
        // A command that cannot be started is handed over all the same.
        EXPECT_EQ(item["follow_up"], "followed") << c.path;
        std::vector<std::string> codes;
        for (const Json& w : plan["warnings"]) {
            codes.push_back(Text(w["code"]));
            EXPECT_NE(Text(w["message"]).find("installwait"), std::string::npos)
                << Text(w["message"]);
        }
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, c.codes) << c.path;
    }
    // On 32-bit Windows ProgramFiles is the one program folder.
    std::system(("rm -rf " + ShellQuote(Root() + "/Windows/SysWOW64")).c_str());
    const Json plan = PlanWithRoot("Path1=" + acme + "\nTitle1=a\nTime1=0\n", 1);
    EXPECT_EQ(Text(plan["items"][0]["program"]), "C:\\Program Files\\Acme\\setup.exe");
    EXPECT_EQ(Codes(plan), std::vector<std::string>{"1:program-not-found"});
    // installwait itself not in the image: nothing starts, and the item is
    // none of installwait's.
    const Json missing =
        PlanWithRoot("Path1=C:\\tools\\installwait.exe setup.exe\nTitle1=a\nTime1=0\n", 1);
    EXPECT_EQ(Codes(missing), std::vector<std::string>{"1:program-not-found"});
    EXPECT_EQ(missing["items"][0]["starts"], false);
    EXPECT_TRUE(missing["items"][0]["installwait"].is_null());
    EXPECT_TRUE(missing["items"][0]["follow_up"].is_null());
}

}  // namespace
