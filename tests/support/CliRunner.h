#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs the tavrel-cli program that the build names in the TAVREL_CLI environment variable,
// capturing stdout and stderr in files under a scratch folder.
namespace tavrel::test {

struct CliRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// `s` quoted for the shell.
std::string ShellQuote(const std::string& s);

// Runs tavrel-cli with `args` (UTF-8), each passed as one argument: through the shell on POSIX
// (CliRunnerPosix.cpp), straight through CreateProcessW on Windows (CliRunnerWin32.cpp).
CliRun RunCli(const std::filesystem::path& scratch, const std::vector<std::string>& args);

// POSIX only (the tests that use them are Linux-only).
// Runs tavrel-cli with a command line whose arguments are already quoted (see ShellQuote).
// `prefix` goes before the program in the shell command: "env NAME=value ", "ulimit -v N; ".
CliRun RunCliLine(const std::filesystem::path& scratch, const std::string& quoted_args,
                  const std::string& prefix = "");

}  // namespace tavrel::test
