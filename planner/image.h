// Where a program lies in the image of the machine that installseq will run
// on: a folder (--root) that stands for its C:\. Names are matched as Windows
// matches them: without regard to case, and as the characters the install
// list's bytes stand for in the image's ANSI code page. The 32-bit installseq
// on 64-bit Windows sees the file system through WOW64's redirection.
#pragma once

#include <filesystem>
#include <string>

#include "platform/profile/code_pages.h"

struct Image {
    std::string root;  // the folder that stands for C:\ (host path)
    int bits;          // of the installseq that runs: 32 or 64
    const SingleByteCodePage* codePage;
    bool windows64;    // the image holds C:\Windows\SysWOW64: it is 64-bit Windows
};

Image OpenImage(const std::string& root, int bits, unsigned codePage);

struct ProgramLookup {
    enum Result {
        Found,
        NotFound,    // a path below C:\ where nothing is
        NotChecked,  // a path elsewhere, or a bare name not in the folders looked at
    } result;
    std::string windowsPath;   // Found: the file as Windows names it once redirected
    bool redirected;           // Found: WOW64 showed another folder than the one named
    std::string defaultPath;   // Found via a folder of Windows's default PATH: that folder
    // NotFound under WOW64: the 64-bit System32 holds it (C:\Windows\System32\... or,
    // for a bare name, the folder), so only a 64-bit program can start it there.
    std::string onlyIn64BitSystem;
    bool sysnativeUnseen;      // NotFound: a Sysnative path that this build cannot see
    std::string notLookedAt;   // NotChecked: the places that could not be looked at
    std::filesystem::path hostPath;  // Found: the file on this machine, to open it
};

// The program that starts a command line, where the search order begins for
// a bare name: the folder the starting program was loaded from.
struct Starter {
    const char* name;    // "installseq", "installwait"
    std::string folder;  // its folder as Windows names it (C:\sysprep); empty: not known
};

// Looks up a program name as CreateProcessA would find it: a path on drive C
// where it says, a bare name along the search order.
ProgramLookup LookUpProgram(const Image& image, const std::string& windowsName,
                            const Starter& starter = Starter{"installseq", ""});

// Looks up a file that a program is given (a package for msiexec): a path on
// drive C where it says; a name without a folder lies in the current folder,
// which cannot be looked at (NotChecked).
ProgramLookup LookUpFile(const Image& image, const std::string& windowsName);
