// Reads what Windows itself reads from an executable's resources:
//   resource_probe.exe EXE OUT
// writes OUT.version.txt, the version information as GetFileVersionInfoA and
// VerQueryValueA give it ("name=value" lines), and OUT.manifest.xml, the
// application manifest (type 24, id 1) as FindResourceA and LoadResource give
// it. Exit code: 0 when both were found, 1 when either is missing (the reason
// is in OUT.version.txt as "error=..."), 2 for bad usage.
#include <windows.h>

#include <cstdio>

namespace {

// The string values a version resource of the project carries.
const char* const StringNames[] = {"Comments",         "CompanyName",   "FileDescription",
                                   "FileVersion",      "InternalName",  "LegalCopyright",
                                   "OriginalFilename", "ProductName",   "ProductVersion"};

void PrintQuad(FILE* out, const char* name, DWORD high, DWORD low) {
    std::fprintf(out, "%s=%u.%u.%u.%u\n", name, unsigned(HIWORD(high)), unsigned(LOWORD(high)),
                 unsigned(HIWORD(low)), unsigned(LOWORD(low)));
}

// Writes the fixed part and every string of the first translation; false
// when the executable has no usable version information.
bool WriteVersion(const char* exe, FILE* out) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe, &ignored);
    static char data[65536];
    if (size == 0 || size > sizeof data || !GetFileVersionInfoA(exe, 0, size, data)) {
        std::fprintf(out, "error=no version information (error %lu)\n", GetLastError());
        return false;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data, "\\", reinterpret_cast<void**>(&fixed), &length) ||
        length < sizeof *fixed || fixed->dwSignature != 0xFEEF04BD) {
        std::fprintf(out, "error=no fixed version information\n");
        return false;
    }
    PrintQuad(out, "FixedFileVersion", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    PrintQuad(out, "FixedProductVersion", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    std::fprintf(out, "FixedFileType=%lu\n", fixed->dwFileType);

    WORD* translation = nullptr;
    if (!VerQueryValueA(data, "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
        length < 2 * sizeof(WORD)) {
        std::fprintf(out, "error=no translation\n");
        return false;
    }
    std::fprintf(out, "Translation=%04x%04x\n", translation[0], translation[1]);
    for (const char* name : StringNames) {
        char path[128];
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation[0],
                      translation[1], name);
        char* value = nullptr;
        if (VerQueryValueA(data, path, reinterpret_cast<void**>(&value), &length) && length > 0)
            std::fprintf(out, "%s=%s\n", name, value);
    }
    return true;
}

// Copies the manifest resource to a file of its own; false when there is none.
bool WriteManifest(const char* exe, const char* outName, FILE* report) {
    // As data: nothing of the executable runs, and its imports are not loaded.
    HMODULE module = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        std::fprintf(report, "error=cannot load as data (error %lu)\n", GetLastError());
        return false;
    }
    bool written = false;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = found ? SizeofResource(module, found) : 0;
    if (!bytes || size == 0) {
        std::fprintf(report, "error=no manifest resource (type 24, id 1)\n");
    } else if (FILE* out = std::fopen(outName, "wb")) {
        written = std::fwrite(bytes, 1, size, out) == size;
        written = std::fclose(out) == 0 && written;
    }
    FreeLibrary(module);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: resource_probe EXE OUT\n", stderr);
        return 2;
    }
    char versionName[MAX_PATH], manifestName[MAX_PATH];
    std::snprintf(versionName, sizeof versionName, "%s.version.txt", argv[2]);
    std::snprintf(manifestName, sizeof manifestName, "%s.manifest.xml", argv[2]);
    FILE* report = std::fopen(versionName, "w");
    if (!report) return 2;
    const bool version = WriteVersion(argv[1], report);
    const bool manifest = WriteManifest(argv[1], manifestName, report);
    std::fclose(report);
    return version && manifest ? 0 : 1;
}
