// installplan.exe under Wine predicts what installseq.exe then does, item by
// item, for the command lines people get wrong: quotes the profile functions
// remove, a quote left open, environment variables, bare program names (beside
// installseq.exe, on PATH, in the system folder, nowhere), System32 and
// Sysnative under WOW64, and a folder with a letter beyond ASCII. Every item
// that starts shows its installer window at once, so no item costs the minute
// of searching; items that start nothing cost nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "companion/json_text.h"
#include "planner_wine.h"
#include "wine_prefix.h"

namespace {

using Json = nlohmann::json;

// A fake installer under another name, whose window titled `label` comes at once.
std::string Launch(const std::string& program, const std::string& label) {
    return program + " " + ItemLog + " " + label + " " + label + " 0 1500";
}

// The launcher that starts the fake installer from its own folder, System32
// (which a 32-bit launcher started from there may see as SysWOW64).
std::string LaunchFromSystem32(const std::string& program, const std::string& label) {
    return program + " " + ItemLog + " " + label + " exit:0 " + label + " 0 1500";
}

struct StagedItem {
    std::string label;  // what the helper logs when it starts; "" when nothing can
    std::string path;   // Path as written in the file (bytes of code page 1252)
    // installplan's warnings for the item, sorted, " "-separated, for each build.
    std::string codes32, codes64;
    // What installseq does: started or not, for the 32-bit and the 64-bit build.
    bool starts32, starts64;
    // What installplan predicts: "yes", "no", or "unchecked" where it cannot look.
    const char* predicted32;
    const char* predicted64;
};

const std::vector<StagedItem>& StagedItems() {
    static const std::vector<StagedItem> items = {
        // The profile functions remove the outer quotes: the program's name
        // then holds a quote, and nothing starts.
        {"q1", "\"C:\\sysprep\\fake_installer.exe\" C:\\sysprep\\log.txt q1 q1 0 1500 \"InstallShield_Win\"",
         "quotes-stripped", "quotes-stripped", false, false, "no", "no"},
        // Another pair of quotes around the whole value is the fix.
        {"q2", "\"\"C:\\sysprep\\fake_installer.exe\" C:\\sysprep\\log.txt q2 q2 0 1500 \"InstallShield_Win\"\"",
         "", "", true, true, "yes", "yes"},
        // Windows does not document an unclosed quote; under Wine nothing starts.
        {"u1", "\"" + Launch("C:\\sysprep\\fake_installer.exe", "u1"), "unbalanced-quote",
         "unbalanced-quote", false, false, "no", "no"},
        {"e1", Launch("%SystemDrive%\\sysprep\\fake_installer.exe", "e1"), "env-var-not-expanded",
         "env-var-not-expanded", false, false, "no", "no"},
        // The argument reaches the program as written.
        {"e2", "C:\\sysprep\\fake_installer.exe C:\\sysprep\\log.txt e2 e2-%TEMP% 0 1500",
         "env-var-in-arguments", "env-var-in-arguments", true, true, "yes", "yes"},
        // Bare names: beside installseq.exe and on PATH, where installplan cannot
        // look (not checked, no warning); in the system folder; nowhere.
        {"b1", Launch("besidetool", "b1"), "", "", true, true, "unchecked", "unchecked"},
        {"b2", Launch("pathtool", "b2"), "", "", true, true, "unchecked", "unchecked"},
        {"b3", Launch("systool", "b3"), "", "", true, true, "yes", "yes"},
        {"", Launch("nosuchtool", "b4"), "", "", false, false, "unchecked", "unchecked"},
        // What only the 64-bit System32 holds: the 32-bit build sees SysWOW64 for
        // System32 and the real one as Sysnative; the 64-bit build has no Sysnative.
        {"w1", LaunchFromSystem32("C:\\Windows\\System32\\only64.exe", "w1"), "wow64-redirected", "", false,
         true, "no", "yes"},
        {"w2", LaunchFromSystem32("C:\\Windows\\Sysnative\\only64.exe", "w2"), "", "program-not-found", true,
         false, "yes", "no"},
        // A folder named with a letter beyond ASCII: the list's byte for it in
        // code page 1252 names the folder; its UTF-8 bytes name another.
        {"n1", Launch("C:\\sysprep\\M\xFCller\\fake_installer.exe", "n1"), "", "", true, true,
         "yes", "yes"},
        {"", Launch("C:\\sysprep\\M\xC3\xBCller\\fake_installer.exe", "n2"), "program-not-found",
         "program-not-found", false, false, "no", "no"},
        // A dot in a folder before the first blank does not end the program.
        {"d1", Launch("C:\\sysprep\\Acme.Tools v2\\fake_installer.exe", "d1"),
         "path-unquoted-spaces", "path-unquoted-spaces", true, true, "yes", "yes"},
    };
    return items;
}

std::string PathIni(const std::vector<StagedItem>& items) {
    std::string ini = "[OS_Language_Tag]\r\n0409=ENU\r\n[ENUPath]\r\nNum=" +
                      std::to_string(items.size()) + "\r\n";
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string title = items[i].label.empty() ? "none" : items[i].label;
        ini += "Path" + n + "=" + items[i].path + "\r\nTitle" + n + "=" + title + "\r\nTime" + n +
               "=-1\r\n";
    }
    return ini;
}

void Copy(const std::string& from, const std::string& to) {
    ASSERT_EQ(std::system(("mkdir -p \"$(dirname '" + to + "')\" && cp '" + from + "' '" + to + "'")
                              .c_str()),
              0)
        << to;
}

const char* Prediction(const Json& item) {
    return item["starts"].is_null() ? "unchecked" : item["starts"] == true ? "yes" : "no";
}

TEST(PlannerPrediction, InstallplanPredictsWhatEachItemStarts) {
    const int bits = ExecutableBits(E2EBuild::Get().installseq);
    const std::vector<StagedItem>& items = StagedItems();
    WinePrefix prefix;
    prefix.PrepareSysprep(PathIni(items));
    const std::string helper = E2EBuild::Get().helpers + "/fake_installer.exe";
    Copy(E2EBuild::Get().installseq, prefix.HostPath("sysprep/installseq.exe"));
    Copy(helper, prefix.HostPath("sysprep/besidetool.exe"));
    Copy(helper, prefix.HostPath("onpath/pathtool.exe"));
    Copy(helper, prefix.HostPath("windows/system32/systool.exe"));
    Copy(helper, prefix.HostPath("windows/syswow64/systool.exe"));
    // Only the 64-bit System32 holds only64.exe.
    Copy(E2EBuild::Get().helpers + "/bad_launcher.exe", prefix.HostPath("windows/system32/only64.exe"));
    Copy(helper, prefix.HostPath("windows/system32/fake_installer.exe"));
    Copy(helper, prefix.HostPath("windows/syswow64/fake_installer.exe"));
    Copy(helper, prefix.HostPath("sysprep/M\xC3\xBCller/fake_installer.exe"));
    Copy(helper, prefix.HostPath("sysprep/Acme.Tools v2/fake_installer.exe"));
    ASSERT_EQ(prefix.Wine({"reg", "add", "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                           "/v", "PATH", "/t", "REG_EXPAND_SZ", "/d",
                           "C:\\windows\\system32;C:\\windows;C:\\onpath", "/f"},
                          60),
              0);
    prefix.WaitForAll();

    std::string output;
    const int planned = prefix.Wine({PlannerBuild::Get().windowsPlanner, "--root", "C:\\",
                                     "--bits", std::to_string(bits), "--json"},
                                    120, &output);
    EXPECT_EQ(planned, 1) << output;
    const Json plan = Json::parse(output, nullptr, false);
    ASSERT_FALSE(plan.is_discarded()) << output;
    ASSERT_EQ(plan["items"].size(), items.size()) << output;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(prefix.Wine({"C:\\sysprep\\installseq.exe"}, 120), 0);
    // Every item that starts shows its window at once: none costs the minute
    // of searching that would push the run past a minute.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 55.0);
    prefix.WaitForAll();
    const std::vector<std::string> labels = StartedLabels(prefix.Log());
    const std::set<std::string> startedLabels(labels.begin(), labels.end());

    for (size_t i = 0; i < items.size(); ++i) {
        const StagedItem& item = items[i];
        SCOPED_TRACE("item " + std::to_string(i + 1) + ": " + item.path);
        const bool starts = bits == 32 ? item.starts32 : item.starts64;
        EXPECT_EQ(!item.label.empty() && startedLabels.count(item.label) == 1, starts);
        // Where installplan can tell, it tells what installseq did.
        const char* predicted = Prediction(plan["items"][i]);
        EXPECT_STREQ(predicted, bits == 32 ? item.predicted32 : item.predicted64);
        if (std::string(predicted) != "unchecked") {
            EXPECT_EQ(std::string(predicted) == "yes", starts);
        }
        std::set<std::string> codes;
        for (const Json& w : plan["warnings"])
            if (w["item"] == int(i + 1)) codes.insert(w["code"].get<std::string>());
        std::string joined;
        for (const std::string& code : codes) joined += (joined.empty() ? "" : " ") + code;
        EXPECT_EQ(joined, bits == 32 ? item.codes32 : item.codes64);
    }
    // The program gets an environment variable as it was written.
    for (const LogEvent& event : prefix.Log()) {
        if (event.event == "launcher-start" && event.label == "e2") {
            EXPECT_NE(event.detail.find("%TEMP%"), std::string::npos) << event.detail;
        }
    }
}

// The input that once ended installplan.exe with an uncaught exception: a
// value with a lone CR and a long tail, which the profile functions end at
// the CR.
TEST(PlannerPrediction, ALoneCrBeforeALongTailIsPlanned) {
    WinePrefix prefix;
    prefix.PrepareSysprep("[OS_Language_Tag]\r\n0409=ENU\r\n[ENUPath]\r\nNum=1\r\nPath1=a.exe\r" +
                          std::string(300, '0') + "\r\nTitle1=a\r\n");
    std::string output;
    EXPECT_EQ(prefix.Wine({PlannerBuild::Get().windowsPlanner, "--json"}, 120, &output), 0)
        << output;
    const Json plan = Json::parse(output, nullptr, false);
    ASSERT_FALSE(plan.is_discarded()) << output;
    EXPECT_EQ(plan["items"][0]["path"], "a.exe");
}

// A list saved as UTF-8 with its mark: Wine's profile functions skip the
// mark (and installseq.exe under Wine runs the list); Windows's do not. One
// reading, one answer: installplan.exe shows the tag and the item it read,
// says what Windows would make of the mark, and warns of no missing tag.
TEST(PlannerPrediction, AUtf8MarkIsReadAsTheProfileFunctionsHereReadIt) {
    WinePrefix prefix;
    prefix.PrepareSysprep("\xEF\xBB\xBF[OS_Language_Tag]\r\n0409=ENU\r\n[ENUPath]\r\nNum=1\r\n"
                          "Path1=a.exe\r\nTitle1=a\r\n");
    std::string output;
    EXPECT_EQ(prefix.Wine({PlannerBuild::Get().windowsPlanner, "--json"}, 120, &output), 1)
        << output;
    const Json plan = Json::parse(output, nullptr, false);
    ASSERT_FALSE(plan.is_discarded()) << output;
    EXPECT_EQ(plan["language_tag"], "ENU");
    ASSERT_EQ(plan["items"].size(), 1u);
    ASSERT_EQ(plan["warnings"].size(), 1u) << output;
    EXPECT_EQ(plan["warnings"][0]["code"], "utf8-bom");
    EXPECT_NE(plan["warnings"][0]["message"].get<std::string>().find("found the tag"),
              std::string::npos);
}

}  // namespace
