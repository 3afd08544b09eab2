#include "tracer/report/report.h"

// Placeholder until the attribution lands: every trace is refused.
bool MakeReports(const std::string&, Reports&, std::string& error) {
    error = "line 1: reports are not built yet";
    return false;
}
