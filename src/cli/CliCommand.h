#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "picture/PictureFile.h"

// tavrel-cli: the arguments of each command, as main.cpp parses them, and the commands that
// run on them. Each command lives in a file of its own.
//
// Exit codes: 0 success, 1 fatal error (message on stderr), 2 usage, 3 some inputs refused.
namespace tavrel::cli {

enum ExitCode { kOk = 0, kFatal = 1, kUsage = 2, kRefused = 3 };

// What every command gets: --program-dir, else the executable's directory.
struct Args {
    std::filesystem::path program_dir;
};

// info ARCHIVE [--json]
struct InfoArgs : Args {
    std::string archive;
    bool json = false;
};
int RunInfo(const InfoArgs& args);

// frames ARCHIVE BLOCK [--json]; BLOCK from 1.
struct FramesArgs : Args {
    std::string archive;
    std::uint32_t block = 0;
    bool json = false;
};
int RunFrames(const FramesArgs& args);

// export ARCHIVE --out DIR [--first A] [--last B] [--format bmp|png|dds]
// [--max-output BYTES]. A and B are integer texts (the last block when B is missing); a
// number outside 1..block count, or A > B, is wrong usage. BYTES bounds the picture bytes the
// export decodes (the batch's own limit when missing).
struct ExportArgs : Args {
    std::string archive;
    std::string out;
    std::string first = "1";
    std::optional<std::string> last;
    PictureFileFormat format = PictureFileFormat::Bmp;
    std::optional<std::uint64_t> max_output;
};
int RunExport(const ExportArgs& args);

// replace ARCHIVE BLOCK FRAME FILE.bmp [--force]
struct ReplaceArgs : Args {
    std::string archive;
    std::uint32_t block = 0;
    std::uint32_t frame = 0;
    std::string bitmap;
    bool force = false;
};
int RunReplace(const ReplaceArgs& args);

// import ARCHIVE --from DIR
struct ImportArgs : Args {
    std::string archive;
    std::string from;
};
int RunImport(const ImportArgs& args);

// save ARCHIVE
struct SaveArgs : Args {
    std::string archive;
};
int RunSave(const SaveArgs& args);

// restore ARCHIVE
struct RestoreArgs : Args {
    std::string archive;
};
int RunRestore(const RestoreArgs& args);

// make-demo DIR [--small]
struct MakeDemoArgs : Args {
    std::string dir;
    bool small = false;
};
int RunMakeDemo(const MakeDemoArgs& args);

// Parses the arguments (UTF-8) and runs the command; the system's entry point, in
// ConsolePosix.cpp or ConsoleWin32.cpp, calls it.
int RunMain(int argc, char** argv);

// True when standard error is a terminal that can draw the progress bar in place.
bool StderrIsTerminal();

}  // namespace tavrel::cli
