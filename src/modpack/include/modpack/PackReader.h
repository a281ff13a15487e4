#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/Bytes.h"
#include "base/Result.h"
#include "modpack/PackManifest.h"

// Reading a mod pack, a file from strangers: every entry name is checked (no absolute path,
// drive letter, "." or "..", no link) before anything is read, at most kMaxPackEntries
// entries, manifest.json at most kMaxManifestBytes, and no entry inflated beyond what it
// declares or beyond what the frame it holds can need, so a small pack never asks for much
// memory. Nothing is ever written to disk from a pack.
namespace tavrel {

inline constexpr std::uint64_t kMaxPackEntries = 2 * kMaxPackFrames + 16;

class PackReader {
public:
    // Opens the pack at `path`, or a pack held in memory (`bytes` must outlive the reader),
    // checks its entry names and reads its manifest. Fails with a message naming the entry.
    static Result<std::unique_ptr<PackReader>> Open(const std::filesystem::path& path);
    static Result<std::unique_ptr<PackReader>> OpenBytes(ByteView bytes);
    ~PackReader();
    PackReader(const PackReader&) = delete;
    PackReader& operator=(const PackReader&) = delete;

    const PackManifest& manifest() const { return manifest_; }

    // The frame's new entry (EntryOfFile of its file).
    Result<Bytes> NewEntry(const PackFrame& frame);
    // The frame's original entry when the pack carries it (checked against original_sha256);
    // fails when it does not carry it.
    Result<Bytes> OriginalEntry(const PackFrame& frame);

    struct Zip;

private:
    explicit PackReader(std::unique_ptr<Zip> zip);
    static Result<std::unique_ptr<PackReader>> Start(std::unique_ptr<Zip> zip);
    // The whole entry `name`, refused when it declares (or inflates to) more than `limit`.
    Result<Bytes> ReadEntry(const std::string& name, std::uint64_t limit);

    std::unique_ptr<Zip> zip_;
    PackManifest manifest_;
};

}  // namespace tavrel
