#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "archive/ArchiveIndex.h"
#include "archive/DurableFile.h"
#include "format/LinkHeader.h"
#include "format/Utf8Path.h"

// Where the temporary copies of modified blocks live: temppacks/<archive file name>/ under
// the program directory, one "%.5d.data" file per block.
//
// Two archives with the same file name in different folders must never share copies, so a
// folder records the archive that owns it in a small owner file (the archive's absolute
// path). An archive uses the first of temppacks/<name>/, temppacks/<name>~2/, ... that it
// owns. When it owns none it may adopt a folder whose owner is gone: no owner record (copies
// of an older version), an empty or unreadable record (a full disk), or a record naming a
// path where no file is any more (the game folder was moved or renamed). Exactly one such
// folder holding copies is adopted; with several, none is (the user is told), since the
// copies of one archive must never end up in another. Otherwise the first adoptable folder
// without copies, else the first free name, is used.
//
// Claiming (writing the owner record) happens under the lock temppacks/.lock, the record is
// written whole and put in place without replacing another archive's record. Anything other
// than a real folder at a candidate name (a link, a file) is never used.
namespace tavrel {

namespace {

namespace fs = std::filesystem;

constexpr const char* kTempRootName = "temppacks";
constexpr const char* kOwnerFileName = ".owner";
constexpr const char* kLockFileName = ".lock";
constexpr int kMaxSameNameFolders = 64;
constexpr std::size_t kMaxOwnerRecord = 64 * 1024;

std::string OwnerKey(const fs::path& archive_path) {
    std::error_code ec;
    auto key = fs::weakly_canonical(fs::absolute(archive_path, ec), ec);
    if (ec) key = fs::absolute(archive_path, ec).lexically_normal();
    return PathIdentity(key);
}

std::string FolderName(const ArchiveIndex& index) {
    return index.archive_name.empty() ? PathToUtf8(index.archive_path.filename())
                                      : index.archive_name;
}

fs::path Candidate(const fs::path& root, const std::string& name, int k) {
    return root / PathFromUtf8(k == 1 ? name : name + "~" + std::to_string(k));
}

// The block number of a copy's file name ("%.5d.data"), 0 for any other name.
std::uint32_t CopyBlock(const char* name) {
    char* end = nullptr;
    if (name[0] < '0' || name[0] > '9') return 0;
    const unsigned long n = std::strtoul(name, &end, 10);
    if (n == 0 || n > 0xFFFFFFFFul || std::string(end) != ".data") return 0;
    return DataFileName(static_cast<std::uint32_t>(n)) == name ? static_cast<std::uint32_t>(n) : 0;
}

// A left-over of an interrupted atomic write: "%.5d.data" followed by "." and six characters.
bool IsStaleTempFile(const std::string& name) {
    const auto dot = name.find(".data.");
    return dot != std::string::npos && name.size() == dot + 12 &&
           CopyBlock(name.substr(0, dot + 5).c_str()) != 0;
}

// Calls `visit(folder, name)` for every entry of the real folder `dir` (not through a link).
template <typename Visit>
void ForEachEntry(const fs::path& dir, Visit visit) {
    VisitFolder(dir, [&](const FolderEntry& entry) { return visit(entry, entry.name.c_str()); });
}

bool HoldsCopies(const fs::path& dir) {
    bool found = false;
    ForEachEntry(dir, [&](const FolderEntry&, const char* name) {
        found = CopyBlock(name) != 0;
        return !found;
    });
    return found;
}

enum class Owner { Mine, Foreign, Gone };

// Gone: no record, an empty or unreadable one, or one naming a path where nothing is.
Owner ReadOwner(const fs::path& dir, const std::string& key) {
    const fs::path record = dir / kOwnerFileName;
    if (KindOf(record) == PathKind::Missing) return Owner::Gone;
    const auto bytes = ReadSmallFile(record, kMaxOwnerRecord);
    if (!bytes) return Owner::Gone;
    std::string owner(bytes->begin(), bytes->end());
    while (!owner.empty() && (owner.back() == '\n' || owner.back() == '\r')) owner.pop_back();
    if (owner.empty() || owner.find('\0') != std::string::npos) return Owner::Gone;
    if (owner == key) return Owner::Mine;
    return KindOf(owner) == PathKind::Missing ? Owner::Gone : Owner::Foreign;
}

struct Choice {
    fs::path dir;
    bool mine = false;
    std::string notice;
};

// Looks at temppacks/<name>, <name>~2, ... as they are now.
Choice Choose(const fs::path& root, const std::string& name, const std::string& key) {
    std::vector<fs::path> adoptable_with_copies;
    std::optional<fs::path> adoptable_empty;
    std::optional<fs::path> free_name;
    for (int k = 1; k <= kMaxSameNameFolders; ++k) {
        fs::path dir = Candidate(root, name, k);
        switch (KindOf(dir)) {
            case PathKind::Missing:
                if (!free_name) free_name = dir;
                continue;
            case PathKind::Directory:
                break;
            default:
                continue;  // a link or a file: never used
        }
        switch (ReadOwner(dir, key)) {
            case Owner::Mine:
                return {dir, true, ""};
            case Owner::Foreign:
                break;
            case Owner::Gone:
                if (HoldsCopies(dir)) {
                    adoptable_with_copies.push_back(dir);
                } else if (!adoptable_empty) {
                    adoptable_empty = dir;
                }
                break;
        }
    }
    Choice choice;
    if (adoptable_with_copies.size() == 1) {
        choice.dir = adoptable_with_copies.front();
        return choice;
    }
    if (adoptable_with_copies.size() > 1) {
        choice.notice = "several folders hold temporary copies that may belong to this archive (";
        for (std::size_t i = 0; i < adoptable_with_copies.size(); ++i)
            choice.notice += (i ? ", " : "") + PathToUtf8(adoptable_with_copies[i]);
        choice.notice += "); none of them is taken. Move the right one to " +
                         PathToUtf8(Candidate(root, name, 1)) + " or delete the others.";
    }
    if (adoptable_empty) {
        choice.dir = *adoptable_empty;
    } else if (free_name) {
        choice.dir = *free_name;
    } else {
        choice.dir = Candidate(root, name, kMaxSameNameFolders + 1);
    }
    return choice;
}

TempFolder& Resolved(const ArchiveIndex& index, const fs::path& program_dir) {
    TempFolder& folder = index.temp_folder;
    if (folder.dir.empty() || folder.program_dir != program_dir ||
        folder.archive_path != index.archive_path) {
        const Choice choice =
            Choose(program_dir / kTempRootName, FolderName(index), OwnerKey(index.archive_path));
        folder =
            TempFolder{program_dir, index.archive_path, choice.dir, choice.mine, choice.notice};
    }
    return folder;
}

// Writes this archive's owner record into `dir`: in place of a gone owner's record, or as a
// new one that must not replace a record written meanwhile by someone else.
bool WriteOwner(const fs::path& dir, const std::string& key, bool replace) {
    const std::string text = key + "\n";
    const ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const fs::path record = dir / kOwnerFileName;
    Pause("claim", dir);
    if (replace) {
        // A folder in the record's place cannot be renamed over: it is moved aside.
        if (KindOf(record) == PathKind::Directory) RenameOver(record, dir / ".owner.damaged");
        return WriteFileAtomically(record, bytes).ok();
    }
    return CreateFileExclusively(record, bytes).ok();
}

// Makes `choice.dir` this archive's, under the lock. False when someone else got it first.
bool TakeFolder(const Choice& choice, const std::string& key) {
    if (choice.mine) return true;
    const fs::path& dir = choice.dir;
    if (KindOf(dir) == PathKind::Missing) {
        std::error_code ec;
        if (!fs::create_directory(dir, ec)) return false;  // also when something came meanwhile
        return WriteOwner(dir, key, false);
    }
    return KindOf(dir) == PathKind::Directory && WriteOwner(dir, key, true);
}

bool Claim(const ArchiveIndex& index, const fs::path& program_dir, bool create) {
    TempFolder& folder = Resolved(index, program_dir);
    if (folder.claimed) return true;
    const fs::path root = program_dir / kTempRootName;
    if (!create && KindOf(folder.dir) != PathKind::Directory) return true;  // nothing to claim
    std::error_code ec;
    fs::create_directories(root, ec);
    if (KindOf(root) != PathKind::Directory && !fs::is_directory(root, ec)) return false;
    FileLock lock(root / kLockFileName);
    if (!lock.held()) return false;
    const std::string key = OwnerKey(index.archive_path);
    // Looked at again under the lock: another process may have claimed a folder meanwhile.
    for (int attempt = 0; attempt < 4; ++attempt) {
        Choice choice = Choose(root, FolderName(index), key);
        if (!create && !choice.mine && !HoldsCopies(choice.dir)) {
            // The folder once chosen for reading went to another archive: stay on a free one.
            folder = TempFolder{program_dir, index.archive_path, choice.dir, false, choice.notice};
            return true;
        }
        if (TakeFolder(choice, key)) {
            folder = TempFolder{program_dir, index.archive_path, choice.dir, true, choice.notice};
            return true;
        }
    }
    return false;
}

}  // namespace

std::filesystem::path BlockTempDir(const ArchiveIndex& index,
                                   const std::filesystem::path& program_dir) {
    return Resolved(index, program_dir).dir;
}

std::filesystem::path BlockTempPath(const ArchiveIndex& index,
                                    const std::filesystem::path& program_dir, std::uint32_t block) {
    return BlockTempDir(index, program_dir) / DataFileName(block);
}

bool EnsureBlockTempDir(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    return Claim(index, program_dir, true);
}

bool ClaimBlockTempDir(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    return Claim(index, program_dir, false);
}

std::string TempFolderNotice(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    return Resolved(index, program_dir).notice;
}

bool HasTempCopies(const ArchiveIndex& index, const std::filesystem::path& program_dir,
                   std::uint32_t block_count) {
    bool found = false;
    ForEachEntry(BlockTempDir(index, program_dir), [&](const FolderEntry&, const char* name) {
        const std::uint32_t block = CopyBlock(name);
        found = block != 0 && block <= block_count;
        return !found;
    });
    return found;
}

std::vector<std::uint32_t> ListTempCopies(const ArchiveIndex& index,
                                          const std::filesystem::path& program_dir,
                                          std::uint32_t block_count) {
    std::vector<std::uint32_t> blocks;
    ForEachEntry(BlockTempDir(index, program_dir), [&](const FolderEntry&, const char* name) {
        const std::uint32_t block = CopyBlock(name);
        if (block != 0 && block <= block_count) blocks.push_back(block);
        return true;
    });
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

Result<std::uint32_t> DeleteTempCopies(const ArchiveIndex& index,
                                       const std::filesystem::path& program_dir,
                                       std::uint32_t block_count) {
    const fs::path dir = BlockTempDir(index, program_dir);
    std::uint32_t removed = 0;
    std::string failed;
    ForEachEntry(dir, [&](const FolderEntry& entry, const char* name) {
        const std::uint32_t block = CopyBlock(name);
        const bool copy = block != 0 && block <= block_count;
        if (!copy && !IsStaleTempFile(name)) return true;
        // The entry itself goes: a link in a copy's place is removed, not followed.
        if (RemoveFolderEntry(entry)) {
            if (copy) ++removed;
        } else if (copy && failed.empty()) {
            failed = ErrnoMessage("cannot delete", dir / PathFromUtf8(name));
        }
        return true;
    });
    if (!failed.empty()) return MakeError(failed);
    return removed;
}

void RemoveStaleTempFiles(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    ForEachEntry(BlockTempDir(index, program_dir), [&](const FolderEntry& entry, const char* name) {
        if (IsStaleTempFile(name)) RemoveFolderEntry(entry);
        return true;
    });
}

}  // namespace tavrel

namespace tavrel {

std::string TempFolderLockRefusal(const std::filesystem::path& program_dir) {
    const fs::path root = program_dir / kTempRootName;
    if (KindOf(root) != PathKind::Directory) return {};
    const FileLock lock(root / kLockFileName, std::chrono::milliseconds(0));
    return lock.held() ? std::string() : lock.refusal();
}

std::string TempDirError(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    std::string error = "cannot create " + PathToUtf8(BlockTempDir(index, program_dir));
    if (const std::string refusal = TempFolderLockRefusal(program_dir); !refusal.empty())
        error += ": " + refusal;
    return error;
}

}  // namespace tavrel
