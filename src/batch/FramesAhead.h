#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ReadAhead.h"
#include "browse/ImportIntoFrame.h"
#include "browse/Session.h"

// The batch import's read-ahead. For the frames of the loaded block, the picture files are
// looked for, read and compared with the stored blocks on a second thread (ReadAhead), a few
// frames ahead of the frame being imported; that needs only the files and the frames' stored
// bytes, which stay as they are until the frame's own turn. Once every frame of the block is
// under way, the next block is read from the archive (or its copy) and its first frames are
// prepared as well, so the next block's load takes the bytes already read and its first
// frames are ready.
namespace tavrel::batch_detail {

// What is found and read for one frame ahead of its import: its picture files and, when
// there is exactly one, the file read (PrepareImport).
struct FrameFiles {
    std::vector<std::string> found;
    std::optional<PreparedImport> prepared;
};

// The files named for frame f of block b: "%.5d_%.5d" with .bmp, .png or .dds.
std::vector<std::string> FramePictureFiles(const std::string& dir, std::uint32_t b,
                                           std::uint32_t f);

class FramesAhead {
public:
    // `s` is the batch's session: its archive stays open and unchanged while this lives.
    FramesAhead(const Session& s, std::string picture_dir);

    // The next block's bytes, read ahead, for LoadBlock of block `b` (Session::
    // block_read_ahead); nullopt when they were not read (or not without trouble: LoadBlock
    // then reads the block itself and says what is wrong).
    std::optional<BlockReadAhead> TakeBlock(std::uint32_t b);
    // Starts on the frames of block `b`, just loaded into s.state.tree. Frames prepared
    // ahead with the block before are taken over where they were made from the very bytes
    // the loaded frame holds.
    void Start(Session& s, std::uint32_t b);
    // Frame f (1, 2, ... in order) of the block started last, waiting for it if need be.
    FrameFiles Take(std::uint32_t f);

private:
    struct NextBlock {
        std::uint32_t block = 0;
        std::optional<BlockBytes> read;
        std::vector<FrameFiles> files;  // frames 1, 2, ... as prepared
        std::vector<ByteView> entries;  // the bytes each was prepared from
    };
    // Reads block `block` (its copy at `copy` when there is one) and prepares its first
    // frames; on the helper, so it touches nothing of the session.
    void ReadNext(std::uint32_t block, const std::filesystem::path& copy);
    // Drops the jobs not started, once the helper is done with the one it has in hand.
    void Clear();

    const ArchiveIndex& archive_;
    const std::string dir_;
    const std::uint32_t block_count_;
    std::vector<FrameFiles> files_;  // filled by the jobs of the current block
    NextBlock next_;                 // filled by the job reading the next block
    std::atomic<bool> stop_next_{false};
    ReadAhead ahead_;  // last: its helper has stopped before the results above go
};

}  // namespace tavrel::batch_detail
