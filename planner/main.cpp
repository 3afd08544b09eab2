// installplan: shows what installseq will do with an install list, before it
// runs, and what in the list is likely a mistake.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/install_list.h"
#include "planner/list_input.h"
#include "planner/options.h"
#include "planner/plan.h"
#include "planner/render.h"
#include "platform/profile/profile_reader.h"
#include "platform/windows_services.h"

namespace {

int UsageError(const std::string& message) {
    std::fprintf(stderr, "installplan: %s (installplan --help shows the usage)\n",
                 message.c_str());
    return 2;
}

int FileError(const std::string& file, const std::string& reason) {
    std::fprintf(stderr, "installplan: %s: %s\n", file.c_str(), reason.c_str());
    return 2;
}

// Where the key came from when it was not given: what installseq would find.
std::string RegistryOrigin() {
#ifdef _WIN32
    HKEY international;
    if (RegOpenKeyExA(HKEY_USERS, ".Default\\Control Panel\\International", 0, KEY_QUERY_VALUE,
                      &international) != ERROR_SUCCESS)
        return "no International key in the registry: the default";
    char locale[LocaleBufferSize] = {};
    DWORD size = sizeof locale;
    const LSTATUS status = RegQueryValueExA(international, "Locale", nullptr, nullptr,
                                            reinterpret_cast<LPBYTE>(locale), &size);
    RegCloseKey(international);
    if (status != ERROR_SUCCESS) return "no readable Locale in the registry: the default";
    return std::string("the registry's Locale ") + std::string(locale, strnlen(locale, size));
#else
    return "no --locale: the default installseq takes without a Locale";
#endif
}

// The image is read as it lies on disk: a 32-bit installplan on 64-bit Windows
// would otherwise see SysWOW64 where it looks into System32 (WOW64's file
// system redirection, on for each thread of a 32-bit program). The plan
// models the redirection itself, for the installseq it plans for.
void SeeTheDiskAsItIs() {
#ifdef _WIN32
    typedef BOOL(WINAPI * DisableRedirection)(PVOID*);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    void* found = kernel ? reinterpret_cast<void*>(
                               GetProcAddress(kernel, "Wow64DisableWow64FsRedirection"))
                         : nullptr;
    const DisableRedirection disable = reinterpret_cast<DisableRedirection>(found);
    PVOID previous;
    if (disable) disable(&previous);  // fails harmlessly outside WOW64
#endif
}

// Reads the list as installseq does and plans it; the exit code.
int PlanList(const PlannerOptions& options) {
    std::string ini = options.ini;
#ifdef _WIN32
    if (ini.empty()) ini = ProfileFile;
#else
    if (ini.empty())
        return UsageError(std::string("give the install list with --ini FILE (there is no ") +
                          ProfileFile + " on this system)");
#endif
    if (!options.root.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(options.root, error))
            return FileError(options.root, "is not a folder");
    }
    PlanInput input;
    input.root = options.root;
    input.bits = options.bits;
    input.codePage = options.codePage;
    ProfileSetCodePage(options.codePage);
    std::string reason, profileFile;
    if (!ReadListFile(ini, input.data, reason) ||
        !ServeToProfileFunctions(ini, input.data, profileFile, reason))
        return FileError(ini, reason);

    char key[LanguageKeyCapacity + 1];
    if (options.haveLocale) {
        LanguageKeyFromLocale(options.locale.c_str(), key);
        input.keyOrigin = "--locale " + options.locale;
        if (options.locale.size() >= LocaleBufferSize) input.keyOrigin += ", too long: the default";
    } else {
        ReadLanguageKey(key);
        input.keyOrigin = RegistryOrigin();
    }
    ReadInstallList(profileFile.c_str(), key, input.list, &input.source);
    ForgetProfileCopy();
    if (!input.root.empty()) SeeTheDiskAsItIs();

    const Plan plan = MakePlan(input);
    const std::string out =
        options.json ? PlanJson(plan) : "install list  " + ini + "\n" + PlanText(plan);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "installplan: cannot write the plan to the standard output\n");
        return 2;
    }
    return plan.warnings.empty() ? 0 : 1;
}

}  // namespace

// Every failure ends here as one line and exit code 2: nothing escapes main.
int main(int argc, char** argv) {
    try {
        PlannerOptions options;
        std::string error;
        if (!ReadOptions(argc, argv, options, error)) return UsageError(error);
        if (options.action == PlannerOptions::Action::Help) {
            std::fputs(PlannerUsage, stdout);
            return 0;
        }
        if (options.action == PlannerOptions::Action::Version) {
            std::printf("installplan %s\n", INSTALLSEQ_VERSION);
            return 0;
        }
        return PlanList(options);
    } catch (const std::exception& failure) {
        ForgetProfileCopy();
        std::fprintf(stderr, "installplan: stopped by an internal error (%s)\n", failure.what());
    } catch (...) {
        ForgetProfileCopy();
        std::fprintf(stderr, "installplan: stopped by an internal error\n");
    }
    return 2;
}
