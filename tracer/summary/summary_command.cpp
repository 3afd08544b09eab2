#include "tracer/summary/summary_command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "companion/whole_file.h"
#include "tracer/report/renderers.h"
#include "tracer/report/run_report.h"
#include "tracer/summary/renderers.h"

namespace fs = std::filesystem;

namespace {

// As installtrace --report: far beyond a long run's few MB a file is no trace.
const std::size_t MaxTraceBytes = std::size_t(256) << 20;

struct FoundTrace {
    fs::path file;
    fs::path folder;      // the folder given it was found under
    std::string machine;  // its folder relative to that one ("." for the folder itself)
};

// A folder's own name, also when given as "." or with a slash at the end.
std::string FolderName(const fs::path& folder) {
    std::error_code error;
    fs::path path = fs::absolute(folder, error).lexically_normal();
    if (path.filename().empty()) path = path.parent_path();
    return path.filename().u8string();
}

// The folders given, less those that are another one given or inside one:
// their traces would be found twice.
std::vector<fs::path> DistinctFolders(const std::vector<std::string>& folders) {
    std::vector<fs::path> canonical;
    for (const std::string& folder : folders) {
        std::error_code error;
        fs::path path = fs::weakly_canonical(folder, error);
        canonical.push_back(error ? fs::absolute(folder, error).lexically_normal() : path);
    }
    const auto within = [](const fs::path& inner, const fs::path& outer) {
        const fs::path relative = inner.lexically_relative(outer);
        return !relative.empty() && *relative.begin() != "..";
    };
    std::vector<fs::path> kept;
    for (size_t i = 0; i < folders.size(); ++i) {
        bool dropped = false;
        for (size_t k = 0; k < folders.size() && !dropped; ++k)
            dropped = k != i && within(canonical[i], canonical[k]) &&
                      (canonical[i] != canonical[k] || k < i);  // of two alike, the first stays
        if (!dropped) kept.push_back(fs::path(folders[i]));
    }
    return kept;
}

// Calls fold for every trace.jsonl under folder, at any depth, in the order of
// their paths, as the walk meets them: only the entries of the folders being
// walked are held, never a list of every trace. Links to folders are not
// followed (a loop would never end); a subfolder that cannot be listed is
// named in unlisted and passed over.
template <typename Fold>
void WalkTraces(const fs::path& dir, std::vector<std::string>& unlisted, const Fold& fold) {
    std::vector<std::string> subfolders;
    bool trace = false;
    std::error_code error;
    fs::directory_iterator it(dir, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (fs::is_directory(it->symlink_status(typeError)))
            subfolders.push_back(it->path().filename().string());
        else if (it->path().filename() == "trace.jsonl" && it->is_regular_file(typeError))
            trace = true;
    }
    if (error) unlisted.push_back(dir.u8string() + ": " + error.message());
    if (trace) fold(dir / "trace.jsonl");
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& name : subfolders) WalkTraces(dir / name, unlisted, fold);
}

// A path for an href: relative to the summary's folder, '/' between parts,
// every byte but the unreserved ones percent-encoded.
std::string Link(const fs::path& target, const fs::path& out) {
    std::error_code error;
    fs::path relative = fs::relative(target, out, error);
    if (error || relative.empty()) relative = fs::absolute(target, error);
    const std::string text = relative.generic_u8string();
    std::string link = relative.is_absolute() ? "file://" + std::string(text[0] == '/' ? "" : "/") : "";
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::strchr("-._~/", c)) {
            link += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            link += hex;
        }
    }
    return link;
}

// The machine's report.html: the one next to its trace when there is one (the
// run wrote it, or --report did), else one the summary writes under
// out/reports/, never into the machine's folder. "" when it cannot be written.
std::string ReportFor(const FoundTrace& found, const RunReport& report, const fs::path& out,
                      const std::string& prefix, std::string& warning) {
    const fs::path beside = found.file.parent_path() / "report.html";
    std::error_code error;
    if (fs::is_regular_file(beside, error)) return Link(beside, out);
    const fs::path dir = out / "reports" / fs::u8path(prefix) / fs::u8path(found.machine);
    fs::create_directories(dir, error);
    if (error ||
        !WriteWholeFile(dir / "report.txt", RenderText(report), warning) ||
        !WriteWholeFile(dir / "report.json", RenderJson(report), warning) ||
        !WriteWholeFile(dir / "report.html", RenderHtml(report), warning)) {
        if (error) warning = dir.string() + ": " + error.message();
        return "";
    }
    return Link(dir / "report.html", out);
}

// The files being written: the three outputs that hold every machine under
// names of their own until they are whole, and the parts streamed per machine
// (summary.json's machines, summary.html's rows). Whatever is left of them
// goes when the summary fails.
struct Outputs {
    fs::path out;
    std::FILE* csv = nullptr;
    std::FILE* machines = nullptr;  // summary.json's per_machine, a line each
    std::FILE* rows = nullptr;      // summary.html's matrix, a row each
    bool streamed = true;           // every machine's part was written
    std::string error;

    fs::path Part(const char* name) const { return out / (std::string(name) + ".part"); }
    std::FILE* Open(const char* name) {
        std::FILE* file = std::fopen(Part(name).string().c_str(), "w+b");
        if (!file && error.empty()) error = Part(name).string() + ": " + std::strerror(errno);
        return file;
    }
    bool Close(std::FILE*& file, const char* name) {
        const bool ok = file && !std::ferror(file) && std::fclose(file) == 0;
        file = nullptr;
        if (!ok && error.empty()) error = Part(name).string() + ": cannot be written";
        return ok;
    }
    ~Outputs() {
        for (std::FILE* file : {csv, machines, rows})
            if (file) std::fclose(file);
        std::error_code ignored;
        for (const char* name : {"summary.csv", "summary.json", "summary.html", "summary-machines.json",
                                 "summary-rows.html"})
            fs::remove(Part(name), ignored);
    }
};

void WriteMachine(Outputs& outputs, const Fleet& fleet, const MachineRow& row, const RunReport* report,
                  TextMachines& text) {
    const std::string csv = SummaryCsvRows(fleet, row, report);
    const std::string json = SummaryJsonMachine(fleet, row);
    const std::string html = SummaryHtmlRow(fleet, row);
    outputs.streamed = outputs.streamed && std::fputs(csv.c_str(), outputs.csv) >= 0 &&
                       std::fputs(json.c_str(), outputs.machines) >= 0 &&
                       std::fputs(html.c_str(), outputs.rows) >= 0;
    AddTextMachine(text, fleet, row);
}

// Reads, attributes and folds one machine's trace, and writes its part of
// each file.
void FoldTrace(Fleet& fleet, const FoundTrace& found, const std::string& prefix, Outputs& outputs,
               TextMachines& text) {
    const std::string traceName = found.file.u8string();
    const std::string folderName =
        found.machine == "." ? FolderName(found.folder) : found.machine;
    std::string data, error;
    Trace trace;
    RunReport report;
    if (!ReadWholeFile(found.file.string(), MaxTraceBytes, "a trace", data, error) ||
        !ReadTrace(data, trace, error) || !AttributeRun(trace, report, error)) {
        WriteMachine(outputs, fleet, AddUnreadable(fleet, traceName, folderName, error), nullptr, text);
        return;
    }
    data.clear();
    data.shrink_to_fit();
    std::string warning;
    const std::string link = ReportFor(found, report, outputs.out, prefix, warning);
    if (!warning.empty()) std::fprintf(stderr, "installtrace: %s\n", warning.c_str());
    WriteMachine(outputs, fleet, AddMachine(fleet, report, traceName, folderName, link), &report, text);
}

// Puts a whole output in place of the one before, if any.
bool Commit(const fs::path& part, const fs::path& name, std::string& error) {
    std::error_code failure;
    fs::rename(part, name, failure);
    if (failure) {
        // Where a rename does not replace a file.
        fs::remove(name, failure);
        fs::rename(part, name, failure);
    }
    if (failure) error = name.string() + ": " + failure.message();
    return !failure;
}

}  // namespace

int SummaryCommand(const std::vector<std::string>& folders, std::string out, std::string& error) {
    std::error_code failure;
    for (const std::string& folder : folders) {
        if (fs::is_directory(folder, failure)) continue;
        error = folder + (fs::exists(folder, failure) ? ": not a folder" : ": no such folder");
        return 2;
    }
    if (out.empty()) {
        if (folders.size() > 1) {
            error = "--summary of several folders needs --out DIR";
            return 2;
        }
        out = folders[0];
    }
    if (fs::exists(out, failure) && !fs::is_directory(out, failure)) {
        error = out + " is not a folder";
        return 2;
    }
    fs::create_directories(out, failure);
    if (failure) {
        error = out + ": " + failure.message();
        return 2;
    }
    const fs::path dir(out);
    Outputs outputs;
    outputs.out = dir;
    outputs.csv = outputs.Open("summary.csv");
    outputs.machines = outputs.Open("summary-machines.json");
    outputs.rows = outputs.Open("summary-rows.html");
    if (!outputs.error.empty()) {
        error = outputs.error;
        return 2;
    }
    std::fputs(SummaryCsvHeader().c_str(), outputs.csv);
    Fleet fleet;
    TextMachines text;
    const std::vector<fs::path> distinct = DistinctFolders(folders);
    for (size_t f = 0; f < distinct.size(); ++f) {
        // With several folders, each one's reports go under a name of its own.
        const std::string prefix =
            distinct.size() > 1 ? std::to_string(f + 1) + "-" + FolderName(distinct[f]) : std::string();
        WalkTraces(distinct[f], fleet.unlistedFolders, [&](const fs::path& file) {
            const std::string machine = file.parent_path().lexically_relative(distinct[f]).generic_u8string();
            FoldTrace(fleet, FoundTrace{file, distinct[f], machine}, prefix, outputs, text);
        });
    }
    for (const std::string& unlisted : fleet.unlistedFolders)
        std::fprintf(stderr, "installtrace: cannot list %s\n", unlisted.c_str());
    if (fleet.traces == 0) {
        error = "no trace.jsonl under " + folders[0] + (folders.size() > 1 ? " or the other folders" : "");
        return 2;
    }
    const std::string summary = SummaryText(fleet, text);
    std::FILE* json = outputs.Open("summary.json");
    std::FILE* html = json ? outputs.Open("summary.html") : nullptr;
    bool written = outputs.streamed && json && html && WriteSummaryJson(json, fleet, outputs.machines) &&
                   WriteSummaryHtml(html, fleet, outputs.rows);
    written = outputs.Close(json, "summary.json") && written;
    written = outputs.Close(html, "summary.html") && written;
    written = outputs.Close(outputs.csv, "summary.csv") && written;
    if (!written) {
        error = !outputs.error.empty() ? outputs.error : out + ": the summary cannot be written";
        return 2;
    }
    if (!Commit(outputs.Part("summary.csv"), dir / "summary.csv", error) ||
        !Commit(outputs.Part("summary.json"), dir / "summary.json", error) ||
        !Commit(outputs.Part("summary.html"), dir / "summary.html", error) ||
        !WriteWholeFile(dir / "summary.txt", summary, error))
        return 2;
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    std::fflush(stdout);
    return FleetExitCode(fleet);
}
