#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CliCommand.h"
#include "archive/DurableFile.h"
#include "base/Utf8Path.h"

// The entry point on Windows takes the wide command line, so no argument passes through the
// ANSI code page, and hands it on as UTF-8. Output is UTF-8 bytes as they are: the console
// shows them as UTF-8 and redirected output is byte for byte what Linux writes (no "\r\n").
int wmain(int argc, wchar_t** argv) {
    tavrel::RemoveSideFilesWhenStopped();
    ::SetConsoleOutputCP(CP_UTF8);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    std::vector<std::string> texts;
    for (int i = 0; i < argc; ++i)
        texts.push_back(tavrel::PathToUtf8(std::filesystem::path(argv[i])));
    std::vector<char*> args;
    for (auto& t : texts) args.push_back(t.data());
    args.push_back(nullptr);
    return tavrel::cli::RunMain(argc, args.data());
}

namespace tavrel::cli {

// A console that understands the terminal sequences the bar uses (virtual-terminal mode);
// otherwise no bar is drawn.
bool StderrIsTerminal() {
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace tavrel::cli
