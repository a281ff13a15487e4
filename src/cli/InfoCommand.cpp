#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "CliCommand.h"
#include "JsonOutput.h"
#include "archive/ArchiveIndex.h"

// tavrel-cli info ARCHIVE [--json]: the archive's entry table, whether the tool browses it,
// and which blocks have a temporary copy under the program directory.
namespace tavrel::cli {

namespace {

constexpr const char* kOpenFailedText = "该文件打开失败！\n ";

bool HasCopy(const ArchiveIndex& index, const std::filesystem::path& program_dir,
             std::uint32_t block) {
    std::error_code ec;
    return std::filesystem::exists(BlockTempPath(index, program_dir, block), ec);
}

void PrintInfoJson(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    for (std::uint32_t n = 1; n <= index.entry_count; ++n) {
        blocks.push_back({{"block", n},
                          {"offset", index.entry_offsets[n - 1]},
                          {"size", index.entry_sizes[n - 1]},
                          {"temp", HasCopy(index, program_dir, n)}});
    }
    PrintJson({{"archive", index.archive_path.string()},
               {"entry_count", index.entry_count},
               {"recognised", IsRecognisedCount(index.entry_count)},
               {"table_truncated", index.table_truncated},
               {"blocks", std::move(blocks)}});
}

void PrintText(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    std::printf("archive: %s\nentries: %u\nrecognised: %s\n", index.archive_path.string().c_str(),
                index.entry_count, IsRecognisedCount(index.entry_count) ? "yes" : "no");
    if (index.table_truncated) std::printf("entry table: runs past the end of the file\n");
    for (std::uint32_t n = 1; n <= index.entry_count; ++n) {
        std::printf("block %5u  offset %10u  size %10u%s\n", n, index.entry_offsets[n - 1],
                    index.entry_sizes[n - 1],
                    HasCopy(index, program_dir, n) ? "  (temporary copy)" : "");
    }
}

}  // namespace

int RunInfo(const InfoArgs& args) {
    ArchiveIndex index;
    if (OpenArchive(index, args.archive) != OpenOutcome::Opened) {
        std::fputs(kOpenFailedText, stderr);
        std::fputs("\n", stderr);
        return kFatal;
    }
    if (args.json) {
        PrintInfoJson(index, args.program_dir);
    } else {
        PrintText(index, args.program_dir);
    }
    CloseArchive(index);
    return kOk;
}

}  // namespace tavrel::cli
