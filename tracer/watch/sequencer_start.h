// Starting the sequencer as it would be started without installtrace: the
// same current folder and environment, its own path quoted as the only text
// of its command line. It is created suspended, so that it can be put in the
// job before it runs.
#pragma once

#include <windows.h>

#include <string>

// The command line the sequencer is given.
std::string SequencerCommandLine(const std::string& path);

// False with a one-line reason (saying so when Windows requires elevation).
bool StartSequencerSuspended(const std::string& path, PROCESS_INFORMATION& started,
                             std::string& error);
