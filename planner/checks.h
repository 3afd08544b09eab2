// The families of checks MakePlan runs, each in a file of its own:
//   checks_file.cpp     the file's encoding, its section lines, duplicates
//   checks_list.cpp     the tag, the list section, Num, keys beyond Num
//   checks_item.cpp     each item's Path, Title and Time as written
//   checks_program.cpp  the program each item starts, and where it is found
//   checks_installer.cpp  what that program is (a program at all, an installer
//                       engine) and how the engine behaves in a run
#pragma once

#include <string>
#include <vector>

#include "planner/image.h"
#include "planner/list_file.h"
#include "planner/plan.h"

// What every check looks at, and where its warnings go.
struct CheckContext {
    const PlanInput& input;
    const ListFile& file;
    const ListSection* tagSection;   // [OS_Language_Tag], or nullptr
    const ListSection* listSection;  // the list the run reads, or nullptr
    const Image* image;              // with --root: the image to look programs up in
    std::vector<PlanWarning>& warnings;

    void Warn(int item, const char* code, const std::string& message) const {
        warnings.push_back(PlanWarning{item, code, message});
    }
};

extern const char TagSectionName[];

// Whether the file's text cannot be read as lines at all (UTF-16 that the
// profile functions do not take): then the other checks name no causes.
bool TextUnreadable(const ListFile& file);

void CheckFileText(const CheckContext& context);
void CheckList(const CheckContext& context);
void CheckItemValues(const CheckContext& context, const PlannedItem& item);
void CheckProgram(const CheckContext& context, PlannedItem& item);
void CheckInstaller(const CheckContext& context, PlannedItem& item);

// Shared wording.
std::string Quote(const std::string& text);
std::string Trimmed(const std::string& text);  // blanks around it removed
