#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>
#include <thread>

#include "BoundedQueue.h"
#include "archive/ArchiveRebuild.h"
#include "browse/Session.h"

// The import's rebuild stage: each block, once the work stage is done with it, is appended to
// the new archive on a thread of its own (StagedRebuild), so that after the last block only
// the table, the flush and the rename are left. The archive itself is untouched until then:
// the new file takes the archive's name in the import's save, after the copies are put in
// place. Whenever anything about it goes wrong it is dropped (its file removed) and the save
// rebuilds the archive the usual way.
namespace tavrel::batch_detail {

class RebuildStage {
public:
    // Starts where a held archive can be renamed over; otherwise stays idle.
    explicit RebuildStage(const Session& s);
    ~RebuildStage();  // Drop
    RebuildStage(const RebuildStage&) = delete;
    RebuildStage& operator=(const RebuildStage&) = delete;

    bool active() const { return rebuild_ != nullptr; }
    // The next block (in order from 1) as the work stage leaves it: the file `written` (its
    // copy, under the name it was written with), or with `written` empty its copy made earlier
    // or the archive's own block.
    void Add(const std::filesystem::path& written);
    // Stops the stage and removes the new file.
    void Drop();
    // Waits until every block added is in. The rebuild, when all blocks of the archive went
    // in without trouble, with the copies' folder it was made with; else nullptr.
    std::unique_ptr<StagedRebuild> Take(std::filesystem::path& temp_dir);

private:
    void Work(std::stop_token stop);

    std::filesystem::path temp_dir_;
    std::unique_ptr<StagedRebuild> rebuild_;
    bool failed_ = false;  // the stage's thread's until it is joined
    BoundedQueue<std::filesystem::path> queue_{64, UINT64_MAX};
    std::jthread thread_;  // last: stopped before the rest goes
};

}  // namespace tavrel::batch_detail
