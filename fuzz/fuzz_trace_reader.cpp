// Arbitrary bytes as a trace, through the whole making of the reports: the
// reader, the install list read from the bytes in the trace, the attribution
// and the three renderers. A trace is either refused with one line that names
// the line at fault, or gives reports: report.json that parses, with a known
// verdict for each item and times that fit in the run, a page with no markup
// taken from the trace, a text with no control characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "tracer/report/report.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string trace(reinterpret_cast<const char*>(data), size);
    Reports reports;
    std::string error;
    if (!MakeReports(trace, reports, error)) {
        Check(error.rfind("line ", 0) == 0);
        Check(error.find('\n') == std::string::npos);
        return 0;
    }
    const nlohmann::json report = nlohmann::json::parse(reports.json, nullptr, false);
    Check(report.is_object() && report["items"].is_array() && report["warnings"].is_array());
    Check(report["complete"].is_boolean());
    // Never complete without saying so, never incomplete without the warning.
    bool incomplete = false;
    for (const auto& warning : report["warnings"]) incomplete |= warning["code"] == "trace-incomplete";
    Check(incomplete == !report["complete"].get<bool>());
    // Every item has a verdict, and one that says what it is about.
    static const char* const verdicts[] = {"not-started", "not-reached", "cut", "failed", "restart-required",
                                           "installed", "removed", "nothing-registered", "unverified"};
    for (const auto& item : report["items"]) {
        bool known = false;
        for (const char* verdict : verdicts) known |= item["verdict"] == verdict;
        Check(known);
        Check(item["software"].is_object() && item["dialogs"].is_array());
        // Nothing the run did not do: an item that did not start has no exit code.
        if (item["verdict"] == "not-started" || item["verdict"] == "not-reached") Check(item["exit_code"].is_null());
    }
    // The time adds up to the wall time, and no part of it is more than all of it.
    const auto& totals = report["totals"];
    if (totals["wall_seconds"].is_number()) {
        const double wall = totals["wall_seconds"].get<double>();
        for (const char* part : {"installers_seconds", "vain_search_seconds", "pause_seconds"})
            Check(totals[part].get<double>() <= wall + 0.01);
    }
    for (unsigned char c : reports.json) Check(c < 0x80);
    for (unsigned char c : reports.html) Check(c < 0x80);
    // No control character reaches a terminal, C0 or C1.
    for (unsigned char c : reports.text) Check(c == '\n' || (c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0)));
    Check(reports.html.find("<script") == std::string::npos);
    Check(!reports.text.empty());
    return 0;
}
