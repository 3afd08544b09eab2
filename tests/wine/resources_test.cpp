// What Windows reads from each executable before and besides running it: its
// version information (GetFileVersionInfoA, VerQueryValueA) and its
// application manifest (FindResourceA, LoadResource), read under Wine by the
// resource_probe helper. The version must be the project's, the license named,
// and the manifest well-formed XML declaring the execution level and the
// supported Windows versions.
#include <expat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "wine_prefix.h"

namespace {

struct Executable {
    const char* variable;  // set by CTest to the executable's path
    const char* name;
    const char* level;     // the execution level its manifest must declare
};

// installseq starts installers with CreateProcessA, which never asks for
// elevation, and installtrace starts installseq; installwait inherits the
// rights of the installseq that starts it, as any item does.
const Executable Executables[] = {
    {"INSTALLSEQ_EXE", "installseq", "requireAdministrator"},
    {"INSTALLPLAN_EXE", "installplan", "asInvoker"},
    {"INSTALLTRACE_EXE", "installtrace", "requireAdministrator"},
    {"INSTALLWAIT_EXE", "installwait", "asInvoker"},
};

// Windows Vista, 7, 8, 8.1 and 10/11, as the compatibility section names them.
const std::set<std::string> SupportedOS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};

const char Asm1[] = "urn:schemas-microsoft-com:asm.v1";
const char Compatibility[] = "urn:schemas-microsoft-com:compatibility.v1";

// What a manifest declares, by namespace-qualified element ("uri name").
struct Manifest {
    std::string error;  // empty when the XML is well-formed
    std::string root;
    std::map<std::string, std::string> rootAttributes;
    std::vector<std::map<std::string, std::string>> executionLevels;
    std::vector<std::string> supportedOS;
};

void StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    Manifest& manifest = *static_cast<Manifest*>(data);
    std::map<std::string, std::string> values;
    for (int i = 0; attributes[i]; i += 2) values[attributes[i]] = attributes[i + 1];
    const std::string element = name;
    if (manifest.root.empty()) {
        manifest.root = element;
        manifest.rootAttributes = values;
    }
    // Windows reads trustInfo in either of the two namespaces it has had.
    if (element == "urn:schemas-microsoft-com:asm.v3 requestedExecutionLevel" ||
        element == "urn:schemas-microsoft-com:asm.v2 requestedExecutionLevel")
        manifest.executionLevels.push_back(values);
    if (element == std::string(Compatibility) + " supportedOS") manifest.supportedOS.push_back(values["Id"]);
}

Manifest ParseManifest(const std::string& xml) {
    Manifest manifest;
    XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
    XML_SetUserData(parser, &manifest);
    XML_SetStartElementHandler(parser, StartElement);
    if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) != XML_STATUS_OK) {
        manifest.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                         std::to_string(XML_GetCurrentLineNumber(parser));
    }
    XML_ParserFree(parser);
    return manifest;
}

// "name=value" lines, as the probe writes them.
std::map<std::string, std::string> ParseValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

struct Probed {
    int exitCode;
    std::map<std::string, std::string> version;
    std::string manifest;
};

// Copies exe into C:\probe under its own name and reads its resources there.
Probed Probe(const WinePrefix& prefix, const std::string& exe, const std::string& name) {
    std::filesystem::copy_file(exe, prefix.HostPath("probe/" + name + ".exe"),
                               std::filesystem::copy_options::overwrite_existing);
    const std::string out = "C:\\probe\\" + name;
    const int code = prefix.Wine({"C:\\probe\\resource_probe.exe", out + ".exe", out}, 60);
    return {code, ParseValues(prefix.ReadFile("probe/" + name + ".version.txt")),
            prefix.ReadFile("probe/" + name + ".manifest.xml")};
}

TEST(Resources, EachExecutableCarriesTheProjectVersionTheLicenseAndItsManifest) {
    const std::string version = Env("INSTALLSEQ_VERSION");
    WinePrefix prefix;
    std::filesystem::create_directories(prefix.HostPath("probe"));
    prefix.CopyHelper("resource_probe.exe", "probe/resource_probe.exe");

    std::set<std::string> descriptions;
    for (const Executable& executable : Executables) {
        SCOPED_TRACE(executable.name);
        const Probed probed = Probe(prefix, Env(executable.variable), executable.name);
        std::map<std::string, std::string> values = probed.version;
        ASSERT_EQ(probed.exitCode, 0) << values["error"];
        EXPECT_EQ(values["FixedFileVersion"], version + ".0");
        EXPECT_EQ(values["FixedProductVersion"], version + ".0");
        EXPECT_EQ(values["FixedFileType"], "1");  // an application
        EXPECT_EQ(values["FileVersion"], version);
        EXPECT_EQ(values["ProductVersion"], version);
        EXPECT_EQ(values["ProductName"], "installseq");
        EXPECT_EQ(values["OriginalFilename"], std::string(executable.name) + ".exe");
        EXPECT_NE(values["LegalCopyright"].find("the installseq developers"), std::string::npos);
        EXPECT_NE(values["LegalCopyright"].find("MIT License"), std::string::npos);
        EXPECT_NE(values["Comments"].find("MIT License"), std::string::npos);
        EXPECT_FALSE(values["FileDescription"].empty());
        descriptions.insert(values["FileDescription"]);

        const Manifest manifest = ParseManifest(probed.manifest);
        ASSERT_EQ(manifest.error, "") << probed.manifest;
        EXPECT_EQ(manifest.root, std::string(Asm1) + " assembly");
        std::map<std::string, std::string> rootAttributes = manifest.rootAttributes;
        EXPECT_EQ(rootAttributes["manifestVersion"], "1.0");
        ASSERT_EQ(manifest.executionLevels.size(), 1u) << probed.manifest;
        std::map<std::string, std::string> level = manifest.executionLevels[0];
        EXPECT_EQ(level["level"], executable.level);
        EXPECT_EQ(level["uiAccess"], "false");
        EXPECT_EQ(std::set<std::string>(manifest.supportedOS.begin(), manifest.supportedOS.end()),
                  SupportedOS);
        EXPECT_EQ(manifest.supportedOS.size(), SupportedOS.size());
    }
    EXPECT_EQ(descriptions.size(), std::size(Executables)) << "each executable says what it is";

    // The probe finds nothing in a program without resources: what it found
    // above is the executables' own.
    const Probed bare = Probe(prefix, E2EBuild::Get().helpers + "/marker.exe", "bare");
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_EQ(bare.manifest, "");
    EXPECT_EQ(bare.version.count("FileVersion"), 0u);

    // The version the companions print is the same one.
    std::string output;
    EXPECT_EQ(prefix.Wine({"C:\\probe\\installtrace.exe", "--version"}, 60, &output), 0);
    EXPECT_EQ(output.substr(0, output.find_first_of("\r\n")), "installtrace " + version);
}

}  // namespace
