// installplan: shows what installseq will do with an install list, before it
// runs, and what in the list is likely a mistake.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/install_list.h"
#include "planner/fix.h"
#include "planner/list_input.h"
#include "planner/list_plan.h"
#include "planner/options.h"
#include "planner/plan.h"
#include "planner/render.h"
#include "platform/profile/profile_reader.h"
#include "platform/windows_services.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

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
    char locale[LocaleBufferSize] = {};
    const LocaleRead read = ReadLocaleValue(locale);
    if (!read.keyOpened) return "no International key in the registry: the default";
    if (read.status != ERROR_SUCCESS) return "no readable Locale in the registry: the default";
    return std::string("the registry's Locale ") + std::string(locale, strnlen(locale, sizeof locale));
#else
    return "no --locale: the default installseq takes without a Locale";
#endif
}

// The language key installseq derives: from --locale, or from the registry
// as installseq reads it; and where it came from, for the text.
void TakeLanguageKey(const PlannerOptions& options, ListReading& reading) {
    char key[LanguageKeyCapacity + 1];
    if (options.haveLocale) {
        LanguageKeyFromLocale(options.locale.c_str(), key);
        reading.keyOrigin = "--locale " + options.locale;
        if (options.locale.size() >= LocaleBufferSize)
            reading.keyOrigin += ", too long: the default";
    } else {
        ReadLanguageKey(key);
        reading.keyOrigin = RegistryOrigin();
    }
    reading.languageKey = key;
}

// The list's name and bytes, and how to read them; the exit code on failure,
// else -1.
int ReadList(const PlannerOptions& options, std::string& ini, std::string& data,
             ListReading& reading) {
    ini = options.ini;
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
    reading.root = options.root;
    reading.bits = options.bits;
    reading.codePage = options.codePage;
    std::string reason;
    if (!ReadListFile(ini, data, reason)) return FileError(ini, reason);
    TakeLanguageKey(options, reading);
    return -1;
}

// Reads the list as installseq does and plans it; the exit code.
int PlanList(const PlannerOptions& options) {
    std::string ini, data, reason;
    ListReading reading;
    const int failed = ReadList(options, ini, data, reading);
    if (failed >= 0) return failed;
    ListPlan planned;
    if (!PlanListBytes(ini, data, reading, planned, reason)) return FileError(ini, reason);
    const Plan& plan = planned.plan;
    const std::string out =
        options.json ? PlanJson(plan) : "install list  " + ini + "\n" + PlanText(plan);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "installplan: cannot write the plan to the standard output\n");
        return 2;
    }
    return plan.warnings.empty() ? 0 : 1;
}

// installwait as the mended Paths name it: --installwait, or with --root the
// one in the image's C:\sysprep; false on bad usage.
bool TakeInstallwait(const PlannerOptions& options, FixSettings& settings, std::string& error) {
    settings.codePage = options.codePage;
    if (!options.installwait.empty()) {
        settings.installwait = InstallwaitNamed(options.installwait, error);
        return error.empty();
    }
    if (!options.root.empty())
        settings.installwait = InstallwaitInImage(options.root, options.bits, options.codePage,
                                                  settings.noInstallwait);
    return true;
}

// The mended list to the standard output, byte for byte.
bool WriteToStandardOutput(const std::string& data) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::fwrite(data.data(), 1, data.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// The mended list to a file: through a temporary file beside it, renamed over
// it once whole, so that a failure leaves the file as it was.
bool WriteToFile(const std::string& name, const std::string& data, std::string& reason) {
    const std::string temporary = name + ".installplan-new";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        reason = "cannot create " + temporary + " beside it: " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    const bool closed = std::fclose(out) == 0;
#ifdef _WIN32
    const bool renamed = written && closed &&
                         MoveFileExA(temporary.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING);
#else
    const bool renamed = written && closed && std::rename(temporary.c_str(), name.c_str()) == 0;
#endif
    if (!renamed) {
        reason = written && closed ? "cannot put the new file in its place"
                                   : "cannot write " + temporary;
        std::remove(temporary.c_str());
    }
    return renamed;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    const std::filesystem::path left = std::filesystem::weakly_canonical(a, error);
    if (error) return a == b;
    return left == std::filesystem::weakly_canonical(b, error) && !error;
}

// Reads the list, mends it and writes it out; the exit code.
int MendList(const PlannerOptions& options) {
    FixSettings settings;
    std::string ini, data, reason;
    if (!TakeInstallwait(options, settings, reason)) return UsageError(reason);
    ListReading reading;
    const int failed = ReadList(options, ini, data, reading);
    if (failed >= 0) return failed;
    if (!options.output.empty() && SameFile(options.output, ini))
        return UsageError("--output names the install list itself; --fix never changes it in "
                          "place: write to another file");
    const ListPlanner planner = [&](const std::string& text, ListPlan& planned,
                                    std::string& why) {
        return PlanListBytes(text == data ? ini : "", text, reading, planned, why);
    };
    FixedList fixed;
    if (!FixList(data, planner, settings, fixed, reason)) return FileError(ini, reason);
    const bool written = options.output.empty() ? WriteToStandardOutput(fixed.data)
                                                : WriteToFile(options.output, fixed.data, reason);
    if (!written)
        return FileError(options.output.empty() ? "the standard output" : options.output,
                         reason.empty() ? "cannot write the mended list" : reason);
    std::fputs(FixSummary(fixed).c_str(), stderr);
    return fixed.changes.empty() ? 0 : 1;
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
        return options.fix ? MendList(options) : PlanList(options);
    } catch (const std::exception& failure) {
        ForgetProfileCopy();
        std::fprintf(stderr, "installplan: stopped by an internal error (%s)\n", failure.what());
    } catch (...) {
        ForgetProfileCopy();
        std::fprintf(stderr, "installplan: stopped by an internal error\n");
    }
    return 2;
}
