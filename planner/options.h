// installplan's own command line: reading it apart from doing anything.
#pragma once

#include <string>

struct PlannerOptions {
    enum class Action { Plan, Help, Version } action = Action::Plan;
    std::string ini;  // empty: the default, where there is one
    std::string locale;
    bool haveLocale = false;
    std::string root;  // empty: no program checks
    bool json = false;
    // --fix: the list mended, to the standard output or to `output`.
    bool fix = false;
    std::string output;       // empty: the standard output
    std::string installwait;  // --installwait: installwait as the image names it
    int bits = 32;
    unsigned codePage = 1252;
};

// Reads the arguments; false with a one-line reason on bad usage.
bool ReadOptions(int argc, char** argv, PlannerOptions& options, std::string& error);

extern const char PlannerUsage[];
