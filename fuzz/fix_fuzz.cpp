// Arbitrary install list bytes through installplan --fix, as the tool mends a
// list (no --root): the plan of the mended list warns of nothing it did not
// warn of before, and mending the mended list changes nothing. The input:
//   byte 0   bits 0-1: the language key (0409, 0407, 1234, none);
//            bit 2: installwait is known (C:\sysprep\installwait.exe)
//   then the install list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "planner/fix.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::set<std::string> Codes(const Plan& plan) {
    std::set<std::string> codes;
    for (const PlanWarning& w : plan.warnings) codes.insert(std::to_string(w.item) + ":" + w.code);
    return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const keys[] = {"0409", "0407", "1234", ""};
    const std::string list(reinterpret_cast<const char*>(data + 1), size - 1);
    ListReading reading;
    reading.languageKey = keys[data[0] & 3];
    reading.keyOrigin = "fuzz";
    FixSettings settings;
    if (data[0] & 4) settings.installwait = "C:\\sysprep\\installwait.exe";
    const ListPlanner planner = [&](const std::string& text, ListPlan& planned,
                                    std::string& reason) {
        return PlanListBytes("", text, reading, planned, reason);
    };

    FixedList fixed;
    std::string reason;
    ListPlan before, after;
    Check(planner(list, before, reason));
    Check(FixList(list, planner, settings, fixed, reason));
    Check(fixed.changes.empty() == (fixed.data == list));
    Check(planner(fixed.data, after, reason));
    const std::set<std::string> was = Codes(before.plan);
    for (const std::string& code : Codes(after.plan)) Check(was.count(code) == 1);

    FixedList again;
    Check(FixList(fixed.data, planner, settings, again, reason));
    Check(again.changes.empty() && again.data == fixed.data);
    return 0;
}
