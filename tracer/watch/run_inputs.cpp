#include "tracer/watch/run_inputs.h"

#include <cstdio>

#include "companion/json_text.h"
#include "config/install_list.h"
#include "tracer/report/base64.h"
#include "tracer/watch/restart_markers.h"
#include "tracer/watch/system_text.h"

namespace {

// An install list larger than this is not copied into the trace.
const DWORD MaxRecordedListBytes = 4 * 1024 * 1024;

// The Locale value exactly as installseq reads it: the same key, access and
// zero-filled buffer; its bytes up to the first zero.
void AddLocale(nlohmann::json& fields) {
    HKEY international;
    const LONG opened = RegOpenKeyExA(HKEY_USERS, ".Default\\Control Panel\\International", 0,
                                      KEY_QUERY_VALUE, &international);
    if (opened != ERROR_SUCCESS) {
        fields["locale"] = nullptr;
        fields["locale_error"] =
            opened == ERROR_FILE_NOT_FOUND ? "no such key" : JsonBytes(SystemErrorText(opened));
        return;
    }
    char locale[LocaleBufferSize] = {};
    DWORD size = sizeof locale;
    const LONG read = RegQueryValueExA(international, "Locale", nullptr, nullptr,
                                       reinterpret_cast<LPBYTE>(locale), &size);
    RegCloseKey(international);
    if (read == ERROR_SUCCESS) {
        size_t length = 0;
        while (length < sizeof locale && locale[length] != '\0') ++length;
        fields["locale"] = JsonBytes(std::string(locale, length));
        return;
    }
    fields["locale"] = nullptr;
    if (read == ERROR_FILE_NOT_FOUND)
        fields["locale_error"] = "no such value";
    else if (read == ERROR_MORE_DATA)
        fields["locale_error"] = "the value does not fit the 32 bytes installseq reads it into";
    else
        fields["locale_error"] = JsonBytes(SystemErrorText(read));
}

// The install list file's bytes, or why they cannot be read.
nlohmann::json InstallListField() {
    nlohmann::json list = {{"path", JsonBytes(ProfileFile)}, {"size", nullptr}, {"base64", nullptr}};
    HANDLE file = CreateFileA(ProfileFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        list["error"] = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                            ? "no such file"
                            : JsonBytes(SystemErrorText(error));
        return list;
    }
    LARGE_INTEGER size;
    std::string bytes;
    if (!GetFileSizeEx(file, &size)) {
        list["error"] = JsonBytes(SystemErrorText(GetLastError()));
    } else if (size.QuadPart > MaxRecordedListBytes) {
        list["size"] = size.QuadPart;
        list["error"] = "the file is larger than the 4 MiB installtrace records";
    } else {
        bytes.resize(size_t(size.QuadPart));
        DWORD got = 0;
        if (!bytes.empty() && (!ReadFile(file, &bytes[0], DWORD(bytes.size()), &got, nullptr) ||
                               got != bytes.size())) {
            list["error"] = JsonBytes(SystemErrorText(GetLastError()));
        } else {
            list["size"] = bytes.size();
            list["base64"] = EncodeBase64(bytes);
        }
    }
    CloseHandle(file);
    return list;
}

nlohmann::json SequencerField(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    nlohmann::json size = nullptr;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return {{"path", JsonBytes(path)}, {"size", size}};
}

nlohmann::json CurrentDirectoryField() {
    char folder[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return nullptr;
    return JsonBytes(std::string(folder, length));
}

}  // namespace

nlohmann::json TraceStartFields(const std::string& sequencerPath, LONGLONG clockUs,
                                const SYSTEMTIME& utc) {
    char when[32];
    std::snprintf(when, sizeof when, "%04u-%02u-%02uT%02u:%02u:%02uZ", utc.wYear, utc.wMonth,
                  utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
    nlohmann::json fields = {
        {"format", 1},
        {"installtrace", INSTALLSEQ_VERSION},
        {"bits", int(sizeof(void*) * 8)},
        {"utc", when},
        {"clock_us", clockUs},
        {"sequencer", SequencerField(sequencerPath)},
        {"current_directory", CurrentDirectoryField()},
    };
    AddLocale(fields);
    fields["install_list"] = InstallListField();
    // The code page all text of the trace is in: the reports read the list's
    // bytes with it.
    fields["code_page"] = GetACP();
    AddRestartMarkers(fields);
    return fields;
}
