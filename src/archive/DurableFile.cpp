#include "archive/DurableFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/Utf8Path.h"

// The parts of the file layer that are the same on every system, built on the primitives of
// DurableFilePosix.cpp / DurableFileWin32.cpp.
namespace tavrel {

FileDescriptor::~FileDescriptor() { Close(); }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool FileDescriptor::Close() {
    if (fd_ < 0) return true;
    return CloseFile(Release());
}

ClosingFile::ClosingFile(FileDescriptor file) {
    try {
        closer_ = std::jthread([old = std::move(file)]() mutable { old.Close(); });
    } catch (const std::system_error&) {
        // No thread: `file` is closed as this constructor returns.
    }
}

std::string ErrnoMessage(const std::string& what, const std::filesystem::path& path) {
    return what + " " + PathToUtf8(path) + ": " + std::strerror(errno);
}

std::string ErrorMessage(const std::string& what, const std::filesystem::path& path,
                         std::error_code error) {
    return what + " " + PathToUtf8(path) + ": " + error.message();
}

namespace {

// ReadExactAt with its failure as the system's error code.
Result<void, std::error_code> ReadOnce(int fd, std::uint8_t* bytes, std::size_t length,
                                       std::uint64_t offset) {
    if (ReadExactAt(fd, bytes, length, offset)) return {};
    return Fail(std::error_code(errno, std::generic_category()));
}

}  // namespace

Result<void, std::error_code> ReadLargeExactAt(int fd, std::uint8_t* bytes, std::size_t length,
                                               std::uint64_t offset) {
    constexpr std::size_t kSplitFrom = std::size_t{8} << 20;
    if (length < kSplitFrom) return ReadOnce(fd, bytes, length, offset);
    // The halves meet on a 2 MiB boundary of the buffer, so no huge page is shared by both.
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto middle = reinterpret_cast<std::uintptr_t>(bytes) + length / 2;
    const std::size_t split =
        ((middle + kHugePage - 1) & ~(kHugePage - 1)) - reinterpret_cast<std::uintptr_t>(bytes);
    Result<void, std::error_code> second_read;
    std::thread second;
    try {
        second = std::thread(
            [&] { second_read = ReadOnce(fd, bytes + split, length - split, offset + split); });
    } catch (const std::system_error&) {
        return ReadOnce(fd, bytes, length, offset);
    }
    const Result<void, std::error_code> first_read = ReadOnce(fd, bytes, split, offset);
    second.join();
    return first_read ? second_read : first_read;
}

namespace {

// Writes `bytes` to a new unique "<path>.<unique>", flushed (unless `sync` is false) and
// closed; returns its name.
Result<std::filesystem::path> WriteSideFile(const std::filesystem::path& path, ByteView bytes,
                                            bool sync = true) {
    std::filesystem::path name;
    FileDescriptor fd(CreateUniqueFile(path, name));
    if (!fd.valid()) return MakeError(ErrnoMessage("cannot create a temporary file next to", path));
    bool ok = WriteAll(fd.get(), bytes.data(), bytes.size());
    if (ok && sync) {
        ok = SyncFile(fd.get());
    } else if (ok) {
        StartWriteBack(fd.get());  // flushed later with others: the disk starts on it now
    }
    ok = fd.Close() && ok;
    if (!ok) {
        std::string error = ErrnoMessage("cannot write", name);
        RemoveFile(name);
        return MakeError(std::move(error));
    }
    return name;
}

}  // namespace

Result<void> WriteFileAtomically(const std::filesystem::path& path, ByteView bytes) {
    auto name = WriteSideFile(path, bytes);
    if (!name) return Fail(name.error());
    if (!RenameOver(*name, path)) {
        std::string error = ErrnoMessage("cannot replace", path);
        RemoveFile(*name);
        return MakeError(std::move(error));
    }
    SyncDirectory(path.parent_path());
    return {};
}

AtomicWriteGroup::~AtomicWriteGroup() {
    for (std::size_t i = committed_; i < pending_.size(); ++i) RemoveFile(pending_[i].written);
}

Result<void> AtomicWriteGroup::Add(const std::filesystem::path& path, ByteView bytes) {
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
    if (committed_ == pending_.size()) return {};
    if (kCanSyncFileSystem && !SyncFileSystem(pending_[committed_].written))
        return MakeError(ErrnoMessage("cannot flush", pending_[committed_].written));
    if (!journal.empty()) {
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
        for (std::size_t i = committed_; i < pending_.size(); ++i)
            files.emplace_back(pending_[i].written, pending_[i].path);
        const Bytes text = JournalText(files);
        if (auto written = WriteFileAtomically(journal, text); !written) return written;
    }
    struct RemoveJournal {
        const std::filesystem::path& journal;
        ~RemoveJournal() {
            if (!journal.empty()) RemoveFile(journal);
        }
    } remove_journal{journal};
    std::filesystem::path last_folder;
    for (; committed_ < pending_.size(); ++committed_) {
        const Pending& file = pending_[committed_];
        if (!RenameOver(file.written, file.path))
            return MakeError(ErrnoMessage("cannot replace", file.path));
        if (file.path.parent_path() != last_folder) {
            if (!last_folder.empty()) SyncDirectory(last_folder);
            last_folder = file.path.parent_path();
        }
    }
    SyncDirectory(last_folder);
    return {};
}

void FinishCommit(const std::filesystem::path& journal) {
    const auto text = ReadSmallFile(journal, std::size_t{64} << 20);
    if (!text) return;
    const std::string all(text->begin(), text->end());
    if (all.compare(0, kJournalMagic.size(), kJournalMagic) == 0) {
        std::vector<std::string> names;
        for (std::size_t from = kJournalMagic.size(); from < all.size();) {
            const std::size_t end = all.find('\0', from);
            if (end == std::string::npos) break;
            names.push_back(all.substr(from, end - from));
            from = end + 1;
        }
        const std::filesystem::path folder = journal.parent_path();
        for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
            const std::filesystem::path written = PathFromUtf8(names[i]);
            const std::filesystem::path path = PathFromUtf8(names[i + 1]);
            // Only "<path>.<unique>" beside its path in the journal's own folder: a damaged
            // or foreign journal moves nothing anywhere else.
            const std::string prefix = PathToUtf8(path.filename()) + ".";
            const std::string name = PathToUtf8(written.filename());
            if (written.parent_path() != folder || path.parent_path() != folder ||
                name.compare(0, prefix.size(), prefix) != 0 || KindOf(written) != PathKind::File)
                continue;
            RenameOver(written, path);
        }
        SyncDirectory(folder);
    }
    RemoveFile(journal);
}

Result<void, CreateFileError> CreateFileExclusively(const std::filesystem::path& path,
                                                    ByteView bytes) {
    auto name = WriteSideFile(path, bytes);
    if (!name) return Fail(CreateFileError{name.error()});
    const auto placed = RenameNew(*name, path);
    RemoveFile(*name);
    if (!placed) {
        return Fail(CreateFileError{{ErrorMessage("cannot create", path, placed.error())},
                                    placed.error() == std::errc::file_exists});
    }
    SyncDirectory(path.parent_path());
    return {};
}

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
std::atomic<PauseHook> pause_hook{nullptr};
}  // namespace

void SetPauseHook(PauseHook hook) { pause_hook = hook; }

void Pause(const char* event, const std::filesystem::path& path) {
    if (const PauseHook hook = pause_hook.load()) hook(event, path);
}

namespace {
std::atomic<bool> let_go_before_replace{false};
}  // namespace

void SetLetGoBeforeReplace(bool let_go) { let_go_before_replace = let_go; }

bool LetGoBeforeReplace() { return let_go_before_replace; }

}  // namespace tavrel
