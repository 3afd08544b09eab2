// Each item's Path, Title and Time as written: missing, cut, in the wrong
// case, not a number, or holding a comment that Windows reads as the value.
#include "companion/ascii_case.h"
#include "planner/checks.h"

namespace {

// A pause longer than this (a quarter of an hour) is most likely milliseconds
// written as seconds: Time=2000 meant two seconds and pauses over half an hour.
const long long LongestLikelyPause = 900;
// How much of the end of a cut command line the warning shows.
const std::size_t ShownTail = 20;

const char CommentAdvice[] = "put the comment on a line of its own.";

// The number a Time value is meant to be, for telling what the read makes of
// it: sign and digits at the start, and whether anything follows.
struct TimeText {
    bool startsWithDigit;
    bool trailing;
    bool overflows;  // more than a signed 32-bit number holds
};

TimeText ParseTimeText(const std::string& text) {
    TimeText t{false, false, false};
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value < (1LL << 40)) value = value * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    t.startsWithDigit = digits > 0;
    t.trailing = i < text.size();
    t.overflows = negative ? value > (1LL << 31) : value > 0x7FFFFFFFLL;
    return t;
}

// The value of an item's key as the reading gives it, however long; empty
// when the key is not there.
std::string FullValue(const CheckContext& context, const std::string& key) {
    const ListKey* found = FindKey(context.listSection, key);
    return found ? ReadValue(found->value) : "";
}

bool HasComment(const std::string& value) { return InlineCommentAt(value) != std::string::npos; }

// The fix that moves the comment starting at `at` in a key's value (as read)
// to a line of its own above it, and keeps the text before it.
PlanFix CommentMoved(const std::string& key, const std::string& value, std::size_t at) {
    return PlanFix{key, ValueToWrite(Trimmed(value.substr(0, at))), Trimmed(value.substr(at))};
}

void CheckPath(const CheckContext& context, const PlannedItem& item) {
    const int n = item.number;
    const std::string key = "Path" + std::to_string(n);
    const std::string full = FullValue(context, key);
    if (Trimmed(item.path).empty()) {
        context.Warn(n, "path-missing",
                     key + (FindKey(context.listSection, key) ? " is empty" : " is missing") +
                         ": nothing is started for item " + std::to_string(n) +
                         " (its pause is still taken); give the command line to run.");
        return;
    }
    if (full.size() > PathCapacity)
        context.Warn(n, "path-truncated",
                     key + " is " + std::to_string(full.size()) +
                         " characters long: installseq keeps the first " +
                         std::to_string(PathCapacity) + ", so the command line ends in " +
                         Quote(Tail(item.path, ShownTail)) + "; shorten it.");
    const std::size_t comment = InlineCommentAt(full, true);
    if (comment != std::string::npos)
        context.Warn(n, "inline-comment",
                     key + " ends in " + Quote(full.substr(comment)) +
                         ": Windows has no comments at the end of a line, so the program gets "
                         "that text as arguments; " + CommentAdvice,
                     CommentMoved(key, full, comment));
}

// What a Title that never matches does to an item run through installwait:
// installwait leaves such a Title out of its window's title.
std::string WhyNoHandOff(const PlannedItem& item, const std::string& costs) {
    if (!item.wait || item.followUp != FollowUp::TitleNeverMatches) return costs;
    const std::string n = std::to_string(item.number);
    if (item.wait->handsOver)
        return ", so installseq does not find the window installwait hands the command over "
               "with (" + Quote(item.wait->windowTitle) +
               "): it searches a minute in vain and goes on, even while the command still runs";
    return ", so installwait cannot hand item " + n +
           " over to installseq (it waits for its command itself), and the item costs a minute "
           "of searching";
}

void CheckTitle(const CheckContext& context, const PlannedItem& item) {
    const int n = item.number;
    const std::string num = std::to_string(n);
    const std::string key = "Title" + num;
    const std::string costs = SearchesInVain(item.followUp)
                                  ? ", so item " + num + " costs a minute of searching"
                                  : "";
    if (!FindKey(context.listSection, key)) {
        context.Warn(n, "title-missing",
                     key + " is missing: the default fragment applies, which on Windows " +
                         "matches the first installer window of any title (under Wine, any " +
                         "title with a blank); add " + key +
                         "=<part of the window title, in lower case>.");
    } else {
        const std::string full = FullValue(context, key);
        if (full.size() > TitleCapacity)
            context.Warn(n, "title-truncated",
                         key + " is " + std::to_string(full.size()) +
                             " characters long: only its first " + std::to_string(TitleCapacity) +
                             ", " + Quote(item.title) + ", are looked for; shorten it.");
        // installwait's window title, unless --title gives it, holds the Title
        // as read, comment and all.
        if (HasComment(full))
            context.Warn(n, "inline-comment",
                         key + " is " + Quote(full) +
                             ": Windows has no comments at the end of a line, so the text from "
                             "';' on is " +
                             (item.wait && !item.wait->titleGiven
                                  ? std::string("part of the Title (installwait's window title "
                                                "holds it too, so it still matches)")
                                  : "looked for in the window title too and never matches" +
                                        costs) +
                             "; " + CommentAdvice,
                         CommentMoved(key, full, InlineCommentAt(full)));
    }
    if (HasUpperAscii(item.title))
        context.Warn(n, "title-uppercase",
                     key + " " + Quote(item.title) +
                         " has upper-case letters and never matches the lower-cased window title" +
                         WhyNoHandOff(item, costs) + "; write it as " +
                         Quote(LowerAscii(item.title)) + ".",
                     PlanFix{key, ValueToWrite(LowerAscii(FullValue(context, key))), ""});
}

void CheckTime(const CheckContext& context, const PlannedItem& item) {
    const int n = item.number;
    const std::string key = "Time" + std::to_string(n);
    const bool present = FindKey(context.listSection, key) != nullptr;
    const std::string text = FullValue(context, key);
    const std::size_t comment = InlineCommentAt(text);
    const std::string number =
        comment == std::string::npos ? text : Trimmed(text.substr(0, comment));
    const TimeText t = ParseTimeText(number);
    const std::string reads = "it reads as " + std::to_string(item.time);
    if (comment != std::string::npos)
        context.Warn(n, "inline-comment",
                     key + " is " + Quote(text) +
                         ": Windows has no comments at the end of a line; only the number at its "
                         "start counts (" + std::to_string(item.time) + "), so " + CommentAdvice,
                     CommentMoved(key, text, comment));
    if (present && !number.empty() && !t.startsWithDigit) {
        context.Warn(n, "time-not-numeric",
                     key + " is " + Quote(text) + ": " + reads +
                         ", a pause of 0 s; write a whole number of seconds (-1 for no pause).");
    } else if (present && t.trailing) {
        context.Warn(n, "time-not-numeric",
                     key + " is " + Quote(text) + ": only the leading number counts, " + reads +
                         "; write just the number of seconds.");
    }
    if (t.startsWithDigit && t.overflows) {
        context.Warn(n, "time-too-large",
                     key + " is " + Quote(text) + ", beyond 32 bits: it wraps, " + reads +
                         " s; write the number of seconds wanted.");
    } else if (item.time > LongestLikelyPause) {
        context.Warn(n, "time-too-large",
                     key + " is " + std::to_string(item.time) + " s (" +
                         (item.time >= 3600 ? std::to_string(item.time / 3600) + " h"
                                            : std::to_string(item.time / 60) + " min") +
                         "): the run pauses that long after item " + std::to_string(n) +
                         "; Time is in seconds, not milliseconds.");
    }
}

}  // namespace

void CheckItemValues(const CheckContext& context, const PlannedItem& item) {
    CheckPath(context, item);
    CheckTitle(context, item);
    CheckTime(context, item);
}
