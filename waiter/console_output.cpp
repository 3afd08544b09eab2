/*
 * Chooses once, in OpenConsoleOutput, the two handles that WriteLine writes to: the standard
 * handles it was given, or else the console of the parent process. Attached records whether
 * attaching succeeded, and HasConsole reports it.
 */
#include "waiter/console_output.h"

#include <windows.h>

namespace {

HANDLE Output = nullptr;
HANDLE Error = nullptr;
bool Attached = false;

bool Usable(HANDLE handle) {
    // GetFileType gives FILE_TYPE_UNKNOWN for a handle that leads nowhere. Such a handle counts as
    // absent.
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void OpenConsoleOutput() {
    Output = GetStdHandle(STD_OUTPUT_HANDLE);
    Error = GetStdHandle(STD_ERROR_HANDLE);
    // A GUI program started from cmd gets no standard handles unless they are
    // redirected: it writes to the console of the process that started it.
    if (!Usable(Output) || !Usable(Error)) {
        Attached = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
        if (Attached) {
            // A redirected handle keeps its target. Only the unusable ones take the parent's
            // console.
            const HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, 0, nullptr);
            if (!Usable(Output)) Output = console;
            if (!Usable(Error)) Error = console;
        }
    }
    // If CONOUT$ could not be opened, the handle becomes null, and WriteLine then stays silent.
    if (!Usable(Output)) Output = nullptr;
    if (!Usable(Error)) Error = nullptr;
}

bool HasConsole() { return Attached || GetConsoleWindow() != nullptr; }

void WriteLine(const std::string& text, bool toError) {
    const HANDLE handle = toError ? Error : Output;
    if (!handle) return;
    // CR LF matches the line ends of the usage text.
    const std::string line = text + "\r\n";
    DWORD written = 0;
    WriteFile(handle, line.data(), DWORD(line.size()), &written, nullptr);
}
