// The process that searches for installwait's hand-off window: the one that
// started the launcher (installseq). Once its follow-up has found the window
// it opens the window's process and waits on it: a handle to this process in
// the searcher's handle table is the sign that the window has been found.
#pragma once

#include <windows.h>

// The process that started the launcher, this process's parent, opened so
// that its handle table can be read and its end waited for; null when it
// cannot be. Called while the launcher still runs.
HANDLE OpenSearcher();

// Whether searcher holds a handle to the calling process.
bool SearcherHoldsHandleToUs(HANDLE searcher);
