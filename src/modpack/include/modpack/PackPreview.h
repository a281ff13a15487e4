#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "archive/ArchiveIndex.h"
#include "archive/ResourceTree.h"
#include "base/Result.h"
#include "modpack/PackManifest.h"
#include "texture/Picture.h"

// The two pictures of a pack's frame that a player compares before applying it: the frame as
// the game folder holds it now (its archive as saved) and the pack's picture. Archives are
// opened for reading only, one block is parsed at a time; frames are best asked for in the
// order of their archive and block (as an apply plan lists them).
namespace tavrel {

class LwCodec;
class PackReader;

class PackPreview {
public:
    // Opens the pack (checked as ApplyPack checks it) for the game folder `res`.
    static Result<std::unique_ptr<PackPreview>> Open(const std::filesystem::path& pack,
                                                     const std::filesystem::path& res,
                                                     const std::filesystem::path& program_dir);
    ~PackPreview();
    PackPreview(const PackPreview&) = delete;
    PackPreview& operator=(const PackPreview&) = delete;

    // The frame as the game folder holds it; nullopt when it cannot be read or shown.
    std::optional<Picture> Before(const PackFrame& frame);
    // The pack's picture of the frame; nullopt when it cannot be read or shown.
    std::optional<Picture> After(const PackFrame& frame);

private:
    PackPreview(std::unique_ptr<PackReader> reader, std::filesystem::path res,
                std::unique_ptr<LwCodec> codec);
    BlockTree* Block(const std::string& archive, std::uint32_t block);

    std::unique_ptr<PackReader> reader_;
    std::filesystem::path res_;
    std::unique_ptr<LwCodec> codec_;
    std::string archive_name_;  // the archive open in `index_`
    ArchiveIndex index_;
    std::uint32_t block_ = 0;  // the block parsed in `tree_`; 0 for none
    BlockTree tree_;
};

}  // namespace tavrel
