// An install list's bytes read as installseq reads them, and planned: the one
// way both the plan and --fix (which plans each edited text again) take.
#pragma once

#include <string>

#include "planner/plan.h"

// How the list is read, whatever its bytes.
struct ListReading {
    std::string languageKey;  // as installseq derives it from the Locale
    std::string keyOrigin;    // where it came from, for the text
    std::string root;         // the folder that stands for C:\; empty: no program checks
    int bits = 32;
    unsigned codePage = 1252;
};

// What the reading gave, and the plan of it.
struct ListPlan {
    PlanInput input;
    Plan plan;
};

// Reads data as the profile functions read the file `name` and plans it;
// false with the reason when the profile functions cannot be given it. An
// empty name: text that is no file's (a list as --fix edits it).
bool PlanListBytes(const std::string& name, const std::string& data, const ListReading& reading,
                   ListPlan& planned, std::string& reason);
