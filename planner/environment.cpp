#include "planner/environment.h"

#include "companion/ascii_case.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

struct Default {
    const char* name;
    const char* value;
};

// Set by Windows for every process, whoever runs it (Windows installed in
// C:\Windows, as installseq's own paths assume). The user's folders, TEMP and
// PATH depend on the account and the machine: they are not known here.
const Default Everywhere[] = {
    {"SystemRoot", "C:\\Windows"},
    {"windir", "C:\\Windows"},
    {"SystemDrive", "C:"},
    {"ProgramData", "C:\\ProgramData"},
    {"ALLUSERSPROFILE", "C:\\ProgramData"},
    {"PUBLIC", "C:\\Users\\Public"},
    {"ComSpec", "C:\\Windows\\system32\\cmd.exe"},
    {"OS", "Windows_NT"},
    {"PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
};

// The program folders a process sees: WOW64 gives a 32-bit process on 64-bit
// Windows the 32-bit ones as ProgramFiles and CommonProgramFiles.
const Default Windows64Bit64[] = {
    {"ProgramFiles", "C:\\Program Files"},
    {"CommonProgramFiles", "C:\\Program Files\\Common Files"},
    {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
    {"CommonProgramFiles(x86)", "C:\\Program Files (x86)\\Common Files"},
    {"ProgramW6432", "C:\\Program Files"},
    {"CommonProgramW6432", "C:\\Program Files\\Common Files"},
};
const Default Windows64Bit32[] = {
    {"ProgramFiles", "C:\\Program Files (x86)"},
    {"CommonProgramFiles", "C:\\Program Files (x86)\\Common Files"},
    {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
    {"CommonProgramFiles(x86)", "C:\\Program Files (x86)\\Common Files"},
    {"ProgramW6432", "C:\\Program Files"},
    {"CommonProgramW6432", "C:\\Program Files\\Common Files"},
};
const Default Windows32[] = {
    {"ProgramFiles", "C:\\Program Files"},
    {"CommonProgramFiles", "C:\\Program Files\\Common Files"},
};

template <std::size_t N>
bool Find(const Default (&table)[N], const std::string& folded, std::string& value) {
    for (const Default& entry : table)
        if (LowerAscii(entry.name) == folded) {
            value = entry.value;
            return true;
        }
    return false;
}

}  // namespace

VariableLookup RunEnvironment(int bits, bool windows64) {
#ifdef _WIN32
    (void)bits;
    (void)windows64;
    // A variable may exist and be empty: 0 with no error then.
    return [](const std::string& name, std::string& value) {
        value.clear();
        SetLastError(ERROR_SUCCESS);
        const DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
        if (size == 0) return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
        std::string buffer(size, '\0');
        const DWORD length = GetEnvironmentVariableA(name.c_str(), &buffer[0], size);
        if (length >= size) return false;  // it changed in between
        value.assign(buffer, 0, length);
        return true;
    };
#else
    return [bits, windows64](const std::string& name, std::string& value) {
        // Windows compares the names of variables without regard to case.
        const std::string folded = LowerAscii(name);
        if (Find(Everywhere, folded, value)) return true;
        if (!windows64) return Find(Windows32, folded, value);
        return bits == 32 ? Find(Windows64Bit32, folded, value)
                          : Find(Windows64Bit64, folded, value);
    };
#endif
}
