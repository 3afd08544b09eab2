#include "planner/list_plan.h"

#include <cstring>

#include "config/install_list.h"
#include "planner/list_input.h"
#include "platform/profile/profile_reader.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The image is read as it lies on disk: a 32-bit installplan on 64-bit Windows
// would otherwise see SysWOW64 where it looks into System32 (WOW64's file
// system redirection, on for each thread of a 32-bit program). The plan
// models the redirection itself, for the installseq it plans for. The
// redirection is back on for the profile functions' next reading.
Plan PlanOnTheDiskAsItIs(const PlanInput& input) {
#ifdef _WIN32
    typedef BOOL(WINAPI * Redirection)(PVOID*);
    typedef BOOL(WINAPI * Revert)(PVOID);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const Redirection disable = reinterpret_cast<Redirection>(reinterpret_cast<void*>(
        kernel ? GetProcAddress(kernel, "Wow64DisableWow64FsRedirection") : nullptr));
    const Revert revert = reinterpret_cast<Revert>(reinterpret_cast<void*>(
        kernel ? GetProcAddress(kernel, "Wow64RevertWow64FsRedirection") : nullptr));
    PVOID previous = nullptr;
    // Fails harmlessly outside WOW64.
    const bool off = !input.root.empty() && disable && revert && disable(&previous);
    Plan plan = MakePlan(input);
    if (off) revert(previous);
    return plan;
#else
    return MakePlan(input);
#endif
}

}  // namespace

bool PlanListBytes(const std::string& name, const std::string& data, const ListReading& reading,
                   ListPlan& planned, std::string& reason) {
    PlanInput& input = planned.input;
    input = PlanInput();
    input.data = data;
    input.keyOrigin = reading.keyOrigin;
    input.root = reading.root;
    input.bits = reading.bits;
    input.codePage = reading.codePage;
    ProfileSetCodePage(reading.codePage);
    std::string profileFile;
    const bool served = name.empty() ? ServeTextToProfileFunctions(data, profileFile, reason)
                                     : ServeToProfileFunctions(name, data, profileFile, reason);
    if (!served) return false;
    char key[LanguageKeyCapacity + 1] = {};
    std::strncpy(key, reading.languageKey.c_str(), LanguageKeyCapacity);
    ReadInstallList(profileFile.c_str(), key, input.list, &input.source);
    ForgetProfileCopy();
    planned.plan = PlanOnTheDiskAsItIs(input);
    return true;
}
