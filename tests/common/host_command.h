// Running a program of the host build as a user would, for the tests: its exit
// code and what it wrote to its standard output and error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CommandResult {
    int exitCode;  // -1 when the program did not end normally
    std::string out;
    std::string err;
};

// One argument for sh, quoted so that nothing in it is taken as shell syntax.
inline std::string ShellQuote(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The bytes of a file, or "" when it cannot be read.
inline std::string SlurpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs program with args, its standard input from inputFile; its output goes
// through the files out and err in scratchDir.
inline CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                                const std::string& scratchDir,
                                const std::string& inputFile = "/dev/null") {
    std::string command = ShellQuote(program);
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    const std::string out = scratchDir + "/out", err = scratchDir + "/err";
    command += " <" + ShellQuote(inputFile) + " >" + ShellQuote(out) + " 2>" + ShellQuote(err);
    const int status = std::system(command.c_str());
    return CommandResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, SlurpFile(out),
                         SlurpFile(err)};
}
