/*
 * Expands %NAME% variables in installwait's command through a lookup that reads this process's
 * environment, then starts the result with StartCommand. A start that fails is reported on
 * standard error with the system's text for the Windows error. TimeLimitMs turns the --time-limit
 * option into the wait that FollowCommand takes.
 */
#include "waiter/command_start.h"

#include "waiter/console_output.h"

namespace {

bool LookUpVariable(const std::string& name, std::string& value) {
    char buffer[1024];
    const DWORD length = GetEnvironmentVariableA(name.c_str(), buffer, sizeof buffer);
    // A length of 0 without ERROR_ENVVAR_NOT_FOUND is an existing, empty variable, which is
    // returned as empty text.
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    // A length below the buffer's size counts the characters written. Otherwise it is the size
    // needed, including the terminator, and that size is asked for again.
    if (length < sizeof buffer) {
        value.assign(buffer, length);
        return true;
    }
    std::string large(length, '\0');
    const DWORD written = GetEnvironmentVariableA(name.c_str(), &large[0], length);
    // The variable may have grown between the two calls. The result is then rejected rather than
    // cut short.
    if (written == 0 || written >= length) return false;
    value = large.substr(0, written);
    return true;
}

std::string SystemText(DWORD error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "";
    if (text) LocalFree(text);
    // System messages end in CR LF. Trimming that ending keeps the error on one console line, for
    // example "The system cannot find the file specified. (error 2)".
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error)
                           : message + " (error " + std::to_string(error) + ")";
}

}  // namespace

std::string ExpandedCommand(const std::string& command) {
    return ExpandVariables(command, LookUpVariable);
}

bool StartExpandedCommand(const std::string& command, CommandRun& run, DWORD& error) {
    const std::string expanded = ExpandedCommand(command);
    if (StartCommand(expanded, run, error)) return true;
    WriteLine("installwait: cannot start " + expanded + ": " + SystemText(error), true);
    return false;
}

DWORD TimeLimitMs(const WaitOptions& options) {
    // 0 means no limit, and 90 seconds gives 90000.
    return options.timeLimitSeconds ? DWORD(options.timeLimitSeconds) * 1000 : INFINITE;
}
