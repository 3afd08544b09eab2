// What starting an item does with each kind of file its Path may name, under
// Wine: CreateProcessA with no application name and the Path as the command
// line, as installseq calls it (the start_probe helper makes that call, from a
// 32-bit or 64-bit build like installseq's). The planner's warnings about
// items that start nothing rest on these facts.
//
// Where Windows is documented to differ, the case says so: a name without an
// extension gets ".exe" appended only when it has no folder in it; a batch
// file is meant to be run through cmd.exe /c, though CreateProcess starts one
// named directly through cmd as Wine does.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "wine_prefix.h"

namespace {

// What a case's file holds.
enum class Content {
    None,     // no file at all
    Package,  // a Windows Installer package (a compound file)
    Cabinet,  // the cabinet signature, as a .cab or an .msu starts
    Zip,      // an empty zip archive
    Text,     // a script, a registry file, a document: text
    Batch,    // a batch file that ends with exit code 7
    Program,  // a Windows program (the marker helper)
};

struct KindCase {
    const char* file;  // in C:\kinds
    Content content;
    const char* arguments;  // after the file name in the command line
    const char* outcome;    // "error N" (GetLastError) or "started EXITCODE"
};

// The marker helper run with arguments: it exits with the code given, 5.
const char MarkerArguments[] = " C:\\kinds\\log.txt kind 0 5";

const KindCase Cases[] = {
    // Packages, documents and scripts are not programs: nothing starts.
    {"setup.msi", Content::Package, "", "error 193"},
    {"setup.msi", Content::Package, " /qn", "error 193"},
    {"fix.msp", Content::Package, "", "error 193"},
    {"update.msu", Content::Cabinet, "", "error 193"},
    {"archive.cab", Content::Cabinet, "", "error 193"},
    {"archive.zip", Content::Zip, "", "error 193"},
    {"setup.ps1", Content::Text, "", "error 193"},
    {"setup.vbs", Content::Text, "", "error 193"},
    {"setup.js", Content::Text, "", "error 193"},
    {"setup.wsf", Content::Text, "", "error 193"},
    {"settings.reg", Content::Text, "", "error 193"},
    {"readme.txt", Content::Text, "", "error 193"},
    {"data.dat", Content::Text, "", "error 193"},
    // A batch file runs through cmd, and its exit code comes back.
    {"setup.bat", Content::Batch, "", "started 7"},
    {"setup.cmd", Content::Batch, " /quiet", "started 7"},
    // A program runs whatever its extension says: the file's content decides.
    {"setup.exe", Content::Program, MarkerArguments, "started 5"},
    {"setup.com", Content::Program, MarkerArguments, "started 5"},
    {"program.dat", Content::Program, MarkerArguments, "started 5"},
    // No extension: Wine appends ".exe" (here to setup.exe above) even with a
    // folder in the name, where Windows documents that it does not; and it
    // runs a program file without an extension as it is.
    {"setup", Content::None, MarkerArguments, "started 5"},
    {"tool", Content::Program, MarkerArguments, "started 5"},
    // Missing files, of any kind.
    {"missing.msi", Content::None, "", "error 2"},
    {"missing.exe", Content::None, "", "error 2"},
    {"missing", Content::None, "", "error 2"},
};

std::string FileContent(Content content) {
    switch (content) {
        case Content::Cabinet: return std::string("MSCF\0\0\0\0", 8) + std::string(28, '\0');
        case Content::Zip: return std::string("PK\x05\x06", 4) + std::string(18, '\0');
        case Content::Text: return "Write-Host \"setup\"\r\nWScript.Echo \"setup\"\r\n";
        case Content::Batch:
            return "@echo off\r\necho ran> C:\\kinds\\batch-ran.txt\r\nexit /b 7\r\n";
        default: return "";
    }
}

void WriteKinds(const WinePrefix& prefix) {
    ASSERT_EQ(system(("mkdir -p '" + prefix.HostPath("kinds") + "'").c_str()), 0);
    for (const KindCase& test : Cases) {
        const std::string file = std::string("kinds/") + test.file;
        if (test.content == Content::Program) {
            prefix.CopyHelper("marker.exe", file);
        } else if (test.content == Content::Package) {
            ASSERT_EQ(system(("cp '" + Env("INSTALLSEQ_PACKAGES") + "/acme-alpha.msi' '" +
                              prefix.HostPath(file) + "'")
                                 .c_str()),
                      0);
        } else if (test.content != Content::None) {
            prefix.WriteFile(file, FileContent(test.content));
        }
    }
}

TEST(ProgramKinds, OnlyProgramsAndBatchFilesStartAsAnItem) {
    WinePrefix prefix;
    WriteKinds(prefix);
    prefix.CopyHelper("start_probe.exe", "kinds/start_probe.exe");
    std::vector<std::string> args = {"C:\\kinds\\start_probe.exe", "C:\\kinds\\results.txt"};
    for (const KindCase& test : Cases) {
        args.push_back(std::string("C:\\kinds\\") + test.file + test.arguments);
    }
    ASSERT_EQ(prefix.Wine(args, 240), 0);
    prefix.WaitForAll();

    std::istringstream results(prefix.ReadFile("kinds/results.txt"));
    for (const KindCase& test : Cases) {
        std::string line;
        ASSERT_TRUE(std::getline(results, line)) << "no result for " << test.file;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string commandLine = std::string("C:\\kinds\\") + test.file + test.arguments;
        EXPECT_EQ(line, commandLine + "\t" + test.outcome);
    }
    EXPECT_EQ(prefix.ReadFile("kinds/batch-ran.txt"), "ran\r\n");
}

}  // namespace
