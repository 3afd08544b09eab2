// installwait: runs an item's command so that installseq follows all of it.
//   installwait [--title TEXT] [--time-limit SECONDS] COMMAND LINE
// A Windows GUI-subsystem program like installseq: started by installseq it
// shows no window or console; --help and errors reach a console it was started
// from.
#include <windows.h>

#include <string>

#include "companion/command_line.h"
#include "companion/ascii_case.h"
#include "companion/wait_command.h"
#include "config/install_list.h"
#include "waiter/command_start.h"
#include "waiter/console_output.h"
#include "waiter/hand_off.h"

namespace {

const char Usage[] =
    "usage: installwait [--title TEXT] [--time-limit SECONDS] COMMAND LINE\r\n"
    "\r\n"
    "Runs COMMAND LINE, an item of installseq's install list, and follows every process it\r\n"
    "starts until the last of them has ended, so that installseq waits for all of it and\r\n"
    "searches no minute in vain after it. As an item's Path:\r\n"
    "  Path4=C:\\sysprep\\installwait.exe msiexec /i C:\\sysprep\\app.msi /qn\r\n"
    "\r\n"
    "The command is started as written, with %NAME% replaced where a variable NAME exists\r\n"
    "(other % text stays). installwait hands the item over to installseq with a hidden\r\n"
    "window of class InstallShield_Win whose title holds the item's Title, read from\r\n"
    "C:\\sysprep\\path.ini as installseq reads it (the items whose Path is this command\r\n"
    "line; a Title with a letter A-Z never matches and is left out). With no such item it\r\n"
    "waits for the command itself, and installseq then searches its minute after it.\r\n"
    "\r\n"
    "  --title TEXT          the window's title instead of the list's Titles\r\n"
    "  --time-limit SECONDS  end the command's processes when it runs longer (exit code\r\n"
    "                        1460); an installer ended halfway may leave its work half done\r\n"
    "  --help, --version\r\n"
    "\r\n"
    "Exit code: the command's own; 1460 when its time limit ran out; 87 for bad usage; the\r\n"
    "Windows error of a command that cannot be started (2: not found, 193: not a program).";

// Where the arguments begin in installwait's own command line: after its own
// program name as Windows found it, else after the first word.
std::string OwnArguments(const std::string& commandLine) {
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string own = LowerAscii(FileNameOf(std::string(path, length < sizeof path ? length : 0)));
    const ProgramSplit split = SplitCommandLine(commandLine);
    for (size_t i = 0; i < split.candidates.size(); ++i)
        if (LowerAscii(FileNameOf(split.candidates[i])) == own)
            return commandLine.substr(split.candidateEnds[i]);
    return split.candidateEnds.empty() ? "" : commandLine.substr(split.candidateEnds[0]);
}

// The title of the window that hands the item over, from the install list;
// false when no item of the list is this command line.
bool ListTitle(const std::string& commandLine, std::string& title) {
    LoadInstallList();
    return HandOffTitle(TheInstallList, commandLine, title);
}

unsigned long RunInstallWait(const std::string& commandLine) {
    OpenConsoleOutput();
    WaitOptions options;
    std::string error;
    if (!ReadWaitOptions(OwnArguments(commandLine), options, error)) {
        WriteLine("installwait: " + error, true);
        return WaitExitBadUsage;
    }
    if (options.help) {
        WriteLine(Usage, false);
        return 0;
    }
    if (options.version) {
        WriteLine("installwait " INSTALLSEQ_VERSION, false);
        return 0;
    }
    if (!options.handOff.empty()) return FollowHandedOver(options);
    // The command runs first: nothing of the hand-off stands between it and
    // the item before.
    CommandRun run;
    DWORD startError = 0;
    const bool started = StartExpandedCommand(options.command, run, startError);
    if (started) ResumeCommand(run);
    std::string title = options.title;
    if (options.titleGiven || ListTitle(commandLine, title))
        return HandOver(title, options, started ? &run : nullptr, startError);
    return started ? FollowCommand(run, TimeLimitMs(options)) : startError;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return int(RunInstallWait(GetCommandLineA()));
}
