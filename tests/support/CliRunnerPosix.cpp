/*
 * Runs tavrel-cli through the shell. The path comes from TAVREL_CLI, and each argument is
 * single-quoted. Output goes to two fixed files in the scratch folder and stdin comes from
 * /dev/null; both files are read back once std::system returns. A later run with the same scratch
 * folder overwrites the earlier output.
 */
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/CliRunner.h"

namespace tavrel::test {
namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Each quote inside becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s' and
// an empty string into ''.
std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

CliRun RunCli(const std::filesystem::path& scratch, const std::vector<std::string>& args) {
    std::string line;
    for (const auto& a : args) line += (line.empty() ? "" : " ") + ShellQuote(a);
    return RunCliLine(scratch, line);
}

CliRun RunCliLine(const std::filesystem::path& scratch, const std::string& quoted_args,
                  const std::string& prefix) {
    CliRun run;
    const char* cli = std::getenv("TAVREL_CLI");
    // Without the variable nothing runs: exit_code stays -1 and err says why.
    if (!cli) {
        run.err = "TAVREL_CLI is not set";
        return run;
    }
    const auto out = scratch / "cli-stdout.txt";
    const auto err = scratch / "cli-stderr.txt";
    // The prefix comes first, so "env NAME=value " or "ulimit -v N; " applies to the program.
    const std::string command = prefix + ShellQuote(cli) + " " + quoted_args + " >" +
                                ShellQuote(out.string()) + " 2>" + ShellQuote(err.string()) +
                                " </dev/null";
    const int status = std::system(command.c_str());
    // A child ended by a signal reports 128 plus the signal number, as shells do: signal 9 gives
    // 137.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
}

}  // namespace tavrel::test
