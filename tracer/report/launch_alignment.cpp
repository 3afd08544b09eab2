#include "tracer/report/launch_alignment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "tracer/report/follow_up.h"

namespace {

// The alignment's costs. A direct child of the sequencer must be some step, so
// leaving one out costs more than any match; a process whose parent is not
// known is taken for a step only when its program and time fit well.
const double MissedChild = 20;
const double MissedStep = 5;
const double UnknownName = 2;
const double OtherFolder = 8;  // the step's program name, in another folder than its command line gives
const double OtherName = 12;
const double UncertainParent = 4;
const double MostTimeCost = 10;  // a second off costs 1, up to this
// An item's follow-up that would find a window of a process not known to come
// from the item's own process: with snapshots, a launcher missed between two
// seen ones otherwise fits the next item as well as its own, whose installer
// window that next item's search would find just as surely.
const double ForeignInstaller = 6;
// Where nothing else tells two alignments apart, earlier steps are taken as started.
const double LaterStep = 0.001;
// installseq starts at most 21 processes (19 items, two imports); beyond
// these bounds a trace holds no run, and the rest are left out. The
// processes of unknown parent are bounded apart, so that any number of them
// leaves the sequencer's own children in.
const size_t MostChildren = 64;
const size_t MostUncertain = 64;

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string WithoutExe(const std::string& name) {
    return EndsWith(name, ".exe") ? name.substr(0, name.size() - 4) : name;
}

bool HasFolder(const std::string& path) {
    return path.find_first_of("\\/") != std::string::npos || (path.size() >= 2 && path[1] == ':');
}

bool IsAbsolute(const std::string& path) {
    return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
           path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0;
}

struct Child {
    int process;
    bool uncertain;  // its parent is not known: it may be no child of the sequencer
};

// How well a process's image fits a step's programs: 0, the name in another
// folder, not known, or another program.
double NameCost(const TracedProcess& process, const LaunchStep& step) {
    if (!process.image) return UnknownName;
    const std::string name = LowerAscii(FileNameOf(*process.image));
    bool shortName = false, otherFolder = false;
    for (const StepProgram& program : step.programs) {
        if (program.name.find('~') != std::string::npos) shortName = true;
        if (name != program.name && WithoutExe(name) != WithoutExe(program.name)) continue;
        // A short 8.3 name on either side hides the folder's real name.
        if (program.path.empty() || program.path.find('~') != std::string::npos ||
            process.image->find('~') != std::string::npos)
            return 0;
        const std::string image = ComparablePath(*process.image);
        if (image == program.path || WithoutExe(image) == WithoutExe(program.path) ||
            (!IsAbsolute(program.path) && EndsWith(image, "\\" + program.path)))
            return 0;
        otherFolder = true;
    }
    if (otherFolder) return OtherFolder;
    return shortName ? UnknownName : OtherName;
}

bool FitsSomeStep(const TracedProcess& process, const std::vector<LaunchStep>& steps) {
    if (!process.image) return false;
    for (const LaunchStep& step : steps)
        if (NameCost(process, step) == 0) return true;
    return false;
}

class Aligner {
public:
    Aligner(const Trace& trace, const std::vector<LaunchStep>& steps, InstallerWindows& windows)
        : trace_(trace), steps_(steps), windows_(windows) {
        const double sequencerEnd = trace.sequencerEnded ? trace.sequencerEnd : 1e300;
        size_t certain = 0, uncertain = 0;
        for (size_t p = 0; p < trace.processes.size(); ++p) {
            const TracedProcess& process = trace.processes[p];
            // Nothing of the run starts after the sequencer has ended.
            if (process.start > sequencerEnd) break;
            if (process.parentIsSequencer && certain < MostChildren) {
                children_.push_back(Child{int(p), false});
                ++certain;
            } else if (!process.parentPid && !process.breakaway && trace.sequencerStarted &&
                       process.start >= trace.sequencerStart && uncertain < MostUncertain &&
                       FitsSomeStep(process, steps)) {
                children_.push_back(Child{int(p), true});
                ++uncertain;
            }
        }
        pausesBefore_.push_back(0);
        for (const LaunchStep& step : steps) pausesBefore_.push_back(pausesBefore_.back() + step.pause);
        // The first process of each one's line of parents (parents come first).
        root_.resize(trace.processes.size());
        for (size_t p = 0; p < trace.processes.size(); ++p) {
            const int parent = trace.processes[p].parent;
            root_[p] = parent >= 0 && parent < int(p) ? root_[parent] : int(p);
        }
    }

    std::vector<int> Run();

private:
    double Missed(size_t child) const { return children_[child].uncertain ? 0 : MissedChild; }

    // Pauses of the steps from..to-1.
    double Pauses(int from, int to) const { return pausesBefore_[to] - pausesBefore_[from]; }

    // The follow-up of item step s, started as process child; outcome Unknown
    // when the trace does not show the child's end.
    const FollowUp& FollowUpOf(int child, int step) {
        const auto key = std::make_pair(child, step);
        const auto cached = followUps_.find(key);
        if (cached != followUps_.end()) return cached->second;
        const TracedProcess& process = trace_.processes[children_[child].process];
        FollowUp followUp;
        if (process.end) {
            FollowUpInput input;
            input.itemEnd = *process.end;
            input.title = steps_[step].title;
            // As if the trace went on: a later start that the trace shows is
            // weighed against a whole minute of searching, not against its end.
            input.runEnd = std::numeric_limits<double>::max();
            followUp = ReenactFollowUp(trace_, windows_, input);
        }
        return followUps_.emplace(key, followUp).first->second;
    }

    // When the follow-up of item step s, started as process child, ended; missing
    // when the trace does not show it.
    Time FollowUpEnd(int child, int step) { return FollowUpOf(child, step).end; }

    // A child of the alignment has no parent in the trace, so the processes
    // that descend from it are those whose first ancestor it is.
    bool DescendsFrom(int process, int child) const { return process >= 0 && root_[process] == child; }

    double InstallerCost(int child, int step) {
        if (!steps_[step].item) return 0;
        const FollowUp& followUp = FollowUpOf(child, step);
        if (followUp.window < 0) return 0;
        return DescendsFrom(followUp.installer, children_[child].process) ? 0 : ForeignInstaller;
    }

    // When step s would start after child c0 was started for step s0 (-1: nothing yet).
    Time Predicted(int step, int c0, int s0) {
        if (s0 < 0) return trace_.sequencerStart + Pauses(0, step);
        if (!steps_[s0].item) return trace_.processes[children_[c0].process].start + Pauses(s0, step);
        const Time end = FollowUpEnd(c0, s0);
        if (!end) return Time();
        return *end + Pauses(s0, step);
    }

    double MatchCost(int c, int s, int c0, int s0) {
        const Child& child = children_[c];
        double cost = NameCost(trace_.processes[child.process], steps_[s]) +
                      (child.uncertain ? UncertainParent : 0) +
                      InstallerCost(c, s) + LaterStep * s;
        const Time predicted = Predicted(s, c0, s0);
        if (predicted)
            cost += std::min(MostTimeCost,
                             std::fabs(trace_.processes[child.process].start - *predicted));
        return cost;
    }

    const Trace& trace_;
    const std::vector<LaunchStep>& steps_;
    InstallerWindows& windows_;
    std::vector<Child> children_;
    std::vector<int> root_;
    std::vector<double> pausesBefore_;
    std::map<std::pair<int, int>, FollowUp> followUps_;
};

// The cheapest order-keeping matching of children to steps, by dynamic
// programming over (last child matched, its step).
std::vector<int> Aligner::Run() {
    const int m = int(children_.size()), n = int(steps_.size());
    std::vector<double> missedBefore(m + 1, 0);
    for (int c = 0; c < m; ++c) missedBefore[c + 1] = missedBefore[c] + Missed(c);
    const double none = 1e300;
    std::vector<double> cost(size_t(m) * n, none);
    std::vector<int> from(size_t(m) * n, -1);
    for (int c = 0; c < m; ++c)
        for (int s = 0; s < n; ++s) {
            double best = missedBefore[c] + MissedStep * s + MatchCost(c, s, -1, -1);
            int bestFrom = -1;
            for (int c0 = 0; c0 < c; ++c0)
                for (int s0 = 0; s0 < s; ++s0) {
                    const double before = cost[size_t(c0) * n + s0];
                    if (before >= none) continue;
                    const double total = before + (missedBefore[c] - missedBefore[c0 + 1]) +
                                         MissedStep * (s - s0 - 1) + MatchCost(c, s, c0, s0);
                    if (total < best) {
                        best = total;
                        bestFrom = c0 * n + s0;
                    }
                }
            cost[size_t(c) * n + s] = best;
            from[size_t(c) * n + s] = bestFrom;
        }

    double best = missedBefore[m] + MissedStep * n;
    int last = -1;
    for (int c = 0; c < m; ++c)
        for (int s = 0; s < n; ++s) {
            const double total = cost[size_t(c) * n + s] + (missedBefore[m] - missedBefore[c + 1]) +
                                 MissedStep * (n - s - 1);
            if (total < best) {
                best = total;
                last = c * n + s;
            }
        }
    std::vector<int> matched(n, -1);
    for (int at = last; at >= 0; at = from[at]) matched[at % n] = children_[at / n].process;
    return matched;
}

}  // namespace

std::string ComparablePath(const std::string& windowsPath) {
    std::string path = LowerAscii(windowsPath);
    for (char& c : path)
        if (c == '/') c = '\\';
    if (path.rfind("\\\\?\\", 0) == 0) path.erase(0, 4);
    const bool unc = path.rfind("\\\\", 0) == 0;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t next = std::min(path.find('\\', at), path.size());
        const std::string part = path.substr(at, next - at);
        at = next + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." ) {
            if (parts.size() > 1 || (!parts.empty() && parts[0].find(':') == std::string::npos))
                parts.pop_back();
            continue;
        }
        parts.push_back(part == "syswow64" || part == "sysnative" ? "system32" : part);
    }
    std::string out = unc ? "\\\\" : "";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
    return out;
}

std::vector<StepProgram> StepProgramsOf(const std::string& commandLine,
                                        const std::string& currentDirectory) {
    std::vector<StepProgram> programs;
    for (const std::string& candidate : SplitCommandLine(commandLine).candidates) {
        const std::string name = LowerAscii(FileNameOf(candidate));
        if (name.empty()) continue;
        if (EndsWith(name, ".bat") || EndsWith(name, ".cmd")) programs.push_back(StepProgram{"cmd.exe", ""});
        std::string path;
        if (HasFolder(candidate)) {
            const bool driveRelative = candidate.size() >= 2 && candidate[1] == ':' && !IsAbsolute(candidate);
            const bool rootRelative = candidate[0] == '\\' || candidate[0] == '/';
            if (IsAbsolute(candidate))
                path = ComparablePath(candidate);
            else if (driveRelative)
                path.clear();  // relative to that drive's own current folder, which no one knows
            else if (!currentDirectory.empty() && !rootRelative)
                path = ComparablePath(currentDirectory + "\\" + candidate);
            else
                path = ComparablePath(candidate);  // compared by its end
        }
        programs.push_back(StepProgram{name, path});
    }
    return programs;
}

std::vector<int> AlignLaunches(const Trace& trace, const std::vector<LaunchStep>& steps,
                               InstallerWindows& windows) {
    if (steps.empty()) return {};
    return Aligner(trace, steps, windows).Run();
}
