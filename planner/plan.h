// What an install run will do with an install list, and what in the list is
// likely a mistake. The values come from the configuration code (the same
// reading installseq does); the file's text is looked at (list_file.h) only
// for what that reading cannot show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/install_list.h"
#include "planner/engine.h"

struct PlanWarning {
    int item;  // 0: about the whole file
    std::string code;
    std::string message;
};

// Whether an item's command line starts a program.
enum class Starts { Yes, No, NotChecked };

// Where an item's installer engine was told from.
enum class EngineSource {
    None,     // not told: no --root, or the program is not in the image
    Command,  // the command line: msiexec runs Windows Installer
    File,     // the program's file in the image
};

struct PlannedItem {
    int number;
    std::string path;   // the command line installseq gets
    std::string title;
    std::int32_t time;
    std::string program;  // the program Windows starts for it; empty: none named
    std::string remark;   // shown after the program: why it does not start, what was not checked
    Starts starts;
    std::filesystem::path imageFile;  // with --root: the program's file here; empty: not found
    InstallerEngine engine = InstallerEngine::Unknown;
    EngineSource engineSource = EngineSource::None;
    // Its installer never shows a window of class InstallShield_Win: after it
    // ends, installseq searches a minute in vain.
    bool searchedInVain = false;
    bool waitsForAClick = false;  // its installer waits for someone to answer it
};

struct Plan {
    std::string languageKey;
    std::string keyOrigin;
    std::string tag;
    std::string section;
    std::int32_t num;
    std::vector<PlannedItem> items;
    std::vector<PlanWarning> warnings;
    double estimatedSeconds;
    double searchedInVainSeconds;  // the part of the estimate after installers with no such window
};

struct PlanInput {
    std::string data;       // the file's bytes
    std::string keyOrigin;  // where the language key came from, for the text
    std::string root;       // the folder that stands for C:\; empty: no program checks
    int bits = 32;          // the build of installseq that runs the list
    unsigned codePage = 1252;  // the ANSI code page of the image
    InstallList list;
    InstallListSource source;
};

Plan MakePlan(const PlanInput& input);
