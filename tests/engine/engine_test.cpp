// Installer engines told from real files: the tests' packages built by wixl,
// makensis and Inno Setup's compiler, and small programs built by the mingw-w64
// toolchain with and without version information, and with a WiX bundle's
// section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "planner/engine.h"

namespace {

std::vector<unsigned char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "missing " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Package(const char* name) { return std::string(TEST_PACKAGES) + "/" + name; }
std::string Sample(const char* name) { return std::string(ENGINE_SAMPLES) + "/" + name; }

InstallerEngine OfBytes(const std::vector<unsigned char>& bytes, size_t size) {
    return DetectEngine(bytes.data(), size);
}

struct FileCase {
    std::string path;
    const char* engine;  // as installplan names it
    const char* kind;    // an InstallShield setup's kind; nullptr: not told
};

TEST(Engine, RealFilesAreToldByTheirOwnData) {
    const FileCase cases[] = {
        {Package("acme-alpha.msi"), "msi", nullptr},
        {Package("acme-beta.msi"), "msi", nullptr},  // a 64-bit package
        {Package("acme-gamma-setup.exe"), "nsis", nullptr},
        {Package("acme-epsilon-setup.exe"), "inno", nullptr},
        // "Setup Launcher": every kind's older launcher.
        {Sample("installshield-product.exe"), "installshield", nullptr},
        {Sample("installshield-company64.exe"), "installshield", nullptr},  // PE32+, the maker named
        // The vendor's names; the launcher's description alone tells it.
        {Sample("installscript-setup.exe"), "installshield", "installscript"},
        {Sample("basic-msi-setup.exe"), "installshield", "msi"},
        {Sample("wix-bundle.exe"), "burn", nullptr},    // with version information of its maker
        {Sample("wix-bundle64.exe"), "burn", nullptr},  // PE32+
        {Sample("other-maker.exe"), "unknown", nullptr},  // version information of another maker
        {Sample("plain.exe"), "unknown", nullptr},
        // Text a wrong Path may name: an install list, an installer's script.
        {std::string(SOURCE_DIR) + "/examples/sysprep/path.ini", "unknown", nullptr},
        {std::string(SOURCE_DIR) + "/tests/packages/acme-gamma.nsi", "unknown", nullptr},
    };
    for (const FileCase& test : cases) {
        InstallerEngine engine = InstallerEngine::Unknown;
        InstallShieldKind kind = InstallShieldKind::InstallScript;
        ASSERT_TRUE(DetectEngineOfFile(test.path, &engine, &kind)) << test.path;
        EXPECT_STREQ(EngineName(engine), test.engine) << test.path;
        const char* kindName = InstallShieldKindName(kind);
        EXPECT_STREQ(kindName ? kindName : "(none)", test.kind ? test.kind : "(none)") << test.path;
        // The bytes in memory give the same as the file read piece by piece.
        const std::vector<unsigned char> bytes = Bytes(test.path);
        EXPECT_EQ(OfBytes(bytes, bytes.size()), engine) << test.path;
    }
}

TEST(Engine, AFileCutShortOrEmptyIsUnknown) {
    const std::vector<unsigned char> msi = Bytes(Package("acme-alpha.msi"));
    const std::vector<unsigned char> nsis = Bytes(Package("acme-gamma-setup.exe"));
    const std::vector<unsigned char> setup = Bytes(Sample("installshield-product.exe"));
    EXPECT_EQ(OfBytes(msi, 0), InstallerEngine::Unknown);
    EXPECT_EQ(OfBytes(msi, 8), InstallerEngine::Unknown);    // the signature alone
    EXPECT_EQ(OfBytes(msi, 512), InstallerEngine::Unknown);  // the header, no directory
    EXPECT_EQ(OfBytes(nsis, nsis.size() - 1), InstallerEngine::Unknown);  // its data cut
    EXPECT_EQ(OfBytes(nsis, 4096), InstallerEngine::Unknown);
    EXPECT_EQ(OfBytes(setup, 1024), InstallerEngine::Unknown);  // before its resources

    char emptyPath[] = "/tmp/engine-empty-XXXXXX";
    const int descriptor = mkstemp(emptyPath);
    ASSERT_GE(descriptor, 0);
    InstallerEngine engine = InstallerEngine::Msi;
    EXPECT_TRUE(DetectEngineOfFile(emptyPath, &engine));
    EXPECT_EQ(engine, InstallerEngine::Unknown);
    std::remove(emptyPath);
}

// Whatever the length a file is cut to, detection reads only what is there
// (the sanitizer build checks every read) and names no other engine than the
// whole file's.
TEST(Engine, EveryCutOfARealFileIsItsEngineOrUnknown) {
    const char* const files[] = {"acme-alpha.msi", "acme-gamma-setup.exe"};
    for (const char* name : files) {
        const std::vector<unsigned char> bytes = Bytes(Package(name));
        const InstallerEngine whole = OfBytes(bytes, bytes.size());
        for (size_t size = 0; size < bytes.size(); ++size) {
            const InstallerEngine cut = DetectEngine(bytes.data(), size);
            ASSERT_TRUE(cut == whole || cut == InstallerEngine::Unknown)
                << name << " cut to " << size;
        }
    }
    const std::vector<unsigned char> setup = Bytes(Sample("installshield-company64.exe"));
    for (size_t size = 0; size < setup.size(); ++size) {
        const InstallerEngine cut = OfBytes(setup, size);
        ASSERT_TRUE(cut == InstallerEngine::InstallShield || cut == InstallerEngine::Unknown)
            << size;
    }
}

// An Inno Setup setup carries two signs of its engine: its loader's offset
// table (RCDATA 11111, "rDlPtS...") and the Comments of its version
// information. Either one alone tells it (the setup program it unpacks and
// its uninstaller have only the Comments); with neither it is unknown.
TEST(Engine, InnoSetupIsToldByItsLoaderTableOrItsComments) {
    const std::vector<unsigned char> setup = Bytes(Package("acme-epsilon-setup.exe"));
    const auto find = [&](const std::vector<unsigned char>& wanted) {
        const auto at = std::search(setup.begin(), setup.end(), wanted.begin(), wanted.end());
        EXPECT_NE(at, setup.end());
        return size_t(at - setup.begin());
    };
    const std::string comment = "built with Inno Setup";
    std::vector<unsigned char> utf16;
    for (char c : comment) utf16.insert(utf16.end(), {static_cast<unsigned char>(c), 0});
    const size_t table = find({'r', 'D', 'l', 'P', 't', 'S'});
    const size_t inno = find(utf16) + 2 * comment.find("Inno");
    ASSERT_FALSE(HasFailure());
    const struct {
        bool keepTable, keepComments;
        InstallerEngine expected;
    } cases[] = {
        {true, true, InstallerEngine::Inno},
        {false, true, InstallerEngine::Inno},
        {true, false, InstallerEngine::Inno},
        {false, false, InstallerEngine::Unknown},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = setup;
        if (!c.keepTable) bytes[table] = 'x';
        if (!c.keepComments) bytes[inno] = 'X';  // "built with Xnno Setup"
        EXPECT_EQ(OfBytes(bytes, bytes.size()), c.expected)
            << "table " << c.keepTable << ", comments " << c.keepComments;
    }
    // Cut anywhere, it is Inno Setup or unknown (every 997th length: the file
    // is close to 2 MB).
    for (size_t size = 0; size < setup.size(); size += 997) {
        const InstallerEngine cut = OfBytes(setup, size);
        ASSERT_TRUE(cut == InstallerEngine::Inno || cut == InstallerEngine::Unknown) << size;
    }
}

// Where a bytes' pattern is in a file; fails the test when it is not there.
size_t Find(const std::vector<unsigned char>& bytes, const std::string& text) {
    const std::vector<unsigned char> wanted(text.begin(), text.end());
    const auto at = std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end());
    EXPECT_NE(at, bytes.end()) << text;
    return size_t(at - bytes.begin());
}

std::string Utf16(const std::string& ascii) {
    std::string wide;
    for (char c : ascii) wide += std::string{c, '\0'};
    return wide;
}

// A bundle is told by its section's name and the magic number its data
// begins with, both as Burn looks for them: another name, another number, or
// a section shorter than Burn's header is no bundle.
TEST(Engine, ABundleIsToldByItsSectionAndMagic) {
    const std::vector<unsigned char> bundle = Bytes(Sample("wix-bundle.exe"));
    const size_t name = Find(bundle, ".wixburn");
    const size_t magic = Find(bundle, std::string("\x00\x43\xF1\x00", 4));
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(magic % 512, 0u);  // the start of the section's raw data
    EXPECT_EQ(OfBytes(bundle, bundle.size()), InstallerEngine::Burn);
    std::vector<unsigned char> renamed = bundle;
    renamed[name + 1] = 'W';  // ".Wixburn": names are compared exactly
    EXPECT_EQ(OfBytes(renamed, renamed.size()), InstallerEngine::Unknown);
    std::vector<unsigned char> otherMagic = bundle;
    otherMagic[magic + 2] = 0xF2;
    EXPECT_EQ(OfBytes(otherMagic, otherMagic.size()), InstallerEngine::Unknown);
    std::vector<unsigned char> shortSection = bundle;
    shortSection[name + 16] = 51;  // SizeOfRawData: 51 bytes
    shortSection[name + 17] = 0;
    EXPECT_EQ(OfBytes(shortSection, shortSection.size()), InstallerEngine::Unknown);
    for (size_t size = 0; size < bundle.size(); ++size) {
        const InstallerEngine cut = OfBytes(bundle, size);
        ASSERT_TRUE(cut == InstallerEngine::Burn || cut == InstallerEngine::Unknown) << size;
    }
}

// The kind of an InstallShield setup comes from its FileDescription only:
// "InstallScript Setup Launcher[ Unicode]" and "Setup Launcher Unicode" are
// InstallShield's own, whatever the vendor's names; "Setup Launcher" names no
// kind, and alone no engine either (other makers' launchers use the phrase).
TEST(Engine, AnInstallShieldSetupsKindIsToldByItsLauncherDescription) {
    const std::vector<unsigned char> script = Bytes(Sample("installscript-setup.exe"));
    const size_t description = Find(script, Utf16("InstallScript Setup Launcher Unicode"));
    ASSERT_FALSE(HasFailure());
    const struct {
        const char* replacement;  // as long as the original, blanks at the end
        InstallerEngine engine;
        InstallShieldKind kind;
    } cases[] = {
        {"InstallScript Setup Launcher Unicode", InstallerEngine::InstallShield,
         InstallShieldKind::InstallScript},
        {"INSTALLSCRIPT SETUP LAUNCHER", InstallerEngine::InstallShield,
         InstallShieldKind::InstallScript},
        {"Setup Launcher Unicode", InstallerEngine::InstallShield, InstallShieldKind::Msi},
        {"Setup Launcher", InstallerEngine::Unknown, InstallShieldKind::Unknown},
        {"Setup Launcher Unicode 2", InstallerEngine::Unknown, InstallShieldKind::Unknown},
        {"Acme InstallScript Setup Launcher", InstallerEngine::Unknown, InstallShieldKind::Unknown},
        {"Setup from InstallShield", InstallerEngine::InstallShield, InstallShieldKind::Unknown},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = script;
        const std::string wide = Utf16(c.replacement);
        const size_t originalLength = 2 * std::strlen("InstallScript Setup Launcher Unicode");
        ASSERT_LE(wide.size(), originalLength);
        // The value ends at its first NUL.
        std::fill(bytes.begin() + description, bytes.begin() + description + originalLength, 0);
        std::copy(wide.begin(), wide.end(), bytes.begin() + description);
        const EngineFacts facts = DetectEngineFacts(bytes.data(), bytes.size());
        EXPECT_EQ(facts.engine, c.engine) << c.replacement;
        EXPECT_EQ(facts.kind, c.kind) << c.replacement;
    }
}

// A Word document is a compound file too: only the class of its root storage
// tells it from a Windows Installer package.
TEST(Engine, ACompoundFileOfAnotherClassIsNotAPackage) {
    std::vector<unsigned char> document = Bytes(Package("acme-alpha.msi"));
    ASSERT_GE(document.size(), 0x400u);
    // The package's root entry: sector shift 9, first directory sector at 0x30.
    const size_t directory = (document[0x30] | document[0x31] << 8) + 1;
    const size_t rootClass = (directory << 9) + 0x50;
    ASSERT_EQ(document[rootClass], 0x84);  // {000C1084-...}: a package
    document[rootClass] = 0x06;            // {00020906-...}: a Word document
    document[rootClass + 1] = 0x09;
    document[rootClass + 2] = 0x02;
    EXPECT_EQ(OfBytes(document, document.size()), InstallerEngine::Unknown);
}

TEST(Engine, AFileThatCannotBeReadIsSaidSo) {
    InstallerEngine engine = InstallerEngine::Nsis;
    EXPECT_FALSE(DetectEngineOfFile("/nonexistent/setup.exe", &engine));
    EXPECT_FALSE(DetectEngineOfFile("/tmp", &engine));  // a folder
    EXPECT_EQ(engine, InstallerEngine::Nsis);           // left alone
}

}  // namespace
