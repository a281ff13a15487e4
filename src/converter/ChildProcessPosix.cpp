/*
 * Runs an outside program through posix_spawn with its standard streams on /dev/null, a chosen
 * working folder and all signals unblocked and at their defaults. It then polls waitpid with a
 * growing pause until the child ends or the deadline passes, and in the latter case kills and
 * reaps it. SpawnActions holds the redirections and the folder change for one spawn, while Reaped
 * and ReapBlocking wrap waitpid and retry on EINTR.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "ChildProcess.h"

extern char** environ;

namespace tavrel::detail {

std::filesystem::path MakeWorkFolder(const std::filesystem::path& parent,
                                     const std::string& prefix) {
    // mkdtemp replaces the six X in place, so the string's own buffer is handed over and
    // afterwards holds the new folder's real name.
    std::string name = (parent / (prefix + "XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) return {};
    return name;
}

const char* const kProgramSuffix = "";

// Needs both a regular file and execute permission as access() reports it for this process.
bool IsExecutableFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

namespace {

class SpawnActions {
public:
    // ok_ records whether init succeeded, so the destructor destroys only an initialised object
    // and Prepare adds nothing to one that is not; copying is deleted so the actions are never
    // destroyed twice.
    SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    bool Prepare(const std::filesystem::path& working_dir) {
        return ok_ &&
               posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0 &&
               posix_spawn_file_actions_addchdir_np(&actions_, working_dir.c_str()) == 0;
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

// waitpid without blocking; true once the child has been reaped.
bool Reaped(pid_t pid, int& status) {
    // With WNOHANG, waitpid returns 0 while the child still runs; an interrupted call is retried,
    // and any other failure ends the wait as though reaped.
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r == 0) return false;
        if (errno != EINTR) return true;  // no such child any more
    }
}

void ReapBlocking(pid_t pid, int& status) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

ChildResult RunChild(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments,
                     const std::filesystem::path& working_dir, std::chrono::milliseconds timeout) {
    SpawnActions actions;
    if (!actions.Prepare(working_dir)) return {};
    std::string program_text = program.string();  // the bytes as they are
    std::vector<char*> argv;
    argv.push_back(program_text.data());
    // posix_spawn takes argv as non-const char pointers, so the arguments are copied into strings
    // whose buffers may be handed out; argv[0] is the program path itself.
    std::vector<std::string> args = arguments;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The program starts with no signal blocked and every one at its default, whatever this
    // process blocks for itself (the command line waits for Ctrl+C on a thread of its own).
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return {};
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawn, not posix_spawnp: there is no PATH search, so the program must be given as a
    // path.
    const int spawned =
        posix_spawn(&pid, program_text.c_str(), actions.get(), &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return {};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(2);
    int status = 0;
    while (!Reaped(pid, status)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Reaping after SIGKILL leaves no zombie behind.
            ReapBlocking(pid, status);
            return {ChildOutcome::TimedOut, -1};
        }
        std::this_thread::sleep_for(pause);
        // The poll pause doubles from 2 ms and then stays at 50 ms (2, 4, 8, 16, 32, 50, 50 …), so
        // a quick child is noticed soon and a slow one costs few wake-ups.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return {ChildOutcome::Exited, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace tavrel::detail
