#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "ArchiveArgument.h"
#include "CliCommand.h"
#include "JsonOutput.h"
#include "archive/ArchiveIndex.h"
#include "archive/DurableFile.h"
#include "browse/Messages.h"
#include "format/Utf8Path.h"

// tavrel-cli info ARCHIVE [--json]: the archive's entry table, whether the tool browses it,
// and which blocks have a temporary copy under the program directory.
namespace tavrel::cli {

namespace {

// Which blocks have a copy: the folder is listed once, not looked up per block.
class CopySet {
public:
    CopySet(const ArchiveIndex& index, const std::filesystem::path& program_dir)
        : has_(std::size_t{index.entry_count} + 1, false) {
        for (std::uint32_t block : ListTempCopies(index, program_dir, index.entry_count))
            has_[block] = true;
    }
    bool Has(std::uint32_t block) const { return has_[block]; }

private:
    std::vector<bool> has_;
};

void PrintInfoJson(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    const CopySet copies(index, program_dir);
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    for (std::uint32_t n = 1; n <= index.entry_count; ++n) {
        blocks.push_back({{"block", n},
                          {"offset", index.entry_offsets[n - 1]},
                          {"size", index.entry_sizes[n - 1]},
                          {"temp", copies.Has(n)}});
    }
    PrintJson({{"archive", PathToUtf8(index.archive_path)},
               {"entry_count", index.entry_count},
               {"recognised", IsRecognisedCount(index.entry_count)},
               {"table_truncated", index.table_truncated},
               {"blocks", std::move(blocks)}});
}

void PrintText(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    const CopySet copies(index, program_dir);
    std::printf("archive: %s\nentries: %u\nrecognised: %s\n",
                PathToUtf8(index.archive_path).c_str(), index.entry_count,
                IsRecognisedCount(index.entry_count) ? "yes" : "no");
    if (index.table_truncated) std::printf("entry table: runs past the end of the file\n");
    for (std::uint32_t n = 1; n <= index.entry_count; ++n) {
        std::printf("block %5u  offset %10u  size %10u%s\n", n, index.entry_offsets[n - 1],
                    index.entry_sizes[n - 1], copies.Has(n) ? "  (temporary copy)" : "");
    }
}

}  // namespace

int RunInfo(const InfoArgs& args) {
    ArchiveIndex index;
    // Reading only: the archive's mode and the program folder stay as they are.
    const std::filesystem::path archive = PathFromUtf8(args.archive);
    if (const auto opened = OpenArchive(index, archive, OpenMode::ReadOnly); !opened) {
        std::fprintf(stderr, "%s\n", text::kOpenFailed);
        std::fprintf(stderr, "%s\n",
                     index.in_use ? InUseMessage(archive).c_str() : ErrorText(opened).c_str());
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
