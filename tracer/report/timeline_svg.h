// The timeline of report.html, drawn in SVG.
#pragma once

#include <string>

#include "tracer/report/run_report.h"

// One <svg> element; its classes are styled by the page.
std::string TimelineSvg(const RunReport& report);
