// The job object that announces every process of the run on the port: each new
// process, each end, and when none is left. It lets a process leave it
// (breakaway) and never ends one: closing it, or installtrace ending, leaves
// every process of the run running.
#pragma once

#include <string>

#include "tracer/watch/watch_state.h"

// A job whose messages go to port with JobKey; false with the reason.
bool CreateRunJob(HANDLE port, HANDLE& job, std::string& reason);

// Handles one job message (message, pid) from the port.
void HandleJobMessage(WatchState& state, DWORD message, DWORD pid);
