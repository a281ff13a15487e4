#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "archive/ArchiveIndex.h"
#include "archive/DurableFile.h"
#include "base/Utf8Path.h"
#include "format/LinkHeader.h"

// Where the temporary copies of modified blocks live: temppacks/<archive file name>/ under
// the program directory, one "%.5d.data" file per block.
//
// Two archives with the same file name in different folders must never share copies, so a
// folder records the archive that owns it in a small owner file: the archive's absolute path
// and its identity (which file it is on its drive, its length and entry table). An archive
// uses the first of temppacks/<name>/, temppacks/<name>~2/, ... that it owns. It takes over a
// folder recorded for another path only with evidence that the copies were made from this
// very archive: the recorded identity is this file's, with this content (the game folder was
// moved or renamed within its drive). A folder whose owner is gone without such evidence (no
// record, a damaged one, a record of a path only, a file moved across drives) and a
// folder recorded for this path whose archive has changed since are left alone while they
// hold copies, and the user is told where they are; empty, they are free to use. With
// several folders proven to be this archive's, none is taken (the user is told).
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

struct Asker {
    std::string key;  // PathIdentity of the archive's absolute path
    ArchiveIdentity identity;
};

std::optional<OwnerRecord> ReadRecord(const fs::path& dir) {
    const auto bytes = ReadSmallFile(dir / kOwnerFileName, kMaxOwnerRecord);
    if (!bytes) return std::nullopt;
    return ParseOwnerRecord(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

struct Choice {
    fs::path dir;
    bool mine = false;           // the record names this archive
    bool record_current = true;  // ... as it is now (else the record is written again)
    std::string notice;
};

std::string ListOf(const std::vector<fs::path>& dirs) {
    std::string list;
    for (std::size_t i = 0; i < dirs.size(); ++i) list += (i ? ", " : "") + PathToUtf8(dirs[i]);
    return list;
}

std::string NoticeFor(const std::vector<fs::path>& proven, const std::vector<fs::path>& unproven,
                      const fs::path& first) {
    std::string notice;
    if (proven.size() > 1) {
        notice = "several folders hold temporary copies made from this archive (" + ListOf(proven) +
                 "); none of them is taken. Move the right one to " + PathToUtf8(first) +
                 " or delete the others.";
    }
    if (!unproven.empty()) {
        if (!notice.empty()) notice += "\n";
        notice += "temporary copies in " + ListOf(unproven) +
                  " were made from an archive of the same name that is gone or has changed, "
                  "and nothing shows they were made from this one; they are left alone. "
                  "Delete them if they are not needed.";
    }
    return notice;
}

// Looks at temppacks/<name>, <name>~2, ... as they are now.
Choice Choose(const fs::path& root, const std::string& name, const Asker& asker) {
    std::vector<fs::path> proven;    // recorded for another path, but made from this file
    std::vector<fs::path> unproven;  // copies nothing shows to be this archive's
    std::optional<Choice> reusable;  // an empty folder this archive may take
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
        const auto record = ReadRecord(dir);
        const bool owner_exists = record && KindOf(PathFromUtf8(record->key)) != PathKind::Missing;
        const Ownership owner = JudgeOwner(record, asker.key, asker.identity, owner_exists);
        // A record is brought up to date only by an asker that knows what the archive is.
        const bool current =
            !asker.identity.known() || (record && record->identity == asker.identity);
        if (owner == Ownership::Mine) return {dir, true, current, ""};
        if (owner == Ownership::Foreign) continue;
        if (owner == Ownership::Moved) {
            proven.push_back(dir);
        } else if (HoldsCopies(dir)) {
            unproven.push_back(dir);
        } else if (!reusable) {
            reusable = Choice{dir, owner == Ownership::Changed, false, ""};
        }
    }
    Choice choice;
    if (proven.size() == 1) {
        choice = Choice{proven.front(), false, false, ""};
    } else if (reusable) {
        choice = *reusable;
    } else if (free_name) {
        choice.dir = *free_name;
    } else {
        choice.dir = Candidate(root, name, kMaxSameNameFolders + 1);
    }
    choice.notice = NoticeFor(proven, unproven, Candidate(root, name, 1));
    return choice;
}

Asker AskerOf(const ArchiveIndex& index) {
    return {ArchivePathKey(index.archive_path), index.identity};
}

TempFolder& Resolved(const ArchiveIndex& index, const fs::path& program_dir) {
    TempFolder& folder = index.temp_folder;
    if (folder.dir.empty() || folder.program_dir != program_dir ||
        folder.archive_path != index.archive_path || folder.identity != index.identity) {
        const Choice choice =
            Choose(program_dir / kTempRootName, FolderName(index), AskerOf(index));
        folder = TempFolder{program_dir,
                            index.archive_path,
                            index.identity,
                            choice.dir,
                            choice.mine && choice.record_current,
                            choice.notice};
    }
    return folder;
}

// Writes this archive's owner record into `dir`: in place of an earlier record, or as a
// new one that must not replace a record written meanwhile by someone else.
bool WriteOwner(const fs::path& dir, const Asker& asker, bool replace,
                const std::optional<ArchiveIdentity>& saving = std::nullopt) {
    const std::string text = FormatOwnerRecord({asker.key, asker.identity, saving});
    const ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const fs::path record = dir / kOwnerFileName;
    Pause("claim", dir);
    if (replace) {
        // A folder in the record's place cannot be renamed over: it is moved aside.
        if (KindOf(record) == PathKind::Directory) (void)RenameOver(record, dir / ".owner.damaged");
        return WriteFileAtomically(record, bytes).ok();
    }
    return CreateFileExclusively(record, bytes).ok();
}

// Makes `choice.dir` this archive's, under the lock. False when someone else got it first.
bool TakeFolder(const Choice& choice, const Asker& asker) {
    if (choice.mine && choice.record_current) return true;
    const fs::path& dir = choice.dir;
    if (KindOf(dir) == PathKind::Missing) {
        std::error_code ec;
        if (!fs::create_directory(dir, ec)) return false;  // also when something came meanwhile
        return WriteOwner(dir, asker, false);
    }
    return KindOf(dir) == PathKind::Directory && WriteOwner(dir, asker, true);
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
    const Asker asker = AskerOf(index);
    // Looked at again under the lock: another process may have claimed a folder meanwhile.
    for (int attempt = 0; attempt < 4; ++attempt) {
        Choice choice = Choose(root, FolderName(index), asker);
        if (!create && !choice.mine && !HoldsCopies(choice.dir)) {
            // The folder once chosen for reading went to another archive: stay on a free one.
            folder = TempFolder{program_dir, index.archive_path, index.identity, choice.dir,
                                false,       choice.notice};
            return true;
        }
        if (TakeFolder(choice, asker)) {
            folder = TempFolder{program_dir, index.archive_path, index.identity, choice.dir,
                                true,        choice.notice};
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

bool RecordSaving(const ArchiveIndex& index, const std::filesystem::path& program_dir,
                  const ArchiveIdentity& rebuilt) {
    if (!index.identity.known()) return true;  // nothing to tell the rebuilt file apart by
    if (!EnsureBlockTempDir(index, program_dir)) return false;
    const fs::path root = program_dir / kTempRootName;
    FileLock lock(root / kLockFileName);
    return lock.held() &&
           WriteOwner(BlockTempDir(index, program_dir), AskerOf(index), true, rebuilt);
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
        if (const auto gone = RemoveFolderEntry(entry); gone) {
            if (copy) ++removed;
        } else if (copy && failed.empty()) {
            failed = ErrorMessage("cannot delete", dir / PathFromUtf8(name), gone.error());
        }
        return true;
    });
    if (!failed.empty()) return MakeError(failed);
    return removed;
}

void RemoveStaleTempFiles(const ArchiveIndex& index, const std::filesystem::path& program_dir) {
    ForEachEntry(BlockTempDir(index, program_dir), [&](const FolderEntry& entry, const char* name) {
        if (IsStaleTempFile(name)) (void)RemoveFolderEntry(entry);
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
