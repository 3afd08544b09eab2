// The three reports of an attributed run.
#pragma once

#include <string>

#include "tracer/report/run_report.h"

std::string RenderText(const RunReport& report);  // report.txt, also printed
std::string RenderJson(const RunReport& report);  // report.json
std::string RenderHtml(const RunReport& report);  // report.html, one self-contained page
