#include "tracer/report/traced_list.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/profile/code_pages.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cstdlib>

#include "platform/profile/profile_reader.h"
#endif

namespace {

// A new, empty file of the scratch folder that no one else is given. Windows'
// profile functions look for a name without a folder in the Windows folder,
// so the name is always a full path.
bool MakeScratchFile(std::string& name) {
#ifdef _WIN32
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > sizeof folder) return false;
    char file[MAX_PATH + 1];
    if (GetTempFileNameA(folder, "itr", 0, file) == 0) return false;
    name = file;
    return true;
#else
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/installtrace.XXXXXX";
    const int descriptor = mkstemp(&pattern[0]);
    if (descriptor < 0) return false;
    close(descriptor);
    name = pattern;
    return true;
#endif
}

bool WriteWhole(const std::string& name, const std::string& bytes) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// The key as installseq derives it from the value it read. The trace holds the
// value up to its first zero byte: one of 32 bytes fitted the buffer with no
// terminator (installseq still takes its fifth to eighth characters), while
// LanguageKeyFromLocale takes its text as a value stored with a terminator,
// which at 32 characters would not have fitted; its first 31 give the same key.
void KeyFromTrace(const TraceHeader& header, TracedList& out,
                  char (&key)[LanguageKeyCapacity + 1]) {
    if (!header.locale) {
        std::strcpy(key, DefaultLanguageKey);
        out.keyOrigin = "(the default: the Locale was not read" +
                        (header.localeError.empty() ? std::string() : ", " + header.localeError) + ")";
        return;
    }
    const std::string value = header.locale->substr(0, LocaleBufferSize - 1);
    LanguageKeyFromLocale(value.c_str(), key);
    out.keyOrigin = "(from Locale \"" + *header.locale + "\")";
}

bool IsUtf16(const std::optional<std::string>& bytes) {
    return bytes && bytes->size() >= 2 && (*bytes)[0] == '\xFF' && (*bytes)[1] == '\xFE';
}

// The code page a UTF-16 list is read in: the traced machine's. The project's
// profile reader turns it as Windows did there; Windows' own profile
// functions (installtrace --report on Windows) use this machine's.
void ChooseCodePage(const TraceHeader& header, TracedList& out) {
    out.codePage = FindSingleByteCodePage(header.codePage);
    if (!out.codePage) {
        out.codePage = FindSingleByteCodePage(1252);
        if (IsUtf16(header.listBytes))
            out.codePageNote = "the traced machine's code page, " + std::to_string(header.codePage) +
                               ", is not one this installtrace knows (874, 1250 to 1258): the UTF-16 list "
                               "was read in 1252, so its text may differ from what the run read";
    }
#ifdef _WIN32
    if (IsUtf16(header.listBytes) && GetACP() != header.codePage)
        out.codePageNote = "this machine's code page, " + std::to_string(GetACP()) +
                           ", is not the traced machine's, " + std::to_string(header.codePage) +
                           ": the UTF-16 list was read in this machine's, so its text may differ "
                           "from what the run read (make the reports on Linux to read it as the run did)";
#else
    ProfileSetCodePage(out.codePage->id);
#endif
}

// The lists read last, by what they were read from (the Locale value, the
// file's bytes, the code page): installtrace --summary reads thousands of
// traces of mostly the same list, and each reading costs a scratch file.
struct ReadList {
    std::optional<std::string> locale, bytes;
    unsigned codePage;
    InstallList list;
    InstallListSource source;
};
std::vector<ReadList> readLists;  // at most MostReadLists
enum : size_t { MostReadLists = 16 };

const ReadList* FindRead(const TraceHeader& header) {
    for (const ReadList& read : readLists)
        if (read.locale == header.locale && read.codePage == header.codePage && read.bytes == header.listBytes)
            return &read;
    return nullptr;
}

}  // namespace

bool ReadTracedList(const TraceHeader& header, TracedList& out, std::string& error) {
    std::memset(&out.list, 0, sizeof out.list);
    std::memset(&out.source, 0, sizeof out.source);
    char key[LanguageKeyCapacity + 1];
    KeyFromTrace(header, out, key);
    ChooseCodePage(header, out);
    if (const ReadList* read = FindRead(header)) {
        out.list = read->list;
        out.source = read->source;
        return true;
    }

    std::string name;
    if (!MakeScratchFile(name)) {
        error = "cannot make a temporary file to read the install list from";
        return false;
    }
    // Without the file's bytes the run read no file: the list is read from a
    // name that is not there, as the run did.
    const bool written = header.listBytes ? WriteWhole(name, *header.listBytes)
                                          : std::remove(name.c_str()) == 0;
    if (written) ReadInstallList(name.c_str(), key, out.list, &out.source);
    std::remove(name.c_str());
    if (!written) {
        error = "cannot write a temporary file to read the install list from";
        return false;
    }
    if (readLists.size() >= MostReadLists) readLists.erase(readLists.begin());
    readLists.push_back(ReadList{header.locale, header.listBytes, header.codePage, out.list, out.source});
    return true;
}
