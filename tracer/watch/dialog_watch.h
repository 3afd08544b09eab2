// Windows that wait for someone: a visible top-level window of a process of
// the run whose text (its title and its child windows' texts) has not changed
// for 20 s is written as a dialog line, with its texts and its buttons, and
// again whenever its text changes and then stays 20 s. Only such windows'
// children are read, each window's at most once a second.
#pragma once

#include "tracer/watch/watch_state.h"

// How long a window's text stays the same before it is taken for a dialog.
const LONGLONG DialogQuietUs = 20000000;

// After a walk (at walkUs): reads the texts of the visible windows of the run
// that are due and writes the dialogs found.
void WatchDialogs(WatchState& state, LONGLONG walkUs);

// The window of the run that waits as a dialog now (the one that has waited
// longest), or null.
const SeenWindow* WaitingDialog(const WatchState& state);
