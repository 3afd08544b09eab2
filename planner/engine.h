// Which installer engine made a program file, told from the file itself: a
// Windows Installer package, an NSIS installer, an Inno Setup setup, a WiX
// bundle (Burn), an InstallShield setup (and, where its version information
// says, which kind), or unknown. Plain C++ over the file's bytes, so that the planner can look at an
// image's files on Linux as well as on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

enum class InstallerEngine { Unknown, Msi, Nsis, Inno, InstallShield, Burn };

// "unknown", "msi", "nsis", "inno", "installshield", "burn".
const char* EngineName(InstallerEngine engine);

// The kinds of InstallShield setup whose silent use differs.
enum class InstallShieldKind {
    Unknown,        // not told (an older launcher, another project type)
    InstallScript,  // runs silently only with a response file: /s /f1"...\setup.iss"
    Msi,            // a launcher around a Windows Installer package: /s /v"/qn"
};

// "installscript", "msi"; nullptr for Unknown.
const char* InstallShieldKindName(InstallShieldKind kind);

// A file to look at, read piece by piece: an installer can be gigabytes, and
// only a few kilobytes of it are ever needed.
struct ByteSource {
    std::uint64_t size;
    // Copies `length` bytes from `offset` (both within size) into out; false
    // when they cannot be read.
    bool (*read)(const void* context, std::uint64_t offset, std::size_t length, unsigned char* out);
    const void* context;
};

// Tells the engine from the file's own data:
// - msi: a compound file whose root storage has the class of a Windows
//   Installer package, patch or transform (a Word document shares the
//   compound-file signature, and Windows Installer opens no other class);
// - nsis: a PE file followed by NSIS's first header (flags, signature
//   "NullsoftInst", lengths that fit the file), at a 512-byte boundary after
//   the PE image;
// - inno: a PE file carrying Inno Setup's setup loader table (its RCDATA
//   resource 11111 begins "rDlPtS", Inno Setup 5.1.5 and later), or whose
//   version information's Comments name Inno Setup ("This installation was
//   built with Inno Setup.", which every setup, its setup program unpacked as
//   is-*.tmp\*.tmp and its uninstaller unins000.exe carry);
// - burn: a PE file with a section named ".wixburn" whose data begins with
//   Burn's magic number 0x00F14300 (the bundle's own header, which the engine
//   reads to find its containers; WiX's stub carries it, and binding a bundle
//   fills it in);
// - installshield: a PE file whose version information names InstallShield in
//   its CompanyName, ProductName, FileDescription or InternalName, or whose
//   FileDescription is that of InstallShield's setup launchers ("InstallScript
//   Setup Launcher", "InstallScript Setup Launcher Unicode", "Setup Launcher
//   Unicode"). The kind comes from the FileDescription alone:
//     "InstallScript Setup Launcher[ Unicode]": InstallScript;
//     "Setup Launcher Unicode": Msi (the Unicode launcher of Basic MSI and
//     InstallScript MSI projects; InstallScript projects' launcher says
//     "InstallScript" in front);
//   any other ("Setup Launcher", which older launchers of every project type
//   carry, "Setup.exe"...): Unknown.
// A file cut short, or one that is none of these, is unknown.
struct EngineFacts {
    InstallerEngine engine;
    InstallShieldKind kind;  // Unknown unless engine is InstallShield
};
EngineFacts DetectEngineFacts(const ByteSource& file);
InstallerEngine DetectEngine(const ByteSource& file);
InstallerEngine DetectEngine(const unsigned char* bytes, std::size_t size);
EngineFacts DetectEngineFacts(const unsigned char* bytes, std::size_t size);

// The engine of the file at path (a path object, so that a name beyond the
// ANSI code page opens on Windows too); false, with *engine (and *kind) left
// alone, when the file cannot be opened or read.
bool DetectEngineOfFile(const std::filesystem::path& path, InstallerEngine* engine,
                        InstallShieldKind* kind = nullptr);
