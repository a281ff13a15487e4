#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// Running an outside program and waiting for it with a time-out: posix_spawn on POSIX
// (ChildProcessPosix.cpp), CreateProcessW on Windows (ChildProcessWin32.cpp).
namespace tavrel::detail {

enum class ChildOutcome { Exited, NotStarted, TimedOut };

struct ChildResult {
    ChildOutcome outcome = ChildOutcome::NotStarted;
    int exit_code = -1;  // when it exited normally; -1 after a signal
};

// A new folder "<parent>/<prefix>XXXXXX" of this process's own; empty on failure.
std::filesystem::path MakeWorkFolder(const std::filesystem::path& parent,
                                     const std::string& prefix);

// Starts `program` with `arguments` (argv[1..], UTF-8, handed over as they are, no shell; on
// Windows quoted so that the child's CommandLineToArgvW gives them back) in `working_dir`,
// standard input and output on the null device, and waits until it ends. When it has not
// ended after `timeout` it is killed and TimedOut is returned.
ChildResult RunChild(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments,
                     const std::filesystem::path& working_dir, std::chrono::milliseconds timeout);

// One argument quoted for a Windows command line so that CommandLineToArgvW (and the C
// run-time) give it back as it is: backslashes are literal except before a quote, where they
// are doubled. Defined on Windows only.
std::wstring QuoteArgument(const std::wstring& argument);

// A file this process may run as a program (on Windows: any regular file, the suffix decides).
bool IsExecutableFile(const std::filesystem::path& path);

// The suffix of program files: ".exe" on Windows, "" elsewhere.
extern const char* const kProgramSuffix;

}  // namespace tavrel::detail
