// Windows error codes as text for installtrace's messages and the trace.
#pragma once

#include <windows.h>

#include <string>

// "<the system's message> (error N)", or "error N" when it has none.
std::string SystemErrorText(DWORD error);
