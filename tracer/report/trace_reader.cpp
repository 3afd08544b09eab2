// Reading trace.jsonl: each line a JSON object with "event" and "t". A bad line
// refuses the whole file with an error naming it; a file that simply stops
// (after any line, or in the middle of its last one) is a trace cut short and
// is read as far as it goes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "companion/json_text.h"
#include "tracer/report/base64.h"
#include "tracer/report/trace.h"
#include "tracer/trace_events.h"

namespace {

using nlohmann::json;

// Beyond this a t is no time a run could have taken (about three years): such
// a value is refused rather than carried into the sums and the drawing.
const double LongestTrace = 1e8;

// A t as written: up to microseconds, no trailing zeros.
std::string Number(double value) {
    // Writes six decimals, then trims trailing zeros and a bare point: 12.500000 gives "12.5" and
    // 3.000000 gives "3". %.6f always writes a point, so the trim stops at it at the latest.
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string number = text;
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    return number;
}

// The fields of one line, read with the error that names the line and the
// field at fault.
class LineFields {
public:
    // Every copy shares one error string by reference, so the first failure anywhere lands in the
    // caller's error. event_ is copied, so Inner can extend it.
    LineFields(const json& object, size_t number, const std::string& event, std::string& error)
        : object_(object), number_(number), event_(event), error_(error) {}

    // Always false, so callers can write return Fail(...).
    bool Fail(const std::string& what) {
        error_ = "line " + std::to_string(number_) + ": " + what;
        return false;
    }

    // The field in out, null when it is absent; false when it is required.
    bool Find(const char* name, bool required, const json*& out) {
        const auto found = object_.find(name);
        out = found == object_.end() ? nullptr : &*found;
        // True when found, or when absent and optional (out null). Otherwise fails with "<event>
        // without "<name>"".
        return out || !required || Fail(event_ + " without \"" + name + "\"");
    }

    // The fields of an object inside this line, with errors naming this line.
    LineFields Inner(const json& object, const char* name) const {
        return LineFields(object, number_, event_ + ": " + name, error_);
    }

    bool Wrong(const char* name, const char* kind) {
        return Fail(event_ + ": \"" + std::string(name) + "\" is not " + kind);
    }

    // Text (bytes), possibly null.
    bool Text(const char* name, std::optional<std::string>& out, bool nullable = true,
              bool required = true) {
        // out is reset first, so an absent field or an allowed null leaves it empty. A null where
        // nullable is false fails as "not text".
        out.reset();
        const json* value;
        if (!Find(name, required, value)) return false;
        if (!value) return true;
        if (value->is_null() && nullable) return true;
        std::string bytes;
        if (!value->is_string()) return Wrong(name, nullable ? "text or null" : "text");
        if (!BytesFromJson(*value, bytes))
            return Fail(event_ + ": \"" + std::string(name) +
                        "\" holds a character above \\u00ff, which no byte is written as");
        out = bytes;
        return true;
    }

    // The plain form never accepts null. An absent optional field gives an empty string.
    bool Text(const char* name, std::string& out, bool required = true) {
        std::optional<std::string> value;
        if (!Text(name, value, false, required)) return false;
        out = value ? *value : std::string();
        return true;
    }

    // A whole number within [low, high], possibly null.
    bool Whole(const char* name, std::optional<std::int64_t>& out, std::int64_t low,
               std::int64_t high, bool nullable, bool required = true) {
        out.reset();
        const json* value;
        if (!Find(name, required, value)) return false;
        if (!value) return true;
        if (value->is_null() && nullable) return true;
        // nlohmann keeps a non-negative integer as unsigned and a negative one as signed; each
        // branch takes one of them. A number with a fraction, such as 1.5, is refused.
        if (value->is_number_unsigned()) {
            const auto number = value->get<std::uint64_t>();
            if (number > std::uint64_t(high)) return Wrong(name, "in range");
            out = std::int64_t(number);
        } else if (value->is_number_integer()) {
            const auto number = value->get<std::int64_t>();
            if (number < low || number > high) return Wrong(name, "in range");
            out = number;
        } else {
            return Wrong(name, nullable ? "a whole number or null" : "a whole number");
        }
        return true;
    }

    bool Pid(const char* name, std::optional<std::uint32_t>& out, bool nullable) {
        std::optional<std::int64_t> number;
        // 0 to 0xFFFFFFFF, so the conversion to uint32 keeps the value.
        if (!Whole(name, number, 0, 0xFFFFFFFFll, nullable)) return false;
        out.reset();
        if (number) out = std::uint32_t(*number);
        return true;
    }

    bool Pid(const char* name, std::uint32_t& out) {
        std::optional<std::uint32_t> pid;
        if (!Pid(name, pid, false)) return false;
        out = *pid;
        return true;
    }

    // An exit code: a DWORD, also accepted written as a negative 32-bit number.
    bool ExitCode(const char* name, std::optional<std::uint32_t>& out) {
        std::optional<std::int64_t> number;
        if (!Whole(name, number, -2147483648ll, 0xFFFFFFFFll, true)) return false;
        out.reset();
        // A negative number converts modulo 2^32: -1 becomes 0xFFFFFFFF.
        if (number) out = std::uint32_t(*number);
        return true;
    }

    bool Bool(const char* name, bool& out, bool required = true) {
        const json* value;
        if (!Find(name, required, value)) return false;
        if (!value) return true;
        if (!value->is_boolean()) return Wrong(name, "true or false");
        out = value->get<bool>();
        return true;
    }

    // true, false or null; absent only where not required (then unchanged).
    bool NullableBool(const char* name, std::optional<bool>& out, bool required = true) {
        const json* value;
        if (!Find(name, required, value)) return false;
        if (!value) return true;
        // The reset comes only after the field was found, so an absent optional field keeps what
        // out held before.
        out.reset();
        if (value->is_null()) return true;
        if (!value->is_boolean()) return Wrong(name, "true, false or null");
        out = value->get<bool>();
        return true;
    }

    // A list of texts (bytes).
    bool TextList(const char* name, std::vector<std::string>& out, bool required = true) {
        out.clear();
        const json* value;
        if (!Find(name, required, value)) return false;
        if (!value) return true;
        if (!value->is_array()) return Wrong(name, "a list of texts");
        for (const json& element : *value) {
            std::string bytes;
            if (!element.is_string()) return Wrong(name, "a list of texts");
            if (!BytesFromJson(element, bytes))
                return Fail(event_ + ": \"" + std::string(name) +
                            "\" holds a character above \\u00ff, which no byte is written as");
            out.push_back(bytes);
        }
        return true;
    }

    // Text that must be one of the words given (a null-terminated list).
    bool Word(const char* name, const char* const* words, std::string& out) {
        if (!Text(name, out)) return false;
        for (const char* const* word = words; *word; ++word)
            if (out == *word) return true;
        std::string list;
        for (const char* const* word = words; *word; ++word)
            list += std::string(list.empty() ? "" : word[1] ? ", " : " or ") + "\"" + *word + "\"";
        return Fail(event_ + ": \"" + std::string(name) + "\" is not " + list);
    }

    bool Object(const char* name, const json*& out) {
        // Always required, so after Find succeeds out is not null and can be dereferenced.
        if (!Find(name, true, out)) return false;
        if (!out->is_object()) return Wrong(name, "an object");
        return true;
    }

private:
    const json& object_;
    size_t number_;
    std::string event_;
    std::string& error_;
};

// The machine and the run, all optional: the computer's name is Unicode text
// (UTF-8 here), not code page bytes.
bool ReadMachine(LineFields& line, TraceHeader& header) {
    // computer is taken as the JSON's UTF-8 text as is, not through BytesFromJson. The windows
    // object and its two fields are each optional.
    const json* computer;
    if (!line.Find("computer", false, computer)) return false;
    if (computer && !computer->is_null()) {
        if (!computer->is_string()) return line.Wrong("computer", "text or null");
        header.computer = computer->get<std::string>();
    }
    if (!line.Text("run", header.run, true, false)) return false;
    const json* windows;
    if (!line.Find("windows", false, windows)) return false;
    if (windows && !windows->is_null()) {
        if (!windows->is_object()) return line.Wrong("windows", "an object");
        LineFields fields = line.Inner(*windows, "windows");
        if (!fields.Text("version", header.windowsVersion, true, false) ||
            !fields.Text("product", header.windowsProduct, true, false))
            return false;
    }
    return true;
}

bool ReadHeader(LineFields& line, TraceHeader& header) {
    std::optional<std::int64_t> format, bits, clock;
    // format is required and not nullable, so *format is set. Only format 1 is read.
    if (!line.Whole("format", format, 0, 1000000, false)) return false;
    if (*format != 1)
        return line.Fail("trace format " + std::to_string(*format) +
                         "; this installtrace reads format 1");
    header.format = 1;
    std::optional<std::string> utc, directory;
    // The first field that fails sets the error, and the ones after it are not read.
    if (!line.Text("installtrace", header.installtrace) ||
        !line.Whole("bits", bits, 32, 64, true) || !line.Text("utc", utc) ||
        !line.Whole("clock_us", clock, 0, INT64_MAX, true) ||
        !line.Text("current_directory", directory) || !line.Text("locale", header.locale) ||
        !line.Text("locale_error", header.localeError, false))
        return false;
    if (bits && *bits != 32 && *bits != 64) return line.Wrong("bits", "32 or 64");
    header.bits = bits ? std::optional<int>(int(*bits)) : std::nullopt;
    header.utc = utc;
    header.currentDirectory = directory;
    // The length counts up to the first zero byte. So 5 bytes followed by 40 zeros passes, and the
    // value is kept as those 5 bytes.
    if (header.locale && std::strlen(header.locale->c_str()) > 32)
        return line.Fail("trace-start: \"locale\" is longer than the 32 bytes installseq reads");
    // The run reads the value up to its first zero byte.
    if (header.locale) header.locale = std::string(header.locale->c_str());

    const json* sequencer = nullptr;
    if (!line.Object("sequencer", sequencer)) return false;
    LineFields sequencerFields = line.Inner(*sequencer, "sequencer");
    // size is read again for install_list below, reused.
    std::optional<std::int64_t> size;
    if (!sequencerFields.Text("path", header.sequencerPath) ||
        !sequencerFields.Whole("size", size, 0, INT64_MAX, true))
        return false;
    header.sequencerSize = size;

    const json* list = nullptr;
    if (!line.Object("install_list", list)) return false;
    LineFields listFields = line.Inner(*list, "install_list");
    std::optional<std::string> base64;
    if (!listFields.Text("path", header.listPath) ||
        !listFields.Whole("size", size, 0, INT64_MAX, true) || !listFields.Text("base64", base64) ||
        !listFields.Text("error", header.listError, false))
        return false;
    // The list is decoded, then checked against size when both are given. Without base64,
    // listBytes stays unset.
    if (base64) {
        std::string bytes;
        if (!DecodeBase64(*base64, bytes))
            return line.Fail("trace-start: install_list \"base64\" is not base64");
        if (size && std::int64_t(bytes.size()) != *size)
            return line.Fail("trace-start: install_list holds " + std::to_string(bytes.size()) +
                             " bytes, its \"size\" says " + std::to_string(*size));
        header.listBytes = bytes;
    }

    std::optional<std::int64_t> codePage;
    // Optional and not nullable. When absent, codePage keeps its 1252.
    if (!line.Whole("code_page", codePage, 0, 0xFFFFFFFFll, false, false)) return false;
    header.codePageSeen = codePage.has_value();
    if (codePage) header.codePage = unsigned(*codePage);
    const json* pending;
    if (!line.Find("restart_pending", false, pending)) return false;
    // Marks the field as present even when null, a case NullableBool alone cannot tell apart,
    // since absent and null both leave restartPending unset.
    header.restartRecorded = pending != nullptr;
    if (!line.NullableBool("restart_pending", header.restartPending, false) ||
        !line.TextList("restart_markers", header.restartMarkers, false))
        return false;
    return ReadMachine(line, header);
}

// The processes and windows as the lines go: which one a pid or a window
// handle refers to now.
struct LiveState {
    std::map<std::uint32_t, int> processByPid;  // the latest process started with the pid
    std::map<std::string, int> windowByHandle;  // windows not gone
    std::map<std::string, int> dialogByHandle;  // the latest dialog state of a window, while it lasts
    // Windows up whose owner's pid no process had yet: a process announced
    // after the walk that saw its window (one found through that window) owns them.
    std::map<std::uint32_t, std::vector<int>> unowned;
};

// -1 for no pid, or for a pid no process started with.
int ProcessOf(const LiveState& live, std::optional<std::uint32_t> pid) {
    if (!pid) return -1;
    const auto found = live.processByPid.find(*pid);
    return found == live.processByPid.end() ? -1 : found->second;
}

bool IsSequencer(const Trace& trace, std::optional<std::uint32_t> pid) {
    // The pid counts as the sequencer only between its start and end lines; after its end the pid
    // can belong to another process.
    return pid && trace.sequencerStarted && !trace.sequencerEnded && *pid == trace.sequencerPid;
}

bool SameOrUnknown(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // Unknown on either side counts as agreeing.
    return !a || !b || *a == *b;
}
bool SameOrUnknown(const std::optional<std::uint32_t>& a, const std::optional<std::uint32_t>& b) {
    return !a || !b || *a == *b;
}

bool ReadProcessStart(LineFields& line, double t, Trace& trace, LiveState& live) {
    TracedProcess process;
    process.start = t;
    if (!line.Pid("pid", process.pid) || !line.Pid("parent", process.parentPid, true) ||
        !line.Text("image", process.image) || !line.Bool("breakaway", process.breakaway) ||
        !line.Text("engine", process.engine, true, false))
        return false;
    // The sequencer has its own lines; one announced again is not a process of its own.
    if (IsSequencer(trace, process.pid)) return true;
    // The parent index is looked up at this line's time, so a later reuse of the parent's pid does
    // not move it.
    process.parentIsSequencer = IsSequencer(trace, process.parentPid);
    if (!process.parentIsSequencer) process.parent = ProcessOf(live, process.parentPid);
    const int earlier = ProcessOf(live, process.pid);
    // A running process with this pid is either the same one announced again, or ended unseen.
    if (earlier >= 0 && !trace.processes[earlier].end) {
        TracedProcess& known = trace.processes[earlier];
        // The same process announced again (by its job and by its window, say):
        // what the second line adds is kept, and it stays one process.
        if (SameOrUnknown(known.image, process.image) &&
            SameOrUnknown(known.parentPid, process.parentPid)) {
            if (!known.image) known.image = process.image;
            if (!known.engine) known.engine = process.engine;
            if (!known.parentPid && process.parentPid) {
                known.parentPid = process.parentPid;
                known.parentIsSequencer = process.parentIsSequencer;
                // Only a parent announced before the known process is taken; -1 also passes.
                if (process.parent < earlier) known.parent = process.parent;
            }
            return true;
        }
        // Another process with the pid: Windows reuses a pid only once its
        // process has ended, so the earlier one had ended by now, unseen.
        known.end = t;
        known.endUnseen = true;
    }
    // The index equals the size before push_back, the slot the process is about to take.
    live.processByPid[process.pid] = int(trace.processes.size());
    // Windows that came up under this pid before any process had it now belong to the new process,
    // unless they are gone.
    const auto waiting = live.unowned.find(process.pid);
    if (waiting != live.unowned.end()) {
        for (int w : waiting->second)
            if (!trace.windows[w].gone) trace.windows[w].process = int(trace.processes.size());
        live.unowned.erase(waiting);
    }
    trace.processes.push_back(process);
    return true;
}

bool ReadProcessEnd(LineFields& line, double t, Trace& trace, LiveState& live) {
    std::uint32_t pid;
    std::optional<std::uint32_t> exitCode;
    if (!line.Pid("pid", pid) || !line.ExitCode("exit_code", exitCode)) return false;
    const int index = ProcessOf(live, pid);
    // An end for an unknown pid, or a second end, is ignored: the first end seen stands.
    if (index < 0 || trace.processes[index].end) return true;
    trace.processes[index].end = t;
    trace.processes[index].exitCode = exitCode;
    return true;
}

void CloseWindow(TracedWindow& window, double t) {
    window.gone = t;
    // Closes the last title span too, unless it is closed already.
    if (!window.titles.back().to) window.titles.back().to = t;
}

// The dialog state a window was in ends: it went, or its text changed.
void EndDialog(Trace& trace, LiveState& live, const std::string& hwnd, double t) {
    const auto open = live.dialogByHandle.find(hwnd);
    if (open == live.dialogByHandle.end()) return;
    TracedDialog& dialog = trace.dialogs[open->second];
    // The max keeps until from coming before the dialog's own t. A dialog written at t 50 with
    // since 20, followed by a line for the same window at t 80 with since 45, gets until = max(45,
    // 50) = 50.
    dialog.until = std::max(t, dialog.t);
    live.dialogByHandle.erase(open);
}

bool ReadWindowShown(LineFields& line, double t, Trace& trace, LiveState& live) {
    TracedWindow window;
    std::optional<std::string> className, title;
    window.shown = t;
    if (!line.Text("hwnd", window.hwnd) || !line.Text("class", className) ||
        !line.Text("title", title) || !line.Pid("pid", window.pid, true) ||
        !line.Bool("visible", window.visible))
        return false;
    window.className = className ? *className : std::string();
    window.titles.push_back(TitleSpan{title ? *title : std::string(), t, std::nullopt});
    window.ownerIsSequencer = IsSequencer(trace, window.pid);
    if (!window.ownerIsSequencer) window.process = ProcessOf(live, window.pid);
    if (window.pid && !window.ownerIsSequencer && window.process < 0)
        live.unowned[*window.pid].push_back(int(trace.windows.size()));
    // A handle shown again while still up closes its earlier window at t. From here on the handle
    // refers to the new record, and any open dialog state of it ends.
    const auto up = live.windowByHandle.find(window.hwnd);
    if (up != live.windowByHandle.end()) CloseWindow(trace.windows[up->second], t);
    EndDialog(trace, live, window.hwnd, t);
    live.windowByHandle[window.hwnd] = int(trace.windows.size());
    trace.windows.push_back(window);
    return true;
}

bool ReadWindowTitle(LineFields& line, double t, Trace& trace, LiveState& live) {
    std::string hwnd, title;
    if (!line.Text("hwnd", hwnd) || !line.Text("title", title)) return false;
    const auto up = live.windowByHandle.find(hwnd);
    if (up == live.windowByHandle.end()) return true;
    TracedWindow& window = trace.windows[up->second];
    // An unknown handle and a title that did not change are both ignored, so no empty span is
    // made.
    if (window.titles.back().title == title) return true;
    EndDialog(trace, live, hwnd, t);
    window.titles.back().to = t;
    window.titles.push_back(TitleSpan{title, t, std::nullopt});
    return true;
}

bool ReadWindowGone(LineFields& line, double t, Trace& trace, LiveState& live) {
    std::string hwnd;
    if (!line.Text("hwnd", hwnd)) return false;
    const auto up = live.windowByHandle.find(hwnd);
    if (up == live.windowByHandle.end()) return true;
    CloseWindow(trace.windows[up->second], t);
    live.windowByHandle.erase(up);
    EndDialog(trace, live, hwnd, t);
    return true;
}

bool ReadSequencerStart(LineFields& line, double t, Trace& trace) {
    if (trace.sequencerStarted) return line.Fail("a second sequencer-start");
    if (!line.Pid("pid", trace.sequencerPid) ||
        !line.Text("command_line", trace.sequencerCommandLine))
        return false;
    trace.sequencerStarted = true;
    trace.sequencerStart = t;
    return true;
}

bool ReadSequencerEnd(LineFields& line, double t, Trace& trace) {
    std::uint32_t pid;
    // The fields are read before the order checks, so a malformed field is reported first. The
    // exit code is stored even when a check below then fails.
    if (!line.Pid("pid", pid) || !line.ExitCode("exit_code", trace.sequencerExitCode)) return false;
    if (trace.sequencerEnded) return line.Fail("a second sequencer-end");
    if (!trace.sequencerStarted) return line.Fail("sequencer-end before sequencer-start");
    if (pid != trace.sequencerPid)
        return line.Fail("sequencer-end for pid " + std::to_string(pid) + ", but the sequencer is pid " +
                         std::to_string(trace.sequencerPid));
    trace.sequencerEnded = true;
    trace.sequencerEnd = t;
    return true;
}

bool ReadInstallerBusy(LineFields& line, Trace& trace, LiveState& live) {
    std::uint32_t pid;
    std::optional<bool> busy;
    if (!line.Pid("pid", pid) || !line.NullableBool("busy", busy)) return false;
    const int index = ProcessOf(live, pid);
    // A busy line for an unknown pid is ignored.
    if (index < 0) return true;
    trace.processes[index].busySeen = true;
    trace.processes[index].installerBusy = busy;
    return true;
}

bool ReadDialog(LineFields& line, double t, Trace& trace, LiveState& live) {
    TracedDialog dialog;
    dialog.t = t;
    const json* since;
    if (!line.Text("hwnd", dialog.hwnd) || !line.Pid("pid", dialog.pid) ||
        !line.Text("title", dialog.title) || !line.TextList("texts", dialog.texts) ||
        !line.TextList("buttons", dialog.buttons) || !line.Find("since", true, since))
        return false;
    if (!since->is_number()) return line.Wrong("since", "a number");
    dialog.since = since->get<double>();
    // !(since >= 0) also refuses NaN. since may not be later than the line's own t.
    if (!(dialog.since >= 0) || dialog.since > t)
        return line.Fail("dialog: \"since\" is not a time up to the line's own");
    if (!IsSequencer(trace, dialog.pid)) dialog.process = ProcessOf(live, dialog.pid);
    // A new dialog line ends the window's earlier state at since, when the new text began.
    EndDialog(trace, live, dialog.hwnd, dialog.since);
    live.dialogByHandle[dialog.hwnd] = int(trace.dialogs.size());
    trace.dialogs.push_back(dialog);
    return true;
}

// Null-terminated for Word. ReadSoftwareWatch searches only up to the terminator.
const char* const SoftwareViews[] = {"64", "32", "user", nullptr};

bool ReadSoftwareWatch(LineFields& line, double t, Trace& trace) {
    SoftwareWatch& watch = trace.softwareWatch;
    if (watch.seen) return line.Fail("a second software-watch");
    std::optional<std::int64_t> entries;
    std::optional<std::string> error;
    if (!line.Whole("entries", entries, 0, INT64_MAX, false) || !line.TextList("views", watch.views) ||
        !line.Text("error", error))
        return false;
    watch.error = error ? *error : std::string();
    for (const std::string& view : watch.views)
        if (std::find(std::begin(SoftwareViews), std::end(SoftwareViews) - 1, view) ==
            std::end(SoftwareViews) - 1)
            return line.Fail("software-watch: \"views\" holds \"" + view +
                             "\", not one of \"64\", \"32\" or \"user\"");
    watch.entries = *entries;
    watch.t = t;
    watch.seen = true;
    return true;
}

bool ReadSoftwareValues(LineFields& fields, SoftwareValues& values) {
    return fields.Text("name", values.name) && fields.Text("version", values.version) &&
           fields.Text("publisher", values.publisher) && fields.Text("location", values.location);
}

bool ReadSoftware(LineFields& line, double t, Trace& trace) {
    static const char* const changes[] = {"added", "changed", "removed", nullptr};
    SoftwareChange change;
    change.t = t;
    std::string kind;
    if (!line.Word("change", changes, kind) || !line.Word("view", SoftwareViews, change.view) ||
        !line.Text("key", change.key) || !ReadSoftwareValues(line, change.values) ||
        !line.Bool("windows_installer", change.windowsInstaller))
        return false;
    change.change = kind == "added"     ? SoftwareChangeKind::Added
                    : kind == "changed" ? SoftwareChangeKind::Changed
                                        : SoftwareChangeKind::Removed;
    // "was" is required, and read, only for a changed entry.
    if (change.change == SoftwareChangeKind::Changed) {
        const json* was = nullptr;
        if (!line.Object("was", was)) return false;
        LineFields wasFields = line.Inner(*was, "was");
        if (!ReadSoftwareValues(wasFields, change.was)) return false;
    }
    trace.software.push_back(change);
    return true;
}

bool ReadLeftRunning(LineFields& line, double t, Trace& trace, LiveState& live) {
    LeftRunning left;
    left.t = t;
    if (!line.Pid("pid", left.pid) || !line.Text("image", left.image)) return false;
    left.process = ProcessOf(live, left.pid);
    // An unknown pid is still recorded, with process -1.
    if (left.process >= 0) trace.processes[left.process].leftRunning = true;
    trace.leftRunning.push_back(left);
    return true;
}

bool ReadWatch(LineFields& line, Trace& trace) {
    if (!line.Text("mode", trace.watchMode) || !line.Text("reason", trace.watchReason, false))
        return false;
    // mode is any text to LineFields::Text, so its two words are checked here.
    if (trace.watchMode != "job" && trace.watchMode != "snapshots")
        return line.Wrong("mode", "\"job\" or \"snapshots\"");
    trace.watchSeen = true;
    return true;
}

bool ReadTraceEnd(LineFields& line, Trace& trace) {
    if (!line.Bool("complete", trace.endComplete) || !line.Text("reason", trace.endReason, false))
        return false;
    // From here on, ReadLine refuses any further line.
    trace.endSeen = true;
    return true;
}

// One whole line, parsed. Events nobody knows yet are passed over.
bool ReadLine(const std::string& text, size_t number, Trace& trace, LiveState& live,
              std::string& error) {
    json object;
    try {
        object = json::parse(text);
    } catch (const json::exception&) {
        error = "line " + std::to_string(number) + ": not JSON" +
                (number == 1 ? ", so not a trace" : "");
        return false;
    }
    std::string event = "the line";
    LineFields line(object, number, event, error);
    if (!object.is_object()) return line.Fail("not a JSON object");
    const auto eventField = object.find("event");
    if (eventField == object.end() || !eventField->is_string())
        return line.Fail(number == 1 ? "no \"event\": not a trace" : "no \"event\" text");
    event = eventField->get<std::string>();
    // A second LineFields, because each keeps its own copy of the event name, which is only known
    // now.
    LineFields fields(object, number, event, error);
    const auto tField = object.find("t");
    if (tField == object.end()) return fields.Fail(event + " without \"t\"");
    if (!tField->is_number()) return fields.Wrong("t", "a number");
    const double t = tField->get<double>();
    // Refuses negatives and NaN, and anything past LongestTrace.
    if (!(t >= 0) || t > LongestTrace) return fields.Wrong("t", "a time a trace can hold");
    if (number == 1 && event != trace_event::TraceStart)
        return fields.Fail("not a trace: the first line is " + event + ", not trace-start");
    // Times may repeat but never go back.
    if (number > 1 && t < trace.lastT)
        return fields.Fail(event + " at t " + Number(t) + " is before the line above (t " +
                           Number(trace.lastT) + ")");
    if (trace.endSeen) return fields.Fail(event + " after trace-end, the last line");
    // lastT is set before the event is read; a failure then refuses the whole file anyway.
    trace.lastT = t;

    namespace ev = trace_event;
    // Unknown events match no branch and leave ok true.
    bool ok = true;
    if (event == ev::TraceStart)
        ok = number == 1 ? ReadHeader(fields, trace.header) : fields.Fail("a second trace-start");
    else if (event == ev::Watch) ok = ReadWatch(fields, trace);
    else if (event == ev::SoftwareWatch) ok = ReadSoftwareWatch(fields, t, trace);
    else if (event == ev::SequencerStart) ok = ReadSequencerStart(fields, t, trace);
    else if (event == ev::ProcessStart) ok = ReadProcessStart(fields, t, trace, live);
    else if (event == ev::ProcessEnd) ok = ReadProcessEnd(fields, t, trace, live);
    else if (event == ev::InstallerBusy) ok = ReadInstallerBusy(fields, trace, live);
    else if (event == ev::WindowShown) ok = ReadWindowShown(fields, t, trace, live);
    else if (event == ev::WindowTitle) ok = ReadWindowTitle(fields, t, trace, live);
    else if (event == ev::WindowGone) ok = ReadWindowGone(fields, t, trace, live);
    else if (event == ev::Dialog) ok = ReadDialog(fields, t, trace, live);
    else if (event == ev::Software) ok = ReadSoftware(fields, t, trace);
    else if (event == ev::SequencerEnd) ok = ReadSequencerEnd(fields, t, trace);
    else if (event == ev::LeftRunning) ok = ReadLeftRunning(fields, t, trace, live);
    else if (event == ev::TraceEnd) ok = ReadTraceEnd(fields, trace);
    return ok;
}

// A last line without its line end that holds nothing but zero bytes or part
// of a line: where the writing stopped (a file cut short, or the zeros a disk
// can leave after a power loss).
bool IsCutTail(const std::string& text) {
    // A tail is only zeros, spaces, tabs and CRs, or text that is not complete JSON. A complete
    // JSON object without its line end is read as a line.
    return text.find_first_not_of(std::string("\0 \t\r", 4)) == std::string::npos ||
           !json::accept(text);
}

}  // namespace

bool ReadTrace(const std::string& data, Trace& trace, std::string& error) {
    // The trace starts empty, so nothing of an earlier read remains.
    trace = Trace();
    error.clear();
    LiveState live;
    size_t begin = 0, number = 0;
    while (begin < data.size()) {
        const size_t newline = data.find('\n', begin);
        const bool terminated = newline != std::string::npos;
        std::string text = data.substr(begin, (terminated ? newline : data.size()) - begin);
        begin = terminated ? newline + 1 : data.size();
        ++number;
        // A CR before the LF is dropped, so CRLF files read the same.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Only the last line, the one without a line end, may be a cut tail; a bad line that ends
        // in a line end refuses the file.
        if (!terminated && IsCutTail(text)) {
            if (number == 1) {
                error = "line 1: cut short or not JSON: not a trace";
                return false;
            }
            trace.lastLineCut = true;
            break;
        }
        if (!ReadLine(text, number, trace, live, error)) return false;
        // Counts whole lines only; a cut tail is not counted.
        trace.lines = number;
    }
    // No lines at all: empty data is refused as no trace.
    if (number == 0) {
        error = "line 1: the file is empty: not a trace";
        return false;
    }
    return true;
}
