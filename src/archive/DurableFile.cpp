/*
 * Provides the file operations that do not depend on the system: an owning descriptor, a close
 * moved onto another thread, large reads split over two threads, and the placing of new file
 * contents. Every write goes first to a unique side file "<path>.<unique>" (WriteSideFile), which
 * is then renamed over the target alone (WriteFileAtomically), placed only where nothing exists
 * (CreateFileExclusively), or gathered by AtomicWriteGroup::Add and renamed in one Commit. Commit
 * writes a journal before its renames, and FinishCommit replays it after an interrupted run. Small
 * hooks let tests pause at chosen events or release a held file before it is replaced.
 */
#include "archive/DurableFile.h"

#include <atomic>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/Utf8Path.h"

// The parts of the file layer that are the same on every system, built on the primitives of
// DurableFilePosix.cpp / DurableFileWin32.cpp.
namespace tavrel {

// A close error is dropped here; call Close first to see a late write error.
FileDescriptor::~FileDescriptor() { (void)Close(); }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check a self-move would close the descriptor and then take -1 from itself,
    // losing it.
    if (this != &other) {
        (void)Close();
        fd_ = other.Release();
    }
    return *this;
}

// The caller now owns the descriptor and must close it; this object is left empty, so its
// destructor does nothing.
int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// An empty object succeeds. Release comes first, so the descriptor is never closed twice, even
// when the close fails.
Result<void, std::error_code> FileDescriptor::Close() {
    if (fd_ < 0) return {};
    return CloseFile(Release());
}

ClosingFile::ClosingFile(FileDescriptor file) {
    try {
        // The close runs on its own thread, so a slow close does not hold up the caller; the
        // jthread joins when this object is destroyed.
        closer_ = std::jthread([old = std::move(file)]() mutable { (void)old.Close(); });
    } catch (const std::system_error&) {
        // No thread: `file` is closed as this constructor returns.
    }
}

std::string ErrorMessage(const std::string& what, const std::filesystem::path& path,
                         std::error_code error) {
    // For example ("cannot write", "a/b", e) gives "cannot write a/b: " followed by e's message.
    return what + " " + PathToUtf8(path) + ": " + error.message();
}

Result<void, std::error_code> ReadLargeExactAt(int fd, std::uint8_t* bytes, std::size_t length,
                                               std::uint64_t offset) {
    constexpr std::size_t kSplitFrom = std::size_t{8} << 20;
    // Reads under 8 MiB go in one call; larger ones are split between this thread and a second
    // one.
    if (length < kSplitFrom) return ReadExactAt(fd, bytes, length, offset);
    // The halves meet on a 2 MiB boundary of the buffer, so no huge page is shared by both.
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto middle = reinterpret_cast<std::uintptr_t>(bytes) + length / 2;
    // The middle is rounded up to the next 2 MiB address. With a 2 MiB-aligned buffer of 10 MiB:
    // middle = start + 5 MiB, rounded to start + 6 MiB, so split = 6 MiB and the second read takes
    // 4 MiB. The split always lies between length/2 and length/2 + 2 MiB, and so inside the
    // buffer.
    const std::size_t split =
        ((middle + kHugePage - 1) & ~(kHugePage - 1)) - reinterpret_cast<std::uintptr_t>(bytes);
    Result<void, std::error_code> second_read;
    std::thread second;
    try {
        second = std::thread(
            [&] { second_read = ReadExactAt(fd, bytes + split, length - split, offset + split); });
    } catch (const std::system_error&) {
        // No thread could be started: the whole read happens here.
        return ReadExactAt(fd, bytes, length, offset);
    }
    const Result<void, std::error_code> first_read = ReadExactAt(fd, bytes, split, offset);
    // The lambda writes second_read by reference, so the join must come before it is read.
    second.join();
    // The first error wins; when the first half succeeds, the second half's result is returned.
    return first_read ? second_read : first_read;
}

namespace {

// Writes `bytes` to a new unique "<path>.<unique>", flushed (unless `sync` is false) and
// closed; returns its name.
Result<std::filesystem::path> WriteSideFile(const std::filesystem::path& path, ByteView bytes,
                                            bool sync = true) {
    std::filesystem::path name;
    auto fd = CreateUniqueFile(path, name);
    if (!fd)
        return MakeError(ErrorMessage("cannot create a temporary file next to", path, fd.error()));
    auto written = WriteAll(fd->get(), bytes.data(), bytes.size());
    // sync false only starts write-back; the caller flushes later, for example
    // AtomicWriteGroup::Commit through SyncFileSystem.
    if (written && sync) {
        written = SyncFile(fd->get());
    } else if (written) {
        StartWriteBack(fd->get());  // flushed later with others: the disk starts on it now
    }
    // Closed either way; a failed write or flush is the error told, else a failed close.
    const auto closed = fd->Close();
    // The close error counts only when the write and flush succeeded, so the earliest failure is
    // the one reported.
    if (written) written = closed;
    if (!written) {
        (void)RemoveFile(name);
        return MakeError(ErrorMessage("cannot write", name, written.error()));
    }
    return name;
}

}  // namespace

Result<void> WriteFileAtomically(const std::filesystem::path& path, ByteView bytes) {
    auto name = WriteSideFile(path, bytes);
    if (!name) return Fail(name.error());
    // The side file is already on disk before the rename, so `path` holds either the old bytes or
    // the complete new ones.
    if (const auto renamed = RenameOver(*name, path); !renamed) {
        (void)RemoveFile(*name);
        return MakeError(ErrorMessage("cannot replace", path, renamed.error()));
    }
    // The directory sync makes the rename durable; its result is not checked.
    SyncDirectory(path.parent_path());
    return {};
}

AtomicWriteGroup::~AtomicWriteGroup() {
    // Side files from committed_ onward were never renamed: a group dropped before Commit, or
    // after a Commit that failed partway, leaves none of them behind.
    for (std::size_t i = committed_; i < pending_.size(); ++i)
        (void)RemoveFile(pending_[i].written);
}

Result<void> AtomicWriteGroup::Add(const std::filesystem::path& path, ByteView bytes) {
    // Where the whole file system can be flushed, each file only starts write-back here, and
    // Commit flushes them all with one call; elsewhere each file is fsynced now.
    auto name = WriteSideFile(path, bytes, !kCanSyncFileSystem);
    if (!name) return Fail(name.error());
    pending_.push_back({path, std::move(*name)});
    return {};
}

namespace {

constexpr std::string_view kJournalMagic = "tavrel-commit 1\n";

// The journal's text: the magic, then each temporary file and its path as UTF-8, each ended
// by a zero byte.
Bytes JournalText(
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& files) {
    std::string text(kJournalMagic);
    for (const auto& [written, path] : files) {
        text += PathToUtf8(written);
        text += '\0';
        text += PathToUtf8(path);
        text += '\0';
    }
    return Bytes(text.begin(), text.end());
}

}  // namespace

Result<void> AtomicWriteGroup::Commit(const std::filesystem::path& journal) {
    // With nothing pending there is no flush, no journal and no rename.
    if (committed_ == pending_.size()) return {};
    if (kCanSyncFileSystem) {
        // The flush covers the file system that holds the first pending file.
        const auto& written = pending_[committed_].written;
        if (const auto synced = SyncFileSystem(written); !synced)
            return MakeError(ErrorMessage("cannot flush", written, synced.error()));
    }
    // The journal is in place before any rename and lists only the files still pending. An empty
    // journal path skips journaling.
    if (!journal.empty()) {
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
        for (std::size_t i = committed_; i < pending_.size(); ++i)
            files.emplace_back(pending_[i].written, pending_[i].path);
        const Bytes text = JournalText(files);
        if (auto written = WriteFileAtomically(journal, text); !written) return written;
    }
    // On every return below, including a failed rename, the journal is removed. It survives only
    // when the process stops during the renames, and FinishCommit then completes them.
    struct RemoveJournal {
        const std::filesystem::path& journal;
        ~RemoveJournal() {
            if (!journal.empty()) (void)RemoveFile(journal);
        }
    } remove_journal{journal};
    std::filesystem::path last_folder;
    // committed_ moves on after each rename, so after a failure the destructor removes only the
    // unplaced files, and a later Commit resumes at the failed one.
    for (; committed_ < pending_.size(); ++committed_) {
        const Pending& file = pending_[committed_];
        if (const auto renamed = RenameOver(file.written, file.path); !renamed)
            return MakeError(ErrorMessage("cannot replace", file.path, renamed.error()));
        // Files in one folder one after another share a single directory sync when the folder
        // changes or the loop ends.
        if (file.path.parent_path() != last_folder) {
            if (!last_folder.empty()) SyncDirectory(last_folder);
            last_folder = file.path.parent_path();
        }
    }
    SyncDirectory(last_folder);
    return {};
}

void FinishCommit(const std::filesystem::path& journal) {
    // A missing or unreadable journal (or one over 64 MiB) is left as it is, and nothing is
    // renamed.
    const auto text = ReadSmallFile(journal, std::size_t{64} << 20);
    if (!text) return;
    const std::string all(text->begin(), text->end());
    if (all.compare(0, kJournalMagic.size(), kJournalMagic) == 0) {
        std::vector<std::string> names;
        for (std::size_t from = kJournalMagic.size(); from < all.size();) {
            const std::size_t end = all.find('\0', from);
            // Text after the last zero byte is ignored.
            if (end == std::string::npos) break;
            names.push_back(all.substr(from, end - from));
            from = end + 1;
        }
        const std::filesystem::path folder = journal.parent_path();
        // Names are taken in pairs of temporary file and target; a lone last name is ignored.
        for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
            const std::filesystem::path written = PathFromUtf8(names[i]);
            const std::filesystem::path path = PathFromUtf8(names[i + 1]);
            // Only "<path>.<unique>" beside its path in the journal's own folder: a damaged
            // or foreign journal moves nothing anywhere else.
            const std::string prefix = PathToUtf8(path.filename()) + ".";
            const std::string name = PathToUtf8(written.filename());
            // KindOf does not follow links. A temporary file already renamed before the stop is no
            // longer there, so a replay moves only the files left.
            if (written.parent_path() != folder || path.parent_path() != folder ||
                name.compare(0, prefix.size(), prefix) != 0 || KindOf(written) != PathKind::File)
                continue;
            (void)RenameOver(written, path);
        }
        SyncDirectory(folder);
    }
    (void)RemoveFile(journal);
}

Result<void, CreateFileError> CreateFileExclusively(const std::filesystem::path& path,
                                                    ByteView bytes) {
    auto name = WriteSideFile(path, bytes);
    if (!name) return Fail(CreateFileError{name.error()});
    // Unlike RenameOver, this fails when anything exists at `path`. The side file is removed next
    // either way, since on a failure it would stay behind.
    const auto placed = RenameNew(*name, path);
    (void)RemoveFile(*name);
    if (!placed) {
        // The flag lets the caller tell "already exists" apart from other failures.
        return Fail(CreateFileError{{ErrorMessage("cannot create", path, placed.error())},
                                    placed.error() == std::errc::file_exists});
    }
    SyncDirectory(path.parent_path());
    return {};
}

// Holder number 0 means no holder was found, and the text says "another program". Patience is
// kPatience's count divided by 1000 and truncated, so 2500 shows as 2 s.
std::string LockRefusal(const std::filesystem::path& path) {
    const FileHolder holder = FindFileHolder(path);
    std::string who = "another program";
    if (holder.pid != 0) {
        who = (holder.program.empty() ? "a program" : holder.program) + " (process " +
              std::to_string(holder.pid) + ")";
    }
    return PathToUtf8(path) + " is held by " + who + ", which has not let go of it for " +
           std::to_string(FileLock::kPatience.count() / 1000) + " s";
}

namespace {
// Atomic, so a hook set on one thread is seen whole by another; null means no hook.
std::atomic<PauseHook> pause_hook{nullptr};
}  // namespace

void SetPauseHook(PauseHook hook) { pause_hook = hook; }

void Pause(const char* event, const std::filesystem::path& path) {
    // Does nothing until a hook is set; the event names the point reached, such as
    // "archive-let-go" in ReplaceHeldFile.
    if (const PauseHook hook = pause_hook.load()) hook(event, path);
}

namespace {
// When true, ReplaceHeldFile closes the held descriptor and pauses before renaming over the file.
std::atomic<bool> let_go_before_replace{false};
}  // namespace

void SetLetGoBeforeReplace(bool let_go) { let_go_before_replace = let_go; }

bool LetGoBeforeReplace() { return let_go_before_replace; }

}  // namespace tavrel
