// Where installwait's help and error lines go. Like installseq it is a GUI
// program: started by installseq it has no console and says nothing; started
// from a console, or with its output redirected, it writes there.
#pragma once

#include <string>

// Finds where lines can go: the standard handles installwait was given, else
// the console of the process that started it (attached). Called once, first.
void OpenConsoleOutput();

// Whether installwait has a console of its own now (attached): a console
// command it starts then shares it instead of getting a new, hidden one.
bool HasConsole();

// Writes text and a line end to the standard output (toError: the standard
// error); nothing when there is nowhere to write.
void WriteLine(const std::string& text, bool toError);
