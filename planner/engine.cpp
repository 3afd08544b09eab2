#include "planner/engine.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// ---- Reading ---------------------------------------------------------------

bool Read(const ByteSource& file, std::uint64_t offset, std::size_t length, unsigned char* out) {
    if (offset > file.size || length > file.size - offset) return false;
    return file.read(file.context, offset, length, out);
}

std::uint32_t U16(const unsigned char* bytes) { return bytes[0] | bytes[1] << 8; }

std::uint32_t U32(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
}

bool ReadU16(const ByteSource& file, std::uint64_t offset, std::uint32_t* value) {
    unsigned char bytes[2];
    if (!Read(file, offset, 2, bytes)) return false;
    *value = U16(bytes);
    return true;
}

bool ReadU32(const ByteSource& file, std::uint64_t offset, std::uint32_t* value) {
    unsigned char bytes[4];
    if (!Read(file, offset, 4, bytes)) return false;
    *value = U32(bytes);
    return true;
}

// ---- Windows Installer -----------------------------------------------------

// The compound-file signature, then the class of the root storage: the
// header's sector shift (9 or 12) gives the sector size, sector n starts at
// (n + 1) sectors (the header fills the first), the root is the first entry of
// the first directory sector and holds its class at byte 0x50. Windows
// Installer's classes are {000C1082-...} (transform), {000C1084-...}
// (package) and {000C1086-...} (patch), all ending -0000-0000-C000-000000000046.
bool IsWindowsInstallerFile(const ByteSource& file) {
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    static const unsigned char classTail[13] = {0x10, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00};
    unsigned char header[8];
    std::uint32_t shift = 0, directorySector = 0;
    if (!Read(file, 0, sizeof header, header) || std::memcmp(header, signature, 8) != 0 ||
        !ReadU16(file, 0x1E, &shift) || (shift != 9 && shift != 12) ||
        !ReadU32(file, 0x30, &directorySector) || directorySector >= 0xFFFFFFFA) {
        return false;
    }
    unsigned char rootClass[16];
    const std::uint64_t root = (std::uint64_t(directorySector) + 1) << shift;
    if (!Read(file, root + 0x50, sizeof rootClass, rootClass)) return false;
    return (rootClass[0] == 0x82 || rootClass[0] == 0x84 || rootClass[0] == 0x86) &&
           std::memcmp(rootClass + 1, classTail, sizeof classTail) == 0 && rootClass[14] == 0x00 &&
           rootClass[15] == 0x46;
}

// ---- PE files ----------------------------------------------------------------

struct PeImage {
    std::uint64_t sectionTable;  // file offset of the first section header
    std::uint32_t sectionCount;  // at most 96, as the loader allows
    std::uint64_t end;           // end of the headers and of every section's raw data
    std::uint32_t resourceRva;   // 0 when the file has no resources
    std::uint32_t resourceSize;
};

// The layout of a PE file (32 or 64 bits) as far as the checks need it.
bool ReadPeImage(const ByteSource& file, PeImage* image) {
    unsigned char mz[2], pe[4];
    std::uint32_t peOffset = 0, sectionCount = 0, optionalSize = 0, magic = 0, headersSize = 0;
    if (!Read(file, 0, 2, mz) || mz[0] != 'M' || mz[1] != 'Z' || !ReadU32(file, 0x3C, &peOffset) ||
        !Read(file, peOffset, 4, pe) || std::memcmp(pe, "PE\0\0", 4) != 0 ||
        !ReadU16(file, peOffset + 6, &sectionCount) || sectionCount > 96 ||
        !ReadU16(file, peOffset + 20, &optionalSize)) {
        return false;
    }
    const std::uint64_t optional = std::uint64_t(peOffset) + 24;
    if (!ReadU16(file, optional, &magic) || (magic != 0x10B && magic != 0x20B) ||
        !ReadU32(file, optional + 60, &headersSize)) {
        return false;
    }
    // The data directories follow the fields that differ between PE32 and PE32+.
    const std::uint64_t directoryCountAt = optional + (magic == 0x10B ? 92 : 108);
    std::uint32_t directoryCount = 0;
    image->resourceRva = image->resourceSize = 0;
    if (ReadU32(file, directoryCountAt, &directoryCount) && directoryCount > 2 &&
        directoryCountAt + 4 + 3 * 8 <= optional + optionalSize) {
        ReadU32(file, directoryCountAt + 4 + 2 * 8, &image->resourceRva);
        ReadU32(file, directoryCountAt + 4 + 2 * 8 + 4, &image->resourceSize);
    }
    image->sectionTable = optional + optionalSize;
    image->sectionCount = sectionCount;
    image->end = headersSize;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        std::uint32_t rawSize = 0, rawOffset = 0;
        if (!ReadU32(file, image->sectionTable + 40 * i + 16, &rawSize) ||
            !ReadU32(file, image->sectionTable + 40 * i + 20, &rawOffset)) {
            return false;
        }
        if (rawSize != 0 && std::uint64_t(rawOffset) + rawSize > image->end) {
            image->end = std::uint64_t(rawOffset) + rawSize;
        }
    }
    return true;
}

// The file offset of `size` bytes at a relative virtual address, when a
// section holds them all in its raw data.
bool RvaToOffset(const ByteSource& file, const PeImage& image, std::uint32_t rva,
                 std::uint32_t size, std::uint64_t* offset) {
    for (std::uint32_t i = 0; i < image.sectionCount; ++i) {
        std::uint32_t address = 0, rawSize = 0, rawOffset = 0;
        const std::uint64_t header = image.sectionTable + 40 * i;
        if (!ReadU32(file, header + 12, &address) || !ReadU32(file, header + 16, &rawSize) ||
            !ReadU32(file, header + 20, &rawOffset)) {
            return false;
        }
        if (rva >= address && rva - address < rawSize && size <= rawSize - (rva - address)) {
            *offset = std::uint64_t(rawOffset) + (rva - address);
            return true;
        }
    }
    return false;
}

// ---- NSIS --------------------------------------------------------------------

// NSIS's first header: flags (only the four known bits), 0xDEADBEEF,
// "NullsoftInst", the length of the header that follows, and the length of
// all the installer's data from the first header on. The installer looks for
// it at 512-byte boundaries; makensis puts it right after the stub, at the end
// of the PE image. A header whose data does not fit the file is an installer
// cut short, which would not run.
bool HasNsisData(const ByteSource& file, const PeImage& image) {
    const std::uint64_t scanLimit = 1 << 20;  // of the overlay, far more than any stub leaves
    const std::uint64_t first = (image.end + 511) / 512 * 512;
    for (std::uint64_t at = first; at - first < scanLimit && at < file.size; at += 512) {
        unsigned char header[28];
        if (!Read(file, at, sizeof header, header)) return false;
        if (U32(header + 4) != 0xDEADBEEF || std::memcmp(header + 8, "NullsoftInst", 12) != 0) {
            continue;
        }
        const std::uint32_t flags = U32(header), headerLength = U32(header + 20),
                            dataLength = U32(header + 24);
        return (flags & ~0xFu) == 0 && headerLength != 0 && dataLength >= sizeof header &&
               dataLength <= file.size - at;
    }
    return false;
}

// ---- Resources ----------------------------------------------------------------

const std::uint32_t ResourceTypeVersion = 16;  // RT_VERSION
const std::uint32_t ResourceTypeRcData = 10;   // RT_RCDATA

// In a resource directory at `directory`, the target of the entry with the
// numeric id wanted, or of the first entry when `id` is 0. The high bit of a
// target marks a subdirectory; targets are relative to the resource root.
bool FindResourceEntry(const ByteSource& file, std::uint64_t directory, std::uint32_t id,
                       std::uint32_t* target) {
    std::uint32_t named = 0, numbered = 0;
    if (!ReadU16(file, directory + 12, &named) || !ReadU16(file, directory + 14, &numbered)) {
        return false;
    }
    const std::uint32_t total = named + numbered;
    for (std::uint32_t i = id == 0 ? 0 : named; i < total; ++i) {
        std::uint32_t name = 0;
        if (!ReadU32(file, directory + 16 + 8 * i, &name)) return false;
        if (id == 0 || name == id) return ReadU32(file, directory + 16 + 8 * i + 4, target);
    }
    return false;
}

// Where the data of a resource of this type is in the file (the first one when
// `id` is 0; the first language either way), and its size.
bool FindResource(const ByteSource& file, const PeImage& image, std::uint32_t type,
                  std::uint32_t id, std::uint64_t* offset, std::uint32_t* size) {
    std::uint64_t root = 0;
    std::uint32_t typeDir = 0, nameDir = 0, leaf = 0, dataRva = 0;
    return image.resourceRva != 0 && RvaToOffset(file, image, image.resourceRva, 16, &root) &&
           FindResourceEntry(file, root, type, &typeDir) && (typeDir >> 31) &&
           FindResourceEntry(file, root + (typeDir & 0x7FFFFFFF), id, &nameDir) &&
           (nameDir >> 31) && FindResourceEntry(file, root + (nameDir & 0x7FFFFFFF), 0, &leaf) &&
           !(leaf >> 31) && ReadU32(file, root + leaf, &dataRva) &&
           ReadU32(file, root + leaf + 4, size) && RvaToOffset(file, image, dataRva, *size, offset);
}

// The bytes of the first version resource, whatever its name and language.
bool ReadVersionResource(const ByteSource& file, const PeImage& image,
                         std::vector<unsigned char>* data) {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    // Its own length field has 16 bits.
    if (!FindResource(file, image, ResourceTypeVersion, 0, &offset, &size) || size == 0 ||
        size > 0xFFFF) {
        return false;
    }
    data->resize(size);
    return Read(file, offset, size, data->data());
}

// ---- Version information -------------------------------------------------------

// One block of version information: length, value length, type (1: text),
// a UTF-16 key, its value, then its children, each on a 4-byte boundary.
struct VersionBlock {
    std::size_t start, end, keyStart, valueStart, childrenStart;
};

std::size_t Align4(std::size_t offset) { return (offset + 3) & ~std::size_t(3); }

bool ReadVersionBlock(const std::vector<unsigned char>& data, std::size_t start, std::size_t limit,
                      VersionBlock* block) {
    if (start + 6 > limit) return false;
    const std::size_t length = U16(&data[start]), valueLength = U16(&data[start + 2]),
                      type = U16(&data[start + 4]);
    if (length < 6 || start + length > limit) return false;
    block->start = start;
    block->end = start + length;
    block->keyStart = start + 6;
    std::size_t keyEnd = block->keyStart;
    while (keyEnd + 2 <= block->end && U16(&data[keyEnd]) != 0) keyEnd += 2;
    block->valueStart = std::min(Align4(keyEnd + 2), block->end);
    const std::size_t valueBytes = type == 1 ? valueLength * 2 : valueLength;
    block->childrenStart = std::min(Align4(block->valueStart + valueBytes), block->end);
    return true;
}

// Whether the block's UTF-16 key is the ASCII text given.
bool KeyIs(const std::vector<unsigned char>& data, const VersionBlock& block, const char* key) {
    std::size_t at = block.keyStart;
    for (; *key != '\0'; ++key, at += 2) {
        if (at + 2 > block.end ||
            U16(&data[at]) != std::uint32_t(static_cast<unsigned char>(*key))) {
            return false;
        }
    }
    return at + 2 <= block.end && U16(&data[at]) == 0;
}

// Whether the UTF-16 text from `at` (to its end or `end`) contains the ASCII
// text given (in lower case), ignoring the case of letters.
bool TextContains(const std::vector<unsigned char>& data, std::size_t at, std::size_t end,
                  const char* wanted) {
    const std::size_t wantedLength = std::strlen(wanted);
    for (; at + 2 * wantedLength <= end && U16(&data[at]) != 0; at += 2) {
        std::size_t i = 0;
        for (; i < wantedLength; ++i) {
            std::uint32_t unit = U16(&data[at + 2 * i]);
            if (unit >= 'A' && unit <= 'Z') unit += 'a' - 'A';
            if (unit != std::uint32_t(wanted[i])) break;
        }
        if (i == wantedLength) return true;
    }
    return false;
}

// Whether the UTF-16 text from `at` (to its end or `end`) is the ASCII text
// given (in lower case), ignoring the case of letters.
bool TextIs(const std::vector<unsigned char>& data, std::size_t at, std::size_t end,
            const char* wanted) {
    const std::size_t wantedLength = std::strlen(wanted);
    if (at + 2 * wantedLength > end || !TextContains(data, at, at + 2 * wantedLength, wanted))
        return false;
    const std::size_t after = at + 2 * wantedLength;
    return after + 2 > end || U16(&data[after]) == 0;
}

// What the strings of the version information say of the engine.
struct VersionSigns {
    bool installShieldNamed = false;  // a name of the product or its maker says InstallShield
    bool launcher = false;            // the FileDescription of an InstallShield setup launcher
    InstallShieldKind kind = InstallShieldKind::Unknown;
    bool innoComments = false;        // the Comments Inno Setup's compiler writes
};

// One String block (in a string table). InstallShield's launchers describe
// themselves in their FileDescription, which InstallShield writes whatever
// the project names as its company and product: "InstallScript Setup
// Launcher Unicode" on InstallScript projects' setups (seen on InstallShield
// 2015 and 2024 setups; Universal Extractor tells InstallScript setups by it),
// "Setup Launcher Unicode" on those of Basic MSI and InstallScript MSI
// projects (the form that takes /v"..." for msiexec). The older "Setup
// Launcher" was written for every project type, so it tells no kind (and,
// being a common phrase, no engine on its own).
void ReadVersionString(const std::vector<unsigned char>& data, const VersionBlock& string,
                       VersionSigns& signs) {
    static const char* const installShieldKeys[] = {"CompanyName", "ProductName",
                                                    "FileDescription", "InternalName"};
    for (const char* key : installShieldKeys)
        if (KeyIs(data, string, key) &&
            TextContains(data, string.valueStart, string.end, "installshield"))
            signs.installShieldNamed = true;
    if (KeyIs(data, string, "FileDescription")) {
        if (TextIs(data, string.valueStart, string.end, "installscript setup launcher") ||
            TextIs(data, string.valueStart, string.end, "installscript setup launcher unicode")) {
            signs.launcher = true;
            signs.kind = InstallShieldKind::InstallScript;
        } else if (TextIs(data, string.valueStart, string.end, "setup launcher unicode")) {
            signs.launcher = true;
            signs.kind = InstallShieldKind::Msi;
        }
    }
    // Its compiler writes the Comments, and no directive changes them.
    if (KeyIs(data, string, "Comments") &&
        TextContains(data, string.valueStart, string.end, "inno setup"))
        signs.innoComments = true;
}

// VS_VERSION_INFO -> StringFileInfo -> string tables -> strings: what they
// say of the engine, InstallShield before Inno Setup.
EngineFacts EngineOfVersionInfo(const std::vector<unsigned char>& data) {
    EngineFacts facts{InstallerEngine::Unknown, InstallShieldKind::Unknown};
    VersionBlock root;
    if (!ReadVersionBlock(data, 0, data.size(), &root) || !KeyIs(data, root, "VS_VERSION_INFO"))
        return facts;
    VersionSigns signs;
    VersionBlock info, table, string;
    for (std::size_t i = root.childrenStart; ReadVersionBlock(data, i, root.end, &info);
         i = Align4(info.end)) {
        if (!KeyIs(data, info, "StringFileInfo")) continue;
        for (std::size_t t = info.childrenStart; ReadVersionBlock(data, t, info.end, &table);
             t = Align4(table.end)) {
            for (std::size_t s = table.childrenStart; ReadVersionBlock(data, s, table.end, &string);
                 s = Align4(string.end))
                ReadVersionString(data, string, signs);
        }
    }
    if (signs.installShieldNamed || signs.launcher)
        facts = EngineFacts{InstallerEngine::InstallShield, signs.kind};
    else if (signs.innoComments)
        facts.engine = InstallerEngine::Inno;
    return facts;
}

// ---- WiX bundles (Burn) ----------------------------------------------------------

// A bundle's engine finds its own header in the section ".wixburn" (exactly
// eight letters, so no long name): magic 0x00F14300, the header's version (2
// in WiX 3 and 4, 3 later: not checked, the first words keep their place),
// the bundle's id, the stub's size, the original checksum and signature, the
// container format and count and each container's size. Burn refuses a
// section shorter than that header (52 bytes with one container), and so
// does this.
bool HasBurnSection(const ByteSource& file, const PeImage& image) {
    static const unsigned char name[8] = {'.', 'w', 'i', 'x', 'b', 'u', 'r', 'n'};
    const std::uint32_t headerSize = 52;
    for (std::uint32_t i = 0; i < image.sectionCount; ++i) {
        const std::uint64_t header = image.sectionTable + 40 * i;
        unsigned char sectionName[8];
        std::uint32_t rawSize = 0, rawOffset = 0, magic = 0;
        if (!Read(file, header, sizeof sectionName, sectionName)) return false;
        if (std::memcmp(sectionName, name, sizeof name) != 0) continue;
        return ReadU32(file, header + 16, &rawSize) && ReadU32(file, header + 20, &rawOffset) &&
               rawSize >= headerSize && std::uint64_t(rawOffset) + headerSize <= file.size &&
               ReadU32(file, rawOffset, &magic) && magic == 0x00F14300;
    }
    return false;
}

// ---- Inno Setup ----------------------------------------------------------------

// The setup loader finds its compressed setup program and data through an
// offset table kept as RCDATA resource 11111, which begins "rDlPtS" (the
// rest of its signature and its layout change between versions).
bool HasInnoLoaderTable(const ByteSource& file, const PeImage& image) {
    static const unsigned char signature[6] = {'r', 'D', 'l', 'P', 't', 'S'};
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    unsigned char start[sizeof signature];
    return FindResource(file, image, ResourceTypeRcData, 11111, &offset, &size) &&
           size >= sizeof signature && Read(file, offset, sizeof start, start) &&
           std::memcmp(start, signature, sizeof signature) == 0;
}

// ---- Sources -------------------------------------------------------------------

struct Bytes {
    const unsigned char* data;
};

bool ReadBytes(const void* context, std::uint64_t offset, std::size_t length, unsigned char* out) {
    if (length != 0) std::memcpy(out, static_cast<const Bytes*>(context)->data + offset, length);
    return true;
}

struct Stream {
    std::ifstream in;
    bool failed;  // a read came back short: the file changed, or the disk failed
};

bool ReadStream(const void* context, std::uint64_t offset, std::size_t length, unsigned char* out) {
    Stream& stream = *const_cast<Stream*>(static_cast<const Stream*>(context));
    stream.in.clear();
    stream.in.seekg(static_cast<std::streamoff>(offset));
    stream.in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(length));
    const bool complete = stream.in.gcount() == static_cast<std::streamsize>(length);
    stream.failed = stream.failed || !complete;
    return complete;
}

}  // namespace

const char* EngineName(InstallerEngine engine) {
    switch (engine) {
        case InstallerEngine::Msi: return "msi";
        case InstallerEngine::Nsis: return "nsis";
        case InstallerEngine::Inno: return "inno";
        case InstallerEngine::InstallShield: return "installshield";
        case InstallerEngine::Burn: return "burn";
        case InstallerEngine::Unknown: break;
    }
    return "unknown";
}

const char* InstallShieldKindName(InstallShieldKind kind) {
    switch (kind) {
        case InstallShieldKind::InstallScript: return "installscript";
        case InstallShieldKind::Msi: return "msi";
        case InstallShieldKind::Unknown: break;
    }
    return nullptr;
}

EngineFacts DetectEngineFacts(const ByteSource& file) {
    const EngineFacts unknown{InstallerEngine::Unknown, InstallShieldKind::Unknown};
    if (IsWindowsInstallerFile(file)) return EngineFacts{InstallerEngine::Msi, unknown.kind};
    PeImage image;
    if (!ReadPeImage(file, &image)) return unknown;
    // A bundle's engine is the program that reads the command line, whatever
    // its containers hold (an Inno Setup or NSIS installer among its packages).
    if (HasBurnSection(file, image)) return EngineFacts{InstallerEngine::Burn, unknown.kind};
    // Before NSIS's, whose search goes over up to a megabyte of what follows
    // the image: an Inno Setup setup's compressed data is there.
    if (HasInnoLoaderTable(file, image)) return EngineFacts{InstallerEngine::Inno, unknown.kind};
    if (HasNsisData(file, image)) return EngineFacts{InstallerEngine::Nsis, unknown.kind};
    std::vector<unsigned char> version;
    if (!ReadVersionResource(file, image, &version)) return unknown;
    return EngineOfVersionInfo(version);
}

InstallerEngine DetectEngine(const ByteSource& file) { return DetectEngineFacts(file).engine; }

EngineFacts DetectEngineFacts(const unsigned char* bytes, std::size_t size) {
    const Bytes context{bytes};
    return DetectEngineFacts(ByteSource{size, ReadBytes, &context});
}

InstallerEngine DetectEngine(const unsigned char* bytes, std::size_t size) {
    return DetectEngineFacts(bytes, size).engine;
}

bool DetectEngineOfFile(const std::filesystem::path& path, InstallerEngine* engine,
                        InstallShieldKind* kind) {
    Stream stream{std::ifstream(path, std::ios::binary | std::ios::ate), false};
    if (!stream.in) return false;
    const std::streamoff size = stream.in.tellg();
    // A folder opens on Linux but gives no bytes: a read of the first fails.
    unsigned char first;
    if (size < 0 || (size > 0 && !ReadStream(&stream, 0, 1, &first))) return false;
    const EngineFacts found =
        DetectEngineFacts(ByteSource{std::uint64_t(size), ReadStream, &stream});
    if (stream.failed) return false;
    *engine = found.engine;
    if (kind) *kind = found.kind;
    return true;
}
