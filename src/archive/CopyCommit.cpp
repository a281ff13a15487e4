#include "archive/ArchiveIndex.h"
#include "archive/DurableFile.h"

// The journal of a batch of temporary copies put in place as one (AtomicWriteGroup::Commit).
namespace tavrel {

std::filesystem::path CopyCommitJournal(const ArchiveIndex& index,
                                        const std::filesystem::path& program_dir) {
    return BlockTempDir(index, program_dir) / ".commit";
}

void FinishInterruptedCopies(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    FinishCommit(CopyCommitJournal(index, program_dir));
}

}  // namespace tavrel
