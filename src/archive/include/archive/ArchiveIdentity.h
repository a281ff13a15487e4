#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What shows that two looks at an archive file saw the very same archive: which file it is on
// its drive (kept by a rename or a move within the drive) and what it holds (its length and a
// digest of its entry table). Folders the program keeps for an archive (temporary copies)
// record it, so that they are taken over by an archive only when they were made from it.
namespace tavrel {

struct ArchiveIdentity {
    std::uint64_t device = 0;
    std::uint64_t file_id = 0;
    std::uint64_t size = 0;
    std::uint64_t table_digest = 0;

    // False for an index that was never opened, and where the system names no file id.
    bool known() const { return file_id != 0; }
    bool SameFile(const ArchiveIdentity& other) const {
        return known() && device == other.device && file_id == other.file_id;
    }
    bool SameContent(const ArchiveIdentity& other) const {
        return known() && other.known() && size == other.size && table_digest == other.table_digest;
    }
    bool operator==(const ArchiveIdentity&) const = default;
};

// The text that names an archive by its path in the owner records of the program's folders:
// the absolute path with links resolved (PathIdentity), equal for two spellings of one path.
std::string ArchivePathKey(const std::filesystem::path& archive_path);

// 64-bit FNV-1a of `bytes`: short names and digests of longer texts (not a security hash).
std::uint64_t Fnv1a64(std::string_view bytes);

// A 64-bit FNV-1a digest of the entry count and every (offset, size) pair of the table.
std::uint64_t EntryTableDigest(const std::vector<std::uint32_t>& offsets,
                               const std::vector<std::uint32_t>& sizes);

// The owner record of a folder of the program's: the archive's path key (PathIdentity of its
// absolute path) on the first line and, where it is known, its identity on the next
// ("identity <device> <file id> <size> <digest>", decimal, the digest in hex). While a save
// puts a rebuilt archive in place, a line "saving ..." gives the rebuilt file's identity, so
// that copies a save stopped after the rename left behind are still known as the archive's.
struct OwnerRecord {
    std::string key;
    std::optional<ArchiveIdentity> identity;  // missing in a record of a path only
    std::optional<ArchiveIdentity> saving;
};
std::string FormatOwnerRecord(const OwnerRecord& record);
// Nothing for an empty or damaged record.
std::optional<OwnerRecord> ParseOwnerRecord(std::string_view text);

// How a folder's record relates to the archive asking for the folder.
enum class Ownership {
    Mine,     // this path, and (when the record says) this content
    Moved,    // another path, but this very file with this content: the archive was moved
    Changed,  // this path, but the file there is no longer what the folder was made from
    Foreign,  // another archive that is still there
    Unproven  // an owner that is gone, or no readable record: nothing shows whose it is
};
// `owner_exists`: a file is still at the record's path. An unknown `identity` (an archive
// looked at without opening it) is judged by the path alone and never proves a move.
Ownership JudgeOwner(const std::optional<OwnerRecord>& record, std::string_view key,
                     const ArchiveIdentity& identity, bool owner_exists);

}  // namespace tavrel
