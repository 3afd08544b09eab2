// Which installer engine made a program file, told from the file itself: a
// Windows Installer package, an NSIS installer, an Inno Setup setup, an
// InstallShield setup, or unknown. Plain C++ over the file's bytes, so that the planner can look at an
// image's files on Linux as well as on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

enum class InstallerEngine { Unknown, Msi, Nsis, Inno, InstallShield };

// "unknown", "msi", "nsis", "inno", "installshield".
const char* EngineName(InstallerEngine engine);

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
// - installshield: a PE file whose version information names InstallShield in
//   its CompanyName, ProductName, FileDescription or InternalName.
// A file cut short, or one that is none of these, is unknown.
InstallerEngine DetectEngine(const ByteSource& file);
InstallerEngine DetectEngine(const unsigned char* bytes, std::size_t size);

// The engine of the file at path (a path object, so that a name beyond the
// ANSI code page opens on Windows too); false, with *engine left alone, when
// the file cannot be opened or read.
bool DetectEngineOfFile(const std::filesystem::path& path, InstallerEngine* engine);
