// installplan --fix: the list mended by byte-exact edits. The properties over
// every list of the corpus and over lists made here: the plan of the mended
// list warns of nothing it did not warn of before, and of nothing that
// carries a fix (unless the summary says why that change was left out);
// mending a mended list changes nothing. Then installplan --fix as a user
// runs it: the bytes it writes, its summary, its exit codes, --output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "companion/ascii_case.h"
#include "planner/fix.h"
#include "planner/list_edit.h"
#include "planner/list_file.h"
#include "tests/common/host_command.h"

namespace {

// Builds the language reading that planning uses. The default key "0409" is the one that Tags maps
// to ENU, so lists built from Tags are read from [ENUPath].
ListReading Reading(const std::string& key = "0409") {
    ListReading reading;
    reading.languageKey = key;
    reading.keyOrigin = "test";
    return reading;
}

// The lambda captures the reading by value, so the planner it returns stays usable after the
// caller's reading is gone. Every plan made through it passes an empty string as PlanListBytes'
// first argument.
ListPlanner Planner(const ListReading& reading) {
    return [reading](const std::string& data, ListPlan& planned, std::string& reason) {
        return PlanListBytes("", data, reading, planned, reason);
    };
}

// Each warning becomes "item:code", for example "2:title-uppercase". Warnings are compared by item
// and code only, not by message, and two warnings with the same pair count once.
std::set<std::string> Codes(const Plan& plan) {
    std::set<std::string> codes;
    for (const PlanWarning& w : plan.warnings) codes.insert(std::to_string(w.item) + ":" + w.code);
    return codes;
}

// Mends data and checks the properties; the result.
FixedList FixAndCheck(const std::string& data, const FixSettings& settings = FixSettings(),
                      const ListReading& reading = Reading()) {
    // The list is planned before and after mending with the same planner and reading, so any
    // difference in warnings comes from the edits alone.
    const ListPlanner planner = Planner(reading);
    ListPlan before, after;
    std::string reason;
    EXPECT_TRUE(planner(data, before, reason)) << reason;
    FixedList fixed;
    EXPECT_TRUE(FixList(data, planner, settings, fixed, reason)) << reason;
    EXPECT_TRUE(planner(fixed.data, after, reason)) << reason;
    // Any "item:code" in the mended plan must already be in this set: mending may remove warnings
    // but never add one.
    const std::set<std::string> was = Codes(before.plan);
    for (const std::string& code : Codes(after.plan))
        EXPECT_TRUE(was.count(code)) << "new warning " << code << " in\n" << fixed.data;
    // A warning that still offers a fix after mending is allowed only if the summary explains it.
    // That means some notMade line must begin with the fix's key, as "Path2: not changed (...)"
    // does in FixLimit.
    for (const PlanWarning& w : after.plan.warnings) {
        if (!w.fix) continue;
        const bool said = std::any_of(fixed.notMade.begin(), fixed.notMade.end(),
                                      [&](const std::string& line) {
                                          // The colon is part of the prefix so that a line about
                                          // "Path21" is not taken as explaining a fix for "Path2".
                                          return line.compare(0, w.fix->key.size() + 1,
                                                              w.fix->key + ":") == 0;
                                      });
        EXPECT_TRUE(said) << w.code << " still carries a fix for " << w.fix->key << " in\n"
                          << fixed.data;
    }
    // Mending must be idempotent: a second pass over the mended bytes changes nothing and reports
    // no change.
    FixedList again;
    EXPECT_TRUE(FixList(fixed.data, planner, settings, again, reason)) << reason;
    EXPECT_EQ(again.data, fixed.data);
    // gtest streams the message only when the check fails, which means the list is non-empty.
    // front() is therefore never called on an empty vector.
    EXPECT_TRUE(again.changes.empty()) << again.changes.front();
    // A non-empty change list and changed bytes must go together. Reporting changes without
    // editing, or editing silently, both fail here.
    EXPECT_EQ(fixed.changes.empty(), fixed.data == data);
    return fixed;
}

// Settings with the installwait path that the other tests expect to see prefixed to Path lines.
FixSettings WithInstallwait() {
    FixSettings settings;
    settings.installwait = "C:\\sysprep\\installwait.exe";
    return settings;
}

// Each corpus list is mended under two language keys, each with and without installwait, so every
// file is checked four times.
TEST(FixProperties, HoldForEveryListOfTheCorpus) {
    int lists = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CORPUS)) {
        const std::string data = SlurpFile(entry.path().string());
        for (const char* key : {"0409", "0407"}) {
            SCOPED_TRACE(entry.path().filename().string() + " " + key);
            FixAndCheck(data, FixSettings(), Reading(key));
            FixAndCheck(data, WithInstallwait(), Reading(key));
        }
        ++lists;
    }
    // If CORPUS were empty or wrong, the loop would pass without checking anything; demanding more
    // than 20 lists guards against that.
    EXPECT_GT(lists, 20);
}

// The smallest header for a list: the tag section maps 0409 to ENU and opens [ENUPath], so items
// can follow directly.
const char Tags[] = "[OS_Language_Tag]\n0409=ENU\n[ENUPath]\n";

// Text with each "\n" written as the line end given.
std::string WithLineEnds(const std::string& text, const std::string& end) {
    // For example, "a\nb" with "\r\n" gives "a\r\nb". The bytes of the expected result are built
    // the same way as those of the input.
    std::string out;
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
}

// Writes UTF-16 little-endian after the FF FE mark, low byte first. For example, 'A' (0x0041)
// becomes 41 00. Units are written as they are, one by one.
std::string Utf16(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// One byte-exact mending case. changes holds the summary lines expected, in the order FixList
// reports them; installwait chooses WithInstallwait over default settings.
struct MendCase {
    std::string name;
    std::string list;
    std::string mended;  // the bytes expected
    std::vector<std::string> changes;
    bool installwait = false;
};

// Lets gtest name a failing case by its name rather than by a dump of its bytes.
void PrintTo(const MendCase& c, std::ostream* out) { *out << c.name; }

class MendTest : public ::testing::TestWithParam<MendCase> {};

TEST_P(MendTest, ChangesOnlyTheseBytes) {
    const MendCase& c = GetParam();
    const FixedList fixed = FixAndCheck(c.list, c.installwait ? WithInstallwait() : FixSettings());
    EXPECT_EQ(fixed.data, c.mended);
    EXPECT_EQ(fixed.changes, c.changes);
}

// Item1 declares Num=2, so each case built on it supplies item 2 after it (or only item-1 keys, as
// in FixLimit).
const std::string Item1 = "Num=2\nPath1=C:\\setup\\a.exe /s\nTitle1=acme\n";

std::vector<MendCase> MendCases() {
    std::vector<MendCase> cases;
    for (const char* end : {"\r\n", "\n", "\r"}) {
        // end[0] == '\n' gives "LF". Otherwise end[1] is either '\n' ("CRLF") or the terminating
        // zero ("CR").
        const std::string name = end[0] == '\n' ? "LF" : end[1] ? "CRLF" : "CR";
        // A comment above the list, a blank line and key spellings stay.
        const std::string before = std::string(Tags) + "; the list\n\n" + Item1 + "path2 = b.exe ";
        // The comment goes to a line of its own above the Path line, ended with the same line end.
        // The earlier comment line, the blank line and the lower-case key "path2 = " are kept byte
        // for byte.
        cases.push_back(MendCase{"CommentMoved" + name,
                                 WithLineEnds(before + ";old build  \nTitle2=b\n", end),
                                 WithLineEnds(std::string(Tags) + "; the list\n\n" + Item1 +
                                                  ";old build\npath2 = b.exe  \nTitle2=b\n",
                                              end),
                                 {"Path2: comment moved to its own line"}});
        // Only the letters of the value change. The key's spelling "TITLE2", the blanks around '='
        // and the tabs around the value stay as they were.
        cases.push_back(MendCase{
            "TitleLowered" + name,
            WithLineEnds(std::string(Tags) + Item1 + "Path2=b.exe\nTITLE2 =\tAcme Tools\t\n", end),
            WithLineEnds(std::string(Tags) + Item1 + "Path2=b.exe\nTITLE2 =\tacme tools\t\n", end),
            {"Title2: lower-cased"}});
    }
    // The last line has no line end: the comment line takes the file's.
    cases.push_back(MendCase{"CommentMovedOnTheLastLine",
                             std::string(Tags) + Item1 + "Title2=b\nPath2=b.exe ;x",
                             std::string(Tags) + Item1 + "Title2=b\n;x\nPath2=b.exe",
                             {"Path2: comment moved to its own line"}});
    // Only the first of two keys counts, and only it changes.
    cases.push_back(MendCase{"FirstOfTwoKeys",
                             std::string(Tags) + Item1 + "Path2=b.exe\nTitle2=B\nTitle2=C\n",
                             std::string(Tags) + Item1 + "Path2=b.exe\nTitle2=b\nTitle2=C\n",
                             {"Title2: lower-cased"}});
    // The whole value gets one more pair of quotes. When the reading strips the outer pair, the
    // command keeps the quotes it was written with.
    cases.push_back(MendCase{
        "QuotesDoubled",
        std::string(Tags) + Item1 + "Path2=\"C:\\setup\\setup.exe\" /s /v\"/qn\"\nTitle2=b\n",
        std::string(Tags) + Item1 + "Path2=\"\"C:\\setup\\setup.exe\" /s /v\"/qn\"\"\nTitle2=b\n",
        {"Path2: quotes put where the reading keeps them"}});
    // installwait before an item that costs the minute, its Title lowered
    // with it; the restart switch first, then the comment... in rounds.
    cases.push_back(MendCase{
        "InstallwaitAndTitleTogether",
        std::string(Tags) + Item1 + "Path2=msiexec /i C:\\p\\b.msi /qn /norestart\nTitle2=B\n",
        std::string(Tags) + Item1 +
            "Path2=C:\\sysprep\\installwait.exe msiexec /i C:\\p\\b.msi /qn /norestart\nTitle2=b\n",
        {"Title2: lower-cased", "Path2: run through installwait"}, true});
    // All three changes land on one Path, and the summary lists them in this order: comment moved,
    // then /norestart added, then installwait prefixed.
    cases.push_back(
        MendCase{"CommentThenSwitchesThenInstallwait",
                 std::string(Tags) + Item1 + "Path2=msiexec /i C:\\p\\b.msi /qn ;new\nTitle2=b\n",
                 std::string(Tags) + Item1 +
                     ";new\nPath2=C:\\sysprep\\installwait.exe msiexec /i C:\\p\\b.msi /qn "
                     "/norestart\nTitle2=b\n",
                 {"Path2: comment moved to its own line", "Path2: added /norestart",
                  "Path2: run through installwait"},
                 true});
    // An installwait item's switches go into the command it runs.
    cases.push_back(MendCase{
        "SwitchesInsideInstallwait",
        std::string(Tags) + Item1 +
            "Path2=C:\\sysprep\\installwait.exe --title b msiexec /i C:\\p\\b.msi /qn\nTitle2=b\n",
        std::string(Tags) + Item1 +
            "Path2=C:\\sysprep\\installwait.exe --title b msiexec /i C:\\p\\b.msi /qn "
            "/norestart\nTitle2=b\n",
        {"Path2: added /norestart"}});
    // UTF-16: edited as UTF-16; a character the code page lacks (the snowman
    // reads as '?') keeps its own units.
    cases.push_back(MendCase{"Utf16",
                             Utf16(u"[OS_Language_Tag]\r\n0409=ENU\r\n[ENUPath]\r\nNum=1\r\nPath1="
                                   u"b.exe\r\nTitle1=\u0141ODZ \u2603 Acme\r\n"),
                             Utf16(u"[OS_Language_Tag]\r\n0409=ENU\r\n[ENUPath]\r\nNum=1\r\nPath1="
                                   u"b.exe\r\nTitle1=lodz \u2603 acme\r\n"),
                             {"Title1: lower-cased"}});
    // The file ends in an odd byte (0x41) after its UTF-16 text. It is left in place after the
    // edit.
    cases.push_back(MendCase{
        "Utf16OddByteKept",
        Utf16(u"[OS_Language_Tag]\n0409=ENU\n[ENUPath]\nNum=1\nPath1=b.exe ;x\nTitle1=b") + "\x41",
        Utf16(u"[OS_Language_Tag]\n0409=ENU\n[ENUPath]\nNum=1\n;x\nPath1=b.exe\nTitle1=b") + "\x41",
        {"Path1: comment moved to its own line"}});
    return cases;
}

// Test names come from MendCase::name, so each name must be unique and usable as a gtest name,
// such as "CommentMovedCRLF".
INSTANTIATE_TEST_SUITE_P(Lists, MendTest, ::testing::ValuesIn(MendCases()),
                         [](const auto& info) { return info.param.name; });

// A Path that installwait would take beyond 255 characters keeps its text;
// one that it takes to exactly 255 gets it.
TEST(FixLimit, NoPathBeyond255Characters) {
    // Worked numbers: the installwait prefix with its blank is 27 characters, head is 16 and tail
    // is 19, so fits = 255 - 27 - 16 - 19 = 193. Path1 is 228 characters and reaches 255 with the
    // prefix; Path2 is one longer and would reach 256.
    const std::string installwait = "C:\\sysprep\\installwait.exe ";
    const std::string head = "msiexec /i C:\\p\\", tail = ".msi /qn /norestart";
    const std::size_t fits = 255 - installwait.size() - head.size() - tail.size();
    const std::string exact = head + std::string(fits, 'x') + tail;
    const std::string over = head + std::string(fits + 1, 'x') + tail;
    const std::string list = std::string(Tags) + "Num=2\nPath1=" + exact + "\nTitle1=a\nPath2=" +
                             over + "\nTitle2=b\n";
    const FixedList fixed = FixAndCheck(list, WithInstallwait());
    EXPECT_NE(fixed.data.find("Path1=" + installwait + exact + "\n"), std::string::npos);
    EXPECT_NE(fixed.data.find("Path2=" + over + "\n"), std::string::npos);
    // Only Path2's installwait change is refused. Path1's is made, so exactly one notMade line
    // appears, naming the 256 characters.
    ASSERT_EQ(fixed.notMade.size(), 1u);
    EXPECT_EQ(fixed.notMade[0],
              "Path2: not changed (run through installwait): it would be 256 characters, beyond "
              "the 255 installseq reads");
}

// What the byte-exact edit refuses, and leaves the text as it was.
TEST(ListEdit, RefusesWhatItCannotWriteExactly) {
    // Three fixes are refused: a key that is not in the section, a value containing a line end,
    // and a value ending in a blank. Each refusal must leave edited as it was.
    const std::string list = std::string(Tags) + Item1;
    // Edits go into section ENUPath, with characters taken as code page 1252.
    const EditPlace place{"ENUPath", 1252};
    std::string edited = "untouched", reason;
    EXPECT_FALSE(EditList(list, place, PlanFix{"Path9", "x", ""}, edited, reason));
    EXPECT_FALSE(EditList(list, place, PlanFix{"Path1", "a\nb", ""}, edited, reason));
    EXPECT_FALSE(EditList(list, place, PlanFix{"Path1", "a ", ""}, edited, reason));
    EXPECT_EQ(edited, "untouched");
    // A UTF-16 list takes a byte as the code page's character.
    const std::string wide = Utf16(u"[ENUPath]\nPath1=a\n");
    // The single byte 0xE9 is read as the code page 1252 character é, and written into the UTF-16
    // file as the unit U+00E9.
    EXPECT_TRUE(EditList(wide, place, PlanFix{"Path1", "\xE9", ""}, edited, reason)) << reason;
    EXPECT_EQ(edited, Utf16(u"[ENUPath]\nPath1=\u00E9\n"));
}

// ---- installplan --fix as a user runs it --------------------------------------

class FixCommandTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX of pattern itself, giving each test its own folder. TearDown
    // removes it.
    void SetUp() override {
        char pattern[] = "/tmp/installplan_fix_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Parent folders are created first, and the file is written in binary so that line ends such
    // as "\r\n" reach the disk unchanged.
    std::string Write(const std::string& name, const std::string& content) const {
        const std::string path = dir_ + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // installplan runs with the test's folder as its working folder.
    CommandResult Run(const std::vector<std::string>& args) const {
        return RunCommand(INSTALLPLAN, args, dir_);
    }
    std::string dir_;
};

// Only the Path2 line ends in CRLF. The mended output must keep that line end on that line alone.
const std::string Mendable =
    std::string(Tags) + Item1 + "Path2=msiexec /i C:\\p\\b.msi /qn\r\nTitle2=B\n";

// Exit code 1 means changes were made. The mended list goes to standard output and the summary to
// standard error, while the input file keeps its bytes.
TEST_F(FixCommandTest, WritesTheMendedListAndSaysWhatChanged) {
    const std::string ini = Write("path.ini", Mendable);
    const CommandResult r =
        Run({"--fix", "--ini", ini, "--installwait", "C:\\sysprep\\installwait.exe"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, std::string(Tags) + Item1 +
                         "Path2=C:\\sysprep\\installwait.exe msiexec /i C:\\p\\b.msi /qn "
                         "/norestart\r\nTitle2=b\n");
    EXPECT_EQ(r.err,
              "Title2: lower-cased\nPath2: added /norestart\nPath2: run through installwait\n"
              "3 changes made\n");
    EXPECT_EQ(SlurpFile(ini), Mendable);

    // Mending the mended output gives exit 0, the same bytes, and only "no change made".
    const std::string mended = Write("mended.ini", r.out);
    const CommandResult again =
        Run({"--fix", "--ini", mended, "--installwait", "C:\\sysprep\\installwait.exe"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, r.out);
    EXPECT_EQ(again.err, "no change made\n");
}

// Without --installwait, the installwait change is not made, and the summary points to the option.
// Exit is still 1, because Title2 and /norestart are changed.
TEST_F(FixCommandTest, SaysOnceThatInstallwaitIsNotKnown) {
    const CommandResult r = Run({"--fix", "--ini", Write("path.ini", Mendable)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Path2: not run through installwait"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--installwait PATH"), std::string::npos) << r.err;
}

// With --root, the installwait of the list's folder as the image holds it
// (without regard to case) is written as C:\sysprep\installwait.exe.
TEST_F(FixCommandTest, FindsInstallwaitInTheImage) {
    // The image names the folder and file in another case than C:\sysprep\installwait.exe. The
    // list already has /norestart and a lower-case title, so the installwait prefix is the only
    // possible change.
    Write("image/SYSPREP/InstallWait.exe", "MZ");
    Write("image/Windows/System32/msiexec.exe", "MZ");
    Write("image/p/b.msi", "");
    const std::string list =
        std::string(Tags) + "Num=1\nPath1=msiexec /i C:\\p\\b.msi /qn /norestart\nTitle1=b\n";
    const CommandResult r =
        Run({"--fix", "--ini", Write("path.ini", list), "--root", dir_ + "/image"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("Path1=C:\\sysprep\\installwait.exe msiexec"), std::string::npos) << r.out;
    // With the program removed from the image, nothing is changed: exit 0, the list comes back
    // unchanged, and the summary names the missing file.
    std::filesystem::remove(dir_ + "/image/SYSPREP/InstallWait.exe");
    const CommandResult without =
        Run({"--fix", "--ini", Write("path.ini", list), "--root", dir_ + "/image"});
    EXPECT_EQ(without.exitCode, 0);
    EXPECT_EQ(without.out, list);
    EXPECT_NE(without.err.find("the image has no C:\\sysprep\\installwait.exe"), std::string::npos);
}

// With --output, nothing goes to standard output, the old file is replaced, and no
// ".installplan-new" file is left beside it.
TEST_F(FixCommandTest, OutputGoesToAFileNeverToTheInput) {
    const std::string ini = Write("path.ini", Mendable);
    const std::string out = Write("out.ini", "old");
    CommandResult r = Run({"--fix", "--ini", ini, "--output", out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(SlurpFile(out).find("/qn /norestart"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out + ".installplan-new"));
    // The input named directly, or through "/./", is refused with exit 2, and the list keeps its
    // bytes.
    for (const std::string& same : {ini, dir_ + "/./path.ini"}) {
        r = Run({"--fix", "--ini", ini, "--output", same});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("--output names the install list itself"), std::string::npos);
        EXPECT_EQ(SlurpFile(ini), Mendable);
    }
    // A folder that cannot take the file: an error, nothing left behind.
    r = Run({"--fix", "--ini", ini, "--output", dir_ + "/no/such/folder/out.ini"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;
}

// Each usage is refused with exit 2, nothing on standard output, and exactly one error line. The
// usages are: --fix with --json, --output or --installwait without --fix, an installwait path
// other than C:\sysprep\installwait.exe, and a missing list.
TEST_F(FixCommandTest, BadUsage) {
    const std::string ini = Write("path.ini", Mendable);
    const std::vector<std::vector<std::string>> uses = {
        {"--fix", "--json", "--ini", ini},
        {"--output", dir_ + "/o.ini", "--ini", ini},
        {"--installwait", "C:\\sysprep\\installwait.exe", "--ini", ini},
        {"--fix", "--installwait", "C:\\tools\\wrap.exe", "--ini", ini},
        {"--fix", "--ini", dir_ + "/missing.ini"},
    };
    for (const auto& args : uses) {
        const CommandResult r = Run(args);
        // The first two arguments are enough to tell the usages apart in a failure message.
        EXPECT_EQ(r.exitCode, 2) << args[0] << " " << args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
