// Reading a trace: a bad line refuses the file with an error naming the line;
// a trace cut short anywhere is reported as incomplete, never refused and
// never a crash.
#include <gtest/gtest.h>

#include <sstream>

#include "trace_builder.h"

namespace {

using namespace tracetest;

// Splits on '\n' with getline, which drops each newline. A final line without a newline is still
// kept, and a trailing newline adds no empty entry, so "a\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Undoes Lines for newline-terminated text: every line, the last one included, gets its own '\n'.
// So Join(Lines(s)) equals s when s ends in a newline, and an empty vector gives "".
std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The sample with line n (1-based) replaced.
std::string WithLine(size_t n, const std::string& replacement) {
    // The sample is split afresh on each call, so every case edits its own copy. The index n - 1
    // must name a line the sample has; 0 or a number past its end would index outside the vector.
    std::vector<std::string> lines = Lines(SampleTrace());
    // Only one line changes. An empty replacement still leaves its newline, so the result is a
    // blank line rather than a shorter trace.
    lines[n - 1] = replacement;
    return Join(lines);
}

// Each case is a trace that is wrong in one way. Make must refuse it with an error that begins
// with the expected text, the line number included, so the reader stops at the first bad line it
// meets.
TEST(TraceReader, BadLinesAreRefusedNamingTheLine) {
    // The sample's first line, its trace-start header. Cases reuse it to make a second
    // trace-start, or edit one of its fields as JSON while keeping the rest valid.
    const std::string start = Lines(SampleTrace())[0];
    // The error texts are prefixes. The reader may add detail after them, and the loop below
    // checks only the start of each message.
    const struct {
        const char* name;
        std::string trace;
        const char* error;
    } cases[] = {
        {"empty file", "", "line 1: the file is empty"},
        {"not a trace", "hello\nworld\n", "line 1: not JSON, so not a trace"},
        {"other JSON lines", "{\"a\": 1}\n", "line 1: no \"event\": not a trace"},
        {"first line another event", "{\"event\": \"watch\", \"t\": 0, \"mode\": \"job\"}\n",
         "line 1: not a trace: the first line is watch"},
        {"not JSON", WithLine(7, "{\"event\": \"process-end\", \"t\": 0.3,"), "line 7: not JSON"},
        {"an array", WithLine(5, "[1, 2]"), "line 5: not a JSON object"},
        {"no t", WithLine(6, "{\"event\": \"process-end\", \"pid\": 1036, \"exit_code\": 0}"),
         "line 6: process-end without \"t\""},
        {"t as text", WithLine(6, "{\"event\": \"process-end\", \"t\": \"0.3\", \"pid\": 1, \"exit_code\": 0}"),
         "line 6: process-end: \"t\" is not a number"},
        {"t backwards", WithLine(9, "{\"event\": \"process-end\", \"t\": 0.1, \"pid\": 1024, \"exit_code\": 0}"),
         "line 9: process-end at t 0.1 is before the line above (t 0.29)"},
        {"missing pid", WithLine(9, "{\"event\": \"process-end\", \"t\": 0.5, \"exit_code\": 0}"),
         "line 9: process-end without \"pid\""},
        {"pid as text", WithLine(9, "{\"event\": \"process-end\", \"t\": 0.5, \"pid\": \"1024\", \"exit_code\": 0}"),
         "line 9: process-end: \"pid\" is not a whole number"},
        {"negative pid", WithLine(9, "{\"event\": \"process-end\", \"t\": 0.5, \"pid\": -4, \"exit_code\": 0}"),
         "line 9: process-end: \"pid\" is not in range"},
        {"title above a byte", WithLine(8, "{\"event\": \"window-title\", \"t\": 0.3, \"hwnd\": \"0x1\", \"title\": \"\\u20ac\"}"),
         "line 8: window-title: \"title\" holds a character above \\u00ff"},
        {"visible as text", WithLine(8, "{\"event\": \"window-shown\", \"t\": 0.3, \"hwnd\": \"0x1\", \"class\": \"A\", \"title\": \"\", \"pid\": 1, \"visible\": \"yes\"}"),
         "line 8: window-shown: \"visible\" is not true or false"},
        {"unknown watch mode", WithLine(2, "{\"event\": \"watch\", \"t\": 0.002, \"mode\": \"polling\"}"),
         "line 2: watch: \"mode\" is not \"job\" or \"snapshots\""},
        {"a second trace-start", WithLine(2, start), "line 2: a second trace-start"},
        {"after trace-end", SampleTrace() + "{\"event\": \"left-running\", \"t\": 20, \"pid\": 1, \"image\": null}\n",
         "line 28: left-running after trace-end"},
        {"blank line", WithLine(4, ""), "line 4: not JSON"},
        {"format 2", WithLine(1, "{\"event\": \"trace-start\", \"t\": 0, \"format\": 2}"),
         "line 1: trace format 2; this installtrace reads format 1"},
        {"list not base64", WithLine(1, [&] {
             // Parses the valid header, spoils only the install list's base64 text, and dumps it
             // back, so base64 decoding is the sole thing that can fail.
             json header = json::parse(start);
             header["install_list"]["base64"] = "not*base64";
             return header.dump();
         }()),
         "line 1: trace-start: install_list \"base64\" is not base64"},
        {"list size wrong", WithLine(1, [&] {
             // The base64 data still decodes to the sample's list, so only the comparison of the
             // decoded length with the declared size can refuse it. The expected error shows both
             // numbers: the bytes held and the 5 claimed.
             json header = json::parse(start);
             header["install_list"]["size"] = 5;
             return header.dump();
         }()),
         "line 1: trace-start: install_list holds 1408 bytes, its \"size\" says 5"},
        {"sequencer-end for another pid", WithLine(25, "{\"event\": \"sequencer-end\", \"t\": 14.571, \"pid\": 1108, \"exit_code\": 0}"),
         "line 25: sequencer-end for pid 1108, but the sequencer is pid 1012"},
        {"sequencer-end before its start", WithLine(3, "{\"event\": \"sequencer-end\", \"t\": 0.031, \"pid\": 1012, \"exit_code\": 0}"),
         "line 3: sequencer-end before sequencer-start"},
        {"software change unknown", WithLine(9, "{\"event\": \"software\", \"t\": 0.3, \"change\": \"renamed\", \"view\": \"32\", "
                                               "\"key\": \"k\", \"name\": null, \"version\": null, \"publisher\": null, "
                                               "\"location\": null, \"windows_installer\": false}"),
         "line 9: software: \"change\" is not \"added\", \"changed\" or \"removed\""},
        {"software view unknown", WithLine(9, "{\"event\": \"software\", \"t\": 0.3, \"change\": \"added\", \"view\": \"arm\", "
                                             "\"key\": \"k\", \"name\": null, \"version\": null, \"publisher\": null, "
                                             "\"location\": null, \"windows_installer\": false}"),
         "line 9: software: \"view\" is not \"64\", \"32\" or \"user\""},
        {"software changed without was", WithLine(9, "{\"event\": \"software\", \"t\": 0.3, \"change\": \"changed\", \"view\": \"32\", "
                                                    "\"key\": \"k\", \"name\": \"A\", \"version\": null, \"publisher\": null, "
                                                    "\"location\": null, \"windows_installer\": false}"),
         "line 9: software without \"was\""},
        {"software-watch views", WithLine(2, "{\"event\": \"software-watch\", \"t\": 0.002, \"entries\": 3, \"views\": [\"64\", 32], \"error\": null}"),
         "line 2: software-watch: \"views\" is not a list of texts"},
        {"dialog since after its line", WithLine(9, "{\"event\": \"dialog\", \"t\": 0.3, \"hwnd\": \"0x1\", \"pid\": 1036, \"title\": \"A\", "
                                                   "\"texts\": [], \"buttons\": [\"OK\"], \"since\": 0.5}"),
         "line 9: dialog: \"since\" is not a time up to the line's own"},
        {"dialog texts", WithLine(9, "{\"event\": \"dialog\", \"t\": 0.3, \"hwnd\": \"0x1\", \"pid\": 1036, \"title\": \"A\", "
                                    "\"texts\": \"Welcome\", \"buttons\": [], \"since\": 0.1}"),
         "line 9: dialog: \"texts\" is not a list of texts"},
        {"installer-busy as text", WithLine(9, "{\"event\": \"installer-busy\", \"t\": 0.3, \"pid\": 1036, \"busy\": \"yes\"}"),
         "line 9: installer-busy: \"busy\" is not true, false or null"},
        {"engine not text", WithLine(5, "{\"event\": \"process-start\", \"t\": 0.192, \"pid\": 1036, \"parent\": 1012, "
                                       "\"image\": null, \"breakaway\": false, \"engine\": 3}"),
         "line 5: process-start: \"engine\" is not text or null"},
        {"restart_pending as text", WithLine(1, [&] {
             // Sets restart_pending to the text "no". The field accepts only true, false or null.
             json header = json::parse(start);
             header["restart_pending"] = "no";
             return header.dump();
         }()),
         "line 1: trace-start: \"restart_pending\" is not true, false or null"},
        {"code page as text", WithLine(1, [&] {
             // Sets code_page to text that looks like a number. The field must be a JSON whole
             // number, so "1252" in quotes is refused.
             json header = json::parse(start);
             header["code_page"] = "1252";
             return header.dump();
         }()),
         "line 1: trace-start: \"code_page\" is not a whole number"},
        {"sequencer without path", WithLine(1, [&] {
             // Removes path from the header's sequencer object and leaves the rest of it in place.
             json header = json::parse(start);
             header["sequencer"].erase("path");
             return header.dump();
         }()),
         "line 1: trace-start: sequencer without \"path\""},
    };
    // Every case runs even after an earlier one fails, because these checks are EXPECT rather than
    // ASSERT.
    for (const auto& c : cases) {
        // All cases share one test, so SCOPED_TRACE puts the case's name on any failure inside
        // this iteration.
        SCOPED_TRACE(c.name);
        // Make receives the whole trace text at once; for these cases made.ok must be false.
        const Made made = Make(c.trace);
        EXPECT_FALSE(made.ok);
        // rfind(x, 0) looks for x only at index 0, so a result of 0 means the error starts with x.
        // Anything longer after it still passes.
        EXPECT_EQ(made.error.rfind(c.error, 0), 0u) << made.error;
        // An error must fit on one line: no newline anywhere in the message.
        EXPECT_EQ(made.error.find('\n'), std::string::npos);
    }
}

// The install list is read in the traced machine's code page: a UTF-16 list
// whose Title the run turned into code page 1251 matches the window it had.
TEST(TraceReader, TheListIsReadInTheTracedMachinesCodePage) {
    // "C:\a\a.exe", Title "установка", in UTF-16 with its byte-order mark.
    const std::u16string list = u"[OS_Language_Tag]\r\n0409=ENU\r\n[ENUPath]\r\nNum=1\r\n"
                                u"Path1=C:\\a\\a.exe\r\nTitle1=\u0443\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430\r\n"
                                u"Time1=0\r\n";
    // Builds UTF-16 little-endian bytes by hand. First comes the byte-order mark FF FE, then each
    // code unit low byte first: 'N' (0x004E) adds 0x4E and then 0x00. Every character here fits in
    // one code unit.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : list) bytes += char(c & 0xFF), bytes += char(c >> 8);
    // The same word in code page 1251, as the window's title has it.
    const std::string title1251 = "Acme \xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0";
    // Runs the same trace twice. With 1251 the header names the code page; with 0 it carries no
    // code_page field at all, and the label records the expected fallback to 1252.
    for (const int codePage : {1251, 0}) {
        SCOPED_TRACE(codePage ? "code page 1251" : "no code page: 1252");
        TraceBuilder trace(bytes);
        // The field is written only when nonzero, so the second run tests a missing field and not
        // a code page of 0.
        if (codePage) trace.Header("code_page", codePage);
        // The sequencer is pid 400. Every process below is its child or grandchild, which ties
        // each to the sequencer's run.
        trace.Watch("job").Sequencer(0.03, 400);
        // A regedit child of the sequencer that ends before the item's launcher; another follows
        // at 5.01 s, after the item's installer has ended.
        trace.Start(0.04, 404, 400, "C:\\windows\\regedit.exe").End(0.3, 404);
        // The launcher for the list's one entry, with the same path as Path1, pid 408.
        trace.Start(0.05, 408, 400, "C:\\a\\a.exe").End(1.0, 408);
        // The installer is a child of 408 and outlives its launcher by 4 s. That is the process
        // the item's follow-up must reach.
        trace.Start(0.5, 412, 408, "C:\\a\\installer.exe").End(5.0, 412);
        // The window belongs to the installer, pid 412, and its title is given in code page 1251
        // bytes. It can match the list's Title only if the list is read in that code page.
        trace.Window(1.2, "0x100", "InstallShield_Win", title1251, 412).Gone(4.9, "0x100");
        trace.Start(5.01, 420, 400, "C:\\windows\\regedit.exe").End(5.3, 420);
        // The sequencer ends at 5.02 s, after the second regedit has started, and the trace ends
        // once that regedit has finished.
        trace.SequencerEnd(5.02, 400).TraceEnd(5.31);
        const Made made = Make(trace.Text());
        ASSERT_TRUE(made.ok) << made.error;
        // The list has one entry, so the report has one item, at index 0.
        const json& item = made.report["items"][0];
        if (codePage) {
            // The title is kept as the traced machine's bytes: the same nine bytes the window
            // title carries after "Acme ".
            EXPECT_EQ(item["title"], JsonBytes("\xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0"));
            // "followed" here rests on the title match; with the 1252 reading that expectation is
            // not made.
            EXPECT_EQ(item["follow_up"]["outcome"], "followed");
            // Shown as the characters they are in 1251.
            EXPECT_NE(made.reports.html.find("&#x443;&#x441;&#x442;&#x430;&#x43D;&#x43E;&#x432;&#x43A;&#x430;"),
                      std::string::npos);
        } else {
            // One '?' for each of the title's nine characters.
            EXPECT_EQ(item["title"], "?????????");  // what a 1252 machine would have read
        }
    }
}

// The reader must skip what it does not know instead of refusing it, and the report must be the
// same as for the plain sample.
TEST(TraceReader, UnknownEventsAndFieldsAreIgnored) {
    std::vector<std::string> lines = Lines(SampleTrace());
    // begin() + 5 makes the new event the sixth line. Its t must not be earlier than the line
    // above, which the "t backwards" case shows is refused for a known event.
    lines.insert(lines.begin() + 5, "{\"event\": \"cpu-sample\", \"t\": 0.195, \"percent\": 3}");
    // Adds a field the reader does not know to the trace-end line, by a JSON round trip that keeps
    // its other fields.
    json end = json::parse(lines.back());
    end["extra"] = {1, 2, 3};
    lines.back() = end.dump();
    const Made made = Make(Join(lines));
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_TRUE(made.report["complete"]);
    // Three items, as the unchanged sample gives.
    EXPECT_EQ(made.report["items"].size(), 3u);
}

// Every prefix of the sample, cut after a whole line or in the middle of one:
// a report that says the trace is incomplete, where it ends and what ran then.
TEST(TraceReader, ATraceCutAnywhereIsReportedAsIncomplete) {
    // Built once. Every prefix below is cut from this same text, so byte offsets and line sizes
    // agree.
    const std::string sample = SampleTrace();
    const std::vector<std::string> lines = Lines(sample);
    // The byte where line n begins in the sample.
    size_t offset = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        // One past line n's newline. Lines removed the '\n', so 1 is added back.
        const size_t lineEnd = offset + lines[n].size() + 1;
        // Two cuts per line: halfway into it and just after its newline. A 40-byte line at offset
        // 100 gives cuts at 120 and 141.
        for (size_t cut : {offset + lines[n].size() / 2, lineEnd}) {
            // The cut after the last line's newline is the whole sample, which is complete, so it
            // is skipped.
            if (cut == sample.size()) continue;  // the whole trace
            SCOPED_TRACE("cut at byte " + std::to_string(cut) + " (line " + std::to_string(n + 1) + ")");
            const Made made = Make(sample.substr(0, cut));
            if (n == 0 && cut < lineEnd) {
                EXPECT_FALSE(made.ok);
                EXPECT_EQ(made.error.rfind("line 1: ", 0), 0u) << made.error;
                continue;
            }
            // ASSERT stops this iteration's test at once if no report was made, since the checks
            // below read the report.
            ASSERT_TRUE(made.ok) << made.error;
            EXPECT_FALSE(made.report["complete"]);
            // Exactly one trace-incomplete warning. Each warning is a pair, and .second holds its
            // message.
            const auto incomplete = WarningsOf(made.report, "trace-incomplete");
            ASSERT_EQ(incomplete.size(), 1u);
            EXPECT_NE(incomplete[0].second.find("the trace ends at"), std::string::npos);
            // The cut must show in all three outputs: the JSON flag, the text report and the HTML
            // report.
            EXPECT_NE(made.reports.text.find("INCOMPLETE"), std::string::npos);
            EXPECT_NE(made.reports.html.find("trace ends"), std::string::npos);
        }
        // The next line starts just after this one's newline.
        offset = lineEnd;
    }
}

// One cut checked in detail: where the trace stops and which processes were still running when it
// did.
TEST(TraceReader, WhereACutTraceEndsAndWhatRanThen) {
    const std::string sample = SampleTrace();
    const std::vector<std::string> lines = Lines(sample);
    // After line 16 item 2's installer shows its window (pid 1072).
    const Made made = Make(Join(std::vector<std::string>(lines.begin(), lines.begin() + 15)));
    ASSERT_TRUE(made.ok) << made.error;
    const std::string message = WarningsOf(made.report, "trace-incomplete")[0].second;
    // The time and "without its last line" come from the trace itself, with no trace-end to go on.
    EXPECT_NE(message.find("the trace ends at 8.85 s without its last line"), std::string::npos) << message;
    EXPECT_NE(message.find("item 2: waiting for its installer pid 1072 (fake_installer.exe)"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("still running: pid 1072 (fake_installer.exe) of item 2"), std::string::npos);
    const json& items = made.report["items"];
    // Item 2 counts as followed although its installer had not ended: installer_end stays null
    // instead of being guessed.
    EXPECT_EQ(items[1]["follow_up"]["outcome"], "followed");
    EXPECT_TRUE(items[1]["follow_up"]["installer_end"].is_null());
    // Item 3 never began before the cut, so it has no start time and no outcome.
    EXPECT_TRUE(items[2]["started"].is_null());
    EXPECT_TRUE(items[2]["follow_up"]["outcome"].is_null());
    // Without a sequencer-end line there is no sequencer exit code to report.
    EXPECT_TRUE(made.report["sequencer_exit_code"].is_null());
}

// Ten whole lines followed by zeros, as a file can look when the space was set aside but the
// writing stopped.
TEST(TraceReader, ZeroBytesAfterTheLastLineAreWhereTheWritingStopped) {
    const std::vector<std::string> lines = Lines(SampleTrace());
    const std::string cut = Join(std::vector<std::string>(lines.begin(), lines.begin() + 10));
    // 4096 zero bytes with no newline among them. The reader must not refuse them as a bad line;
    // it reports them as a line cut in the middle.
    const Made made = Make(cut + std::string(4096, '\0'));
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_FALSE(made.report["complete"]);
    EXPECT_NE(WarningsOf(made.report, "trace-incomplete")[0].second.find("cut in the middle of a line"),
              std::string::npos);
}

// The writer ended the trace but said it was incomplete; the reader must pass its reason on.
TEST(TraceReader, ATraceEndThatSaysIncompleteGivesItsReason) {
    std::vector<std::string> lines = Lines(SampleTrace());
    // Same t as in the sample, so only complete and reason differ. The reason's words must reach
    // the warning unchanged.
    lines.back() = "{\"event\": \"trace-end\", \"t\": 14.903, \"complete\": false, \"reason\": "
                   "\"the trace file could not be written: disk full\"}";
    const Made made = Make(Join(lines));
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_FALSE(made.report["complete"]);
    EXPECT_NE(WarningsOf(made.report, "trace-incomplete")[0].second.find("disk full"), std::string::npos);
}

}  // namespace
