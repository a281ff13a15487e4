#include "archive/ArchiveRebuild.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "ArchiveCopy.h"
#include "LinkTable.h"
#include "archive/DurableFile.h"
#include "format/Bytes.h"
#include "format/LinkHeader.h"
#include "format/Utf8Path.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();
// Bytes copied between two starts of the write-back of the new file.
constexpr std::uint64_t kWriteBackStep = std::uint64_t{4} << 20;

std::string BlockText(std::size_t i) { return "block " + std::to_string(i + 1); }

// An archive reached through a symbolic link is rebuilt where the file really is, so the
// rename replaces the file and not the link.
fs::path ResolveLinks(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    const auto target = fs::canonical(path, ec);
    return ec ? path : target;
}

// "<archive>.new" of an older version, or "<archive>.new.XXXXXX" of an interrupted rebuild.
bool IsStaleNewFile(const std::string& name, const std::string& archive_name) {
    const std::string prefix = archive_name + ".new";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    return name.size() == prefix.size() ||
           (name.size() == prefix.size() + 7 && name[prefix.size()] == '.');
}

void RemoveStaleNewFiles(const fs::path& archive) {
    const fs::path folder = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
    const std::string name = PathToUtf8(archive.filename());
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        if (IsStaleNewFile(PathToUtf8(entry.filename()), name)) RemoveFile(entry);
    }
}

class Rebuilder {
public:
    Rebuilder(const fs::path& archive, const fs::path& temp_dir)
        : archive_(ResolveLinks(archive)), temp_dir_(temp_dir) {}

    Result<FileDescriptor, RebuildError> Run(const ProgressCallback& progress) {
        if (Build(progress)) return std::move(out_);
        out_.Close();
        if (created_) RemoveFile(new_path_);  // only the file this call created
        return tavrel::Fail(std::move(error_));
    }

private:
    bool Stop(std::string message, RebuildFailure kind = RebuildFailure::FileError) {
        error_ = RebuildError{kind, std::move(message)};
        return false;
    }

    bool Build(const ProgressCallback& progress) {
        FileStatus st;
        if (!StatPath(archive_, st) || !st.regular)
            return Stop("no archive at " + PathToUtf8(archive_), RebuildFailure::ArchiveMissing);
        FileDescriptor in(OpenFile(archive_, FileAccess::Read));
        if (!in.valid()) return Stop(ErrnoMessage("cannot open", archive_));
        AdviseSequential(in.get());
        auto table = ReadLinkTable(in.get(), st.size);
        if (!table)
            return Stop(ErrorText(table) + ": " + PathToUtf8(archive_),
                        RebuildFailure::NotRewritable);
        if (!table->Rewritable()) {
            return Stop("block 1 begins inside the entry table of " + PathToUtf8(archive_),
                        RebuildFailure::NotRewritable);
        }
        std::uint8_t tflag[4] = {0, 0, 0, 0};
        if (!ReadTflag(in.get(), *table, st.size, tflag)) {
            return Stop(ErrnoMessage("cannot read", archive_));
        }
        RemoveStaleNewFiles(archive_);
        if (!CreateNewFile()) return false;
        ArchiveCopier copier(LargestBlock(*table));
        if (!copier.Copy(in.get(), 0, table->header_length(), out_.get())) {
            return Stop(copier.Message("cannot copy the header of", archive_));
        }
        std::uint64_t position = table->header_length();
        std::uint64_t written_back = 0;
        const std::uint32_t count = table->count();
        Bytes new_table(8 * std::size_t{count});
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint64_t size = 0;
            if (!CopyBlock(i, *table, in.get(), copier, size)) return false;
            if (position + size > kMaxOffset) return Stop("the rebuilt archive would exceed 4 GiB");
            StoreU32(new_table.data() + 8 * i, static_cast<std::uint32_t>(position));
            StoreU32(new_table.data() + 8 * i + 4, static_cast<std::uint32_t>(size));
            if (!WriteAll(out_.get(), tflag, 4))
                return Stop(ErrnoMessage("cannot write", new_path_));
            position += size + 4;
            if (position - written_back >= kWriteBackStep) {
                StartWriteBack(out_.get());  // the disk writes while the next blocks are copied
                written_back = position;
            }
            if (!ReportProgress(progress, i + 1, count)) {
                return Stop("the rebuild was stopped", RebuildFailure::Cancelled);
            }
        }
        if (!WriteAllAt(out_.get(), new_table.data(), new_table.size(), table->table_offset)) {
            return Stop(ErrnoMessage("cannot write", new_path_));
        }
        // Windows refuses to rename over a file that is still open: the old archive is read
        // to the end and closed before the new one takes its name.
        in.Close();
        return Commit();
    }

    static std::uint64_t LargestBlock(const LinkTable& table) {
        return *std::max_element(table.sizes.begin(), table.sizes.end());
    }

    // The bytes behind block 1 follow every block; missing ones (a file that ends right
    // there) are written as zero.
    static bool ReadTflag(int fd, const LinkTable& table, std::uint64_t file_length,
                          std::uint8_t* tflag) {
        const std::uint64_t at = std::uint64_t{table.offsets[0]} + table.sizes[0];
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(4, file_length - at));
        return ReadExactAt(fd, tflag, length, at);
    }

    // A name of its own (two rebuilds never share one), created afresh, with the old file's
    // owner and mode where this process may set them.
    bool CreateNewFile() {
        const fs::path base = PathFromUtf8(PathToUtf8(archive_) + ".new");
        out_ = FileDescriptor(CreateUniqueFile(base, new_path_));
        if (!out_.valid()) return Stop(ErrnoMessage("cannot create a new file next to", archive_));
        created_ = true;
        CopyOwnerAndMode(archive_, out_.get());
        return true;
    }

    // Block i from its temporary copy when one exists, else from the old archive.
    bool CopyBlock(std::uint32_t i, const LinkTable& table, int in, ArchiveCopier& copier,
                   std::uint64_t& size) {
        const fs::path temp = temp_dir_ / DataFileName(i + 1);
        FileStatus st;
        if (!StatPath(temp, st)) {
            if (errno != ENOENT) return Stop(ErrnoMessage("cannot look at the copy", temp));
            size = table.sizes[i];
            if (!copier.Copy(in, table.offsets[i], size, out_.get())) {
                return Stop(copier.Message("cannot copy " + BlockText(i) + " of", archive_));
            }
            return true;
        }
        // A FIFO in the copy's place does not hang the open; it is refused below.
        FileDescriptor copy(OpenFile(temp, FileAccess::Read));
        if (!copy.valid() || !StatFile(copy.get(), st))
            return Stop(ErrnoMessage("cannot open", temp));
        if (!st.regular) return Stop("not a file: " + PathToUtf8(temp));
        size = st.size;
        if (size > kMaxOffset) return Stop("a block copy larger than 4 GiB: " + PathToUtf8(temp));
        if (!copier.Copy(copy.get(), 0, size, out_.get()))
            return Stop(copier.Message("cannot copy", temp));
        return true;
    }

    bool Commit() {
        if (!SyncFile(out_.get())) return Stop(ErrnoMessage("cannot write", new_path_));
        // Held before it takes the archive's name: from the rename on, another process
        // opening the archive meets this hold until the caller is done.
        if (!HoldOpenFile(out_.get())) return Stop(ErrnoMessage("cannot lock", new_path_));
        Pause("rebuild-written", new_path_);
        if (!RenameOver(new_path_, archive_)) {
            return Stop(ErrnoMessage("cannot replace the archive by", new_path_));
        }
        created_ = false;
        SyncDirectory(archive_.parent_path());
        return true;
    }

    fs::path archive_;
    fs::path temp_dir_;
    fs::path new_path_;
    FileDescriptor out_;
    bool created_ = false;
    RebuildError error_;
};

}  // namespace

Result<FileDescriptor, RebuildError> RebuildArchive(const std::filesystem::path& archive_path,
                                                    const std::filesystem::path& temp_dir,
                                                    const ProgressCallback& progress) {
    return Rebuilder(archive_path, temp_dir).Run(progress);
}

}  // namespace tavrel
