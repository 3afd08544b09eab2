/*
 * Turns installplan's arguments into a PlannerOptions and holds the usage text it prints.
 * ReadOptions walks the arguments once. --help and --version end the walk at once, and --json and
 * --fix are flags. Each name in its table of value options is checked for repeats and passed, with
 * the argument after it, to TakeValue, which stores and judges the value. The options are weighed
 * against one another only after every argument was read without error, and the first error found
 * is the one returned.
 */
#include "planner/options.h"

#include "platform/profile/code_pages.h"

// The text differs with the platform: on Windows the environment and the registry are at hand and
// --ini has a default, while elsewhere the text calls --ini required and gives fixed fallbacks.
// The compiler joins the adjacent literals into one string, so each line must carry its own
// newline.
const char PlannerUsage[] =
    "usage: installplan [--ini FILE] [--locale VALUE] [--root DIR] [--bits 32|64]\n"
    "                   [--codepage N] [--json]\n"
    "       installplan --fix [--output FILE] [--installwait PATH] [--ini FILE]\n"
    "                   [--locale VALUE] [--root DIR] [--bits 32|64] [--codepage N]\n"
    "       installplan --version | --help\n"
    "\n"
    "Shows what installseq will do with an install list, before anything runs: the\n"
    "language key and tag, the list section, each item with the program it starts\n"
    "and its installer engine, its title fragment and pause; what in the list is\n"
    "likely a mistake (a package named as a program, an installer that waits for a\n"
    "click or may restart the machine); and the time the run adds beyond the\n"
    "installers' own work, with a minute of searching after every program not\n"
    "known to show an InstallShield_Win window.\n"
    "\n"
    "An item whose program is installwait.exe is shown with installwait's options,\n"
    "the command it runs, checked as any item's command line, and whether\n"
    "installwait hands the item over to installseq (then installseq follows it to\n"
    "its end without a minute of searching). installwait expands %NAME% in that\n"
    "command: "
#ifdef _WIN32
    "installplan takes the values from its own environment.\n"
#else
    "installplan takes the values Windows gives the variables every\n"
    "machine has (SystemRoot, ProgramFiles...) in the build --bits names; others\n"
    "are not known here.\n"
#endif
    "\n"
    "  --ini FILE      the install list to read"
#ifdef _WIN32
    " (default C:\\sysprep\\path.ini)\n"
#else
    " (required on this system)\n"
#endif
    "  --locale VALUE  the registry's Locale value, such as 00000407; it gives the\n"
    "                  language key as installseq derives it (its fifth to eighth\n"
    "                  characters). Without it"
#ifdef _WIN32
    " the registry is read, as installseq does.\n"
#else
    " the key is 0409, the one installseq\n"
    "                  falls back to when the registry has no Locale.\n"
#endif
    "  --root DIR      the folder that stands for C:\\ (a mounted or unpacked image):\n"
    "                  also look for the program of each item there, as Windows\n"
    "                  would (names match without regard to case; a bare name is\n"
    "                  looked for in System32, System, Windows and the folders of\n"
    "                  Windows's default PATH, and first in installwait's folder\n"
    "                  for the command installwait runs), tell its installer\n"
    "                  engine from the file (Windows Installer, NSIS, Inno\n"
    "                  Setup, a WiX bundle, InstallShield and its kind) and the\n"
    "                  switches that make it silent and keep it from restarting\n"
    "                  the machine, and look for the packages msiexec is to\n"
    "                  install and the response file of an InstallScript setup\n"
    "  --bits 32|64    the build of installseq that runs the list (default 32): the\n"
    "                  32-bit one on 64-bit Windows sees C:\\Windows\\SysWOW64 where a\n"
    "                  path names System32, and the real System32 as Sysnative; it\n"
    "                  starts the installwait of the same build\n"
    "  --codepage N    the image's ANSI code page, in which the list's bytes are\n"
    "                  read (default 1252; 874 and 1250 to 1258 are known): it\n"
    "                  matters for names with letters beyond ASCII and for UTF-16\n"
    "                  lists, which Windows turns into that code page"
#ifdef _WIN32
    ".\n"
    "                  The values themselves are read by this machine's profile\n"
    "                  functions, in its own ANSI code page.\n"
#else
    "\n"
#endif
    "  --json          print the plan as one JSON object; bytes above 127 in values\n"
    "                  are written one each as \\u0080..\\u00ff\n"
    "  --version       print installplan's version\n"
    "  --help          show this text\n"
    "\n"
    "  --fix           write the list mended to the standard output, with every\n"
    "                  change installplan is sure of and nothing else: quotes\n"
    "                  doubled where the reading removes them, a comment at the\n"
    "                  end of a value moved to a line of its own, a Title in\n"
    "                  lower case, the missing silent and no-restart switches of a\n"
    "                  known installer, and installwait before an item that would\n"
    "                  cost a minute of searching (when installwait is known:\n"
    "                  --installwait, or --root with sysprep\\installwait.exe in\n"
    "                  the image). All other bytes stay as they are: comments,\n"
    "                  blank lines, line ends, the encoding. A change that would\n"
    "                  make a Path longer than 255 characters is not made. Each\n"
    "                  change, and each one left out, is a line on the standard\n"
    "                  error. The input is never changed in place. Not with --json.\n"
    "  --output FILE   with --fix: write the mended list to FILE instead (through\n"
    "                  a temporary file beside it; never the --ini file itself)\n"
    "  --installwait PATH  with --fix: installwait's program as the machine names\n"
    "                  it (C:\\sysprep\\installwait.exe), written before the Path of\n"
    "                  an item that would cost the minute\n"
    "\n"
    "Exit code: 0 when nothing was found, 1 when there are warnings, 2 for bad usage\n"
    "or a file that cannot be read. With --fix: 0 when nothing was changed, 1 when\n"
    "something was, 2 for bad usage, a file that cannot be read or written.\n";

namespace {

// Guards std::stoul in TakeValue: at most nine digits and nothing else always parse and fit an
// unsigned (999999999 at most), so no exception can come from it. An empty text, a sign, a space
// or a tenth digit gives false.
bool AllDigits(const std::string& text) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The values of the options that take one; false with the reason when bad.
bool TakeValue(const std::string& option, const std::string& value, PlannerOptions& options,
               std::string& error) {
    // Each branch stores the value before judging it, so a rejected value is still in the options
    // when false comes back; ReadOptions stops at that point.
    if (option == "--ini") {
        options.ini = value;
        if (value.empty()) error = "--ini needs a file";
    } else if (option == "--locale") {
        // haveLocale is set even for a value rejected below. A value of four characters or fewer
        // is taken for the key itself, and the message shows it padded: 0407 gives 00000407, while
        // 407 or 12 get the example 00000407.
        options.locale = value;
        options.haveLocale = true;
        // installseq takes the fifth to eighth characters: a value this short
        // gives no key at all, and is most likely the key itself.
        if (value.empty())
            error = "--locale needs a value";
        else if (value.size() <= 4)
            error = "--locale takes the registry's Locale value, such as 0000" +
                    std::string(value.size() == 4 ? value : "0407") + ", not the language key";
    } else if (option == "--root") {
        options.root = value;
        if (value.empty()) error = "--root needs a folder";
    } else if (option == "--bits") {
        // Only the exact texts 32 and 64 are taken; 064, or 32 with a trailing space, leaves bits
        // at 0, which is what the check reports.
        options.bits = value == "32" ? 32 : value == "64" ? 64 : 0;
        if (!options.bits) error = "--bits takes 32 or 64, not " + value;
    } else if (option == "--output") {
        options.output = value;
        if (value.empty()) error = "--output needs a file";
    } else if (option == "--installwait") {
        options.installwait = value;
        if (value.empty()) error = "--installwait needs installwait's path";
    } else if (option == "--codepage") {
        // A value that is not all digits becomes 0 before the lookup, so std::stoul is reached
        // only with text it can parse.
        options.codePage = AllDigits(value) ? unsigned(std::stoul(value)) : 0;
        if (!FindSingleByteCodePage(options.codePage))
            error = "--codepage takes an ANSI code page this build knows (874, 1250 to 1258), "
                    "not " + value;
    }
    // An option with no branch here leaves error as it was and gives true.
    return error.empty();
}

}  // namespace

bool ReadOptions(int argc, char** argv, PlannerOptions& options, std::string& error) {
    // Every name here needs a branch in TakeValue: a name only in this table would be accepted and
    // its value dropped without a word.
    static const char* const withValue[] = {"--ini",      "--locale", "--root",       "--bits",
                                            "--codepage", "--output", "--installwait"};
    // Each name already given, wrapped in spaces, so that a search for " --ini " matches that
    // whole name and never part of a longer one.
    std::string seen;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help wins as soon as it is reached, and the arguments after it are not looked at. A bad
        // argument before it has already ended the walk with false.
        if (arg == "--help" || arg == "-h" || arg == "/?") {
            options.action = PlannerOptions::Action::Help;
            return true;
        }
        if (arg == "--version") {
            options.action = PlannerOptions::Action::Version;
            return true;
        }
        // Flags may be repeated without complaint; whether they go together is judged after the
        // loop.
        if (arg == "--json" || arg == "--fix") {
            (arg == "--json" ? options.json : options.fix) = true;
            continue;
        }
        bool known = false;
        for (const char* option : withValue) known = known || arg == option;
        if (!known) {
            error = "unknown argument " + arg;
            return false;
        }
        if (seen.find(" " + arg + " ") != std::string::npos) {
            error = arg + " given twice";
            return false;
        }
        seen += " " + arg + " ";
        // An option that is the last argument has no value. The next argument is taken as the
        // value whatever it looks like, so --ini --json reads --json as the file name.
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        if (!TakeValue(arg, argv[++i], options, error)) return false;
    }
    // Judged after the loop because the options may come in any order. The else-if chain reports
    // only the first conflict, and --fix with --json comes before the others.
    if (options.fix && options.json)
        error = "--json prints a plan; --fix writes the list mended (give one of them)";
    else if (!options.fix && !options.output.empty())
        error = "--output goes with --fix";
    else if (!options.fix && !options.installwait.empty())
        error = "--installwait goes with --fix";
    return error.empty();
}
