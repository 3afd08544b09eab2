// The live status line on the console while the run goes on: the current item,
// how long it has run, its process, the title of a window it shows. Only when
// standard output is a console; nothing of it reaches the trace or a report.
#pragma once

#include "tracer/watch/watch_state.h"

void OpenStatusLine(StatusLine& status);
// Shows the state of the run now; writes only when the text changed.
void UpdateStatusLine(WatchState& state, LONGLONG leftRunningDeadlineUs);
// Wipes the line, so that what is printed next starts on a clean line.
void CloseStatusLine(StatusLine& status);
