// Arbitrary bytes as a trace, through the whole making of the reports: the
// reader, the install list read from the bytes in the trace, the attribution
// and the three renderers. A trace is either refused with one line that names
// the line at fault, or gives reports: report.json that parses, a page with
// no markup taken from the trace.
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
    for (unsigned char c : reports.json) Check(c < 0x80);
    for (unsigned char c : reports.html) Check(c < 0x80);
    Check(reports.html.find("<script") == std::string::npos);
    Check(!reports.text.empty());
    return 0;
}
