// The platform services the configuration code calls, for the companions on a
// host that is not Windows: profile reads over real files, with the project's
// own profile reader, and a registry that holds nothing, so the language key
// comes from the caller (installplan's --locale, the trace's Locale value) or
// is the default.
#include <cstdio>
#include <map>
#include <string>

#include "companion/host_profile_services.h"
#include "platform/profile/profile_reader.h"
#include "platform/windows_services.h"

namespace {

std::map<std::string, std::string>& KeptFiles() {
    static std::map<std::string, std::string> kept;
    return kept;
}

// The whole file: the bytes kept for it, or as read now into `read`; nullptr
// when it cannot be read (then the reads give their defaults, as for a
// missing file on Windows).
const std::string* FileBytes(const char* fileName, std::string& read) {
    if (!fileName) return nullptr;
    const auto kept = KeptFiles().find(fileName);
    if (kept != KeptFiles().end()) return &kept->second;
    read.clear();
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file) return nullptr;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) read.append(chunk, got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok ? &read : nullptr;
}

}  // namespace

void KeepProfileFile(const std::string& fileName, const std::string& bytes) {
    KeptFiles()[fileName] = bytes;
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out,
                               DWORD outSize, LPCSTR fileName) {
    std::string read;
    const std::string* data = FileBytes(fileName, read);
    return ProfileReadString(data ? data->data() : nullptr, data ? data->size() : 0, section, key,
                             defaultValue, out, outSize);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    std::string read;
    const std::string* data = FileBytes(fileName, read);
    return ProfileReadInt(data ? data->data() : nullptr, data ? data->size() : 0, section, key,
                          defaultValue);
}

LPSTR lstrcpynA(LPSTR out, LPCSTR in, int maxCount) {
    if (maxCount <= 0) return out;
    int i = 0;
    for (; i < maxCount - 1 && in[i] != '\0'; ++i) out[i] = in[i];
    out[i] = '\0';
    return out;
}

// No registry on this side: every key is missing.
LSTATUS RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, PHKEY result) {
    if (result) *result = nullptr;
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) {
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegCloseKey(HKEY) { return ERROR_INVALID_HANDLE; }
