// installplan --fix: the install list mended. Every change it is sure of,
// and nothing else: the fixes the warnings carry (PlanFix), the missing
// silent and no-restart switches of a known engine, and installwait before
// an item whose program never shows an InstallShield_Win window. Each change
// is an edit of the list's text (list_edit.h) that must leave the plan with
// no warning it did not have; the edited text is planned again, and mended
// again, until nothing is left to change.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "planner/list_plan.h"

struct FixSettings {
    // installwait as a Path names it before the command (quoted where it has
    // a blank); empty: none is known, and no item is run through it.
    std::string installwait;
    std::string noInstallwait;  // why none is known, for the summary
    unsigned codePage = 1252;   // of the image: a UTF-16 list is read in it
};

struct FixedList {
    std::string data;                  // the list as mended
    std::vector<std::string> changes;  // "Title2: lower-cased", one per change made
    std::vector<std::string> notMade;  // "Path6: not changed: ...", one per change left out
    std::vector<std::string> notes;    // what the summary says besides
    int rounds = 0;                    // plans of edited text that made changes
};

// Plans a text of the list; false with the reason when it cannot.
using ListPlanner =
    std::function<bool(const std::string& data, ListPlan& planned, std::string& reason)>;

// The most rounds of changes: each round makes at most one change per key, and
// a change leads to another only a few times (a comment moved, then the
// switches added, then installwait put before it).
const int MaxFixRounds = 8;

// Mends data; false with the reason when a plan cannot be made or the changes
// do not settle within MaxFixRounds (a fault: nothing is to be written then).
bool FixList(const std::string& data, const ListPlanner& planner, const FixSettings& settings,
             FixedList& fixed, std::string& reason);

// The lines for the standard error: one per change made or left out, the
// notes, and the total.
std::string FixSummary(const FixedList& fixed);

// installwait in the image with --root: the list's folder,
// C:\sysprep\installwait.exe, as that image holds it (names without regard
// to case); what a Path writes for it, or empty with the reason.
std::string InstallwaitInImage(const std::string& root, int bits, unsigned codePage,
                               std::string& why);

// What a Path writes for installwait given as a Windows path: the path,
// quoted when it has a blank; empty with the reason when it cannot be one.
std::string InstallwaitNamed(const std::string& windowsPath, std::string& why);
