// The plan as people read it, and as scripts read it.
#pragma once

#include <string>

#include "planner/plan.h"

// The plain text: the list's reading, each item, the warnings, the estimate.
std::string PlanText(const Plan& plan);

// One JSON object on one line (render_json.cpp names its fields); bytes above
// 127 in values are written one each as \u0080..\u00ff (companion/json_text.h).
std::string PlanJson(const Plan& plan);
