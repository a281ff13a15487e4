// Writing an archive back exactly as it was before its first save, when every block holds its
// original again.
#include <algorithm>
#include <system_error>

#include "archive/ArchiveRebuild.h"
#include "archive/DurableFile.h"
#include "archive/OriginalsStore.h"
#include "base/Utf8Path.h"
#include "format/LinkHeader.h"

namespace tavrel {

namespace {

namespace fs = std::filesystem;

// Where block i's original bytes come from: its kept original, or the archive as it is. The
// kept originals are read again while the file is written, so that only one block is held
// in memory at a time.
struct Source {
    bool kept = false;
};

// The archive's block `i` (0-based) as it is now.
Result<Bytes> ReadCurrent(int fd, const ArchiveIndex& index, std::size_t i) {
    if (index.entry_sizes[i] > kMaxBlockBytes) return MakeError("block larger than a block can be");
    Bytes bytes(index.entry_sizes[i]);
    if (!ReadExactAt(fd, bytes.data(), bytes.size(), index.entry_offsets[i]))
        return MakeError("block " + std::to_string(i + 1) + " cannot be read from the archive");
    return bytes;
}

// True when every block after the save would be its original: a block with a copy must
// have a kept original equal to it, a block without one must still equal its kept original.
Result<bool> WouldBeOriginal(const ArchiveIndex& index, const OriginalsFolder& folder, int fd,
                             const fs::path& temp_dir, std::vector<Source>& sources) {
    const std::size_t count = index.entry_offsets.size();
    if (folder.pristine.offsets.size() != count) return false;
    sources.assign(count, {});
    for (std::size_t i = 0; i < count; ++i) {
        const auto block = static_cast<std::uint32_t>(i + 1);
        auto kept = ReadKeptOriginal(folder, block);
        if (!kept) return Fail(kept.error());
        const fs::path copy = temp_dir / DataFileName(block);
        const bool has_copy = KindOf(copy) != PathKind::Missing;
        if (!*kept) {
            if (has_copy) return false;
            if (index.entry_sizes[i] != folder.pristine.sizes[i]) return false;
            continue;  // never replaced: the archive's block is the original
        }
        if ((*kept)->size() != folder.pristine.sizes[i]) return false;
        const auto after =
            has_copy ? ReadSmallFile(copy, kMaxBlockBytes) : ReadCurrent(fd, index, i);
        if (!after || *after != **kept) return false;
        sources[i].kept = true;
    }
    return true;
}

class OriginalWriter {
public:
    OriginalWriter(const fs::path& archive) : archive_(archive) {}
    ~OriginalWriter() {
        if (!created_) return;
        (void)out_.Close();
        (void)RemoveFile(new_path_);
    }

    Result<FileDescriptor> Write(const ArchiveIndex& index, const OriginalsFolder& folder,
                                 FileDescriptor& in, const std::vector<Source>& sources,
                                 ByteView layout, HeldArchive* held) {
        auto made = CreateUniqueFile(PathFromUtf8(PathToUtf8(archive_) + ".new"), new_path_);
        if (!made)
            return MakeError(
                ErrorMessage("cannot create a new file next to", archive_, made.error()));
        out_ = std::move(*made);
        created_ = true;
        CopyOwnerAndMode(archive_, out_.get());
        const ArchiveVersion& id = folder.pristine;
        // The file in order: the gaps from the layout, the blocks from their sources.
        std::vector<std::pair<std::uint64_t, std::size_t>> blocks;  // (offset, index)
        for (std::size_t i = 0; i < id.offsets.size(); ++i) blocks.emplace_back(id.offsets[i], i);
        std::sort(blocks.begin(), blocks.end());
        std::size_t layout_at = 0;
        const auto gaps = LayoutGaps(id);
        std::size_t gap = 0;
        std::uint64_t at = 0;  // bytes written so far
        auto write_gaps_before = [&](std::uint64_t limit) -> bool {
            while (gap < gaps.size() && gaps[gap].first < limit) {
                const auto length = static_cast<std::size_t>(gaps[gap].second);
                if (gaps[gap].first != at || layout_at + length > layout.size() ||
                    !WriteAll(out_.get(), layout.data() + layout_at, length))
                    return false;
                layout_at += length;
                at += length;
                ++gap;
            }
            return true;
        };
        for (const auto& [offset, i] : blocks) {
            if (!write_gaps_before(offset + 1)) return MakeError("the kept layout does not fit");
            const std::uint64_t end = offset + id.sizes[i];
            if (end <= at) continue;  // inside a block written before
            std::optional<Bytes> bytes;
            if (sources[i].kept) {
                auto kept = ReadKeptOriginal(folder, static_cast<std::uint32_t>(i + 1));
                if (kept) bytes = std::move(*kept);
            } else if (auto current = ReadCurrent(in.get(), index, i)) {
                bytes = std::move(*current);
            }
            if (!bytes || bytes->size() != id.sizes[i])
                return MakeError("block " + std::to_string(i + 1) + " cannot be read again");
            const std::size_t skip = static_cast<std::size_t>(at - offset);
            if (const auto written =
                    WriteAll(out_.get(), bytes->data() + skip, bytes->size() - skip);
                !written)
                return MakeError(ErrorMessage("cannot write", new_path_, written.error()));
            at = end;
        }
        if (!write_gaps_before(id.size + 1) || at != id.size || layout_at != layout.size())
            return MakeError("the kept layout does not fit the archive");
        (void)in.Close();  // a file still open cannot be renamed over on Windows
        if (const auto synced = SyncFile(out_.get()); !synced)
            return MakeError(ErrorMessage("cannot write", new_path_, synced.error()));
        if (const auto held_new = HoldOpenFile(out_.get()); !held_new)
            return MakeError(ErrorMessage("cannot lock", new_path_, held_new.error()));
        Pause("rebuild-written", new_path_);
        const auto replaced = ReplaceArchive(new_path_, archive_, held, out_);
        if (!replaced)
            return MakeError(
                ErrorMessage("cannot replace the archive by", new_path_, replaced.error()));
        if (held) held->replaced = *replaced;
        created_ = false;
        SyncDirectory(archive_.parent_path());
        return std::move(out_);
    }

private:
    fs::path archive_;
    fs::path new_path_;
    FileDescriptor out_;
    bool created_ = false;
};

}  // namespace

Result<std::optional<FileDescriptor>> RebuildOriginalArchive(const ArchiveIndex& index,
                                                             const fs::path& program_dir,
                                                             const fs::path& temp_dir,
                                                             HeldArchive* held) {
    const auto folder = FindOriginals(index, program_dir);
    if (!folder) return std::optional<FileDescriptor>();
    const fs::path layout_path = folder->dir / kLayoutFileName;
    if (KindOf(layout_path) != PathKind::File) return std::optional<FileDescriptor>();
    std::error_code ec;
    fs::path archive = fs::canonical(index.archive_path, ec);
    if (ec) archive = index.archive_path;
    // Read through a descriptor of its own: the index's may be let go already (Windows).
    auto opened = OpenFile(archive, FileAccess::Read);
    if (!opened) return MakeError(ErrorMessage("cannot open", archive, opened.error()));
    FileDescriptor in = std::move(*opened);
    std::vector<Source> sources;
    auto original = WouldBeOriginal(index, *folder, in.get(), temp_dir, sources);
    if (!original) return Fail(original.error());
    if (!*original) return std::optional<FileDescriptor>();
    const auto layout = ReadSmallFile(layout_path, std::size_t{64} << 20);
    if (!layout) return std::optional<FileDescriptor>();
    OriginalWriter writer(archive);
    auto written = writer.Write(index, *folder, in, sources, *layout, held);
    if (!written) return Fail(written.error());
    return std::optional<FileDescriptor>(std::move(*written));
}

}  // namespace tavrel
