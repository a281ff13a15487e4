#include "LinkTable.h"
#include "archive/ArchiveIndex.h"
#include "archive/ArchiveRebuild.h"
#include "archive/DurableFile.h"
#include "base/Utf8Path.h"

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

// Opens read/write held against every other opener (another instance, or this one through a
// fresh descriptor); read-only held alongside other readers but never a writer. `in_use`
// tells a refused hold.
// A save renames a new file over the archive while holding both; a hold won on the old file
// after that is a hold on a file no longer at `path`, so the open is repeated.
Result<FileDescriptor> OpenLocked(const std::filesystem::path& path, OpenMode mode, bool& in_use) {
    const FileAccess access =
        mode == OpenMode::ReadOnly ? FileAccess::ReadShared : FileAccess::ReadWriteHeld;
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto opened = OpenFile(path, access);
        if (!opened) {
            in_use = opened.error() == std::errc::operation_would_block;
            if (in_use) return MakeError(PathToUtf8(path) + ": " + InUseMessage(path));
            return MakeError(ErrorMessage("cannot open", path, opened.error()));
        }
        FileDescriptor fd = std::move(*opened);
        const auto held = StatFile(fd.get());
        if (!held) return MakeError(ErrorMessage("cannot open", path, held.error()));
        if (!held->regular) return MakeError("not a file: " + PathToUtf8(path));
        if (IsFileAt(fd.get(), path)) {
            // Held alone: no rebuild of this archive runs, so its side files are left-overs.
            if (mode == OpenMode::ReadWrite) RemoveRebuildLeftovers(path);
            return fd;
        }
    }
    return MakeError(PathToUtf8(path) + " keeps being replaced by another program");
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
    index.identity = {};
    index.archive_path = path;
    index.archive_name = PathToUtf8(path.filename());

    // Only a regular file is an archive: a FIFO, a device or a folder under an archive's
    // name is refused before anything about it is changed or anything waits on it.
    const auto named = StatPath(path);
    if (!named) return MakeError(ErrorMessage("cannot open", path, named.error()));
    if (!named->regular) return MakeError("not a file: " + PathToUtf8(path));
    auto file = OpenLocked(path, mode, index.in_use);
    if (!file) return Fail(file.error());
    const auto st = StatFile(file->get());
    if (!st) return MakeError(ErrorMessage("cannot open", path, st.error()));
    index.file_length = st->size;
    index.identity = {st->device, st->file_id, st->size, EntryTableDigest({}, {})};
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
    index.identity.table_digest = EntryTableDigest(index.entry_offsets, index.entry_sizes);
    return {};
}

void CloseArchive(ArchiveIndex& index) {
    index.entry_count = 0;
    index.entry_offsets.clear();
    index.entry_sizes.clear();
    index.file = FileDescriptor();  // closing ends the hold
}

}  // namespace tavrel
