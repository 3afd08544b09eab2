#include "planner/list_input.h"

#include "companion/whole_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include "companion/host_profile_services.h"
#endif

namespace {

#ifdef _WIN32
std::string TheCopy;  // a temporary copy the profile functions read, if any
#endif

}  // namespace

bool ReadListFile(const std::string& name, std::string& data, std::string& reason) {
    return ReadWholeFile(name, MaxListBytes, "an install list", data, reason);
}

#ifdef _WIN32
bool ServeTextToProfileFunctions(const std::string& data, std::string& profileName,
                                 std::string& reason) {
    char folder[MAX_PATH], copy[MAX_PATH];
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "ipl", 0, copy)) {
        reason = "cannot make a temporary copy of it for the profile functions";
        return false;
    }
    TheCopy = copy;
    std::FILE* out = std::fopen(copy, "wb");
    const bool written = out && std::fwrite(data.data(), 1, data.size(), out) == data.size();
    if (out && std::fclose(out) != 0) reason = "cannot write a temporary copy of it";
    if (!written || !reason.empty()) {
        reason = "cannot write a temporary copy of it for the profile functions";
        ForgetProfileCopy();
        return false;
    }
    profileName = copy;
    return true;
}

bool ServeToProfileFunctions(const std::string& name, const std::string& data,
                             std::string& profileName, std::string& reason) {
    // The profile functions look for a relative name in the Windows folder.
    char full[1024];
    const DWORD length = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
    profileName = length > 0 && length < sizeof full ? full : name;
    std::error_code error;
    if (std::filesystem::is_regular_file(profileName, error)) return true;
    // A pipe or a device: the profile functions get a copy of what was read.
    return ServeTextToProfileFunctions(data, profileName, reason);
}

void ForgetProfileCopy() {
    if (!TheCopy.empty()) DeleteFileA(TheCopy.c_str());
    TheCopy.clear();
}
#else
bool ServeToProfileFunctions(const std::string& name, const std::string& data,
                             std::string& profileName, std::string&) {
    profileName = name;
    KeepProfileFile(name, data);
    return true;
}

bool ServeTextToProfileFunctions(const std::string& data, std::string& profileName,
                                 std::string&) {
    // No file has this name: every read of it sees these bytes.
    profileName = "<install list as edited>";
    KeepProfileFile(profileName, data);
    return true;
}

void ForgetProfileCopy() {}
#endif
