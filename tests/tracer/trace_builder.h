// Traces for the reports' tests, written the way installtrace writes them
// (text fields are bytes, each written as the character of its number):
// TraceBuilder writes events one by one; PlayRun plays a whole run of
// installseq over fake items (its order, its waits, its searches every
// 500 ms) and writes what a watcher would have seen of it.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "companion/json_text.h"
#include "tests/common/host_command.h"
#include "tracer/report/base64.h"
#include "tracer/report/report.h"

namespace tracetest {

using nlohmann::json;

// The trace of a real run kept with the tests (data/sample_run.jsonl).
inline std::string SampleTrace() { return SlurpFile(SAMPLE_TRACE); }

struct ListItem {
    std::string path;
    std::string title;
    int time = 0;
};

// An install list for the English key 0409, with these items.
inline std::string InstallListText(const std::vector<ListItem>& items) {
    std::string text = "[OS_Language_Tag]\r\n0409=ENU\r\n0407=GER\r\n[ENUPath]\r\nNum=" +
                       std::to_string(items.size()) + "\r\n";
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        text += "Path" + n + "=" + items[i].path + "\r\nTitle" + n + "=" + items[i].title +
                "\r\nTime" + n + "=" + std::to_string(items[i].time) + "\r\n";
    }
    return text;
}

class TraceBuilder {
public:
    explicit TraceBuilder(const std::string& installList,
                          std::optional<std::string> locale = std::nullopt) {
        json header = {{"event", "trace-start"}, {"t", 0.0}, {"format", 1},
                       {"installtrace", "1.0.0"}, {"bits", 32}, {"utc", "2024-06-03T09:14:07Z"},
                       {"clock_us", 1000000},
                       {"sequencer", {{"path", "C:\\tools\\installseq.exe"}, {"size", 21504}}},
                       {"current_directory", "C:\\tools"}};
        header["locale"] = locale ? json(*locale) : json(nullptr);
        if (!locale) header["locale_error"] = "no such value";
        header["install_list"] = {{"path", "C:\\sysprep\\path.ini"},
                                  {"size", installList.size()},
                                  {"base64", EncodeBase64(installList)}};
        Add(header);
    }

    TraceBuilder& Watch(const std::string& mode, const std::string& reason = "") {
        json line = {{"event", "watch"}, {"t", 0.001}, {"mode", mode}};
        if (!reason.empty()) line["reason"] = reason;
        return Add(line);
    }
    TraceBuilder& Sequencer(double t, unsigned pid) {
        return Add({{"event", "sequencer-start"}, {"t", t}, {"pid", pid},
                    {"command_line", "C:\\tools\\installseq.exe"}});
    }
    TraceBuilder& SequencerEnd(double t, unsigned pid, unsigned code = 0) {
        return Add({{"event", "sequencer-end"}, {"t", t}, {"pid", pid}, {"exit_code", code}});
    }
    TraceBuilder& Start(double t, unsigned pid, std::optional<unsigned> parent,
                        std::optional<std::string> image, bool breakaway = false) {
        return Add({{"event", "process-start"}, {"t", t}, {"pid", pid},
                    {"parent", parent ? json(*parent) : json(nullptr)},
                    {"image", image ? JsonBytes(*image) : json(nullptr)}, {"breakaway", breakaway}});
    }
    TraceBuilder& End(double t, unsigned pid, std::optional<std::uint32_t> code = 0u) {
        return Add({{"event", "process-end"}, {"t", t}, {"pid", pid},
                    {"exit_code", code ? json(*code) : json(nullptr)}});
    }
    TraceBuilder& Window(double t, const std::string& hwnd, const std::string& className,
                         const std::string& title, std::optional<unsigned> pid,
                         bool visible = true) {
        return Add({{"event", "window-shown"}, {"t", t}, {"hwnd", hwnd}, {"class", JsonBytes(className)},
                    {"title", JsonBytes(title)}, {"pid", pid ? json(*pid) : json(nullptr)},
                    {"visible", visible}});
    }
    TraceBuilder& Retitle(double t, const std::string& hwnd, const std::string& title) {
        return Add({{"event", "window-title"}, {"t", t}, {"hwnd", hwnd}, {"title", JsonBytes(title)}});
    }
    TraceBuilder& Gone(double t, const std::string& hwnd) {
        return Add({{"event", "window-gone"}, {"t", t}, {"hwnd", hwnd}});
    }
    TraceBuilder& LeftRunning(double t, unsigned pid, const std::string& image) {
        return Add({{"event", "left-running"}, {"t", t}, {"pid", pid}, {"image", JsonBytes(image)}});
    }
    // A field of the first line (code_page, restart_pending, ...).
    TraceBuilder& Header(const std::string& field, const json& value) {
        lines_[0][field] = value;
        return *this;
    }
    // A field more on the line written last (a process-start's engine, say).
    TraceBuilder& With(const std::string& field, const json& value) {
        lines_.back()[field] = value;
        return *this;
    }
    TraceBuilder& SoftwareWatch(double t, const std::vector<std::string>& views = {"64", "32", "user"},
                                int entries = 120, const std::string& error = "") {
        return Add({{"event", "software-watch"}, {"t", t}, {"entries", entries}, {"views", views},
                    {"error", error.empty() ? json(nullptr) : json(error)}});
    }
    // An installed program's entry that appeared, changed or went.
    TraceBuilder& Software(double t, const std::string& change, const std::string& key,
                           std::optional<std::string> name, std::optional<std::string> version = std::nullopt,
                           const std::string& view = "32", std::optional<std::string> publisher = "Acme") {
        const auto text = [](const std::optional<std::string>& value) {
            return value ? JsonBytes(*value) : json(nullptr);
        };
        json line = {{"event", "software"}, {"t", t}, {"change", change}, {"view", view},
                     {"key", JsonBytes(key)}, {"name", text(name)}, {"version", text(version)},
                     {"publisher", text(publisher)}, {"location", nullptr},
                     {"windows_installer", key.rfind("{", 0) == 0}};
        if (change == "changed")
            line["was"] = {{"name", text(name)}, {"version", nullptr}, {"publisher", text(publisher)},
                           {"location", nullptr}};
        return Add(line);
    }
    TraceBuilder& InstallerBusy(double t, unsigned pid, std::optional<bool> busy) {
        return Add({{"event", "installer-busy"}, {"t", t}, {"pid", pid},
                    {"busy", busy ? json(*busy) : json(nullptr)}});
    }
    TraceBuilder& Dialog(double t, const std::string& hwnd, unsigned pid, const std::string& title,
                         const std::vector<std::string>& texts, const std::vector<std::string>& buttons,
                         double since) {
        json textList = json::array(), buttonList = json::array();
        for (const std::string& text : texts) textList.push_back(JsonBytes(text));
        for (const std::string& button : buttons) buttonList.push_back(JsonBytes(button));
        return Add({{"event", "dialog"}, {"t", t}, {"hwnd", hwnd}, {"pid", pid}, {"title", JsonBytes(title)},
                    {"texts", textList}, {"buttons", buttonList}, {"since", since}});
    }
    TraceBuilder& TraceEnd(double t, bool complete = true, const std::string& reason = "") {
        json line = {{"event", "trace-end"}, {"t", t}, {"complete", complete}};
        if (!complete) line["reason"] = reason;
        return Add(line);
    }
    // The latest t written so far.
    double Latest() const {
        double latest = 0;
        for (const json& line : lines_) latest = std::max(latest, line["t"].get<double>());
        return latest;
    }
    TraceBuilder& Add(const json& line) {
        lines_.push_back(line);
        return *this;
    }

    // The lines in the order of their t (stable), as a watcher writes them.
    std::string Text() const {
        std::vector<json> sorted = lines_;
        std::stable_sort(sorted.begin() + 1, sorted.end(), [](const json& a, const json& b) {
            return a["t"].get<double>() < b["t"].get<double>();
        });
        std::string text;
        for (const json& line : sorted) text += line.dump(-1, ' ', true) + "\n";
        return text;
    }

private:
    std::vector<json> lines_;
};

// One item of a played run and what its program does.
struct FakeItem {
    std::string path;
    std::string title;
    int time = 0;
    bool starts = true;
    std::string image;          // the program's full path; empty: the path's first word
    double runs = 0.02;         // seconds the item's own process lives
    unsigned exitCode = 0;
    // The installer the item's process leaves running, showing an
    // InstallShield_Win window: none when windowTitle is empty.
    std::string windowTitle;
    std::string windowClass = "InstallShield_Win";
    double windowAfter = 0.1;   // seconds from the item's start to the window
    double installerRuns = 2;   // seconds the window (and its process) stays
    unsigned installerExit = 0;
    std::string installerImage = "C:\\setup\\installer.exe";
};

struct PlayedRun {
    TraceBuilder trace;  // more lines may be added before its Text()
    std::vector<std::optional<unsigned>> itemPids;  // per item: its own process
    std::vector<std::optional<unsigned>> installerPids;
    double end = 0;  // when the sequencer ended
};

// The watcher sees a window at its next walk, four times a second.
inline double Walk(double t) { return std::ceil(t * 4 + 1e-9) / 4 + 0.003; }

// installseq over the items: the sys_hide.reg import, then each item (its
// process, 500 ms, searches every 500 ms up to 120 for a matching window, the
// wait for its process, the pause), then the arunonce.reg import.
inline PlayedRun PlayRun(const std::vector<FakeItem>& items, const std::string& mode = "job") {
    std::vector<ListItem> list;
    for (const FakeItem& item : items) list.push_back(ListItem{item.path, item.title, item.time});
    PlayedRun run{TraceBuilder(InstallListText(list)), {}, {}, 0};
    TraceBuilder& trace = run.trace;
    trace.Watch(mode, mode == "job" ? "" : "the sequencer is in a job already");
    const unsigned sequencer = 400;
    unsigned pid = 500, hwnd = 0x10010;
    double t = 0.03;
    trace.Sequencer(t, sequencer);
    trace.Start(t + 0.01, pid, sequencer, "C:\\windows\\regedit.exe").End(t + 0.3, pid);
    pid += 4;
    t += 0.02;
    for (const FakeItem& item : items) {
        if (!item.starts) {
            run.itemPids.push_back(std::nullopt);
            run.installerPids.push_back(std::nullopt);
            t += std::max(0, item.time) + 0.001;
            continue;
        }
        const unsigned own = pid;
        pid += 4;
        std::string image = item.image;
        if (image.empty()) image = item.path.substr(0, item.path.find(' '));
        trace.Start(t, own, sequencer, image).End(t + item.runs, own, item.exitCode);
        run.itemPids.push_back(own);
        const double ended = t + item.runs;
        double followEnd = ended + 60.3;
        std::optional<unsigned> installer;
        if (!item.windowTitle.empty()) {
            installer = pid;
            pid += 4;
            const double shown = t + item.windowAfter, gone = shown + item.installerRuns;
            const std::string handle = "0x" + [&] {
                char text[16];
                std::snprintf(text, sizeof text, "%X", hwnd++);
                return std::string(text);
            }();
            trace.Start(t + 0.005, *installer, own, item.installerImage)
                .Window(Walk(shown), handle, item.windowClass, item.windowTitle, *installer)
                .Gone(Walk(gone), handle)
                .End(gone + 0.002, *installer, item.installerExit);
            std::string folded = item.windowTitle;
            for (char& c : folded)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            for (int k = 1; k <= 120; ++k) {
                const double search = ended + 0.5 * k;
                if (shown <= search && search < gone && item.windowClass == "InstallShield_Win" &&
                    folded.find(item.title) != std::string::npos) {
                    followEnd = gone + 0.002;
                    break;
                }
            }
        }
        run.installerPids.push_back(installer);
        t = followEnd + std::max(0, item.time) + 0.001;
    }
    trace.Start(t, pid, sequencer, "C:\\windows\\regedit.exe").End(t + 0.3, pid);
    trace.SequencerEnd(t + 0.01, sequencer);
    run.end = t + 0.01;
    trace.TraceEnd(trace.Latest() + 0.01);
    return run;
}

// The reports of a trace, with report.json parsed; fails the test when the
// trace is refused.
struct Made {
    bool ok = false;
    std::string error;
    Reports reports;
    json report;
};

inline Made Make(const std::string& trace) {
    Made made;
    made.ok = MakeReports(trace, made.reports, made.error);
    if (made.ok) made.report = json::parse(made.reports.json);
    return made;
}

// The warnings of report.json with this code, as (item, message).
inline std::vector<std::pair<json, std::string>> WarningsOf(const json& report,
                                                            const std::string& code) {
    std::vector<std::pair<json, std::string>> found;
    for (const json& warning : report["warnings"])
        if (warning["code"] == code) found.push_back({warning["item"], warning["message"]});
    return found;
}

}  // namespace tracetest
