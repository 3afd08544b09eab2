/*
 * Makes all three reports from one trace: ReadTrace parses it, AttributeRun ties its events to the
 * items, and the single RunReport feeds the text, JSON and HTML renderers; any failing step
 * returns false with its error.
 */
#include "tracer/report/report.h"

#include "tracer/report/renderers.h"
#include "tracer/report/run_report.h"
#include "tracer/report/trace.h"

bool MakeReports(const std::string& data, Reports& out, std::string& error) {
    Trace trace;
    if (!ReadTrace(data, trace, error)) return false;
    RunReport report;
    if (!AttributeRun(trace, report, error)) return false;
    out.text = RenderText(report);
    out.json = RenderJson(report);
    out.html = RenderHtml(report);
    return true;
}
