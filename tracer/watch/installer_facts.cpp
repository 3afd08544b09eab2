#include "tracer/watch/installer_facts.h"

#include <cstring>

#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "planner/engine.h"

namespace {

// The image file read through one cached block: detection reads a few bytes
// here and there (headers, resources, and NSIS's search every 512 bytes).
struct ImageFile {
    HANDLE handle;
    ULONGLONG blockStart;
    DWORD blockLength;
    bool failed;  // a read came back short: the file changed, or the disk failed
    unsigned char block[8192];
};

bool LoadBlock(ImageFile& file, ULONGLONG offset) {
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(offset - offset % sizeof file.block);
    DWORD got = 0;
    if (!SetFilePointerEx(file.handle, at, nullptr, FILE_BEGIN) ||
        !ReadFile(file.handle, file.block, sizeof file.block, &got, nullptr)) {
        got = 0;
    }
    file.blockStart = ULONGLONG(at.QuadPart);
    file.blockLength = got;
    return offset < file.blockStart + got;
}

bool ReadImage(const void* context, std::uint64_t offset, std::size_t length, unsigned char* out) {
    ImageFile& file = *const_cast<ImageFile*>(static_cast<const ImageFile*>(context));
    while (length > 0) {
        if ((offset < file.blockStart || offset >= file.blockStart + file.blockLength) &&
            !LoadBlock(file, offset)) {
            file.failed = true;
            return false;
        }
        const size_t from = size_t(offset - file.blockStart);
        const size_t part = length < file.blockLength - from ? length : file.blockLength - from;
        std::memcpy(out, file.block + from, part);
        out += part;
        offset += part;
        length -= part;
    }
    return true;
}

// The image's path is the one Windows gives, with System32 for a 64-bit
// program: the 32-bit installtrace reads it with the file system's
// redirection off, or it would read SysWOW64's file of that name.
HANDLE OpenImage(HANDLE process, const std::string& image) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    PVOID redirection = nullptr;
    const bool unredirected = sizeof(void*) == 4 && Wow64DisableWow64FsRedirection(&redirection);
    HANDLE file = INVALID_HANDLE_VALUE;
    wchar_t wide[1024];
    DWORD size = sizeof wide / sizeof wide[0];
    if (process && QueryFullProcessImageNameW(process, 0, wide, &size))
        file = CreateFileW(wide, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        file = CreateFileA(image.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (unredirected) Wow64RevertWow64FsRedirection(redirection);
    return file;
}

nlohmann::json EngineOfFile(HANDLE process, const std::string& image) {
    ImageFile file{};
    file.handle = OpenImage(process, image);
    if (file.handle == INVALID_HANDLE_VALUE) return nullptr;
    nlohmann::json engine;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file.handle, &size)) {
        const InstallerEngine found =
            DetectEngine(ByteSource{std::uint64_t(size.QuadPart), ReadImage, &file});
        if (!file.failed) engine = EngineName(found);
    }
    CloseHandle(file.handle);
    return engine;
}

}  // namespace

bool IsMsiexec(const std::string& image) { return LowerAscii(FileNameOf(image)) == "msiexec.exe"; }

nlohmann::json EngineField(EngineCache& cache, HANDLE process, const std::string& image) {
    if (image.empty()) return nullptr;
    if (IsMsiexec(image)) return "msi";
    const std::string key = LowerAscii(image);
    auto known = cache.find(key);
    if (known != cache.end()) return known->second;
    const nlohmann::json engine = EngineOfFile(process, image);
    // A file that cannot be read now may be readable for the next process.
    if (!engine.is_null()) cache[key] = engine;
    return engine;
}

nlohmann::json InstallerBusyNow() {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "Global\\_MSIExecute");
    if (mutex) {
        CloseHandle(mutex);
        return true;
    }
    const DWORD error = GetLastError();
    // A mutex that may not be opened is still there: held.
    if (error == ERROR_ACCESS_DENIED) return true;
    return error == ERROR_FILE_NOT_FOUND ? nlohmann::json(false) : nlohmann::json();
}
