/*
 * Gives the planner's Wine tests their build and corpus paths and runs the host installplan
 * through a shell pipe, keeping its standard output and exit code.
 */
#include "planner_wine.h"

#include "../wine/wine_prefix.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

const PlannerBuild& PlannerBuild::Get() {
    // Built once, on the first call; the environment is read only then.
    static const PlannerBuild build{Env("INSTALLPLAN_HOST"), Env("INSTALLPLAN_EXE"),
                                    Env("INSTALLPLAN_CORPUS")};
    return build;
}

RunOutput RunHostPlanner(const std::vector<std::string>& args) {
    std::string command = ShellQuote(PlannerBuild::Get().hostPlanner);
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    RunOutput run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
    const int status = pclose(pipe);
    // A run ended by a signal reports -1, as a failed popen does.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
