#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "LinkTable.h"
#include "archive/DurableFile.h"
#include "archive/ArchiveIndex.h"

// Opening the archive file and reading its header and entry table.
//
// Layout: "LINK", u32 entry count at 4, eight bytes not interpreted, then either the entry
// table at 16 (a 16-byte header) or eight more header bytes and the table at 32. The word at
// 20 selects the variant: 0 means a 32-byte header. Each table entry is (offset, size), u32
// each, offsets from the start of the file. A file that starts with "GT1G" is one entry
// covering the whole file.
namespace tavrel {

namespace {

constexpr std::uint64_t kShortestArchive = 32;  // a file of this length or less has no entries

// Makes the file writable for its owner, as opening it read/write needs.
bool MakeWritable(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & S_IWUSR) == 0) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    return true;
}

// Opens read/write with an exclusive lock on this open file description, so a second opener
// (another instance, or this one through a fresh descriptor) is refused; read-only with a
// shared lock, so readers may meet but never a writer. `in_use` tells a refused lock.
// A save renames a new file over the archive while holding the locks of both; a lock won on
// the old file after that is a lock on a file no longer at `path`, so the open is repeated.
Result<FileDescriptor> OpenLocked(const std::filesystem::path& path, OpenMode mode, bool& in_use) {
    const bool read_only = mode == OpenMode::ReadOnly;
    for (int attempt = 0; attempt < 8; ++attempt) {
        FileDescriptor fd(::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC));
        if (!fd.valid()) return MakeError(ErrnoMessage("cannot open", path));
        if (::flock(fd.get(), (read_only ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
            in_use = errno == EWOULDBLOCK;
            if (in_use) return MakeError(path.string() + ": " + InUseMessage(path));
            return MakeError(ErrnoMessage("cannot lock", path));
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd.get(), &held) != 0) return MakeError(ErrnoMessage("cannot open", path));
        if (!S_ISREG(held.st_mode)) return MakeError("not a file: " + path.string());
        if (::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return fd;
    }
    return MakeError(path.string() + " keeps being replaced by another program");
}

void MarkUnrecognised(ArchiveIndex& index) {
    index.entry_count = 0;
    index.entry_offsets.clear();
    index.entry_sizes.clear();
    index.table_truncated = true;
}

void ReadEntries(ArchiveIndex& index) {
    auto table = ReadLinkTable(index.file.get(), index.file_length);
    if (!table) {
        MarkUnrecognised(index);
        return;
    }
    index.entry_count = table->count();
    index.rewritable = table->Rewritable();
    index.entry_offsets = std::move(table->offsets);
    index.entry_sizes = std::move(table->sizes);
}

}  // namespace

Result<void> OpenArchive(ArchiveIndex& index, const std::filesystem::path& path, OpenMode mode) {
    CloseArchive(index);
    index.entry_count = 0;
    index.table_truncated = false;
    index.rewritable = true;
    index.file_length = 0;
    index.in_use = false;
    index.archive_path = path;
    index.archive_name = path.filename().string();

    // Reading changes nothing, not even the file's mode.
    if (mode == OpenMode::ReadWrite && !MakeWritable(path))
        return MakeError(ErrnoMessage("cannot open", path));
    auto file = OpenLocked(path, mode, index.in_use);
    if (!file) return Fail(file.error());
    struct stat st {};
    if (::fstat(file->get(), &st) != 0) return MakeError(ErrnoMessage("cannot open", path));
    index.file_length = static_cast<std::uint64_t>(st.st_size);
    if (index.file_length <= kShortestArchive) return {};  // closed again: nothing to browse
    index.file = std::move(*file);

    std::uint8_t magic[4];
    if (!ReadExactAt(index.file.get(), magic, sizeof magic, 0)) {
        MarkUnrecognised(index);
        return {};
    }
    if (LoadU32(magic) == kMagicGt1g) {
        index.entry_count = 1;
        index.entry_offsets = {0};
        index.entry_sizes = {static_cast<std::uint32_t>(index.file_length)};
        index.rewritable = false;
    } else if (LoadU32(magic) == kMagicLink) {
        ReadEntries(index);
    }
    return {};
}

void CloseArchive(ArchiveIndex& index) {
    index.entry_count = 0;
    index.entry_offsets.clear();
    index.entry_sizes.clear();
    index.file = FileDescriptor();  // closing drops the lock
}

}  // namespace tavrel
