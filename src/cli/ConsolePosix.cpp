#include <unistd.h>

#include "CliCommand.h"
#include "archive/DurableFile.h"

int main(int argc, char** argv) {
    // Before any thread starts: a stopped command leaves no side file behind.
    tavrel::RemoveSideFilesWhenStopped();
    return tavrel::cli::RunMain(argc, argv);
}

namespace tavrel::cli {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace tavrel::cli
