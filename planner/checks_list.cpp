// The list as a whole: the tag of the language key, the list section it
// names, Num, and keys of items that never run.
#include <set>

#include "planner/checks.h"

namespace {

// Shared closing advice for the tag-too-long and inline-comment warnings, so the two give the same
// wording.
const char CommentAdvice[] = "put the comment on a line of its own.";

// The tag the run reads for the key, as written, when it holds an inline
// comment; empty otherwise.
std::string TagWithComment(const CheckContext& context) {
    // TagWithComment returns the tag only when InlineCommentAt finds a comment in it. A missing
    // tag or a tag without a comment gives "", which CheckEmptyList reads as "add no comment
    // hint".
    const ListKey* tag = FindKey(context.tagSection, context.input.source.LanguageKey);
    if (!tag) return "";
    const std::string value = ReadValue(tag->value);
    return InlineCommentAt(value) == std::string::npos ? "" : value;
}

void CheckTag(const CheckContext& context) {
    const std::string& key = context.input.source.LanguageKey;
    const ListKey* tag = FindKey(context.tagSection, key);
    // A missing tag warns only when neither an unreadable file nor a tag found past a UTF-8 mark
    // explains the absence. Those two cases return silently because other checks report them.
    if (!tag) {
        // A file that is not text the profile functions read has no tag
        // either; not-ansi names that cause.
        if (TextUnreadable(context.file)) return;
        // The reading found the tag past a UTF-8 mark that the scan keeps:
        // utf8-bom says what Windows makes of it, and the items shown are
        // the ones this reading found.
        if (context.input.source.LanguageTag[0] != '\0') return;
        context.Warn(0, "tag-missing",
                     "[OS_Language_Tag] has no tag for the language key " + Quote(key) +
                         ": the list is looked for in section [" +
                         Trimmed(context.input.source.ListSection) + "]; add " + key +
                         "=<tag>.");
        return;
    }
    const std::string fullTag = ReadValue(tag->value);
    // Either source triggers the warning: the run's TagTooLong flag or the tag read here exceeding
    // LanguageTagCapacity.
    if (context.input.source.TagTooLong || fullTag.size() > LanguageTagCapacity) {
        const bool comment = InlineCommentAt(fullTag) != std::string::npos;
        // The limit quoted is ListSectionCapacity minus 4: the section name is the tag plus
        // "Path", as the inline-comment message builds it, so the tag may use only what is left.
        context.Warn(0, "tag-too-long",
                     "The tag " + Quote(fullTag) + " is longer than " +
                         std::to_string(ListSectionCapacity - 4) +
                         " characters: its section name does not fit, so the list is empty; " +
                         (comment ? "the text from ';' on is an inline comment, which Windows "
                                    "reads as part of the tag: " + std::string(CommentAdvice)
                                  : std::string("use a shorter tag.")));
    }
}

// Comments written at the end of the tags' lines and of Num.
void CheckListComments(const CheckContext& context) {
    if (context.tagSection) {
        for (const ListKey& key : context.tagSection->keys) {
            const std::string tag = ReadValue(key.value);
            // A key is skipped when it has no inline comment, or when FindKey picks a different
            // key of the same name. So a tag name written twice is warned about once, on the key
            // the lookup actually uses.
            if (InlineCommentAt(tag) == std::string::npos ||
                FindKey(context.tagSection, key.name) != &key)
                continue;
            context.Warn(0, "inline-comment",
                         "The tag " + key.name + "=" + tag + " (line " + std::to_string(key.line) +
                             ") holds a comment: Windows has no comments at the end of a line, "
                             "so the whole text is the tag and its list is looked for in [" +
                             tag + "Path]; " + CommentAdvice);
        }
    }
    // For Num, the warning quotes the full text and list.Num, the number the run counted from its
    // start.
    const ListKey* num = FindKey(context.listSection, "Num");
    if (num && InlineCommentAt(ReadValue(num->value)) != std::string::npos)
        context.Warn(0, "inline-comment",
                     "Num is " + Quote(ReadValue(num->value)) + " (line " +
                         std::to_string(num->line) +
                         "): Windows has no comments at the end of a line; only the number at "
                         "its start counts (" + std::to_string(context.input.list.Num) + "), so " +
                         CommentAdvice);
}

void CheckEmptyList(const CheckContext& context) {
    // A non-empty list ends the check. Otherwise exactly one reason is chosen, in this order:
    // unreadable file, too-long tag, missing section, missing Num, else the Num value itself. For
    // example, a present Num of 0 gives "Num is 0".
    if (ItemCount(context.input.list) > 0) return;
    const std::string& name = context.input.source.ListSection;
    const std::string comment = TagWithComment(context);
    std::string why;
    if (TextUnreadable(context.file))
        why = "the file is not text the profile functions read (see not-ansi)";
    else if (context.input.source.TagTooLong)
        why = std::string("the tag is too long for a section name") +
              (comment.empty() ? "" : ", because its inline comment is part of it");
    else if (!context.listSection)
        why = "there is no section [" + Trimmed(name) + "]" +
              (comment.empty() ? "" : " (the tag's inline comment is part of its name)");
    else if (!FindKey(context.listSection, "Num"))
        why = "[" + context.listSection->name + "] has no Num";
    else
        why = "Num is " + std::to_string(context.input.list.Num);
    context.Warn(0, "list-empty",
                 "Nothing is installed: " + why +
                     "; give the list section of the tag a Num of 1 or more.");
}

void CheckCapacity(const CheckContext& context) {
    const std::int32_t num = context.input.list.Num;
    // The message names the items that are lost. For Num = MaxItems + 3, it names items MaxItems +
    // 1 to MaxItems + 3.
    if (num > MaxItems)
        context.Warn(0, "num-over-capacity",
                     "Num is " + std::to_string(num) + ", but installseq runs at most " +
                         std::to_string(MaxItems) + " items: items " +
                         std::to_string(MaxItems + 1) + " to " + std::to_string(num) +
                         " never run; split the list.");
}

void CheckKeysBeyondNum(const CheckContext& context) {
    if (!context.listSection) return;
    const std::int32_t num = context.input.list.Num;
    std::set<int> reported;
    for (const ListKey& key : context.listSection->keys) {
        const int n = ItemKeyNumber(key.name);
        // Keys are skipped for several reasons. ItemKeyNumber gives 0 for names that are not item
        // keys. Items within Num are skipped too. So are duplicate names other than the key
        // FindKey picks. The reported set keeps one warning per item number, so two keys of item 7
        // with Num 5 warn once, at the first key.
        if (n == 0 || n <= num || FindKey(context.listSection, key.name) != &key ||
            !reported.insert(n).second)
            continue;
        context.Warn(n, "keys-beyond-num",
                     key.name + " (line " + std::to_string(key.line) + ") belongs to item " +
                         std::to_string(n) + ", but Num is " + std::to_string(num) +
                         ": that item never runs; raise Num or remove its keys.");
    }
}

}  // namespace

void CheckList(const CheckContext& context) {
    // The checks run in this fixed order and each only warns through context. None stops the
    // others, so one list can collect several of these warnings.
    CheckTag(context);
    CheckListComments(context);
    CheckEmptyList(context);
    CheckCapacity(context);
    CheckKeysBeyondNum(context);
}
