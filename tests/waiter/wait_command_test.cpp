// installwait's reading of its own command line, its variable expansion and
// the title it hands installseq, as tables of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <map>

#include "companion/wait_command.h"

namespace {

// An ok row expects timeLimit 0 when no --time-limit is given, since an explicit 0 is rejected.
struct OptionsCase {
    const char* arguments;
    bool ok;
    const char* command;    // as read, when ok
    const char* title;      // nullptr: not given
    unsigned timeLimit;
    const char* errorPart;  // when not ok: part of the one-line reason
};

// The command is kept exactly as written after the options, inner spacing and trailing space
// included; reading options stops at the first word that is not one, so "--title x" after
// setup.exe belongs to the command, and "--" lets a command start with dashes.
TEST(WaitOptions, ReadsOptionsThenTheCommandAsWritten) {
    const OptionsCase cases[] = {
        {"msiexec /i C:\\a.msi /qn", true, "msiexec /i C:\\a.msi /qn", nullptr, 0, ""},
        {"  \"C:\\Setup Files\\setup.exe\"  /s  /v\"/qn\" ", true,
         "\"C:\\Setup Files\\setup.exe\"  /s  /v\"/qn\" ", nullptr, 0, ""},
        {"--title \"acme notes\" msiexec /x {1}", true, "msiexec /x {1}", "acme notes", 0, ""},
        {"--title=acme --time-limit=90 setup.exe --title x", true, "setup.exe --title x", "acme", 90, ""},
        {"--time-limit 5 -- --odd.exe", true, "--odd.exe", nullptr, 5, ""},
        {"--title \"\" setup.exe", true, "setup.exe", "", 0, ""},
        {"-- ", false, "", nullptr, 0, "no command"},
        {"", false, "", nullptr, 0, "no command"},
        {"--title acme", false, "", nullptr, 0, "no command"},
        {"--title", false, "", nullptr, 0, "--title needs"},
        {"--tilte acme setup.exe", false, "", nullptr, 0, "unknown option --tilte"},
        {"--time-limit 0 setup.exe", false, "", nullptr, 0, "--time-limit needs"},
        {"--time-limit 1.5 setup.exe", false, "", nullptr, 0, "--time-limit needs"},
        {"--time-limit 4000001 setup.exe", false, "", nullptr, 0, "--time-limit needs"},
        {"--time-limit=-3 setup.exe", false, "", nullptr, 0, "--time-limit needs"},
        {"--hand-off setup.exe", false, "", nullptr, 0, "unknown option --hand-off"},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        WaitOptions options;
        std::string error;
        // ASSERT ends the whole test at the first row whose success differs, so later rows go
        // unchecked.
        ASSERT_EQ(ReadWaitOptions(c.arguments, options, error), c.ok) << error;
        if (!c.ok) {
            // Only part of the reason is checked, so its wording can change around that part.
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(options.command, c.command);
        // titleGiven tells --title "" apart from no --title at all.
        EXPECT_EQ(options.titleGiven, c.title != nullptr);
        if (c.title) {
            EXPECT_EQ(options.title, c.title);
        }
        EXPECT_EQ(options.timeLimitSeconds, c.timeLimit);
    }
}

TEST(WaitOptions, HelpAndVersionNeedNoCommand) {
    // "--help setup.exe" shows help still succeeds when a command follows.
    for (const char* arguments : {"--help", "/?", "--version", "--help setup.exe"}) {
        WaitOptions options;
        std::string error;
        EXPECT_TRUE(ReadWaitOptions(arguments, options, error)) << arguments;
        EXPECT_TRUE(options.help || options.version) << arguments;
    }
}

// The offset returned is just past the program, so the arguments keep their leading space; the
// program is found case-insensitively, quoted or not, with or without .exe, and an unquoted path
// with spaces still works, while a name only ending in installwait does not.
TEST(WaitCommand, ArgumentsBeginAfterInstallwaitAsWindowsFindsIt) {
    const struct {
        const char* line;
        const char* arguments;  // nullptr: installwait is not what starts
    } cases[] = {
        {"C:\\sysprep\\installwait.exe msiexec /i x.msi", " msiexec /i x.msi"},
        {"\"C:\\Sys Prep\\InstallWait.EXE\" setup.exe", " setup.exe"},
        {"C:\\Sys Prep\\installwait.exe setup.exe", " setup.exe"},
        {"installwait setup.exe /S", " setup.exe /S"},
        {"C:\\Tools v2\\installwait.exe setup.exe", " setup.exe"},
        {"C:\\sysprep\\myinstallwait.exe setup.exe", nullptr},
    };
    for (const auto& c : cases) {
        const size_t at = WaitArgumentsAt(c.line);
        if (!c.arguments) {
            EXPECT_EQ(at, std::string::npos) << c.line;
        } else {
            ASSERT_NE(at, std::string::npos) << c.line;
            EXPECT_EQ(std::string(c.line).substr(at), c.arguments) << c.line;
        }
    }
}

TEST(WaitCommand, ExpandsVariablesThatExistAsWindowsDoes) {
    const std::map<std::string, std::string> environment = {
        {"SYSTEMROOT", "C:\\Windows"}, {"A", "%B%"}, {"B", "b"}, {"EMPTY", ""}};
    // Upper-casing the name mimics Windows' case-insensitive variable names; an unknown name
    // returns false.
    const VariableLookup lookup = [&](const std::string& name, std::string& value) {
        std::string upper;
        for (char c : name) upper += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        const auto found = environment.find(upper);
        if (found == environment.end()) return false;
        value = found->second;
        return true;
    };
    // After an unknown name, scanning resumes past its closing mark: "%UNDEF%B%x" stays whole
    // because that mark is not reused to open "%B%", while "%UNDEF%x%B%" still expands its later
    // "%B%". "%%" is an empty name and is kept; a defined empty value is removed.
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"%SystemRoot%\\system32\\msiexec.exe /i x", "C:\\Windows\\system32\\msiexec.exe /i x"},
        {"%UNDEF%B%x", "%UNDEF%B%x"},  // an unknown name keeps both its marks
        {"%UNDEF%x%B%", "%UNDEF%xb"},
        {"%A%", "%B%"},                 // a value is not expanded again
        {"%%B%", "%%B%"},
        {"100% sure", "100% sure"},
        {"%EMPTY%x", "x"},
        {"%b%%b%", "bb"},
        {"no marks", "no marks"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandVariables(c.text, lookup), c.expanded) << c.text;
}

InstallList ListOf(std::initializer_list<std::pair<const char*, const char*>> items) {
    InstallList list{};
    for (const auto& item : items) {
        // Items fill from index 0 with Num counting them; strcpy writes into the item's fixed
        // buffers, so test texts must fit them.
        InstallItem& entry = list.Items[list.Num++];
        std::strcpy(entry.Path, item.first);
        std::strcpy(entry.Title, item.second);
    }
    return list;
}

// Only items whose Path is the same wait command as own count, quoted program included; titles
// with upper case are left out, a title the joined text already matches ("notes" within "acme
// notes") is skipped, the rest join with " | ", and an empty title alone yields "".
TEST(WaitCommand, HandOffTitleJoinsTheTitlesThatCanMatch) {
    const char* own = "C:\\sysprep\\installwait.exe msiexec /i C:\\sysprep\\a.msi /qn";
    const struct {
        const char* name;
        InstallList list;
        bool found;
        const char* title;
    } cases[] = {
        {"one item", ListOf({{"C:\\x.exe", "x"}, {own, "acme notes"}}), true, "acme notes"},
        {"none is this line", ListOf({{"C:\\x.exe", "acme"}}), false, ""},
        {"upper case never matches", ListOf({{own, "Acme Notes"}}), false, ""},
        {"two items share the line", ListOf({{own, "acme notes"}, {own, "notes 2"}, {own, "Upper"}}),
         true, "acme notes | notes 2"},
        {"a title held already", ListOf({{own, "acme notes"}, {own, "notes"}}), true, "acme notes"},
        {"an empty title matches any", ListOf({{own, ""}}), true, ""},
        {"quoted program, same arguments",
         ListOf({{"\"C:\\sysprep\\installwait.exe\" msiexec /i C:\\sysprep\\a.msi /qn", "acme"}}), true,
         "acme"},
    };
    for (const auto& c : cases) {
        std::string title;
        EXPECT_EQ(HandOffTitle(c.list, own, title), c.found) << c.name;
        EXPECT_EQ(title, c.title) << c.name;
        // Every title that can match is in the window's title.
        for (int n = 0; c.found && n < c.list.Num; ++n) {
            const InstallItem& item = c.list.Items[n];
            if (SameWaitCommand(item.Path, own) && !std::strpbrk(item.Title, "ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
                EXPECT_TRUE(WindowTitleMatches(title, item.Title)) << c.name;
            }
        }
    }
}

// Each title is 31 characters ("title 0" plus 24 dots); three with two " | " separators take 3×31
// + 2×3 = 99, and a fourth would bring it to 133, past 127.
TEST(WaitCommand, HandOffTitleKeepsEveryTitleWithinWhatInstallseqReads) {
    const char* own = "installwait.exe setup.exe";
    InstallList list{};
    list.Num = 6;
    for (int n = 0; n < list.Num; ++n) {
        std::strcpy(list.Items[n].Path, own);
        const std::string title = "title " + std::to_string(n) + std::string(24, '.');
        std::strcpy(list.Items[n].Title, title.c_str());  // 31 characters
    }
    std::string title;
    ASSERT_TRUE(HandOffTitle(list, own, title));
    EXPECT_LE(title.size(), 127u);
    int matched = 0;
    for (int n = 0; n < list.Num; ++n) matched += WindowTitleMatches(title, list.Items[n].Title) ? 1 : 0;
    EXPECT_EQ(matched, 3);  // three of 31 characters and two separators fit 127
}

}  // namespace
