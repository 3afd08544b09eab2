#include "tracer/watch/run_inputs.h"

#include <cstdio>
#include <cstring>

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
    char locale[LocaleBufferSize] = {};
    const LocaleRead read = ReadLocaleValue(locale);
    if (read.status == ERROR_SUCCESS) {
        size_t length = 0;
        while (length < sizeof locale && locale[length] != '\0') ++length;
        fields["locale"] = JsonBytes(std::string(locale, length));
        return;
    }
    fields["locale"] = nullptr;
    if (!read.keyOpened)
        fields["locale_error"] = read.status == ERROR_FILE_NOT_FOUND
                                     ? "no such key"
                                     : JsonBytes(SystemErrorText(DWORD(read.status)));
    else if (read.status == ERROR_FILE_NOT_FOUND)
        fields["locale_error"] = "no such value";
    else if (read.status == ERROR_MORE_DATA)
        fields["locale_error"] = "the value does not fit the 32 bytes installseq reads it into";
    else
        fields["locale_error"] = JsonBytes(SystemErrorText(DWORD(read.status)));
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

// The machine's NetBIOS name, from the wide function so that no character is
// lost to the code page; as UTF-8 (a JSON string of characters, unlike the
// ANSI bytes of the other fields). Under Wine it is the host's name as
// wineboot found it when the prefix's session began (gethostname).
nlohmann::json ComputerField() {
    WCHAR name[MAX_COMPUTERNAME_LENGTH + 2];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 2;
    if (!GetComputerNameW(name, &length) || length == 0) return nullptr;
    char utf8[4 * (MAX_COMPUTERNAME_LENGTH + 2)];
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, int(length), utf8, sizeof utf8, nullptr, nullptr);
    if (bytes <= 0) return nullptr;
    return std::string(utf8, size_t(bytes));
}

// The product name the registry gives (ANSI bytes), from the 64-bit view so
// that a 32-bit installtrace reads the same as the 64-bit one.
nlohmann::json ProductNameField() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return nullptr;
    char name[256] = {};
    DWORD size = sizeof name - 1, type = 0;
    const LONG read = RegQueryValueExA(key, "ProductName", nullptr, &type, reinterpret_cast<LPBYTE>(name), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ) return nullptr;
    return JsonBytes(std::string(name, std::strlen(name)));
}

// Windows' version as the system knows it: RtlGetVersion, which GetVersionEx
// would hide behind the version a program without a manifest is told (6.2).
// Wine answers with the version the prefix is set to (10.0.19043 by default).
nlohmann::json WindowsField() {
    nlohmann::json version = nullptr;
    typedef LONG(WINAPI * RtlGetVersionFunction)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const auto getVersion =
        ntdll ? reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (getVersion && getVersion(&info) == 0) {
        char text[48];
        std::snprintf(text, sizeof text, "%lu.%lu.%lu", static_cast<unsigned long>(info.dwMajorVersion),
                      static_cast<unsigned long>(info.dwMinorVersion), static_cast<unsigned long>(info.dwBuildNumber));
        version = text;
    }
    return {{"version", version}, {"product", ProductNameField()}};
}

nlohmann::json CurrentDirectoryField() {
    char folder[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return nullptr;
    return JsonBytes(std::string(folder, length));
}

}  // namespace

std::string RunId(const SYSTEMTIME& utc) {
    char id[48];
    std::snprintf(id, sizeof id, "%04u%02u%02uT%02u%02u%02uZ-%lu", utc.wYear, utc.wMonth, utc.wDay, utc.wHour,
                  utc.wMinute, utc.wSecond, static_cast<unsigned long>(GetCurrentProcessId()));
    return id;
}

nlohmann::json RunIdentity(const SYSTEMTIME& utc) {
    return {{"computer", ComputerField()}, {"run", RunId(utc)}};
}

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
    fields["windows"] = WindowsField();
    return fields;
}
