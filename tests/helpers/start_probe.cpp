// Starts each command line given the way installseq starts an item, and writes
// what came of it:
//   start_probe.exe RESULTFILE COMMANDLINE...
// One line per command line: "COMMANDLINE<TAB>started EXITCODE" when the start
// succeeded (the process is waited for, at most 30 s), or
// "COMMANDLINE<TAB>error LASTERROR" when CreateProcessA failed. A GUI program,
// like installseq, so that what it starts meets the same conditions.
#include <windows.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    HANDLE results = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (results == INVALID_HANDLE_VALUE) return 3;
    for (int i = 2; i < argc; ++i) {
        // The same call as an item's start: no application name, the whole
        // text as the command line, a zeroed start-up record, no flags.
        char commandLine[1024];
        lstrcpynA(commandLine, argv[i], sizeof commandLine);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        char line[1200];
        if (CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &process)) {
            DWORD code = STILL_ACTIVE;
            WaitForSingleObject(process.hProcess, 30000);
            GetExitCodeProcess(process.hProcess, &code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            wsprintfA(line, "%s\tstarted %lu\r\n", argv[i], code);
        } else {
            wsprintfA(line, "%s\terror %lu\r\n", argv[i], GetLastError());
        }
        DWORD written;
        WriteFile(results, line, lstrlenA(line), &written, nullptr);
    }
    CloseHandle(results);
    return 0;
}
