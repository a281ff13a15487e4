#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "BoundedQueue.h"
#include "base/Result.h"
#include "browse/CopyCheck.h"
#include "browse/Session.h"

// The batch's read stage: each block of a range read (its temporary copy where there is one)
// and parsed once, on a thread of its own, into a block tree of the batch's own.
namespace tavrel::batch_detail {

enum class StageFailure {
    BlockUnreadable,  // neither the copy nor the archive's block could be read
    OutOfMemory,      // the stage ran out of memory on this block
};

// What the import finds for one frame: its picture files.
struct FrameFiles {
    std::vector<std::string> found;
};

struct LoadedBlock {
    CheckedBlock checked;           // the tree, where it came from, why a copy was passed over
    std::vector<FrameFiles> files;  // import: frames 1, 2, ... as found
    std::uint64_t bytes = 0;        // memory the block holds (its bytes, and what `prepare` added)
};

// One block as the read stage hands it on: its number and the block, or why there is none.
struct BlockItem {
    std::uint32_t block = 0;
    Result<LoadedBlock, StageFailure> loaded = Fail(StageFailure::BlockUnreadable);
};

class ReadStage {
public:
    // Work done on the read stage's thread for each block read (the import finds the
    // picture files of its frames); returns the memory that work holds.
    using Prepare = std::function<std::uint64_t(std::uint32_t block, LoadedBlock& loaded)>;

    // Starts reading blocks first..last of the session's open archive, at most a few blocks
    // and kBudget bytes ahead of the caller.
    ReadStage(const Session& s, std::uint32_t first, std::uint32_t last, Prepare prepare);
    ~ReadStage();  // stops the reading and waits for it
    ReadStage(const ReadStage&) = delete;
    ReadStage& operator=(const ReadStage&) = delete;

    // The next block in order; nullopt after the last one.
    std::optional<BlockItem> Next();

    static constexpr std::uint64_t kBudget = std::uint64_t{96} << 20;

private:
    void Read(std::stop_token stop);
    BlockItem ReadOne(std::uint32_t block, const std::filesystem::path& copy);

    const Session& s_;
    const std::uint32_t first_;
    const std::uint32_t last_;
    const Prepare prepare_;
    std::vector<std::filesystem::path> copies_;  // the copy's path of each block of the range
    BoundedQueue<BlockItem> queue_;
    std::jthread thread_;  // last: stopped before the rest goes
};

}  // namespace tavrel::batch_detail
