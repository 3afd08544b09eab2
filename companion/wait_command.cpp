/*
 * Parses installwait's options off the front of its argument text and keeps the command exactly as
 * written. It also finds installwait's arguments in an item's command line through
 * SplitCommandLine. ReadWaitOptions takes words until one does not start with "--" and is not
 * "/?", or until a bare "--" ends the options. SameWaitCommand compares two lines only by the text
 * after the installwait program, so the program's path may be written differently. HandOffTitle
 * builds the hidden window's title from the matching items' Titles, and WindowTitleMatches applies
 * installseq's search to such a title.
 */
#include "companion/wait_command.h"

#include <cerrno>
#include <cstdlib>

#include "companion/ascii_case.h"
#include "companion/command_line.h"

const char WaitProgramName[] = "installwait.exe";

namespace {

// installseq reads 127 characters of a window's title.
const std::size_t WindowTitleRead = 127;
// Its 3 characters count toward the 127 that a joined title must fit in.
const char TitleSeparator[] = " | ";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t SkipBlanks(const std::string& text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

// The word that starts at `at`: up to the next blank outside quotes; quotes
// group and are not part of it. `at` moves past it.
std::string ReadWord(const std::string& text, std::size_t& at) {
    std::string word;
    bool quoted = false;
    // A blank inside quotes does not end the word. '"acme notes" x' yields acme notes and stops at
    // the blank before x; an unclosed quote runs to the end of the text.
    for (; at < text.size() && (quoted || !IsBlank(text[at])); ++at) {
        if (text[at] == '"') quoted = !quoted;
        else word += text[at];
    }
    return word;
}

bool ReadSeconds(const std::string& text, unsigned& seconds) {
    // Allowing digits only rejects an empty text, signs and blanks, all of which strtoull would
    // otherwise accept.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    // ERANGE catches overflow past unsigned long long, and 0 or anything above the maximum is
    // refused: "4000001" fails.
    if (errno != 0 || value == 0 || value > WaitMaxTimeLimitSeconds) return false;
    seconds = unsigned(value);
    return true;
}

// An option's value: glued with "=" or the next word.
bool OptionValue(const std::string& text, std::size_t& at, bool glued, std::string& inlineValue,
                 std::string& value) {
    // A glued value may be empty: "--title=" succeeds with an empty title.
    if (glued) {
        value = inlineValue;
        return true;
    }
    at = SkipBlanks(text, at);
    if (at >= text.size()) return false;
    value = ReadWord(text, at);
    return true;
}

}  // namespace

bool ReadWaitOptions(const std::string& arguments, WaitOptions& options, std::string& error) {
    options = WaitOptions{};
    std::size_t at = SkipBlanks(arguments, 0);
    while (at < arguments.size()) {
        // Kept so that the error for an unknown option quotes the word as written, quotes
        // included.
        const std::size_t wordAt = at;
        std::size_t end = at;
        // Reads into end, not at, so when this word turns out to be the command, at still marks
        // its start and the command keeps its quotes.
        const std::string word = ReadWord(arguments, end);
        if (word == "--") {
            at = SkipBlanks(arguments, end);
            break;
        }
        // A single dash is not an option either: "-x setup" and "setup.exe /S" are both taken
        // whole as the command.
        if (word.compare(0, 2, "--") != 0 && word != "/?") break;  // the command begins
        at = end;
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const bool glued = equals != std::string::npos;
        std::string inlineValue = glued ? word.substr(equals + 1) : "";
        std::string value;
        // Compares the whole word, so "--help=x" and "--version=1" fall through to the
        // unknown-option error.
        if (word == "--help" || word == "/?") {
            options.help = true;
        } else if (word == "--version") {
            options.version = true;
        } else if (name == "--title") {
            if (!OptionValue(arguments, at, glued, inlineValue, value)) {
                error = "--title needs the text of the window title";
                return false;
            }
            options.titleGiven = true;
            options.title = value;
        } else if (name == "--time-limit") {
            if (!OptionValue(arguments, at, glued, inlineValue, value) ||
                !ReadSeconds(value, options.timeLimitSeconds)) {
                error = "--time-limit needs a whole number of seconds from 1 to " +
                        std::to_string(unsigned(WaitMaxTimeLimitSeconds));
                return false;
            }
        } else if (name == "--hand-off" && glued && !inlineValue.empty()) {
            options.handOff = inlineValue;
        } else {
            error = "unknown option " + arguments.substr(wordAt, end - wordAt) +
                    " (the options come before the command: --title TEXT, --time-limit SECONDS, "
                    "--help, --version)";
            return false;
        }
        at = SkipBlanks(arguments, at);
    }
    // The command runs from at to the end, trailing blanks included; at equal to the size gives an
    // empty command.
    options.command = arguments.substr(at < arguments.size() ? at : arguments.size());
    // --help or --version makes a missing command acceptable.
    if (options.command.empty() && !options.help && !options.version) {
        error = "no command given: installwait [--title TEXT] [--time-limit SECONDS] COMMAND LINE";
        return false;
    }
    return true;
}

std::size_t WaitArgumentsAt(const std::string& commandLine) {
    const ProgramSplit split = SplitCommandLine(commandLine);
    // Candidates are checked in the order Windows tries them, and each already carries ".exe" from
    // WithExe. For "installwait --title x cmd", the first candidate "installwait.exe" matches, and
    // the arguments start at position 11.
    for (std::size_t i = 0; i < split.candidates.size(); ++i)
        if (LowerAscii(FileNameOf(split.candidates[i])) == WaitProgramName) return split.candidateEnds[i];
    return std::string::npos;
}

std::string ExpandVariables(const std::string& text, const VariableLookup& lookup) {
    std::string expanded;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('%', at);
        const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        // Without a closing %, scanning stops and the rest is copied unchanged.
        if (close == std::string::npos) break;
        expanded.append(text, at, open - at);
        std::string value;
        const std::string name = text.substr(open + 1, close - open - 1);
        if (!name.empty() && lookup(name, value)) expanded += value;
        else expanded.append(text, open, close - open + 1);
        // The scan continues in text, so percent signs inside a substituted value are never
        // expanded.
        at = close + 1;
    }
    expanded.append(text, at < text.size() ? at : text.size(), std::string::npos);
    return expanded;
}

bool SameWaitCommand(const std::string& itemPath, const std::string& commandLine) {
    // Identical text matches even when no installwait program appears in it.
    if (itemPath == commandLine) return true;
    const std::size_t itemAt = WaitArgumentsAt(itemPath);
    const std::size_t lineAt = WaitArgumentsAt(commandLine);
    // Both lines must start installwait. After skipping blanks, the rest must be equal:
    // 'installwait.exe  --title x cmd' matches '"C:\w\installwait.exe" --title x cmd'.
    return itemAt != std::string::npos && lineAt != std::string::npos &&
           itemPath.compare(SkipBlanks(itemPath, itemAt), std::string::npos, commandLine,
                            SkipBlanks(commandLine, lineAt), std::string::npos) == 0;
}

bool HandOffTitle(const InstallList& list, const std::string& commandLine, std::string& title) {
    bool found = false;
    title.clear();
    // ItemCount limits the count to the range 0..MaxItems, so no index goes past Items.
    for (int n = 1; n <= ItemCount(list); ++n) {
        const std::string itemTitle = list.Items[n - 1].Title;
        if (!SameWaitCommand(list.Items[n - 1].Path, commandLine) || HasUpperAscii(itemTitle))
            continue;
        // A Title already contained in the joined text is skipped: "notes" after "acme notes" adds
        // nothing.
        if (found && title.find(itemTitle) != std::string::npos) continue;
        const std::string joined = found ? title + TitleSeparator + itemTitle : itemTitle;
        // A Title that would pass 127 characters is left out, but later, shorter Titles are still
        // tried. A 120-character title plus " | " and 5 more characters makes 128, so it is
        // skipped.
        if (joined.size() > WindowTitleRead) continue;
        title = joined;
        found = true;
    }
    return found;
}

bool WindowTitleMatches(const std::string& windowTitle, const std::string& itemTitle) {
    // substr returns the whole window title when it is shorter than 127 characters.
    return LowerAscii(windowTitle.substr(0, WindowTitleRead)).find(itemTitle) != std::string::npos;
}
