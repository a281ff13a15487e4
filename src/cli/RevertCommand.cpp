// tavrel-cli revert ARCHIVE [--block B [--frame F]]: the kept originals become the archive's
// temporary copies again; `save` then writes them, `restore` drops them.
#include <cstdio>

#include "ModPackCommands.h"
#include "base/Utf8Path.h"
#include "modpack/RevertOriginals.h"

namespace tavrel::cli {

int RunRevert(const RevertArgs& args) {
    if (args.frame && !args.block) {
        std::fprintf(stderr, "revert: --frame needs --block\n");
        return kUsage;
    }
    RevertRequest request{PathFromUtf8(args.archive), args.program_dir, args.block, args.frame};
    auto report = RevertOriginals(request);
    if (!report) {
        std::fprintf(stderr, "revert: %s\n", ErrorText(report).c_str());
        return kFatal;
    }
    for (const std::uint32_t block : report->blocks)
        std::printf("block %u: the original is a temporary copy now (pending until save)\n", block);
    if (report->blocks.empty()) std::printf("already original: nothing to revert\n");
    return kOk;
}

}  // namespace tavrel::cli
