// A helper of installtrace's Wine tests that stands for another installation
// under way: it creates a named mutex (Windows Installer's, Global\_MSIExecute,
// which Wine's own msiexec never creates) and holds it until a file appears.
//   hold_mutex.exe NAME READY_FILE RELEASE_FILE LIMIT_MS
// It writes READY_FILE once it holds the mutex, and ends when RELEASE_FILE
// exists or after LIMIT_MS.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    HANDLE mutex = CreateMutexA(nullptr, TRUE, argv[1]);
    if (!mutex) return 1;
    HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(ready);
    const DWORD limit = std::strtoul(argv[4], nullptr, 10);
    for (const DWORD start = GetTickCount();
         GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < limit;) {
        Sleep(20);
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}
