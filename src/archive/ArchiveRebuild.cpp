#include "archive/ArchiveRebuild.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "ArchiveCopy.h"
#include "LinkTable.h"
#include "archive/DurableFile.h"
#include "base/Bytes.h"
#include "base/Utf8Path.h"
#include "format/LinkHeader.h"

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

// "<archive>.new" or "<archive>.new.XXXXXX": the side file of an interrupted rebuild.
bool IsStaleNewFile(const std::string& name, const std::string& archive_name) {
    const std::string prefix = archive_name + ".new";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    return name.size() == prefix.size() ||
           (name.size() == prefix.size() + 7 && name[prefix.size()] == '.');
}

}  // namespace

void RemoveRebuildLeftovers(const std::filesystem::path& archive_path) {
    const fs::path archive = ResolveLinks(archive_path);
    const fs::path folder = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
    const std::string name = PathToUtf8(archive.filename());
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        if (IsStaleNewFile(PathToUtf8(entry.filename()), name)) (void)RemoveFile(entry);
    }
}

// What a rebuild holds from Begin to Finish.
struct StagedRebuild::State {
    fs::path archive;
    fs::path new_path;
    FileDescriptor in;   // the old archive, read until Finish
    FileDescriptor out;  // the new file
    bool created = false;
    bool failed = false;
    RebuildError error;
    LinkTable table;
    std::uint8_t tflag[4] = {0, 0, 0, 0};
    std::unique_ptr<ArchiveCopier> copier;
    Bytes new_table;
    std::uint64_t position = 0;
    std::uint64_t written_back = 0;
    std::uint32_t added = 0;

    bool Stop(std::string message, RebuildFailure kind = RebuildFailure::FileError) {
        error = RebuildError{kind, std::move(message)};
        failed = true;
        (void)out.Close();
        if (created) (void)RemoveFile(new_path);  // only the file this rebuild created
        created = false;
        return false;
    }

    bool Begin() {
        const auto st = StatPath(archive);
        if (!st || !st->regular)
            return Stop("no archive at " + PathToUtf8(archive), RebuildFailure::ArchiveMissing);
        auto opened = OpenFile(archive, FileAccess::Read);
        if (!opened) return Stop(ErrorMessage("cannot open", archive, opened.error()));
        in = std::move(*opened);
        AdviseSequential(in.get());
        auto read = ReadLinkTable(in.get(), st->size);
        if (!read)
            return Stop(ErrorText(read) + ": " + PathToUtf8(archive),
                        RebuildFailure::NotRewritable);
        table = std::move(*read);
        if (!table.Rewritable()) {
            return Stop("block 1 begins inside the entry table of " + PathToUtf8(archive),
                        RebuildFailure::NotRewritable);
        }
        if (const auto read = ReadTflag(st->size); !read)
            return Stop(ErrorMessage("cannot read", archive, read.error()));
        RemoveRebuildLeftovers(archive);
        if (!CreateNewFile()) return false;
        copier = std::make_unique<ArchiveCopier>(
            *std::max_element(table.sizes.begin(), table.sizes.end()));
        if (!copier->Copy(in.get(), 0, table.header_length(), out.get())) {
            return Stop(copier->Message("cannot copy the header of", archive));
        }
        position = table.header_length();
        new_table.assign(8 * std::size_t{table.count()}, 0);
        return true;
    }

    // The bytes behind block 1 follow every block; missing ones (a file that ends right
    // there) are written as zero.
    Result<void, std::error_code> ReadTflag(std::uint64_t file_length) {
        const std::uint64_t at = std::uint64_t{table.offsets[0]} + table.sizes[0];
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(4, file_length - at));
        return ReadExactAt(in.get(), tflag, length, at);
    }

    // A name of its own (two rebuilds never share one), created afresh, with the old file's
    // owner and mode where this process may set them, and writable for its owner (on POSIX
    // a read-only archive is rewritten as a writable one; on Windows ReplaceHeldFile gives
    // the new file the old one's read-only attribute once it has the name).
    bool CreateNewFile() {
        const fs::path base = PathFromUtf8(PathToUtf8(archive) + ".new");
        auto made = CreateUniqueFile(base, new_path);
        if (!made)
            return Stop(ErrorMessage("cannot create a new file next to", archive, made.error()));
        out = std::move(*made);
        created = true;
        CopyOwnerAndMode(archive, out.get());
        MakeOwnerWritable(new_path);
        return true;
    }

    // Fails, setting `error`, after a failure and once every block is in.
    bool CanAdd() {
        if (failed) return false;
        if (!created || added >= table.count()) {
            error = RebuildError{RebuildFailure::FileError, "every block is already in"};
            return false;
        }
        return true;
    }

    // The next block by RebuildArchive's rule: its copy in `temp_dir`, else the old one.
    bool AddStored(const fs::path& temp_dir) {
        const fs::path temp = temp_dir / DataFileName(added + 1);
        const auto st = StatPath(temp);
        if (st) return CopyFile(temp);
        if (st.error() != std::errc::no_such_file_or_directory)
            return Stop(ErrorMessage("cannot look at the copy", temp, st.error()));
        return CopyOldBlock();
    }

    // Block `added` of the old archive.
    bool CopyOldBlock() {
        const std::uint32_t i = added;
        if (!copier->Copy(in.get(), table.offsets[i], table.sizes[i], out.get())) {
            return Stop(copier->Message("cannot copy " + BlockText(i) + " of", archive));
        }
        return Placed(table.sizes[i]);
    }

    // The next block as the whole regular file at `path`.
    bool CopyFile(const fs::path& path) {
        // A FIFO in the copy's place does not hang the open; it is refused below. A link is
        // never followed: its target is no copy of this program's.
        const auto opened = OpenFile(path, FileAccess::ReadNotLink);
        if (!opened) return Stop(ErrorMessage("cannot open", path, opened.error()));
        const FileDescriptor& copy = *opened;
        const auto st = StatFile(copy.get());
        if (!st) return Stop(ErrorMessage("cannot open", path, st.error()));
        if (!st->regular) return Stop("not a file: " + PathToUtf8(path));
        if (st->size > kMaxOffset)
            return Stop("a block copy larger than 4 GiB: " + PathToUtf8(path));
        if (!copier->Copy(copy.get(), 0, st->size, out.get()))
            return Stop(copier->Message("cannot copy", path));
        return Placed(st->size);
    }

    // After the block's `size` bytes: its table entry, the tflag behind it.
    bool Placed(std::uint64_t size) {
        const std::uint32_t i = added;
        if (position + size > kMaxOffset) return Stop("the rebuilt archive would exceed 4 GiB");
        StoreU32(new_table.data() + 8 * i, static_cast<std::uint32_t>(position));
        StoreU32(new_table.data() + 8 * i + 4, static_cast<std::uint32_t>(size));
        if (const auto written = WriteAll(out.get(), tflag, 4); !written)
            return Stop(ErrorMessage("cannot write", new_path, written.error()));
        position += size + 4;
        if (position - written_back >= kWriteBackStep) {
            StartWriteBack(out.get());  // the disk writes while the next blocks are copied
            written_back = position;
        }
        ++added;
        return true;
    }

    // What the new file is: the file itself, its length, and the table written into it.
    Result<ArchiveIdentity, std::error_code> Identify() {
        const auto st = StatFile(out.get());
        if (!st) return Fail(st.error());
        std::vector<std::uint32_t> offsets(table.count());
        std::vector<std::uint32_t> sizes(table.count());
        for (std::uint32_t i = 0; i < table.count(); ++i) {
            offsets[i] = LoadU32(new_table.data() + 8 * i);
            sizes[i] = LoadU32(new_table.data() + 8 * i + 4);
        }
        return ArchiveIdentity{st->device, st->file_id, st->size, EntryTableDigest(offsets, sizes)};
    }

    bool Commit(const BeforeRename& before_rename, HeldArchive* held) {
        if (const auto synced = SyncFile(out.get()); !synced)
            return Stop(ErrorMessage("cannot write", new_path, synced.error()));
        // Held before it takes the archive's name: from the rename on, another process
        // opening the archive meets this hold until the caller is done.
        if (const auto held_new = HoldOpenFile(out.get()); !held_new)
            return Stop(ErrorMessage("cannot lock", new_path, held_new.error()));
        if (before_rename) {
            const auto identity = Identify();
            if (!identity) return Stop(ErrorMessage("cannot look at", new_path, identity.error()));
            if (!before_rename(*identity))
                return Stop("the rebuilt archive could not be recorded for its copies");
        }
        Pause("rebuild-written", new_path);
        const auto replaced = ReplaceArchive(new_path, archive, held, out);
        if (!replaced)
            return Stop(ErrorMessage("cannot replace the archive by", new_path, replaced.error()));
        if (held) held->replaced = *replaced;
        created = false;
        SyncDirectory(archive.parent_path());
        return true;
    }
};

Result<Replacement, std::error_code> ReplaceArchive(const std::filesystem::path& from,
                                                    const std::filesystem::path& archive,
                                                    HeldArchive* held,
                                                    FileDescriptor& replacement) {
    if (held) return ReplaceHeldFile(from, archive, held->file, replacement);
    return RenameOver(from, archive).transform([] { return Replacement::Done; });
}

StagedRebuild::StagedRebuild(std::unique_ptr<State> state) : state_(std::move(state)) {}

StagedRebuild::~StagedRebuild() {
    if (!state_ || !state_->created) return;
    (void)state_->out.Close();
    (void)RemoveFile(state_->new_path);
}

Result<std::unique_ptr<StagedRebuild>, RebuildError> StagedRebuild::Begin(
    const std::filesystem::path& archive_path) {
    auto state = std::make_unique<State>();
    state->archive = ResolveLinks(archive_path);
    if (!state->Begin()) return Fail(state->error);
    return std::unique_ptr<StagedRebuild>(new StagedRebuild(std::move(state)));
}

std::uint32_t StagedRebuild::block_count() const { return state_->table.count(); }

std::uint32_t StagedRebuild::blocks_added() const { return state_->added; }

Result<void, RebuildError> StagedRebuild::AddFromFile(const std::filesystem::path& path) {
    State& r = *state_;
    if (!r.CanAdd() || !r.CopyFile(path)) return Fail(r.error);
    return {};
}

Result<void, RebuildError> StagedRebuild::AddStored(const std::filesystem::path& temp_dir) {
    State& r = *state_;
    if (!r.CanAdd() || !r.AddStored(temp_dir)) return Fail(r.error);
    return {};
}

Result<FileDescriptor, RebuildError> StagedRebuild::Finish(const BeforeRename& before_rename,
                                                           HeldArchive* held) {
    State& r = *state_;
    if (r.failed) return Fail(r.error);
    const std::uint32_t count = r.table.count();
    if (r.added != count) {
        r.Stop("only " + std::to_string(r.added) + " of " + std::to_string(count) +
               " blocks were written");
        return Fail(r.error);
    }
    if (const auto written =
            WriteAllAt(r.out.get(), r.new_table.data(), r.new_table.size(), r.table.table_offset);
        !written) {
        r.Stop(ErrorMessage("cannot write", r.new_path, written.error()));
        return Fail(r.error);
    }
    // Windows refuses to rename over a file that is still open: the old archive is read to
    // the end and closed before the new one takes its name.
    (void)r.in.Close();
    if (!r.Commit(before_rename, held)) return Fail(r.error);
    return std::move(r.out);
}

Result<FileDescriptor, RebuildError> RebuildArchive(const std::filesystem::path& archive_path,
                                                    const std::filesystem::path& temp_dir,
                                                    const ProgressCallback& progress,
                                                    const BeforeRename& before_rename,
                                                    HeldArchive* held) {
    auto staged = StagedRebuild::Begin(archive_path);
    if (!staged) return Fail(staged.error());
    StagedRebuild& rebuild = **staged;
    const std::uint32_t count = rebuild.block_count();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (auto added = rebuild.AddStored(temp_dir); !added) return Fail(added.error());
        if (!ReportProgress(progress, i + 1, count)) {
            return Fail(RebuildError{RebuildFailure::Cancelled, "the rebuild was stopped"});
        }
    }
    return rebuild.Finish(before_rename, held);
}

}  // namespace tavrel
