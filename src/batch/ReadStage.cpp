/*
 * Reads blocks first..last on a thread of its own and passes them to the caller through a bounded
 * queue at most 4 items and kBudget bytes deep, which Next pops in block order. Each block is read
 * and parsed by ReadOne, and any `prepare` work runs there too. When the loop ends, whether at the
 * last block or on a stop, the queue is closed. The destructor requests the stop and joins the
 * thread.
 */
#include "ReadStage.h"

#include <new>
#include <utility>

namespace tavrel::batch_detail {

ReadStage::ReadStage(const Session& s, std::uint32_t first, std::uint32_t last, Prepare prepare)
    : s_(s), first_(first), last_(last), prepare_(std::move(prepare)), queue_(4, kBudget) {
    // The copies' paths are made here, before the thread starts: making them may settle the
    // archive index's temporary folder, which the thread then only reads.
    for (std::uint32_t b = first; b <= last && b != 0; ++b) {
        copies_.push_back(BlockTempPath(s.state.archive, s.program_dir, b));
    }
    thread_ = std::jthread([this](std::stop_token stop) { Read(stop); });
}

ReadStage::~ReadStage() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

std::optional<BlockItem> ReadStage::Next() { return queue_.Pop({}); }

BlockItem ReadStage::ReadOne(std::uint32_t block, const std::filesystem::path& copy) {
    BlockItem item;
    item.block = block;
    try {
        auto read = ReadBlockWithCopyAt(s_.state.archive, copy, block);
        // With nothing read, the item keeps its default BlockUnreadable failure.
        if (!read) return item;
        LoadedBlock loaded;
        loaded.bytes = read->bytes.size();
        loaded.checked = ParseCheckedBlock(s_.state.archive, s_.program_dir, block,
                                           std::move(*read), s_.codec.get());
        if (prepare_) loaded.bytes += prepare_(block, loaded);
        item.loaded = std::move(loaded);
    } catch (const std::bad_alloc&) {
        item.loaded = Fail(StageFailure::OutOfMemory);
    }
    return item;
}

void ReadStage::Read(std::stop_token stop) {
    for (std::uint32_t b = first_; b <= last_ && b != 0 && !stop.stop_requested(); ++b) {
        BlockItem item = ReadOne(b, copies_[b - first_]);
        // A failed item counts 0 bytes against the queue's budget.
        const std::uint64_t bytes = item.loaded ? item.loaded->bytes : 0;
        if (!queue_.Push(std::move(item), bytes, stop)) break;
    }
    queue_.Close();
}

}  // namespace tavrel::batch_detail
