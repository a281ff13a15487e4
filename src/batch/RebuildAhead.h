#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "archive/ArchiveRebuild.h"
#include "browse/Session.h"

// The batch import's rebuild, under way while the blocks are still being imported: each
// block, once the batch is done with it, is appended to the new archive on a thread of its
// own (StagedRebuild), so that after the loop only the table, the flush and the rename are
// left. The archive itself is untouched until then: the new file takes the archive's name in
// the batch's Save, after the copies are committed, exactly where a rebuild started after the
// loop would. Whenever anything about it goes wrong it is dropped (its file removed) and the
// batch rebuilds the archive the usual way.
namespace tavrel::batch_detail {

class RebuildAhead {
public:
    // Starts, where a held archive can be renamed over, once the copies' folder is settled
    // (EnsureBlockTempDir, which the batch's rebuild does anyway); otherwise stays idle.
    explicit RebuildAhead(const Session& s);
    // Drops an unfinished rebuild.
    ~RebuildAhead();
    RebuildAhead(const RebuildAhead&) = delete;
    RebuildAhead& operator=(const RebuildAhead&) = delete;

    bool active() const { return rebuild_ != nullptr; }
    // The next block (in order from 1) as the batch leaves it: the file `written` (its copy,
    // under the name it was written with), or with `written` empty its copy made earlier or
    // the archive's own block.
    void Add(const std::filesystem::path& written);
    // Drops the rebuild and frees the disk space its file held.
    void Drop();
    // Waits until every block added is in. The rebuild, when all blocks of the archive went
    // in without trouble, with the copies' folder it was made with; else nullptr.
    std::unique_ptr<StagedRebuild> Take(std::filesystem::path& temp_dir);

private:
    void Work();
    void Stop();

    std::filesystem::path temp_dir_;
    std::unique_ptr<StagedRebuild> rebuild_;  // the worker's while it runs
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::filesystem::path> queue_;
    bool busy_ = false;
    bool failed_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace tavrel::batch_detail
