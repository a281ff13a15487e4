#include "RebuildStage.h"

#include <system_error>

#include "archive/DurableFile.h"

namespace tavrel::batch_detail {

RebuildStage::RebuildStage(const Session& s) {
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
        thread_ = std::jthread([this](std::stop_token stop) { Work(stop); });
    } catch (const std::system_error&) {
        rebuild_.reset();  // no thread: the save rebuilds it all
    }
}

RebuildStage::~RebuildStage() { Drop(); }

void RebuildStage::Add(const std::filesystem::path& written) {
    if (rebuild_) (void)queue_.Push(written, 0, {});
}

void RebuildStage::Work(std::stop_token stop) {
    while (std::optional<std::filesystem::path> written = queue_.Pop(stop)) {
        if (failed_) continue;
        try {
            const auto added =
                written->empty() ? rebuild_->AddStored(temp_dir_) : rebuild_->AddFromFile(*written);
            failed_ = !added.ok();
        } catch (...) {
            failed_ = true;  // out of memory: the save rebuilds the archive and says so
        }
    }
}

void RebuildStage::Drop() {
    queue_.Close();
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    rebuild_.reset();  // removes its file
}

std::unique_ptr<StagedRebuild> RebuildStage::Take(std::filesystem::path& temp_dir) {
    if (!rebuild_) return nullptr;
    queue_.Close();
    if (thread_.joinable()) thread_.join();  // the blocks still queued go in first
    if (failed_ || rebuild_->blocks_added() != rebuild_->block_count()) {
        rebuild_.reset();
        return nullptr;
    }
    temp_dir = temp_dir_;
    return std::move(rebuild_);
}

}  // namespace tavrel::batch_detail
