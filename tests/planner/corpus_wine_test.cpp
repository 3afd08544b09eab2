// Faithfulness: every install list of the corpus read by installplan on Linux
// (the project's profile reader) and by the profile functions under Wine (the
// profile_dump helper), requiring the same tag, Num, and Path, Title and Time
// of every item. Where Wine is known to read differently from Windows,
// installplan keeps the Windows reading and the case below says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "companion/json_text.h"
#include "planner_wine.h"
#include "wine_prefix.h"

namespace {

using Json = nlohmann::json;

// The bytes a JSON string of installplan stands for.
std::string Text(const Json& value) {
    // Converts a JSON string from installplan back into raw bytes. A conversion failure is
    // recorded as a test failure, but whatever BytesFromJson left in the buffer is still returned,
    // so the comparison that follows also reports the mismatch.
    std::string bytes;
    EXPECT_TRUE(BytesFromJson(value, bytes)) << value.dump();
    return bytes;
}

// A missing, null or non-numeric value reads as -1. That way it only matches a Wine value that is
// also -1, and the mismatch shows up in the comparison instead of throwing inside get<int>.
int Number(const Json& value) { return value.is_number() ? value.get<int>() : -1; }

// One string as the profile functions under Wine returned it. The flag records whether the key was
// missing from the file, which is why SameString can accept Wine's default blank.
struct WineString {
    std::string value;
    bool absent;  // the key is not in the file, for Wine
};

// One item of a section under Wine: its Path and Title with their absence flags, and its Time as
// the number Wine read.
struct WineItem {
    WineString path, title;
    int time;
};

// Everything Wine read from one file. This is the tag for language 0409, the Num of its section
// and the items in file order. num stays 0 when the dump gives no num line.
struct WineRead {
    WineString tag;
    int num = 0;
    std::vector<WineItem> items;
};

// Turns the helper's hex text into bytes, two hex digits per byte. A lone "-" stands for an empty
// value. A trailing odd digit is dropped, because the loop only reads complete pairs.
std::string FromHex(const std::string& hex) {
    std::string out;
    if (hex == "-") return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Reads the helper's output line by line into one WineRead per file. A "file" line switches the
// current record. Its "tag", "num" and "item" lines then fill that record. Lines that come before
// any "file" line, or carry another first word, are ignored.
std::map<std::string, WineRead> ParseDump(const std::string& output) {
    std::map<std::string, WineRead> reads;
    std::istringstream lines(output);
    WineRead* current = nullptr;
    for (std::string line; std::getline(lines, line);) {
        // The output comes through Wine and may end its lines in CR LF. The CR is removed so that
        // the last field of a line parses cleanly.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::string what;
        fields >> what;
        if (what == "file") {
            std::string file;
            fields >> file;
            // The key is the name after the last backslash, so it matches the corpus file names in
            // the test. With no backslash, rfind gives npos, npos + 1 wraps to 0, and the whole
            // field is kept.
            current = &reads[file.substr(file.rfind('\\') + 1)];
        } else if (current && what == "tag") {
            std::string hex;
            int absent;
            fields >> hex >> absent;
            current->tag = {FromHex(hex), absent != 0};
        } else if (current && what == "num") {
            fields >> current->num;
        } else if (current && what == "item") {
            int n, pathAbsent, titleAbsent;
            std::string path, title;
            WineItem item;
            // The helper's item fields come in this order: item number, path hex, path-absent
            // flag, title hex, title-absent flag, time. The item number is read only to move past
            // it; items are stored in the order they appear.
            fields >> n >> path >> pathAbsent >> title >> titleAbsent >> item.time;
            item.path = {FromHex(path), pathAbsent != 0};
            item.title = {FromHex(title), titleAbsent != 0};
            current->items.push_back(item);
        }
    }
    return reads;
}

// Wine gives a missing key's default " " back as it is; Windows strips the
// default's trailing blanks and gives "". installplan follows Windows.
bool SameString(const WineString& wine, const std::string& planned, int* defaultDifferences) {
    // Equal bytes always agree. The default case below is the only other way to agree.
    if (wine.value == planned) return true;
    // Accepted only when Wine says the key was missing, gave back exactly one blank, and
    // installplan gave "". Each such case is counted for the summary line.
    if (wine.absent && wine.value == " " && planned.empty()) {
        ++*defaultDifferences;
        return true;
    }
    return false;
}

// Files on which Wine's reading is known or seen to differ from installplan's,
// with what installplan reads instead; all other files must read the same.
struct KnownDifference {
    // Explains the difference. It is shown through SCOPED_TRACE when the check fails.
    const char* why;
    // Runs instead of the general comparison for this file. It asserts both what Wine read and
    // what installplan read.
    std::function<void(const WineRead& wine, const Json& plan)> check;
};

const std::map<std::string, KnownDifference>& KnownDifferences() {
    // Built once, on the first call, and shared by every later lookup. Each key is a bare corpus
    // file name, as produced by ParseDump and CorpusFiles.
    static const std::map<std::string, KnownDifference> known = {
        {"utf8_with_mark.ini",
         {"Wine understands a UTF-8 byte-order mark; Windows glues it to the first line, so "
          "[OS_Language_Tag] is not found",
          [](const WineRead& wine, const Json& plan) {
              EXPECT_EQ(wine.tag.value, "ENU");
              // The tag is expected empty, and Num 0 on the next line, because the language
              // section is never reached.
              EXPECT_EQ(Text(plan["language_tag"]), "");
              EXPECT_EQ(Number(plan["num"]), 0);
          }}},
        {"hex_number.ini",
         {"Wine reads 0x2 as 2 and 0x10 as 16; Windows promises only decimal, so the project "
          "reads them as 0",
          [](const WineRead& wine, const Json& plan) {
              EXPECT_EQ(wine.num, 2);
              EXPECT_EQ(Number(plan["num"]), 0);
          }}},
        // Seen here, not settled by the rules the project's reader follows: on
        // these the reader keeps its rule and the case records what Wine does.
        {"blanks_and_tabs.ini",
         {"Time3=' 5 ': Wine skips the blank at the start of the quoted number and reads 5; "
          "the project's reader reads a value that starts with no digit as 0",
          [](const WineRead& wine, const Json& plan) {
              // Index 2 is the third item, Time3. The same index is used in the plan's items.
              EXPECT_EQ(wine.items.at(2).time, 5);
              EXPECT_EQ(Number(plan["items"].at(2)["time"]), 0);
          }}},
        {"over_long_values.ini",
         {"Time3 of 40 digits: Wine reads only its first 29 characters (1729917383); the "
          "project's reader wraps the whole number modulo 2^32 (-954437177)",
          [](const WineRead& wine, const Json& plan) {
              EXPECT_EQ(wine.items.at(2).time, 1729917383);
              EXPECT_EQ(Number(plan["items"].at(2)["time"]), -954437177);
          }}},
        {"lines_outside_sections.ini",
         {"a line \"Path1\" without '=' before Path1=real.exe: Wine takes it as a key without a "
          "value that hides the later one; for the project's reader it is no key",
          [](const WineRead& wine, const Json& plan) {
              // The earlier line without '=' makes Wine report Path1 as absent, while installplan
              // returns the later value.
              EXPECT_TRUE(wine.items.at(0).path.absent);
              EXPECT_EQ(Text(plan["items"].at(0)["path"]), "real.exe");
          }}},
        {"section_comment_with_bracket.ini",
         {"[ENUPath] ; English [US]: Wine ends the section name at the last ']' and finds no "
          "[ENUPath]; the project's reader ends it at the first ']', as the profile rules it "
          "follows say (installplan warns inline-comment either way)",
          [](const WineRead& wine, const Json& plan) {
              // Wine finds no section here, so its Num is 0. installplan finds [ENUPath] with
              // Num=1.
              EXPECT_EQ(wine.num, 0);
              EXPECT_EQ(Number(plan["num"]), 1);
          }}},
        {"utf16_big_endian.ini",
         {"UTF-16 big-endian (FE FF): Wine reads it; Windows documents only ANSI text and "
          "UTF-16 with FF FE, and the project's reader finds no section (installplan warns "
          "not-ansi)",
          [](const WineRead& wine, const Json& plan) {
              EXPECT_EQ(wine.tag.value, "ENU");
              EXPECT_EQ(wine.num, 1);
              EXPECT_EQ(Number(plan["num"]), 0);
          }}},
    };
    return known;
}

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    // If the directory cannot be opened, the list stays empty. The test's ASSERT_GE then fails and
    // names the directory.
    if (DIR* dir = opendir(PlannerBuild::Get().corpus.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // Keeps names longer than four characters that end in ".ini". A file named only ".ini"
            // is skipped.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0)
                files.push_back(name);
        }
        closedir(dir);
    }
    // readdir gives no set order. Sorting makes the helper's argument list and the test's walk
    // through the files the same on every run.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(PlannerCorpus, InstallplanReadsEveryListAsTheProfileFunctionsDo) {
    const std::vector<std::string> files = CorpusFiles();
    // At least 20 lists are required, so a missing or mostly empty corpus fails the test instead
    // of passing with nothing checked.
    ASSERT_GE(files.size(), 20u) << PlannerBuild::Get().corpus;
    WinePrefix prefix;
    // The directory must exist inside the prefix before WriteFile puts the corpus files there.
    ASSERT_EQ(std::system(("mkdir -p '" + prefix.HostPath("corpus") + "'").c_str()), 0);
    // One Wine run reads every file. It passes the helper, the language key 0409, and then each
    // file's path as Windows sees it inside the prefix.
    std::vector<std::string> args = {E2EBuild::Get().helpers + "/profile_dump.exe", "0409"};
    for (const std::string& file : files) {
        prefix.WriteFile("corpus/" + file, SlurpFile(PlannerBuild::Get().corpus + "/" + file));
        args.push_back("C:\\corpus\\" + file);
    }
    std::string output;
    // A 300-second limit covers the single run over the whole corpus. A non-zero exit stops the
    // test with the helper's output.
    ASSERT_EQ(prefix.Wine(args, 300, &output), 0) << output;
    const std::map<std::string, WineRead> reads = ParseDump(output);

    int defaultDifferences = 0, knownFiles = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // Every corpus file must have a "file" record in the dump before reads.at is used on it.
        ASSERT_EQ(reads.count(file), 1u) << output;
        const WineRead& wine = reads.at(file);
        // installplan runs on Linux over the same bytes. Locale 00000409 selects the same language
        // key that the helper was given.
        const RunOutput run = RunHostPlanner(
            {"--json", "--ini", PlannerBuild::Get().corpus + "/" + file, "--locale", "00000409"});
        const Json plan = Json::parse(run.out, nullptr, false);
        ASSERT_FALSE(plan.is_discarded()) << run.out;

        const auto known = KnownDifferences().find(file);
        // A listed file is checked only by its own check. It is counted, and none of the general
        // comparisons below run for it.
        if (known != KnownDifferences().end()) {
            SCOPED_TRACE(known->second.why);
            known->second.check(wine, plan);
            ++knownFiles;
            continue;
        }
        EXPECT_TRUE(SameString(wine.tag, Text(plan["language_tag"]), &defaultDifferences))
            << "tag " << Text(plan["language_tag"]);
        EXPECT_EQ(wine.num, Number(plan["num"]));
        // This is an ASSERT and not an EXPECT, so the loop below indexes the plan's items only
        // when both sides have the same count.
        ASSERT_EQ(wine.items.size(), plan["items"].size());
        for (size_t i = 0; i < wine.items.size(); ++i) {
            const Json& item = plan["items"][i];
            SCOPED_TRACE("item " + std::to_string(i + 1));
            EXPECT_TRUE(SameString(wine.items[i].path, Text(item["path"]), &defaultDifferences))
                << "Wine [" << wine.items[i].path.value << "] installplan ["
                << Text(item["path"]) << "]";
            EXPECT_TRUE(SameString(wine.items[i].title, Text(item["title"]), &defaultDifferences))
                << "Wine [" << wine.items[i].title.value << "] installplan ["
                << Text(item["title"]) << "]";
            EXPECT_EQ(wine.items[i].time, Number(item["time"]));
        }
    }
    // The summary shows how many files took a known path and how many values were accepted only
    // through the default-blank rule.
    std::printf("corpus: %zu install lists; %d read differently under Wine (known), %d values "
                "where Wine keeps the default's blank\n",
                files.size(), knownFiles, defaultDifferences);
}

}  // namespace
