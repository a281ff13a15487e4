#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "CliCommand.h"
#include "format/SideFiles.h"

namespace {

// Ctrl+C, SIGTERM and SIGHUP are blocked in every thread but one of their own, which waits
// for them, removes the side files this process is writing (a new archive, copies, pictures)
// and then ends the process as the signal would have. Set up before any other thread starts,
// so that every thread inherits the blocked signals.
void RemoveSideFilesWhenStopped() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
    if (pthread_sigmask(SIG_BLOCK, &stops, nullptr) != 0) return;
    try {
        std::thread([stops] {
            int signal = 0;
            while (sigwait(&stops, &signal) != 0) {
            }
            tavrel::RemoveRegisteredSideFiles();
            ::signal(signal, SIG_DFL);
            pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
            ::raise(signal);
        }).detach();
    } catch (...) {
        pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);  // no thread: the signals act as ever
    }
}

}  // namespace

int main(int argc, char** argv) {
    RemoveSideFilesWhenStopped();
    return tavrel::cli::RunMain(argc, argv);
}

namespace tavrel::cli {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace tavrel::cli
