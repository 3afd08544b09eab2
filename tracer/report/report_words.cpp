/*
 * Builds the phrases of the reports as Words, a list of parts marked Plain, Bytes or Quoted, so
 * one phrase can be written as console text (AsText) or HTML (AsHtml, AsHover) with the escaping
 * each needs. Plain parts hold wording of this code; Bytes and Quoted parts hold bytes from the
 * traced machine. The builders read a Trace and the ItemReport attributed from it, and find
 * processes by index in trace.processes. They nest: ProcessLifeWords builds on ProcessWords, and
 * VerdictWords on Failed, Restart, StillGoingWords and Registered.
 */
#include "tracer/report/report_words.h"

#include "companion/command_line.h"
#include "tracer/report/follow_up.h"
#include "tracer/report/item_outcome.h"
#include "tracer/report/report_format.h"

// Empty plain text is dropped, so (i ? ", " : "") adds nothing for the first entry; Bytes and
// Quoted parts are kept even when empty, so an empty title still shows as "".
Words& Words::operator<<(const std::string& plain) {
    if (!plain.empty()) parts_.push_back(Part{Kind::Plain, plain});
    return *this;
}

// Appends the other phrase's parts in order; this is how the builders nest.
Words& Words::operator<<(const Words& more) {
    parts_.insert(parts_.end(), more.parts_.begin(), more.parts_.end());
    return *this;
}

Words& Words::Bytes(const std::string& bytes) {
    parts_.push_back(Part{Kind::Bytes, bytes});
    return *this;
}

Words& Words::Quoted(const std::string& bytes) {
    parts_.push_back(Part{Kind::Quoted, bytes});
    return *this;
}

// Plain parts go out as they are; Bytes and Quoted parts go through PrintableBytes, Quoted ones
// inside double quotes.
std::string AsText(const Words& words) {
    std::string out;
    for (const Words::Part& part : words.Parts()) {
        if (part.kind == Words::Kind::Plain) out += part.text;
        else if (part.kind == Words::Kind::Bytes) out += PrintableBytes(part.text);
        else out += "\"" + PrintableBytes(part.text) + "\"";
    }
    return out;
}

// Every part, plain ones too, goes through HtmlBytes with the code page; a Quoted part is set in a
// code element between quote references.
std::string AsHtml(const Words& words, const SingleByteCodePage* codePage) {
    std::string out;
    for (const Words::Part& part : words.Parts()) {
        if (part.kind == Words::Kind::Quoted)
            out += "<code>&quot;" + HtmlBytes(part.text, codePage) + "&quot;</code>";
        else
            out += HtmlBytes(part.text, codePage);
    }
    return out;
}

// As AsHtml, but with no code element, so the result holds no tags.
std::string AsHover(const Words& words, const SingleByteCodePage* codePage) {
    std::string out;
    for (const Words::Part& part : words.Parts()) {
        if (part.kind == Words::Kind::Quoted)
            out += "&quot;" + HtmlBytes(part.text, codePage) + "&quot;";
        else
            out += HtmlBytes(part.text, codePage);
    }
    return out;
}

namespace {

std::string Seconds(double seconds) { return FormatSeconds(seconds); }

Words Pid(std::uint32_t pid) { return Words("pid " + std::to_string(pid)); }

// "exit code 1603 (Windows Installer: ...)" for a process's own life.
Words ExitOfProcess(const TracedProcess& process) {
    // endUnseen is tested first; then any exit code the process has is not reported.
    if (process.endUnseen) return Words("its end not seen (its pid was taken by another process by then)");
    if (!process.exitCode) return Words("exit code not known");
    return Words("exit code " + FormatExitCode(*process.exitCode));
}

// Name "Tool", version 1.0 and publisher P give "Tool" 1.0, P with the name in quotes; a missing
// name reads "(no name)", a missing version or publisher is left out.
Words Values(const SoftwareValues& values) {
    Words words;
    if (values.name) words.Quoted(*values.name);
    else words << "(no name)";
    if (values.version) words << " " << Words().Bytes(*values.version);
    if (values.publisher) words << ", " << Words().Bytes(*values.publisher);
    return words;
}

// Any view other than "64" or "32" is named "the user's".
const char* ViewName(const std::string& view) {
    if (view == "64") return "64-bit view";
    if (view == "32") return "32-bit view";
    return "the user's";
}

std::string Count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the item registered: "installed "Acme" 1.0; changed ...", empty when nothing.
Words Registered(const SoftwareChanges& software) {
    // Groups are joined by "; " once words holds something: one added "A" and one removed "B" give
    // registered "A"; removed "B".
    Words words;
    const auto list = [&](const std::vector<SoftwareEntry>& entries, const char* verb) {
        if (entries.empty()) return;
        words << (words.Empty() ? "" : "; ") << verb << " ";
        for (size_t i = 0; i < entries.size(); ++i) words << (i ? ", " : "") << Values(entries[i].values);
    };
    list(software.added, "registered");
    list(software.changed, "changed");
    list(software.removed, "removed");
    return words;
}

Words CodeAndMeaning(const ExitReport& exit) {
    Words words(FormatExitCode(*exit.code));
    if (!exit.meaning.empty()) words << " (" << Words().Bytes(exit.meaning) << ")";
    return words;
}

// "its installer pid 412 (msiexec.exe)", "its process pid 408 (setup.exe)"
Words WhoseCode(const Trace& trace, const ItemReport& item, const ExitReport& exit, bool installer) {
    // Names the process whose code is reported, then falls back: an installwait that started no
    // command is named itself, else the bare pid, else the subject alone.
    Words words(installer ? "its installer " : item.wait ? "its command " : "its process ");
    if (exit.process >= 0) return words << ProcessWords(trace, exit.process);
    if (item.wait && exit.from >= 0)
        return Words("installwait ") << ProcessWords(trace, exit.from) << ", which started no command,";
    return exit.pid ? words << Pid(*exit.pid) : words;
}

// The item's own failing code comes first when it has one, with the installer's added when that
// failed too; without an own failure the installer's code is the one reported.
Words Failed(const Trace& trace, const ItemReport& item) {
    const bool installer = !item.own.failure;
    const ExitReport& exit = installer ? item.installer : item.own;
    Words words("exit code ");
    words << CodeAndMeaning(exit) << " of " << WhoseCode(trace, item, exit, installer);
    if (!installer && item.installer.failure)
        words << ", and " << CodeAndMeaning(item.installer) << " of "
              << WhoseCode(trace, item, item.installer, true);
    return words;
}

// Takes the item's own exit when that asks for a restart, otherwise the installer's; only one is
// reported.
Words Restart(const Trace& trace, const ItemReport& item) {
    const bool installer = !item.own.restart;
    const ExitReport& exit = installer ? item.installer : item.own;
    return Words("exit code ") << CodeAndMeaning(exit) << " of " << WhoseCode(trace, item, exit, installer);
}

// Why the installed programs were not watched: "not watched (...)", or with
// what, "the installed programs were not watched (...)".
Words Unwatched(const Trace& trace, bool what = true) {
    // what=true gives a sentence about the installed programs, for a verdict; false gives the
    // short form of the software watch line, such as "not watched: they could not be read
    // (error)".
    const SoftwareWatch& watch = trace.softwareWatch;
    const std::string subject = what ? "the installed programs " : "";
    if (!watch.seen) return Words(subject + (what ? "were " : "") + "not watched (a trace from before they were)");
    Words words(subject + (what ? "could not be watched" : "not watched: they could not be read"));
    if (!watch.error.empty()) words << " (" << Words().Bytes(watch.error) << ")";
    return words;
}

// Checks in order the process the item waits on (installwait's, for an installwait item), then its
// installer, then the follow-up; the first still running, or else the stage installseq is in,
// tells why the item is cut.
Words StillGoingWords(const Trace& trace, const ItemReport& item) {
    const int from = item.wait ? item.own.from : item.process;
    if (from >= 0 && !trace.processes[from].end)
        return Words("the trace ends while ") << (item.wait && from != item.own.process ? "installwait " : "its process ")
                                              << ProcessWords(trace, from) << " still runs";
    if (item.installer.from >= 0 && !trace.processes[item.installer.from].end)
        return Words("the trace ends while its installer ") << ProcessWords(trace, item.installer.from)
                                                            << " still runs";
    if (item.followUp.outcome == Outcome::Followed)
        return Words("the trace ends while installseq waits for its installer");
    return Words("the trace ends while installseq searches for its installer window");
}

}  // namespace

// "pid N (file name)", the name only when the image is known.
Words ProcessWords(const Trace& trace, int process) {
    const TracedProcess& traced = trace.processes[process];
    Words words = Pid(traced.pid);
    if (traced.image) words << " (" << Words().Bytes(FileNameOf(*traced.image)) << ")";
    return words;
}

// A process with no end still runs when the trace ends; otherwise its end time and how it exited
// follow.
Words ProcessLifeWords(const Trace& trace, int p) {
    const TracedProcess& process = trace.processes[p];
    Words words = ProcessWords(trace, p);
    words << ", " << Seconds(process.start) << " to ";
    if (!process.end) return words << "the end of the trace, still running";
    return words << Seconds(*process.end) << ", " << ExitOfProcess(process);
}

// The code when known; otherwise a reason, tried from the process it came from (still running, end
// unseen, could not be opened), then a pid the trace never announced, then "-".
Words ExitCodeWords(const Trace& trace, const ExitReport& exit) {
    if (exit.code) return CodeAndMeaning(exit);
    if (exit.from >= 0 && !trace.processes[exit.from].end) return Words("not known yet: still running");
    if (exit.from >= 0 && trace.processes[exit.from].endUnseen)
        return Words("not known: its end was not seen");
    if (exit.from >= 0) return Words("not known: the process could not be opened to read it");
    if (exit.pid) return Words("not known: not a process the trace announced (it left the job)");
    return Words("-");
}

// Each verdict explains itself after "Name: ". Cut, Failed and RestartRequired break out of the
// switch to add what was registered; Installed and Removed give that list alone; the rest return
// at once.
Words VerdictWords(const RunReport& report, const ItemReport& item) {
    const Trace& trace = *report.trace;
    Words words(VerdictName(item.verdict));
    words << ": ";
    const Words registered = Registered(item.software);
    switch (item.verdict) {
        case Verdict::NotStarted: {
            // Names the program SplitCommandLine takes as intended, or calls the command line
            // empty when it finds no candidate.
            const ProgramSplit split = SplitCommandLine(item.path);
            words << "no process was started for ";
            if (split.candidates.empty()) words << "an empty command line";
            else words.Quoted(split.candidates[split.intended]);
            return words << " (not there, or not a program Windows can start)";
        }
        case Verdict::NotReached:
            return words << "installseq ended at " << Seconds(trace.sequencerEnd) << ", before the run came to it";
        case Verdict::Cut:
            // A cut item that did not start was never reached; one that did is still at work,
            // which StillGoingWords tells.
            if (item.started != true) return words << "the trace ends before the run came to it";
            words << StillGoingWords(trace, item);
            break;
        case Verdict::Failed: words << Failed(trace, item); break;
        case Verdict::RestartRequired: words << Restart(trace, item); break;
        case Verdict::Installed:
        case Verdict::Removed:
            return words << registered;
        case Verdict::NothingRegistered:
            // The opening differs by whether the item's start was seen.
            return words << (item.started == true ? "no failing exit code, and " : "its process was not seen, and ")
                         << "no entry appeared among the installed programs (not called a failure: some items "
                            "register nothing)";
        case Verdict::Unverified:
            return words << (item.started == true ? "no failing exit code; " : "its process was not seen; ")
                         << "whether it installed anything cannot tell: " << Unwatched(trace);
    }
    if (!registered.Empty()) words << "; " << registered;
    return words;
}

// The launcher's life, then the hand-off process when one took the command, or that the launcher
// ran the command itself.
Words WaitWords(const Trace& trace, const WaitItem& wait) {
    Words words("launcher ");
    words << ProcessLifeWords(trace, wait.launcher);
    if (wait.handOff >= 0)
        return words << "; it handed the command to " << ProcessLifeWords(trace, wait.handOff)
                     << ", which ended with the command's exit code";
    return words << "; no hand-off (no Title of the list named the window): the launcher ran the command itself";
}

// Every outcome but Followed returns inside the switch; Followed breaks out to the description of
// what was waited for.
Words FollowUpWords(const RunReport& report, const ItemReport& item) {
    const Trace& trace = *report.trace;
    const FollowUp& follow = item.followUp;
    Words words;
    switch (follow.outcome) {
        case Outcome::None: return Words("none: the item did not start");
        case Outcome::Unknown:
            // Tried in order: not reached, not started before or after installseq ended, a process
            // still running, one that outlived installseq, and last a search that was cut short.
            if (item.verdict == Verdict::NotReached) return Words("none: installseq ended before the run came to it");
            if (item.started != true && !trace.sequencerEnded)
                return Words("not seen: the trace ends before the run came to it");
            if (item.started != true) return Words("not seen");
            if (item.process >= 0 && !trace.processes[item.process].end)
                return Words(follow.interrupted ? "none: installseq ended while the item's process ran"
                                                : "not begun: its process still runs when the trace ends");
            if (follow.interrupted && trace.processes[item.process].end &&
                *trace.processes[item.process].end > trace.sequencerEnd)
                return Words("none: installseq ended while the item's process ran");
            // The count reads "3 of N searches", N being SearchCount.
            return Words(follow.interrupted ? "none: installseq ended while it searched for the installer window ("
                                            : "still searching when the trace ends (")
                   << std::to_string(follow.searches) << " of " << std::to_string(int(SearchCount)) << " searches)";
        case Outcome::GaveUp:
            words << "gave up after searching " << FormatTime(follow.searchSeconds)
                  << " in vain for a window of class " << InstallerWindowClass << " whose title holds ";
            words.Quoted(item.title);
            if (follow.fromWindowsAlone) words << " (from the windows alone: the trace does not show when the run went on)";
            return words;
        case Outcome::NotFoundOwner:
            words << "found window ";
            words.Quoted(follow.windowTitle);
            words << " after " << FormatTime(follow.searchSeconds) << ", but its process "
                  << (follow.installerPid ? "(pid " + std::to_string(*follow.installerPid) + ")"
                                          : std::string("(not known)"))
                  << " could not be waited for; the run went on at once";
            return words;
        case Outcome::Followed: break;
    }
    // A negative window index means no window was recorded, though the search ended as followed.
    if (follow.window < 0)
        return Words("followed: the search ended after ")
               << FormatTime(follow.searchSeconds)
               << ", so it found a window, one up too briefly for the watching to see";
    // Through installwait only when the followed installer is the hand-off process of the item's
    // wait.
    const bool throughWait = item.wait && item.wait->handOff >= 0 && follow.installer == item.wait->handOff;
    words << (throughWait ? "followed through installwait: found " : "followed: found ");
    words.Quoted(follow.windowTitle);
    words << " after " << FormatTime(follow.searchSeconds) << " of searching; waited for ";
    if (throughWait) {
        words << "installwait " << ProcessWords(trace, follow.installer);
        const TracedProcess& handOff = trace.processes[follow.installer];
        if (handOff.end) words << ", which ended with the command's last process at " << Seconds(*handOff.end);
        else words << ", still running when " << (follow.interrupted ? "installseq ended" : "the trace ends");
    } else if (follow.installer >= 0) {
        words << ProcessLifeWords(trace, follow.installer);
        if (!follow.end && follow.interrupted) words << ", when installseq ended";
    } else {
        // Not a process of the run: only its pid, when known, and the end the follow-up saw remain
        // to report.
        words << (follow.installerPid ? Pid(*follow.installerPid) : Words("its process"))
              << " (not a process of the run)";
        if (follow.end) words << " until " << Seconds(*follow.end);
    }
    if (follow.fromWindowsAlone && follow.outcome == Outcome::Followed)
        words << " (from the windows alone: the trace does not show when the run went on)";
    return words;
}

// Title in quotes, the texts after ": " and then " / ", each button in brackets: title T, texts a
// and b, button OK give "T": a / b [OK].
Words DialogWords(const TracedDialog& dialog) {
    Words words;
    words.Quoted(dialog.title);
    for (size_t i = 0; i < dialog.texts.size(); ++i) words << (i ? " / " : ": ") << Words().Bytes(dialog.texts[i]);
    for (const std::string& button : dialog.buttons) words << " [" << Words().Bytes(button) << "]";
    return words;
}

Words DialogTimeWords(const RunReport& report, const TracedDialog& dialog) {
    const Trace& trace = *report.trace;
    Words words = dialog.process >= 0 ? ProcessWords(trace, dialog.process) : Pid(dialog.pid);
    const double until = dialog.until ? *dialog.until : report.end;
    words << ", unchanged from " << Seconds(dialog.since) << " for " << Seconds(until - dialog.since);
    if (!dialog.until) words << ", still up when the trace ends";
    return words;
}

// The view and key follow in brackets; only a changed entry adds its earlier values.
Words SoftwareWords(const SoftwareEntry& entry, bool changed) {
    Words words = Values(entry.values);
    words << " (" << ViewName(entry.view) << ", key " << Words().Bytes(entry.key) << ")";
    if (changed) words << ", was " << Values(entry.was);
    return words;
}

// Three states: not recorded in older traces, markers unreadable, or a yes or no; a yes lists the
// markers found.
Words RestartPendingWords(const TraceHeader& header) {
    if (!header.restartRecorded) return Words("not recorded (a trace from before it was)");
    if (!header.restartPending) return Words("cannot tell: none of its markers could be read");
    if (!*header.restartPending) return Words("no");
    Words words("yes, before the run began");
    if (!header.restartMarkers.empty()) {
        words << " (";
        for (size_t i = 0; i < header.restartMarkers.size(); ++i)
            words << (i ? ", " : "") << Words().Bytes(header.restartMarkers[i]);
        words << ")";
    }
    return words;
}

// Falls back to the short form of Unwatched when the watch was not seen or covered no views;
// otherwise lists the views and the entry count at the start.
Words SoftwareWatchWords(const Trace& trace) {
    const SoftwareWatch& watch = trace.softwareWatch;
    if (!watch.seen || watch.views.empty()) return Unwatched(trace, false);
    Words words("watched (");
    for (size_t i = 0; i < watch.views.size(); ++i)
        words << (i ? ", " : "") << Words().Bytes(watch.views[i]);
    words << "; " << Count(size_t(watch.entries), "entry", "entries") << " at the start)";
    return words;
}
