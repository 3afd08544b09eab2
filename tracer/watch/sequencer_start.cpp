/*
 * Builds the quoted command line, creates the process suspended and, on failure, turns the last
 * error into the one-line reason, with its own wording for error 740.
 */
#include "tracer/watch/sequencer_start.h"

#include <vector>

#include "tracer/watch/system_text.h"

namespace {

// ERROR_ELEVATION_REQUIRED: the program's manifest asks for administrator
// rights that installtrace's process does not have (not in mingw-w64's headers).
const DWORD ElevationRequired = 740;

}  // namespace

std::string SequencerCommandLine(const std::string& path) { return "\"" + path + "\""; }

bool StartSequencerSuspended(const std::string& path, PROCESS_INFORMATION& started,
                             std::string& error) {
    std::string text = SequencerCommandLine(path);
    // CreateProcessA takes a writable char buffer, so the text is copied and zero-terminated here.
    std::vector<char> commandLine(text.begin(), text.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // No handles are inherited; null environment and folder give the child installtrace's own.
    if (CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                       nullptr, nullptr, &startup, &started)) {
        return true;
    }
    // Read at once, before any other call can change the last error.
    const DWORD code = GetLastError();
    if (code == ElevationRequired) {
        error = "cannot start " + path +
                ": Windows requires elevation to start it (error 740); run installtrace from a "
                "prompt started as administrator";
    } else {
        error = "cannot start " + path + ": " + SystemErrorText(code);
    }
    return false;
}
