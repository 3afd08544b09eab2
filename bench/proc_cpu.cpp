// Host side of installwait's CPU figure: runs a command and adds up the CPU
// time of every process whose command line holds a pattern while it runs.
//   proc_cpu OUTFILE PATTERN COMMAND [ARGS...]
// writes "processes total_ms max_ms wall_ms exit_code". Under Wine each
// Windows process is a host process of its own, started by Wine and not
// waited for by its parent, so the kernel's accounting of children does not
// reach it: /proc is read every 5 ms, and a process's last reading counts (its
// last few milliseconds before it ends may be missed; the kernel counts in
// 10 ms ticks anyway).
#include <dirent.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

double NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// utime + stime of /proc/PID/stat, in milliseconds; -1 when it cannot be read.
double CpuMs(const std::string& pid) {
    const std::string stat = Slurp("/proc/" + pid + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
}

void Sample(const char* pattern, std::map<std::string, double>& seen) {
    DIR* proc = opendir("/proc");
    if (!proc) return;
    // This program's command line holds the pattern too.
    const std::string self = std::to_string(getpid()), parent = std::to_string(getppid());
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (pid == self || pid == parent) continue;
        std::string commandLine = Slurp("/proc/" + pid + "/cmdline");
        for (char& c : commandLine)
            if (c == '\0') c = ' ';
        if (commandLine.find(pattern) == std::string::npos) continue;
        const double cpu = CpuMs(pid);
        if (cpu >= 0 && cpu >= seen[pid]) seen[pid] = cpu;
    }
    closedir(proc);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const double start = NowMs();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    std::map<std::string, double> seen;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        Sample(argv[2], seen);
        usleep(5000);
    }
    const double wall = NowMs() - start;
    double total = 0, most = 0;
    for (const auto& process : seen) {
        total += process.second;
        if (process.second > most) most = process.second;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 2;
    std::fprintf(out, "%zu %.0f %.0f %.0f %d\n", seen.size(), total, most, wall,
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    std::fclose(out);
    return 0;
}
