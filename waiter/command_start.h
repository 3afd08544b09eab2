// Starting installwait's command: its %NAME% variables expanded, a start that
// fails said where a console can see it.
#pragma once

#include <windows.h>

#include <string>

#include "companion/wait_command.h"
#include "waiter/process_tree.h"

// The command with %NAME% of every variable that exists replaced.
std::string ExpandedCommand(const std::string& command);

// Starts the expanded command suspended in its job (StartCommand). When it
// cannot start, writes why and gives the Windows error.
bool StartExpandedCommand(const std::string& command, CommandRun& run, DWORD& error);

// --time-limit in milliseconds; INFINITE without one.
DWORD TimeLimitMs(const WaitOptions& options);

