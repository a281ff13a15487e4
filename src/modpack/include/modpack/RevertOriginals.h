#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"

// Going back to the game's own pictures: the kept originals of an archive (see
// archive/OriginalsStore.h) become its temporary copies again, pending as an import is, so
// that Save writes them (or Restore drops them).
namespace tavrel {

struct RevertRequest {
    std::filesystem::path archive;
    std::filesystem::path program_dir;
    std::optional<std::uint32_t> block;  // only this block
    std::optional<std::uint32_t> frame;  // only this frame of `block`
};

struct RevertReport {
    std::vector<std::uint32_t> blocks;  // blocks whose copy now holds the original
    std::uint32_t unchanged = 0;        // frames or blocks that held their original already
};

// Fails when no original is kept for the archive (or for the block or frame asked for), when
// the archive was replaced since its originals were kept, or when a copy cannot be written.
Result<RevertReport> RevertOriginals(const RevertRequest& request);

}  // namespace tavrel
