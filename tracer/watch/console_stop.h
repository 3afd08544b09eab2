// Ctrl+C, Ctrl+Break, closing the console, logging off, shutting down: the
// watching loop is asked to end; it writes what it can and returns. installseq
// and its installers are not touched: installseq is a GUI program with no
// console, so these signals never reach it or the items it starts.
#pragma once

#include <windows.h>

// From now on the console's signals post StopKey to port.
void WatchConsoleSignals(HANDLE port);
// The port is about to be closed: signals no longer post to it.
void StopPostingConsoleSignals();
// Why installtrace was asked to end, or null.
const char* ConsoleStopReason();
