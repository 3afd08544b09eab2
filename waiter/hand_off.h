// The hand-off to installseq. installseq waits for the process it started (the
// launcher), then looks every half second, for about a minute, for a window of
// class InstallShield_Win whose title holds the item's Title, and waits for
// the process that owns it. So the launcher starts the command and then a
// second installwait process, the follower, which puts up such a window
// (hidden) and keeps it until the command's last process has ended; the
// launcher ends only once the window is there. The follower keeps its window
// after the command has ended until installseq has found it (its handle to the
// follower shows it), so that a command that ends at once costs half a second,
// not the minute.
#pragma once

#include <string>

#include "companion/wait_command.h"
#include "waiter/process_tree.h"

// The launcher, with the command started and running (run), or startError
// when it could not be started (run null): hands it to a follower with the
// window title, and returns once the follower's window is up: 0, or
// startError. When the follower can put up no window, it waits for
// the follower's end and returns its exit code; when no follower can be
// started, it follows the command itself.
unsigned long HandOver(const std::string& windowTitle, const WaitOptions& options, CommandRun* run,
                       DWORD startError);

// The follower (started with --hand-off): runs the command, holds the window,
// returns the command's exit code.
unsigned long FollowHandedOver(const WaitOptions& options);
