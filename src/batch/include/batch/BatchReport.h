#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a batch did (RunBatch's answer).
namespace tavrel {

// A picture file the batch refused (an import), or a frame it could not write (an export),
// with the message the user was shown for it.
struct RefusedFile {
    std::string path;
    std::string reason;
};

struct BatchReport {
    // Export: frames written. Import: frames replaced and kept (their copies are in place).
    std::uint32_t frames_done = 0;
    // Import: files that gave back their frame's entry byte for byte (nothing to replace).
    std::uint32_t frames_unchanged = 0;
    // Frames not written (export) or files refused (import); a frame with two files counts once.
    std::uint32_t frames_refused = 0;
    // Import: each refused file in the order met (both files of a frame that has two).
    std::vector<RefusedFile> refused_files;
    // Import: three-colour DXT1 blocks of DDS files re-encoded in four-colour mode.
    std::uint32_t reencoded_blocks = 0;
    // Import: no frame changed and no copy waited from before, so the archive was left byte
    // for byte as it was (a rebuild would still drop its gaps).
    bool archive_untouched = false;
    // Import: the archive was rebuilt from its copies.
    bool rebuilt = false;
    // The stop was requested: an export wrote no frame after it; an import kept nothing of
    // this batch (no copy put in place, no rebuild; the archive and the copies pending from
    // before are as they were).
    bool stopped = false;
    // Import: a block's copy could not be written or put in place, so the batch ended before
    // the rebuild (the archive keeps its old bytes, the copies put in place so far stay).
    bool aborted = false;
    // Export: a frame would have passed the decode limit; no frame from it on was written.
    bool limit_reached = false;
    // Where the window shows the archive afterwards: an export's last block and the last
    // frame it went through (block 0: it went through none, the window stays where it was);
    // an import's block and frame current when it began.
    std::uint32_t end_block = 0;
    std::uint32_t end_frame = 0;
};

}  // namespace tavrel
