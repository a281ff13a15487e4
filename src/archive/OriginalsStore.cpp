/*
 * Keeps the bytes of archive blocks as they were before they were first overwritten, in one folder
 * per archive version under originals/. Each folder holds a .owner record (the archive's path key,
 * the pristine table, and the saved table once a save is recorded), a layout file of the bytes
 * outside all blocks, and one data file per kept block. LookUp scans numbered candidate names for
 * a folder whose record matches. KeepOriginals claims or creates a folder and adds missing block
 * files, and RecordSavedIdentity stores the table of the newly saved file. Both writers hold the
 * .lock file in the root.
 */
#include "archive/OriginalsStore.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <system_error>

#include "LinkTable.h"
#include "archive/DurableFile.h"
#include "base/Utf8Path.h"
#include "format/LinkHeader.h"

namespace tavrel {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRootName = "originals";
constexpr const char* kOwnerFileName = ".owner";
constexpr const char* kLockFileName = ".lock";
// This is the first line of every .owner file. ReadRecord treats a file with any other first line
// as no record, so that folder is skipped.
constexpr const char* kRecordTag = "tavrel-originals 1";
// LookUp never looks past this k. When every one of these names holds something, ClaimFolder finds
// no free name and fails.
constexpr int kMaxVersions = 64;  // folders ~2 .. ~64 for later versions of one archive
// An owner record holds two entry tables of 16 hex digits per entry.
constexpr std::size_t kMaxOwnerRecord = 64u << 20;
// The archives of the game have a few kilobytes outside their blocks; far more is kept
// nowhere.
constexpr std::uint64_t kMaxLayoutBytes = 64u << 20;

// FNV-1a of the key: folder names stay short whatever the path's length.
std::string KeyDigits(const std::string& key) {
    const std::uint64_t h = Fnv1a64(key);
    char text[17];
    // %016llx pads to exactly 16 hex digits, so the 17-byte buffer holds the digits and the
    // terminator and names always have the same length.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The name is the archive's file name, a dot and the key digits. k = 1 adds no suffix, and k = 3
// appends "~3".
fs::path Candidate(const fs::path& root, const fs::path& archive_path, int k) {
    std::string name =
        PathToUtf8(archive_path.filename()) + "." + KeyDigits(ArchivePathKey(archive_path));
    if (k > 1) name += "~" + std::to_string(k);
    return root / PathFromUtf8(name);
}

// Writes the size, a space, then one unbroken hex word with 16 digits per entry (8 for the offset,
// 8 for the size). For example, an entry at 0x20 of 0x100 bytes adds 0000002000000100, and an
// archive without entries leaves a trailing space.
std::string TableText(const ArchiveVersion& id) {
    std::string text = std::to_string(id.size) + " ";
    char entry[17];
    for (std::size_t i = 0; i < id.offsets.size() && i < id.sizes.size(); ++i) {
        std::snprintf(entry, sizeof entry, "%08x%08x", id.offsets[i], id.sizes[i]);
        text += entry;
    }
    return text;
}

// Reverses TableText by reading the size, then cutting the hex word into 16-digit pieces. A length
// that is not a multiple of 16, or a piece that does not scan as two numbers, rejects the whole
// line.
std::optional<ArchiveVersion> ParseTable(std::istringstream& line) {
    ArchiveVersion id;
    std::string table;
    if (!(line >> id.size)) return std::nullopt;
    line >> table;  // empty for an archive without entries
    if (table.size() % 16 != 0) return std::nullopt;
    for (std::size_t at = 0; at < table.size(); at += 16) {
        std::uint32_t offset = 0, size = 0;
        if (std::sscanf(table.c_str() + at, "%8x%8x", &offset, &size) != 2) return std::nullopt;
        id.offsets.push_back(offset);
        id.sizes.push_back(size);
    }
    return id;
}

// The parsed form of a .owner file: the path key it names and the folder it describes, with dir
// set to the folder it was read from.
struct OwnerRecord {
    std::string key;
    OriginalsFolder folder;
};

// Holds the tag line, "archive <key>", "pristine <table>", and a "saved <table>" line only when a
// save was recorded; ReadRecord parses exactly these fields.
std::string RecordText(const std::string& key, const OriginalsFolder& folder) {
    std::string text = std::string(kRecordTag) + "\narchive " + key + "\npristine " +
                       TableText(folder.pristine) + "\n";
    if (folder.saved) text += "saved " + TableText(*folder.saved) + "\n";
    return text;
}

// The record in `dir`, or nullopt when there is none or it cannot be read as one.
std::optional<OwnerRecord> ReadRecord(const fs::path& dir) {
    // Any failure of ReadSmallFile makes the folder count as having no record rather than raising
    // an error, so LookUp just passes over it.
    const auto bytes = ReadSmallFile(dir / kOwnerFileName, kMaxOwnerRecord);
    if (!bytes) return std::nullopt;
    std::istringstream in(std::string(bytes->begin(), bytes->end()));
    std::string text;
    if (!std::getline(in, text) || text != kRecordTag) return std::nullopt;
    OwnerRecord record;
    record.folder.dir = dir;
    bool has_pristine = false;
    // Each line is split at its first space. The archive key keeps every later space, unknown
    // fields are ignored, and a repeated pristine or saved line replaces the earlier one.
    while (std::getline(in, text)) {
        const auto space = text.find(' ');
        const std::string field = text.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : text.substr(space + 1);
        std::istringstream values(rest);
        if (field == "archive") {
            record.key = rest;
        } else if (field == "pristine") {
            auto id = ParseTable(values);
            if (!id) return std::nullopt;
            record.folder.pristine = std::move(*id);
            has_pristine = true;
        } else if (field == "saved") {
            record.folder.saved = ParseTable(values);
            if (!record.folder.saved) return std::nullopt;
        }
    }
    // Both a key and a pristine table are required; a saved table is optional.
    if (record.key.empty() || !has_pristine) return std::nullopt;
    return record;
}

// The one check of ownership: the record names this archive. (Temporary copies may come to
// use a shared identity record; this is the place to switch.)
bool RecordNamesArchive(const OwnerRecord& record, const std::string& key) {
    return record.key == key;
}

// Matches when now equals either the pristine or the saved table, so the folder is still found
// after the archive was rewritten by a save that RecordSavedIdentity recorded.
bool HoldsVersion(const OriginalsFolder& folder, const ArchiveVersion& now) {
    return folder.pristine == now || (folder.saved && *folder.saved == now);
}

struct Lookup {
    std::optional<OriginalsFolder> match;  // the folder of this version
    bool other_version = false;            // a folder of this archive for another version
    std::optional<fs::path> free_name;     // the first name nothing is at
};

// Walks k = 1..kMaxVersions in order. The first missing name becomes free_name, but the walk goes
// on, so a match at ~5 is found even when ~2 is free. Non-directories are passed over, and the
// first directory whose record names this archive and holds now ends the walk. For example, if ~1
// holds another version and ~2 is missing, the result has no match, other_version true and
// free_name ~2.
Lookup LookUp(const fs::path& root, const fs::path& archive_path, const ArchiveVersion& now) {
    Lookup found;
    const std::string key = ArchivePathKey(archive_path);
    for (int k = 1; k <= kMaxVersions; ++k) {
        const fs::path dir = Candidate(root, archive_path, k);
        const PathKind kind = KindOf(dir);
        if (kind == PathKind::Missing) {
            if (!found.free_name) found.free_name = dir;
            continue;
        }
        if (kind != PathKind::Directory) continue;  // a link or a file: never used
        const auto record = ReadRecord(dir);
        if (!record || !RecordNamesArchive(*record, key)) continue;
        if (HoldsVersion(record->folder, now)) {
            found.match = record->folder;
            return found;
        }
        found.other_version = true;
    }
    return found;
}

// With replace set, an existing .owner is rewritten atomically. Otherwise the record must be new,
// and creation fails when a file is already there. A path that exists as anything but a file is
// refused in both cases.
Result<void> WriteRecord(const fs::path& dir, const std::string& key, const OriginalsFolder& folder,
                         bool replace) {
    const std::string text = RecordText(key, folder);
    const ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const fs::path path = dir / kOwnerFileName;
    if (KindOf(path) != PathKind::Missing && KindOf(path) != PathKind::File)
        return MakeError("not a file: " + PathToUtf8(path));
    if (replace) return WriteFileAtomically(path, bytes);
    auto created = CreateFileExclusively(path, bytes);
    if (!created) return Fail(created.error());
    return {};
}

// Creates originals/ (a real folder, never a link).
Result<fs::path> EnsureRoot(const fs::path& program_dir) {
    const fs::path root = OriginalsRoot(program_dir);
    std::error_code ec;
    // A folder made now is synced into its parent, as a file written durably is.
    if (fs::create_directory(root, ec)) SyncDirectory(program_dir);
    // create_directory returns false both on error and when the path already exists, so this check
    // decides: an existing directory passes, and anything else fails.
    if (KindOf(root) != PathKind::Directory)
        return MakeError("cannot create the folder " + PathToUtf8(root));
    return root;
}

// The archive's bytes outside its blocks, in file order (see kLayoutFileName).
Result<Bytes> ReadLayout(const ArchiveIndex& index) {
    // The gaps are concatenated in ascending offset order with no separators. Their positions are
    // not stored, because LayoutGaps recomputes them from the pristine table when the archive is
    // written back.
    Bytes layout;
    for (const auto& [at, length] : LayoutGaps(VersionOf(index))) {
        const std::size_t end = layout.size();
        // ClaimFolder calls this only when the gaps sum to at most kMaxLayoutBytes, so the cast
        // and the resize stay bounded.
        layout.resize(end + static_cast<std::size_t>(length));
        // A closed archive reads as the system would read a descriptor that is not open.
        const auto read = index.file_open()
                              ? ReadExactAt(index.file.get(), layout.data() + end,
                                            static_cast<std::size_t>(length), at)
                              : Fail(std::make_error_code(std::errc::bad_file_descriptor));
        if (!read)
            return MakeError(
                ErrorMessage("cannot read the layout of", index.archive_path, read.error()));
    }
    return layout;
}

// The folder for this version of the archive, made and claimed when there is none yet.
Result<OriginalsFolder> ClaimFolder(const ArchiveIndex& index, const fs::path& root) {
    // An existing folder for this version is returned untouched. Otherwise the first free name is
    // created and synced into root, the layout is written when small enough, and the record is
    // written last. A folder interrupted before its record then has no record: LookUp skips it and
    // never reuses its name.
    const ArchiveVersion now = VersionOf(index);
    Lookup found = LookUp(root, index.archive_path, now);
    if (found.match) return std::move(*found.match);
    if (!found.free_name) {
        return MakeError("no free folder for the originals of " + PathToUtf8(index.archive_path) +
                         " in " + PathToUtf8(root));
    }
    std::error_code ec;
    if (!fs::create_directory(*found.free_name, ec))
        return MakeError("cannot create the folder " + PathToUtf8(*found.free_name));
    SyncDirectory(root);
    OriginalsFolder folder{*found.free_name, now, std::nullopt};
    std::uint64_t layout_size = 0;
    for (const auto& gap : LayoutGaps(now)) layout_size += gap.second;
    if (layout_size <= kMaxLayoutBytes) {  // else the archive is only ever rebuilt
        auto layout = ReadLayout(index);
        if (!layout) return Fail(layout.error());
        auto kept = CreateFileExclusively(folder.dir / kLayoutFileName, *layout);
        if (!kept) return Fail(kept.error());
    }
    // The record stores the ArchivePathKey of the archive path, the same key LookUp compares
    // against later.
    auto written = WriteRecord(folder.dir, ArchivePathKey(index.archive_path), folder, false);
    if (!written) return Fail(written.error());
    return folder;
}

}  // namespace

// Returns (offset, length) pairs for the bytes that no block covers, in file order. Blocks are
// sorted by start and at tracks the furthest end so far, so overlapping blocks leave no gap
// between them; lengths are clipped to id.size, and empty gaps are dropped. For example, with size
// 100 and blocks at offset 10 (size 20) and offset 40 (size 30), the result is (0,10), (30,10),
// (70,30).
std::vector<std::pair<std::uint64_t, std::uint64_t>> LayoutGaps(const ArchiveVersion& id) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks;
    for (std::size_t i = 0; i < id.offsets.size() && i < id.sizes.size(); ++i)
        blocks.emplace_back(id.offsets[i], std::uint64_t{id.offsets[i]} + id.sizes[i]);
    std::sort(blocks.begin(), blocks.end());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;
    std::uint64_t at = 0;
    for (const auto& [begin, end] : blocks) {
        if (begin > at) gaps.emplace_back(at, std::min(begin, id.size) - std::min(at, id.size));
        at = std::max(at, end);
    }
    if (id.size > at) gaps.emplace_back(at, id.size - at);
    std::erase_if(gaps, [](const auto& gap) { return gap.second == 0; });
    return gaps;
}

ArchiveVersion VersionOf(const ArchiveIndex& index) {
    return ArchiveVersion{index.file_length, index.entry_offsets, index.entry_sizes};
}

std::filesystem::path OriginalsRoot(const std::filesystem::path& program_dir) {
    return program_dir / kRootName;
}

// Takes no lock and creates nothing; it returns a folder only when one already holds this exact
// version.
std::optional<OriginalsFolder> FindOriginals(const ArchiveIndex& index,
                                             const std::filesystem::path& program_dir) {
    return LookUp(OriginalsRoot(program_dir), index.archive_path, VersionOf(index)).match;
}

// True when this archive has folders but none of them has a pristine or saved table equal to its
// current one.
bool OriginalsOutdated(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    const Lookup found = LookUp(OriginalsRoot(program_dir), index.archive_path, VersionOf(index));
    return !found.match && found.other_version;
}

// Accepts only names of at least 10 characters with all digits before ".data", a number in
// 1..block_count, and a name that DataFileName gives back exactly, so other paddings are ignored.
// The result is sorted ascending.
std::vector<std::uint32_t> ListKeptOriginals(const OriginalsFolder& folder,
                                             std::uint32_t block_count) {
    std::vector<std::uint32_t> blocks;
    VisitFolder(folder.dir, [&](const FolderEntry& entry) {
        const std::string& name = entry.name;
        if (name.size() < 10 || name.compare(name.size() - 5, 5, ".data") != 0) return true;
        std::uint32_t block = 0;
        for (std::size_t i = 0; i + 5 < name.size(); ++i) {
            // Stopping above 100000000 keeps block * 10 + 9 within 32 bits.
            if (name[i] < '0' || name[i] > '9' || block > 100000000u) return true;
            block = block * 10 + static_cast<std::uint32_t>(name[i] - '0');
        }
        if (block >= 1 && block <= block_count && DataFileName(block) == name)
            blocks.push_back(block);
        return true;
    });
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

// There are three outcomes: a missing file gives an empty optional (the block was never kept), a
// non-file or an unreadable file is an error, and otherwise the bytes are returned.
Result<std::optional<Bytes>> ReadKeptOriginal(const OriginalsFolder& folder, std::uint32_t block) {
    const fs::path path = folder.dir / DataFileName(block);
    const PathKind kind = KindOf(path);
    if (kind == PathKind::Missing) return std::optional<Bytes>();
    if (kind != PathKind::File) return MakeError("not a file: " + PathToUtf8(path));
    auto bytes = ReadSmallFile(path, kMaxBlockBytes);
    if (!bytes) return Fail(bytes.error());
    return std::optional<Bytes>(std::move(*bytes));
}

// Copies each listed block's current bytes from the archive into the claimed folder and returns
// how many files it created. Files already present are never replaced, so the first copy stays the
// original across later saves. A create that finds the file already there counts as kept by
// someone else and is not an error.
Result<std::uint32_t> KeepOriginals(const ArchiveIndex& index,
                                    const std::filesystem::path& program_dir,
                                    const std::vector<std::uint32_t>& blocks) {
    // An empty list creates neither originals/ nor a folder.
    if (blocks.empty()) return 0u;
    auto root = EnsureRoot(program_dir);
    if (!root) return Fail(root.error());
    FileLock lock(*root / kLockFileName);
    if (!lock.held()) return MakeError("cannot lock " + PathToUtf8(*root / kLockFileName));
    auto folder = ClaimFolder(index, *root);
    if (!folder) return Fail(folder.error());
    std::uint32_t kept = 0;
    for (const std::uint32_t block : blocks) {
        const fs::path path = folder->dir / DataFileName(block);
        if (KindOf(path) != PathKind::Missing) continue;  // kept before: never written over
        auto bytes = ReadArchiveEntry(index, block);
        if (!bytes) return Fail(bytes.error());
        auto written = CreateFileExclusively(path, ByteView(bytes->data(), bytes->size()));
        if (written) {
            ++kept;
        } else if (!written.error().exists) {  // else kept meanwhile: left as it is
            return MakeError("cannot keep the original of block " + std::to_string(block) + ": " +
                             written.error().message);
        }
    }
    return kept;
}

// Reads new_file as a LINK archive and stores its table as the folder's saved version, rewriting
// the record atomically, so the next LookUp matches the archive as saved. index must still
// describe the archive before the save, because the folder is looked up by that version. With no
// root or no matching folder there is nothing to record, and it succeeds.
Result<void> RecordSavedIdentity(const ArchiveIndex& index,
                                 const std::filesystem::path& program_dir, int new_file) {
    const fs::path root = OriginalsRoot(program_dir);
    if (KindOf(root) != PathKind::Directory) return {};
    FileLock lock(root / kLockFileName);
    if (!lock.held()) return MakeError("cannot lock " + PathToUtf8(root / kLockFileName));
    auto found = LookUp(root, index.archive_path, VersionOf(index));
    if (!found.match) return {};
    const auto status = StatFile(new_file);
    if (!status) return MakeError(ErrorMessage("cannot stat", index.archive_path, status.error()));
    auto table = ReadLinkTable(new_file, status->size);
    if (!table) return Fail(table.error());
    // This replaces any earlier saved table, so only the latest save is remembered; pristine stays
    // unchanged.
    found.match->saved = ArchiveVersion{status->size, table->offsets, table->sizes};
    return WriteRecord(found.match->dir, ArchivePathKey(index.archive_path), *found.match, true);
}

}  // namespace tavrel
