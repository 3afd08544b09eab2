// Arbitrary install list bytes through installplan's whole plan: the reading
// installseq does (the configuration code over the host's profile services),
// every family of checks (installwait's items among them), and both
// renderers; and the readers of the installers' own command lines over every
// item's command line. The input:
//   byte 0   bits 0-1: the Locale (00000409, 00000407, 12345, none);
//            bit 2: the values are read from the first half of the list only,
//            so that the values and the file's text disagree, as they do where
//            the profile functions of Windows or Wine read a file otherwise
//            than the project's reader
//   then the install list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "companion/host_profile_services.h"
#include "config/install_list.h"
#include "planner/installer_command.h"
#include "planner/plan.h"
#include "planner/render.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const locales[] = {"00000409", "00000407", "12345", nullptr};
    const std::string list(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool disagree = (data[0] & 4) != 0;
    KeepProfileFile("path.ini", disagree ? list.substr(0, list.size() / 2) : list);

    PlanInput input;
    input.data = list;
    input.keyOrigin = "fuzz";
    char key[LanguageKeyCapacity + 1];
    const char* locale = locales[data[0] & 3];
    if (locale) LanguageKeyFromLocale(locale, key);
    else ReadLanguageKey(key);
    ReadInstallList("path.ini", key, input.list, &input.source);

    const Plan plan = MakePlan(input);
    Check(plan.items.size() == size_t(ItemCount(input.list)));
    for (const PlanWarning& warning : plan.warnings)
        Check(!warning.code.empty() && !warning.message.empty() && warning.message.back() == '.');
    const std::string json = PlanJson(plan);
    Check(nlohmann::json::accept(json));
    Check(!PlanText(plan).empty());
    for (const PlannedItem& item : plan.items) {
        // Only installwait hands an item over, with a window whose title
        // holds the item's Title; what it runs lies within the Path.
        if (item.followUp == FollowUp::Installwait)
            Check(item.wait && item.wait->handsOver &&
                  WindowTitleMatches(item.wait->windowTitle, item.title));
        if (item.wait && item.wait->runs)
            Check(item.wait->commandAt <= item.path.size() &&
                  item.path.compare(item.wait->commandAt, std::string::npos,
                                    item.wait->command) == 0);
        const MsiexecCommand msiexec = ReadMsiexecCommand(item.path);
        Check(msiexec.uiOption.empty() || msiexec.uiOption.size() <= item.path.size());
        const NsisCommand nsis = ReadNsisCommand(item.path);
        Check(!nsis.silent || item.path.find("/S") != std::string::npos);
        WusaQuiet(item.path);
    }
    return 0;
}
