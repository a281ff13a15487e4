#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "ArchiveArgument.h"
#include "CliCommand.h"
#include "JsonOutput.h"
#include "archive/ArchiveIndex.h"
#include "archive/DurableFile.h"
#include "archive/LwCodec.h"
#include "base/Utf8Path.h"
#include "browse/CopyCheck.h"
#include "browse/Messages.h"

// tavrel-cli info ARCHIVE [--json]: the archive's entry table, whether the tool browses it,
// and which blocks have a temporary copy under the program directory.
namespace tavrel::cli {

namespace {

// Which blocks have a copy (the folder is listed once, not looked up per block), and why a
// copy that does not stand for its block cannot be used.
class CopySet {
public:
    CopySet(const ArchiveIndex& index, const std::filesystem::path& program_dir)
        : has_(std::size_t{index.entry_count} + 1, false),
          problems_(std::size_t{index.entry_count} + 1) {
        for (std::uint32_t block : ListTempCopies(index, program_dir, index.entry_count))
            has_[block] = true;
        const auto codec = LoadLwCodec(program_dir);
        for (const CopyProblem& p :
             CheckTempCopies(index, program_dir, index.entry_count, codec.get())) {
            problems_[p.block] = p.reason;
            std::fprintf(stderr, "%s\n", CopyProblemText(p).c_str());
        }
    }
    bool Has(std::uint32_t block) const { return has_[block]; }
    const std::string& Problem(std::uint32_t block) const { return problems_[block]; }

private:
    std::vector<bool> has_;
    std::vector<std::string> problems_;
};

std::string CopyNote(const CopySet& copies, std::uint32_t block) {
    if (!copies.Has(block)) return "";
    if (copies.Problem(block).empty()) return "  (temporary copy)";
    return "  (temporary copy that cannot be used: " + copies.Problem(block) + ")";
}

void PrintInfoJson(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    const CopySet copies(index, program_dir);
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    for (std::uint32_t n = 1; n <= index.entry_count; ++n) {
        nlohmann::ordered_json block = {{"block", n},
                                        {"offset", index.entry_offsets[n - 1]},
                                        {"size", index.entry_sizes[n - 1]},
                                        {"temp", copies.Has(n)}};
        // Only for a copy that cannot be used: why.
        if (!copies.Problem(n).empty()) block["temp_problem"] = copies.Problem(n);
        blocks.push_back(std::move(block));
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
                    index.entry_sizes[n - 1], CopyNote(copies, n).c_str());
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
    if (const std::string notice = TempFolderNotice(index, args.program_dir); !notice.empty())
        std::fprintf(stderr, "%s\n", notice.c_str());
    if (args.json) {
        PrintInfoJson(index, args.program_dir);
    } else {
        PrintText(index, args.program_dir);
    }
    CloseArchive(index);
    return kOk;
}

}  // namespace tavrel::cli
