#include "FramesAhead.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "BlockAhead.h"
#include "archive/ResourceTree.h"
#include "batch/BatchState.h"
#include "browse/FrameAccess.h"
#include "format/Utf8Path.h"

namespace tavrel::batch_detail {
namespace {

// A few frames ahead, and no more than kAheadBytes of pictures in hand for the current
// block, nor for the next.
constexpr std::size_t kDepth = 4;
constexpr std::uint32_t kNextBlockFrames = 8;
constexpr std::uint64_t kAheadBytes = std::uint64_t{32} << 20;

bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Frame f of `tree` as the import sees it once it has read the frame's header.
struct FrameEntry {
    ByteView entry;
    TextureInfo info;
    std::uint64_t picture_bytes = 0;
};

FrameEntry EntryOf(BlockTree& tree, std::uint32_t f) {
    FrameEntry e;
    const ResourceNode* leaf = FrameLeaf(tree, f);
    if (!leaf) return e;
    e.info = ReadTextureInfo(leaf->data);
    const auto held = static_cast<std::int64_t>(leaf->data.size());
    e.entry =
        ByteView(leaf->data.data(),
                 static_cast<std::size_t>(std::clamp<std::int64_t>(e.info.entry_size, 0, held)));
    e.picture_bytes = static_cast<std::uint64_t>(std::max(e.info.width, 0)) *
                      static_cast<std::uint64_t>(std::max(e.info.height, 0)) * 4;
    return e;
}

FrameFiles FindAndRead(const std::string& dir, std::uint32_t b, std::uint32_t f,
                       const FrameEntry& e) {
    FrameFiles files;
    files.found = FramePictureFiles(dir, b, f);
    if (files.found.size() == 1) {
        files.prepared =
            PrepareImport(e.entry, e.info, PathFromUtf8(files.found[0]), SizeRule::SameAsFrame);
    }
    return files;
}

bool SameBytes(ByteView a, ByteView b) { return a.data() == b.data() && a.size() == b.size(); }

}  // namespace

std::vector<std::string> FramePictureFiles(const std::string& dir, std::uint32_t b,
                                           std::uint32_t f) {
    std::vector<std::string> found;
    for (const auto format :
         {PictureFileFormat::Bmp, PictureFileFormat::Png, PictureFileFormat::Dds}) {
        std::string path = BatchFileName(dir, b, f, format);
        if (FileExists(PathFromUtf8(path))) found.push_back(std::move(path));
    }
    return found;
}

FramesAhead::FramesAhead(const Session& s, std::string picture_dir)
    : archive_(s.state.archive),
      dir_(std::move(picture_dir)),
      block_count_(s.state.block_count),
      ahead_(kDepth, kAheadBytes) {}

void FramesAhead::Clear() {
    // The helper ends the next block's frames where it is (the block itself is read first).
    stop_next_ = true;
    ahead_.Clear();
    stop_next_ = false;
}

std::optional<BlockReadAhead> FramesAhead::TakeBlock(std::uint32_t b) {
    Clear();
    if (next_.block != b || !next_.read) return std::nullopt;
    BlockReadAhead read{archive_.archive_path, b, std::move(*next_.read)};
    next_.read.reset();
    return read;
}

void FramesAhead::Start(Session& s, std::uint32_t b) {
    Clear();
    NextBlock next = std::exchange(next_, NextBlock{});
    const std::uint32_t frames = s.state.frame_count;
    files_.assign(frames, FrameFiles{});
    std::vector<ReadAhead::Job> jobs;
    for (std::uint32_t f = 1; f <= frames; ++f) {
        const FrameEntry e = EntryOf(s.state.tree, f);
        // Taken over only when made from the very bytes this frame holds now: the load used
        // the block read ahead, and its parse found the same entry for this frame.
        if (next.block == b && f <= next.files.size() && !e.entry.empty() &&
            SameBytes(next.entries[f - 1], e.entry)) {
            files_[f - 1] = std::move(next.files[f - 1]);
            jobs.push_back({nullptr, e.picture_bytes, true});
            continue;
        }
        FrameFiles* out = &files_[f - 1];
        jobs.push_back(
            {[this, out, b, f, e] { *out = FindAndRead(dir_, b, f, e); }, e.picture_bytes});
    }
    if (b < block_count_ && MayReadAhead(s.state.archive, b + 1)) {
        jobs.push_back({[this, b, copy = BlockTempPath(s.state.archive, s.program_dir, b + 1)] {
                            ReadNext(b + 1, copy);
                        },
                        0, false, true});
    }
    ahead_.Start(std::move(jobs));
}

FrameFiles FramesAhead::Take(std::uint32_t f) {
    ahead_.Finish(f - 1);
    return std::move(files_[f - 1]);
}

void FramesAhead::ReadNext(std::uint32_t block, const std::filesystem::path& copy) {
    std::optional<BlockBytes> read = ReadBlockAhead(archive_, block, copy);
    if (!read) return;
    NextBlock next;
    next.block = block;
    // Parsed without the codec: frames inside compressed entries are not found here, and a
    // frame this parse finds other than the load's does not hold the same bytes, so it is
    // never taken over.
    BlockTree tree;
    ParseBlock(tree, read->bytes, nullptr);
    std::uint64_t held = 0;
    const auto frames =
        static_cast<std::uint32_t>(std::min<std::size_t>(tree.frames.size(), kNextBlockFrames));
    for (std::uint32_t f = 1; f <= frames && !stop_next_; ++f) {
        const FrameEntry e = EntryOf(tree, f);
        held += e.picture_bytes;
        if (held > kAheadBytes) break;
        next.files.push_back(FindAndRead(dir_, block, f, e));
        next.entries.push_back(e.entry);
    }
    next.read = std::move(*read);
    next_ = std::move(next);
}

}  // namespace tavrel::batch_detail
