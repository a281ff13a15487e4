#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "ReadStage.h"
#include "StagePool.h"

// The work stage's loop over the blocks the read stage hands on. Blocks are taken in groups
// of at least eight frames per worker, and every frame of a group is one job of the stage
// pool, so the pool's threads go on with the next block's frames while a block's last frame
// is still in hand (a block often holds only one or two frames). Each block is begun, its
// frames committed and the block ended on the calling thread, in order.
namespace tavrel::batch_detail {

// What a batch does with its blocks. `Block` holds a BlockItem named `item` and whatever the
// batch keeps per block; the handler's functions:
//   bool Join(Block&)                     the block joins a group (calling thread, in order,
//                                         while no job runs): plans its frames; false: take
//                                         no block after this one
//   std::uint32_t Frames(const Block&)    how many frame jobs the block gives
//   void Work(Block&, index, worker)      frame job `index` (0-based) on a pool worker; must
//                                         touch only what belongs to that frame
//   void Begin(Block&)                    before the block's first commit
//   bool Commit(Block&, index)            frame job `index` done, in order
//   bool End(Block&)                      after the block's last frame
// A Commit or End that returns false, or a stop, halts the batch: no further job starts, the
// frames already in hand are still committed (their work is done), and no block is ended
// after that. Returns false when halted.
template <class Block, class Handler>
bool RunBlockGroups(ReadStage& reader, StagePool& pool, std::stop_token stop, Handler& handler) {
    constexpr std::uint32_t kEnd = UINT32_MAX;  // the step that ends a block
    struct Step {
        std::size_t block;
        std::uint32_t index;
    };
    // Every group ends with the pool's threads waiting for its slowest frame; eight frames
    // per worker keep that wait a small part of the group's time.
    const std::size_t enough = 8 * pool.workers();
    bool more = true;
    while (more && !stop.stop_requested()) {
        std::vector<Block> group;
        std::vector<Step> steps;
        std::size_t frames = 0;
        while (more && frames < enough) {
            std::optional<BlockItem> item = reader.Next();
            if (!item) {
                more = false;
                break;
            }
            Block& block = group.emplace_back();
            block.item = std::move(*item);
            more = handler.Join(block);
            const std::uint32_t n = handler.Frames(block);
            for (std::uint32_t i = 0; i < n; ++i) steps.push_back({group.size() - 1, i});
            steps.push_back({group.size() - 1, kEnd});
            frames += std::max<std::uint32_t>(n, 1);
        }
        if (group.empty()) break;
        std::size_t begun = 0;
        bool halted = false;
        pool.RunOrdered(
            steps.size(),
            [&](std::size_t j, std::size_t worker) {
                if (steps[j].index != kEnd)
                    handler.Work(group[steps[j].block], steps[j].index, worker);
            },
            [&](std::size_t j) {
                const Step& step = steps[j];
                if (halted && step.index == kEnd) return false;
                while (begun <= step.block) handler.Begin(group[begun++]);
                Block& block = group[step.block];
                const bool go_on =
                    step.index == kEnd ? handler.End(block) : handler.Commit(block, step.index);
                if (!go_on || stop.stop_requested()) halted = true;
                return !halted;
            },
            stop);
        if (halted) return false;
    }
    return !stop.stop_requested();
}

}  // namespace tavrel::batch_detail
