#include "planner/image.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "companion/ascii_case.h"
#include "companion/command_line.h"

namespace fs = std::filesystem;

namespace {

using Name = std::u32string;

// Upper case of the letters of the common alphabets (Latin, Greek, Cyrillic),
// as Windows compares file names; other characters compare as they are.
char32_t UpperCase(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs of capital and small letter; the runs at 0x139..0x148 and
        // 0x179..0x17E start with the capital on an odd number.
        const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return oddCapital ? (c % 2 == 0 ? c - 1 : c) : (c % 2 == 1 ? c - 1 : c);
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

bool SameName(const Name& a, const Name& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperCase(a[i]) != UpperCase(b[i])) return false;
    return true;
}

Name FromCodePage(const SingleByteCodePage& page, const std::string& bytes) {
    Name name;
    for (unsigned char c : bytes) name += char32_t(CodePageCharacter(page, c));
    return name;
}

#ifdef _WIN32
// A folder entry's name, from the UTF-16 that Windows gives.
Name EntryName(const fs::path& entry) {
    const std::wstring wide = entry.filename().native();
    Name name;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char16_t>(wide[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            const char32_t low = static_cast<char16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        name += c;
    }
    return name;
}
#else
// A folder entry's name, from the UTF-8 bytes of the host's file system; a
// byte that is no UTF-8 stands for a character no list can name.
Name EntryName(const fs::path& entry) {
    const std::string bytes = entry.filename().native();
    Name name;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = c < 0x80          ? 1
                                   : (c >> 5) == 6   ? 2
                                   : (c >> 4) == 14  ? 3
                                   : (c >> 3) == 30  ? 4
                                                     : 0;
        char32_t value = length == 1 ? c : c & (0x7F >> length);
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        if (!valid) {
            name += char32_t(0xDC00 + c);
            ++i;
        } else {
            name += value;
            i += length;
        }
    }
    return name;
}
#endif

bool AsciiEqual(const std::string& a, const char* b) {
    return LowerAscii(a) == b;
}

// The parts of a path below C:\, ".." and "." taken as Windows takes them.
std::vector<std::string> PartsOf(const std::string& rest) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= rest.size()) {
        std::size_t next = rest.find_first_of("\\/", pos);
        if (next == std::string::npos) next = rest.size();
        const std::string part = rest.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return parts;
}

std::string WindowsPathOf(const std::vector<std::string>& parts) {
    std::string path = "C:";
    for (const std::string& part : parts) path += "\\" + part;
    return path;
}

// Whether a name has the form of a short (8.3) name the file system made:
// up to six characters, "~", a number, and an extension of up to three
// (PROGRA~1, SETUP~12.EXE).
bool ShortNameForm(const std::string& name) {
    const std::size_t tilde = name.find('~');
    if (tilde == std::string::npos || tilde == 0 || tilde > 6) return false;
    const std::size_t dot = name.find('.', tilde);
    const std::size_t digitsEnd = dot == std::string::npos ? name.size() : dot;
    if (digitsEnd == tilde + 1 || digitsEnd > 8) return false;
    for (std::size_t i = tilde + 1; i < digitsEnd; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return dot == std::string::npos || (name.size() - dot - 1 <= 3 && name.find('.', dot + 1) == std::string::npos);
}

// The first characters of the short name that Windows makes for a long one
// (before its "~N"): the name without blanks and periods but the last, upper
// case, "+,;=[]" as "_", the base cut to six characters and the extension to
// three. The number after "~" goes by the order the files were made in,
// which an image does not show.
Name ShortNameStem(const Name& longName, Name& extension) {
    std::size_t lastDot = longName.rfind(U'.');
    if (lastDot == 0) lastDot = Name::npos;
    Name base;
    extension.clear();
    for (std::size_t i = 0; i < longName.size(); ++i) {
        char32_t c = UpperCase(longName[i]);
        if (c == U' ' || (c == U'.' && i != lastDot)) continue;
        if (c == U'+' || c == U',' || c == U';' || c == U'=' || c == U'[' || c == U']') c = U'_';
        if (lastDot != Name::npos && i > lastDot) {
            if (extension.size() < 3) extension += c;
        } else if (i != lastDot && base.size() < 6) {
            base += c;
        }
    }
    return base;
}

// The entry of the folder that a short name stands for, where it can be
// told: the only entry whose short name would start the same way, for ~1.
// `candidates` counts the entries that could have it: with none, nothing does;
// with more (or a number above 1) the order the files were made in decides,
// which the image does not show.
fs::path ByShortName(const fs::path& folder, const Name& wanted, int& candidates) {
    const std::size_t tilde = wanted.find(U'~');
    const std::size_t dot = wanted.find(U'.', tilde);
    const Name number = wanted.substr(tilde + 1, (dot == Name::npos ? wanted.size() : dot) - tilde - 1);
    Name wantedBase, wantedExtension;
    for (std::size_t i = 0; i < tilde; ++i) wantedBase += UpperCase(wanted[i]);
    if (dot != Name::npos)
        for (std::size_t i = dot + 1; i < wanted.size(); ++i) wantedExtension += UpperCase(wanted[i]);
    fs::path match;
    candidates = 0;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), done; !error && entry != done;
         entry.increment(error)) {
        Name extension;
        const Name base = ShortNameStem(EntryName(entry->path()), extension);
        if (base == wantedBase && extension == wantedExtension) {
            match = entry->path();
            ++candidates;
        }
    }
    return candidates == 1 && number == U"1" ? match : fs::path();
}

// Where the parts lead below the root, whatever the case of their names;
// false when one of them is not there. A short name that stands for no entry
// for sure sets *shortName (when given) to it.
bool Walk(const Image& image, const std::vector<std::string>& parts, fs::path& at,
          std::string* shortName = nullptr) {
    at = fs::path(image.root);
    for (const std::string& part : parts) {
        const Name wanted = FromCodePage(*image.codePage, part);
        std::error_code error;
        bool found = false;
        for (fs::directory_iterator entry(at, error), done; !error && entry != done;
             entry.increment(error)) {
            if (SameName(EntryName(entry->path()), wanted)) {
                at = entry->path();
                found = true;
                break;
            }
        }
        if (!found && ShortNameForm(part)) {
            int candidates;
            const fs::path byShortName = ByShortName(at, wanted, candidates);
            if (byShortName.empty()) {
                if (shortName && candidates > 0) *shortName = part;
                return false;
            }
            at = byShortName;
            found = true;
        }
        if (!found) return false;
    }
    return true;
}

// Whether the parts name a file (not a folder) below the root; *file is
// where it lies on this machine.
bool Resolve(const Image& image, const std::vector<std::string>& parts, fs::path* file = nullptr,
             std::string* shortName = nullptr) {
    fs::path at;
    std::error_code error;
    const bool found =
        !parts.empty() && Walk(image, parts, at, shortName) && fs::is_regular_file(at, error);
    if (found && file) *file = at;
    return found;
}

// The parts as Windows opens them: it removes one period from the end of a
// folder's name and every period and blank from the end of the last name
// (documented with the path formats of Windows; "setup." opens "setup"), but
// takes a name of three periods or more as it is.
std::vector<std::string> AsOpened(std::vector<std::string> parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string& part = parts[i];
        if (part.find_first_not_of('.') == std::string::npos) continue;
        std::size_t end = part.size();
        if (i + 1 < parts.size()) {
            if (end >= 2 && part[end - 1] == '.' && part[end - 2] != '.') --end;
        } else {
            while (end > 0 && (part[end - 1] == '.' || part[end - 1] == ' ')) --end;
        }
        if (end > 0) part.resize(end);
    }
    return parts;
}

bool IsSystem32(const std::vector<std::string>& parts) {
    return parts.size() >= 2 && AsciiEqual(parts[0], "windows") && AsciiEqual(parts[1], "system32");
}

// The folders below System32 that WOW64 does not redirect.
bool ExemptFromRedirection(const std::vector<std::string>& parts) {
    if (parts.size() < 4) return false;  // a file right in System32 is redirected
    static const char* const exempt[] = {"catroot", "catroot2", "driverstore", "logfiles", "spool"};
    for (const char* folder : exempt)
        if (AsciiEqual(parts[2], folder)) return true;
    return parts.size() >= 5 && AsciiEqual(parts[2], "drivers") && AsciiEqual(parts[3], "etc");
}

// The parts as a program of this build sees them. WOW64 (documented as the
// file system redirector) shows a 32-bit program SysWOW64 where it names
// System32, the real System32 where it names Sysnative, and SysWOW64's
// regedit.exe for the Windows folder's.
std::vector<std::string> AsSeen(const Image& image, std::vector<std::string> parts,
                                bool& redirected, bool& sysnativeUnseen) {
    redirected = false;
    sysnativeUnseen = false;
    const bool sysnative =
        parts.size() >= 2 && AsciiEqual(parts[0], "windows") && AsciiEqual(parts[1], "sysnative");
    if (image.bits == 32 && image.windows64) {
        if (IsSystem32(parts) && !ExemptFromRedirection(parts)) {
            parts[1] = "SysWOW64";
            redirected = true;
        } else if (sysnative) {
            parts[1] = "System32";
        } else if (parts.size() == 2 && AsciiEqual(parts[0], "windows") &&
                   AsciiEqual(parts[1], "regedit.exe")) {
            parts.insert(parts.begin() + 1, "SysWOW64");
            redirected = true;
        }
    } else if (sysnative) {
        sysnativeUnseen = true;  // only 32-bit programs on 64-bit Windows have it
    }
    return parts;
}

ProgramLookup LookUpPath(const Image& image, const std::vector<std::string>& asWritten) {
    ProgramLookup lookup{ProgramLookup::NotFound, "", false, "", "", false, "", {}};
    bool redirected;
    const std::vector<std::string> written = AsOpened(asWritten);
    const std::vector<std::string> seen =
        AsSeen(image, written, redirected, lookup.sysnativeUnseen);
    fs::path file;
    std::string shortName;
    if (!lookup.sysnativeUnseen && Resolve(image, seen, &file, &shortName)) {
        lookup.result = ProgramLookup::Found;
        lookup.windowsPath = WindowsPathOf(seen);
        lookup.redirected = redirected;
        lookup.hostPath = file;
    } else if (redirected && Resolve(image, written)) {
        lookup.onlyIn64BitSystem = WindowsPathOf(written);
    } else if (!shortName.empty()) {
        lookup.result = ProgramLookup::NotChecked;
        lookup.notLookedAt = "the short name " + shortName +
                             ", numbered by the file system in the order its files were made,";
    }
    return lookup;
}

// A name without a folder, along the search order of CreateProcessA: the
// folders below C:\ that can be looked at, then Windows's default PATH.
ProgramLookup LookUpBareName(const Image& image, const std::string& name,
                             const Starter& starter) {
    // The system folder, the 16-bit system folder and the Windows folder, then
    // the folders Windows puts on PATH beyond them.
    static const char* const folders[] = {"Windows\\System32", "Windows\\System", "Windows",
                                          "Windows\\System32\\Wbem",
                                          "Windows\\System32\\WindowsPowerShell\\v1.0",
                                          "Windows\\System32\\OpenSSH"};
    const int firstOnPath = 3;
    // First the starting program's own folder, where it is known.
    bool ownFolderSeen = false;
    if (!starter.folder.empty()) {
        const ProgramLookup own = LookUpProgram(image, starter.folder + "\\" + name);
        if (own.result == ProgramLookup::Found) return own;
        ownFolderSeen = own.result == ProgramLookup::NotFound;
    }
    std::string nativeHolder;
    for (int i = 0; i < int(sizeof folders / sizeof folders[0]); ++i) {
        std::vector<std::string> parts = PartsOf(folders[i]);
        parts.push_back(name);
        ProgramLookup found = LookUpPath(image, parts);
        if (found.result == ProgramLookup::Found) {
            if (i >= firstOnPath) found.defaultPath = WindowsPathOf(PartsOf(folders[i]));
            return found;
        }
        if (nativeHolder.empty() && !found.onlyIn64BitSystem.empty())
            nativeHolder = WindowsPathOf(PartsOf(folders[i]));
    }
    const std::string ownFolder =
        ownFolderSeen ? "" : starter.name + std::string("'s own folder, ");
    ProgramLookup lookup{ProgramLookup::NotChecked, "", false, "", "", false,
                         ownFolder + "the current folder and PATH beyond Windows's default folders",
                         {}};
    lookup.onlyIn64BitSystem = nativeHolder;
    return lookup;
}

}  // namespace

Image OpenImage(const std::string& root, int bits, unsigned codePage) {
    Image image{root, bits, FindSingleByteCodePage(codePage), false};
    if (!image.codePage) image.codePage = FindSingleByteCodePage(1252);
    fs::path sysWow64;
    std::error_code error;
    image.windows64 = Walk(image, {"Windows", "SysWOW64"}, sysWow64) &&
                      fs::is_directory(sysWow64, error);
    return image;
}

ProgramLookup LookUpProgram(const Image& image, const std::string& windowsName,
                            const Starter& starter) {
    ProgramLookup lookup{ProgramLookup::NotFound, "", false, "", "", false, "", {}};
    if (!CouldNameAFile(windowsName)) return lookup;
    const bool drive = windowsName.size() >= 2 && windowsName[1] == ':';
    const bool driveC = drive && (windowsName[0] == 'c' || windowsName[0] == 'C') &&
                        windowsName.size() > 2 && (windowsName[2] == '\\' || windowsName[2] == '/');
    const bool rootOfDrive = !drive && !windowsName.empty() &&
                             (windowsName[0] == '\\' || windowsName[0] == '/') &&
                             windowsName.compare(0, 2, "\\\\") != 0 &&
                             windowsName.compare(0, 2, "//") != 0;
    if (driveC) return LookUpPath(image, PartsOf(windowsName.substr(3)));
    if (rootOfDrive) return LookUpPath(image, PartsOf(windowsName.substr(1)));
    if (!drive && windowsName.find_first_of("\\/") == std::string::npos)
        return LookUpBareName(image, windowsName, starter);
    lookup.result = ProgramLookup::NotChecked;
    const bool share =
        windowsName.compare(0, 2, "\\\\") == 0 || windowsName.compare(0, 2, "//") == 0;
    lookup.notLookedAt =
        drive ? "other drives than C:" : share ? "network shares" : "the current folder";
    return lookup;
}

ProgramLookup LookUpFile(const Image& image, const std::string& windowsName) {
    if (!windowsName.empty() && windowsName.find_first_of("\\/:") == std::string::npos) {
        ProgramLookup lookup{ProgramLookup::NotChecked, "", false, "", "", false,
                             "the current folder", {}};
        return lookup;
    }
    return LookUpProgram(image, windowsName);
}
