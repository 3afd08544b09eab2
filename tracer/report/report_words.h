// The sentences the reports share, each written once: report.txt, report.json
// and report.html (its text, its timeline's hover texts) draw them from here
// and only choose how to show them. A sentence is made of parts: the
// reports' own words, and bytes from the traced machine, some in quotes.
#pragma once

#include <string>
#include <vector>

#include "tracer/report/run_report.h"

struct SingleByteCodePage;

class Words {
public:
    enum class Kind { Plain, Bytes, Quoted };
    struct Part {
        Kind kind;
        std::string text;
    };

    Words() = default;
    explicit Words(const std::string& plain) { *this << plain; }

    Words& operator<<(const std::string& plain);  // the reports' own words (ASCII)
    Words& operator<<(const char* plain) { return *this << std::string(plain); }
    Words& operator<<(const Words& more);
    Words& Bytes(const std::string& bytes);   // from the traced machine, as they are
    Words& Quoted(const std::string& bytes);  // the same, in quotes
    bool Empty() const { return parts_.empty(); }
    const std::vector<Part>& Parts() const { return parts_; }

private:
    std::vector<Part> parts_;
};

// For report.txt and report.json: bytes as they are, control characters as \xNN.
std::string AsText(const Words& words);
// For report.html: everything escaped, the bytes shown as characters of the
// traced machine's code page, quoted bytes as code.
std::string AsHtml(const Words& words, const SingleByteCodePage* codePage);
// For a hover text (an SVG <title>): escaped, quotes as plain quotes.
std::string AsHover(const Words& words, const SingleByteCodePage* codePage);

// "pid 312 (setup.exe)", or "pid 312" when the program is not known.
Words ProcessWords(const Trace& trace, int process);
// "pid 312 (setup.exe), 0.17 s to 0.18 s, exit code 0"
Words ProcessLifeWords(const Trace& trace, int process);
// "1603 (Windows Installer: a fatal error during the installation)", or what
// is known of a code that is missing.
Words ExitCodeWords(const Trace& trace, const ExitReport& exit);

Words VerdictWords(const RunReport& report, const ItemReport& item);
Words FollowUpWords(const RunReport& report, const ItemReport& item);
// installwait's two processes: "launcher pid 400 ..., handed the command to pid 404 ..."
Words WaitWords(const Trace& trace, const WaitItem& wait);
// "\"Setup - Acme\": Welcome to ... [Next >] [Cancel]"
Words DialogWords(const TracedDialog& dialog);
// "pid 412 (setup.tmp), unchanged from 3.10 s for 35.20 s, still up when the trace ends"
Words DialogTimeWords(const RunReport& report, const TracedDialog& dialog);
// "\"Acme Notes\" 1.0, Acme Corp (32-bit view, {GUID})", and for a changed one what it was.
Words SoftwareWords(const SoftwareEntry& entry, bool changed);
// "restart pending: yes (windows-update)", as the header gives it
Words RestartPendingWords(const TraceHeader& header);
// "watched (64, 32, user: 182 entries)", or why not
Words SoftwareWatchWords(const Trace& trace);
