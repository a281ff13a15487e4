#include "RebuildAhead.h"

#include <system_error>

#include "archive/DurableFile.h"

namespace tavrel::batch_detail {

RebuildAhead::RebuildAhead(const Session& s) {
    const ArchiveIndex& archive = s.state.archive;
    if (!kHeldFileCanBeReplaced || s.read_only) return;
    // The folder is only looked up: it is made when the first copy is written, so a batch
    // that changes nothing leaves the program folder as it was. Should the copies go to
    // another folder after all, the save drops this rebuild (its folder differs).
    auto begun = StagedRebuild::Begin(archive.archive_path);
    if (!begun) return;
    temp_dir_ = BlockTempDir(archive, s.program_dir);
    rebuild_ = std::move(*begun);
    try {
        worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        rebuild_.reset();  // no thread: the rebuild after the loop does it all
    }
}

RebuildAhead::~RebuildAhead() { Drop(); }

void RebuildAhead::Add(const std::filesystem::path& written) {
    if (!rebuild_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) return;
        queue_.push_back(written);
    }
    changed_.notify_all();
}

void RebuildAhead::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        const std::filesystem::path written = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        bool added = false;
        try {
            added =
                written.empty() ? rebuild_->AddStored(temp_dir_) : rebuild_->AddFromFile(written);
        } catch (...) {
            added = false;  // out of memory: the rebuild after the loop will say so
        }
        lock.lock();
        busy_ = false;
        if (!added) {
            failed_ = true;
            queue_.clear();
        }
        changed_.notify_all();
    }
}

void RebuildAhead::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void RebuildAhead::Drop() {
    Stop();
    rebuild_.reset();  // removes its file
}

std::unique_ptr<StagedRebuild> RebuildAhead::Take(std::filesystem::path& temp_dir) {
    if (!rebuild_) return nullptr;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return queue_.empty() && !busy_; });
    }
    Stop();
    if (failed_ || rebuild_->blocks_added() != rebuild_->block_count()) {
        rebuild_.reset();
        return nullptr;
    }
    temp_dir = temp_dir_;
    return std::move(rebuild_);
}

}  // namespace tavrel::batch_detail
