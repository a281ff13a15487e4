#include <unistd.h>

#include "CliCommand.h"

int main(int argc, char** argv) { return tavrel::cli::RunMain(argc, argv); }

namespace tavrel::cli {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace tavrel::cli
