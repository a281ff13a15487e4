/*
 * Applies a mod pack's frame entries to game archives, or takes them back out, deciding each frame
 * by comparing the SHA-256 of its current entry with the pack's new and original hashes. RunPack
 * opens the pack, CheckPack reads every entry and groups frames by archive file, then Run makes a
 * planning pass with archives opened read-only and, unless it is a dry run, a second pass that
 * writes. Within an archive, frames are sorted by block and frame and handled one block at a time.
 * Changed blocks go into a group of temporary copies that is committed and then saved into the
 * archive. Any failure before the save takes those copies back.
 */
#include <algorithm>
#include <map>

#include "GameFrames.h"
#include "archive/BlockWriter.h"
#include "archive/DurableFile.h"
#include "archive/LwCodec.h"
#include "archive/OriginalsStore.h"
#include "base/Utf8Path.h"
#include "browse/SaveOperation.h"
#include "modpack/EntryName.h"
#include "modpack/ModPack.h"
#include "modpack/PackReader.h"
#include "modpack/Sha256.h"

namespace tavrel {

namespace {

namespace fs = std::filesystem;

enum class Direction { Apply, Unapply };

// Example: 64, 32, Dxt1 gives "64 x 32 Dxt1".
std::string SizeText(std::int32_t w, std::int32_t h, PixelClass c) {
    return std::to_string(w) + " x " + std::to_string(h) + " " + PixelClassName(c);
}

// Why a frame that holds neither the pack's picture nor its original does so.
void ExplainConflict(const PackFrame& f, ByteView current, bool archive_replaced,
                     FrameOutcome& outcome) {
    const TextureInfo info = ReadTextureInfo(current);
    // A different size or pixel class is reported first; the archive-replaced reason is given only
    // when the shape matches the pack's picture.
    if (info.width != f.width || info.height != f.height || info.pixel_class != f.pixel_class) {
        outcome.problem = FrameProblem::DifferentSize;
        outcome.reason = "a different size: the frame is " +
                         SizeText(info.width, info.height, info.pixel_class) +
                         ", the pack's picture " + SizeText(f.width, f.height, f.pixel_class);
    } else if (archive_replaced) {
        outcome.problem = FrameProblem::GameUpdate;
        outcome.reason = "a game update: the archive was replaced since its originals were kept";
    } else {
        outcome.problem = FrameProblem::AnotherPicture;
        outcome.reason = "another picture: the frame was changed by another mod or a game update";
    }
}

// Holds one apply or unapply: CheckPack must run first to fill by_archive_, then Run(false) plans
// and Run(true) commits, both using this same object.
class PackRun {
public:
    PackRun(const ApplyRequest& request, Direction direction, PackReader& reader)
        : request_(request),
          direction_(direction),
          reader_(reader),
          codec_(LoadLwCodec(request.program_dir)) {}

    // Everything the pack holds is read and checked before any archive is touched.
    Result<void> CheckPack() {
        const auto& frames = reader_.manifest().frames;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const PackFrame& f = frames[i];
            // Reading every new entry, and every original the pack carries, here makes a broken
            // pack fail before any archive is opened for writing; the commit pass reads them
            // again.
            if (auto entry = reader_.NewEntry(f); !entry) return Fail(entry.error());
            if (!f.original_file.empty()) {
                if (auto entry = reader_.OriginalEntry(f); !entry) return Fail(entry.error());
            }
            auto path = ArchiveBelow(request_.res, f.archive);
            if (!path)
                return MakeError("manifest.json frames[" + std::to_string(i) +
                                 "]: " + ErrorText(path));
            // Two names of one file (a linked folder inside RES) are one archive, saved once.
            std::error_code ec;
            // If resolving fails, the path as given is the key, so two names of one file are then
            // treated as two archives.
            const fs::path real = fs::weakly_canonical(*path, ec);
            auto& group = by_archive_[PathIdentity(ec ? *path : real)];
            // The first manifest name seen for a file names it in messages and in report.saved.
            if (group.first.empty()) group.first = f.archive;
            group.second.push_back(i);
        }
        return {};
    }

    // One pass over every archive: `commit` false plans (and finds frames that do not exist),
    // true writes and saves.
    Result<ApplyReport> Run(bool commit) {
        ApplyReport report;
        // by_archive_ is a map, so archives run in key order; the first one that fails stops the
        // pass, and archives saved before it stay saved.
        for (auto& [key, group] : by_archive_) {
            auto& [name, frames] = group;
            // Sorted in place, so the commit pass sorts an already sorted list; the order lets
            // RunArchive cut the list into runs of one block.
            std::sort(frames.begin(), frames.end(), [&](std::size_t a, std::size_t b) {
                const auto& fa = reader_.manifest().frames[a];
                const auto& fb = reader_.manifest().frames[b];
                return std::tie(fa.block, fa.frame) < std::tie(fb.block, fb.frame);
            });
            auto done = RunArchive(name, frames, commit, report);
            if (!done) return Fail(done.error());
        }
        return report;
    }

private:
    // Lives for one RunArchive call; copies collects every block copy of this archive so they are
    // committed together.
    struct ArchiveState {
        ArchiveIndex index;
        bool archive_replaced = false;
        std::optional<OriginalsFolder> originals;
        AtomicWriteGroup copies;
        std::vector<std::uint32_t> blocks_written;
    };

    Result<void> RunArchive(const std::string& name, const std::vector<std::size_t>& frames,
                            bool commit, ApplyReport& report) {
        auto path = ArchiveBelow(request_.res, name);
        if (!path) return Fail(path.error());
        ArchiveState a;
        // The planning pass only reads; only the commit pass opens the archive for writing.
        auto opened =
            OpenArchive(a.index, *path, commit ? OpenMode::ReadWrite : OpenMode::ReadOnly);
        if (!opened) return MakeError(name + ": " + ErrorText(opened));
        // An entry count of 0 is how an unrecognised archive shows.
        if (a.index.entry_count == 0) return MakeError(name + ": not an archive the tool reads");
        a.archive_replaced = OriginalsOutdated(a.index, request_.program_dir);
        a.originals = FindOriginals(a.index, request_.program_dir);
        // Only the commit pass removes stale temp files, so planning leaves the disk as it was.
        if (commit) RemoveStaleTempFiles(a.index, request_.program_dir);
        // Temp copies the archive already has would be mixed with this run's copies, so no block
        // is read: every frame is reported Conflict or Left, both of which make Refused true.
        if (HasTempCopies(a.index, request_.program_dir, a.index.entry_count)) {
            for (const std::size_t i : frames) {
                report.frames.push_back(
                    {reader_.manifest().frames[i],
                     direction_ == Direction::Apply ? FrameAction::Conflict : FrameAction::Left,
                     "the archive has unsaved temporary copies of its own; "
                     "save or restore them first",
                     FrameProblem::UnsavedCopies});
                Tell(commit);
            }
            return {};
        }
        std::size_t at = 0;
        while (at < frames.size()) {
            const std::uint32_t block = reader_.manifest().frames[frames[at]].block;
            // Example: frames of blocks [2, 2, 5] give RunBlock for block 2 with two frames, then
            // block 5 with one.
            std::size_t end = at;
            while (end < frames.size() && reader_.manifest().frames[frames[end]].block == block)
                ++end;
            auto done = RunBlock(a, name, block, {frames.begin() + at, frames.begin() + end},
                                 commit, report);
            if (!done) return done;
            at = end;
        }
        // Nothing is saved in the planning pass or when no block changed.
        if (!commit || a.blocks_written.empty()) return {};
        if (auto committed = a.copies.Commit(); !committed) {
            DropCopies(a);
            return MakeError(name + ": " + ErrorText(committed));
        }
        // Every copy was written by this run from trees it read itself (an archive with
        // copies of its own was refused above): none is read and parsed again.
        CopyCheckRule check{codec_.get(), {}};
        check.written_here.assign(a.blocks_written.begin(), a.blocks_written.end());
        auto saved = SaveArchiveFiles(a.index, request_.program_dir, a.index.entry_count, check);
        // When the error comes after the archive itself was saved, the copies are kept and the
        // archive is still reported saved, with the error added.
        if (!saved && !ArchiveWasSaved(saved.error())) {
            DropCopies(a);
            return MakeError(name + ": " + SaveErrorText(saved.error()));
        }
        report.saved.push_back(name);
        if (!saved) return MakeError(name + " was saved, but: " + SaveErrorText(saved.error()));
        return {};
    }

    // After a failure: the copies this run wrote are taken back, so the archive stays as it was.
    void DropCopies(ArchiveState& a) {
        // The index's file may have been closed by the failed step; if it cannot be opened again,
        // nothing is deleted.
        if (!a.index.file_open() &&
            !OpenArchive(a.index, a.index.archive_path, OpenMode::ReadWrite).ok())
            return;
        (void)DeleteTempCopies(a.index, request_.program_dir, a.index.entry_count);
    }

    Result<void> RunBlock(ArchiveState& a, const std::string& name, std::uint32_t block,
                          const std::vector<std::size_t>& frames, bool commit,
                          ApplyReport& report) {
        // Blocks are numbered from 1, so block == entry_count is still valid.
        if (block > a.index.entry_count) {
            return MakeError(name + " block " + std::to_string(block) + " does not exist (the " +
                             "archive has " + std::to_string(a.index.entry_count) + ")");
        }
        auto tree = ReadSavedBlock(a.index, block, codec_.get());
        if (!tree) return MakeError(name + ": " + ErrorText(tree));
        std::optional<BlockTree> kept;  // the kept original block, for unapply
        // Cleared for every block so SameFrames never compares with the previous block's original.
        kept_bytes_.clear();
        // Only unapply with an originals folder reads the kept block; a missing or unreadable one
        // leaves kept empty and the pack's own copy is used instead.
        if (direction_ == Direction::Unapply && a.originals) {
            auto bytes = ReadKeptOriginal(*a.originals, block);
            if (bytes && *bytes) {
                // Copied before the move into ParsedBlock, so the raw bytes stay available for
                // writing back.
                kept_bytes_ = **bytes;
                kept = ParsedBlock(std::move(**bytes), codec_.get());
            }
        }
        for (const std::size_t i : frames) {
            const PackFrame& f = reader_.manifest().frames[i];
            const auto current = StoredEntry(*tree, f.frame);
            if (!current) {
                return MakeError(FrameName(f) + " does not exist (the block has " +
                                 std::to_string(FrameCount(*tree)) + " frames)");
            }
            // Starts as Conflict; Decide sets the actual action.
            FrameOutcome outcome{f, FrameAction::Conflict, {}};
            auto replacement = Decide(a, f, *current, kept ? &*kept : nullptr, commit, outcome);
            if (!replacement) return Fail(replacement.error());
            // Frame numbers are 1-based. A replacement is installed only in the commit pass and
            // only when Decide returned bytes.
            if (commit && *replacement &&
                !ReplaceFrameData(*tree, tree->frames[f.frame - 1], **replacement))
                return MakeError(FrameName(f) + ": the new entry cannot be installed");
            report.frames.push_back(std::move(outcome));
            Tell(commit);
        }
        // A block whose tree was not modified gets no copy.
        if (!commit || !tree->root.modified) return {};
        if (!EnsureBlockTempDir(a.index, request_.program_dir))
            return MakeError(name + ": cannot create " +
                             PathToUtf8(BlockTempDir(a.index, request_.program_dir)));
        const auto copy = BlockTempPath(a.index, request_.program_dir, block);
        // When every frame matches the kept original, its own bytes are written instead of the
        // re-encoded tree, so the block becomes exactly what it was; otherwise WriteBlockTemp
        // encodes the tree into the same group.
        Result<void> written = kept && SameFrames(*tree, *kept)
                                   ? a.copies.Add(copy, kept_bytes_)
                                   : WriteBlockTemp(*tree, copy, codec_.get(), &a.copies);
        if (!written) return MakeError(name + ": " + ErrorText(written));
        a.blocks_written.push_back(block);
        return {};
    }

    // The outcome for one frame, and the entry it gets when it is to change.
    Result<std::optional<Bytes>> Decide(const ArchiveState& a, const PackFrame& f, ByteView current,
                                        BlockTree* kept, bool commit, FrameOutcome& outcome) {
        // Apply: new hash means done; neither hash means a conflict, replaced only when forced and
        // chosen; original hash means replace when chosen. Unapply: original hash means done; a
        // hash other than new leaves it; otherwise it is restored from the kept block, or else
        // from the pack's original.
        const std::string sha = Sha256Hex(current);
        if (direction_ == Direction::Apply) {
            if (sha == f.new_sha256) {
                outcome.action = FrameAction::AlreadyApplied;
                return std::optional<Bytes>();
            }
            if (sha != f.original_sha256) {
                ExplainConflict(f, current, a.archive_replaced, outcome);
                // Force reaches only chosen frames, and a forced frame keeps the conflict reason
                // ExplainConflict wrote.
                const bool forced = request_.force && Chosen(f);
                outcome.action = forced ? FrameAction::Forced : FrameAction::Conflict;
                if (!forced) return std::optional<Bytes>();
            } else if (!Chosen(f)) {
                outcome.action = FrameAction::NotChosen;
                return std::optional<Bytes>();
            } else {
                outcome.action = FrameAction::Replace;
            }
            // The planning pass returns no bytes; CheckPack has already shown the entry can be
            // read.
            if (!commit) return std::optional<Bytes>();  // checked already; read when written
            auto entry = reader_.NewEntry(f);
            if (!entry) return Fail(entry.error());
            return std::optional<Bytes>(std::move(*entry));
        }
        if (sha == f.original_sha256) {
            outcome.action = FrameAction::AlreadyOriginal;
            return std::optional<Bytes>();
        }
        // Unapply's default: any path below that does not restore leaves the frame as it is.
        outcome.action = FrameAction::Left;
        if (sha != f.new_sha256) {
            outcome.problem = FrameProblem::ChangedSince;
            outcome.reason = "changed since the pack was applied";
            return std::optional<Bytes>();
        }
        // The kept block's entry is preferred to the pack's copy, but only when its hash equals
        // the pack's original hash.
        if (kept) {
            const auto original = StoredEntry(*kept, f.frame);
            if (original && Sha256Hex(*original) == f.original_sha256) {
                if (!Chosen(f)) return NotChosen(outcome);
                outcome.action = FrameAction::Restore;
                // Unlike the pack's original, this copy is returned in both passes; RunBlock
                // installs it only when committing.
                return std::optional<Bytes>(Bytes(original->begin(), original->end()));
            }
        }
        if (!f.original_file.empty()) {
            if (!Chosen(f)) return NotChosen(outcome);
            outcome.action = FrameAction::Restore;
            if (!commit) return std::optional<Bytes>();
            auto entry = reader_.OriginalEntry(f);
            if (!entry) return Fail(entry.error());
            return std::optional<Bytes>(std::move(*entry));
        }
        outcome.problem = FrameProblem::NoOriginal;
        outcome.reason = "no original is kept for it and the pack does not carry it";
        return std::optional<Bytes>();
    }

    // A frame that would change but was not chosen is left as it is; one that would not
    // change keeps its outcome (and a conflict its reason) either way.
    bool Chosen(const PackFrame& f) const {
        // With no chosen set, every frame counts as chosen.
        return !request_.chosen || request_.chosen->count(KeyOf(f)) != 0;
    }
    static Result<std::optional<Bytes>> NotChosen(FrameOutcome& outcome) {
        outcome.action = FrameAction::NotChosen;
        return std::optional<Bytes>();
    }

    // Tells the progress callback of one frame more, in the run that reports.
    void Tell(bool commit) {
        // Reports only in the pass that ends the run: the planning pass of a dry run, otherwise
        // the commit pass, so each frame is counted once.
        if (!request_.progress || commit == request_.dry_run) return;
        request_.progress(++told_, reader_.manifest().frames.size());
    }

    // True when every frame of `tree` is that of the kept original block: the block is then
    // written back as the original's own bytes, so the archive becomes byte for byte what it
    // was. `kept_bytes_` holds them.
    bool SameFrames(BlockTree& tree, BlockTree& kept) const {
        if (FrameCount(tree) != FrameCount(kept)) return false;
        for (std::uint32_t frame = 1; frame <= FrameCount(tree); ++frame) {
            const auto a = StoredEntry(tree, frame), b = StoredEntry(kept, frame);
            if (!a || !b || !std::equal(a->begin(), a->end(), b->begin(), b->end())) return false;
        }
        // Even when every frame matches, an empty kept_bytes_ means there are no bytes to write
        // back.
        return !kept_bytes_.empty();
    }

    const ApplyRequest& request_;
    Direction direction_;
    PackReader& reader_;
    std::unique_ptr<LwCodec> codec_;
    // The pack's frames by archive file: the name the pack first gives it, the frames.
    std::map<std::string, std::pair<std::string, std::vector<std::size_t>>> by_archive_;
    Bytes kept_bytes_;      // the kept original of the block at hand, for unapply
    std::size_t told_ = 0;  // frames told to the progress callback
};

// Errors the planning pass finds, such as a missing block or frame, end the run before any archive
// is opened for writing.
Result<ApplyReport> RunPack(const ApplyRequest& request, Direction direction) {
    auto reader = PackReader::Open(request.pack);
    if (!reader) return Fail(reader.error());
    PackRun run(request, direction, **reader);
    if (auto checked = run.CheckPack(); !checked) return Fail(checked.error());
    auto plan = run.Run(false);
    // A dry run returns the plan itself; a failed plan returns its error.
    if (!plan || request.dry_run) return plan;
    return run.Run(true);
}

}  // namespace

const char* FrameActionName(FrameAction action) {
    switch (action) {
        case FrameAction::Replace:
            return "apply";
        case FrameAction::AlreadyApplied:
            return "already applied";
        case FrameAction::Conflict:
            return "conflict";
        case FrameAction::Forced:
            return "forced";
        case FrameAction::Restore:
            return "restore";
        case FrameAction::AlreadyOriginal:
            return "already original";
        case FrameAction::Left:
            return "left";
        case FrameAction::NotChosen:
            return "not chosen";
    }
    // Only reached with a value outside the enumeration.
    return "";
}

// Uses the archive name as the manifest gives it, so a chosen set must use those names rather than
// resolved paths.
PackFrameKey KeyOf(const PackFrame& frame) { return {frame.archive, frame.block, frame.frame}; }

// Forced and NotChosen frames do not count; only Conflict and Left do.
bool ApplyReport::Refused() const {
    return std::any_of(frames.begin(), frames.end(), [](const FrameOutcome& f) {
        return f.action == FrameAction::Conflict || f.action == FrameAction::Left;
    });
}

Result<ApplyReport> ApplyPack(const ApplyRequest& request) {
    return RunPack(request, Direction::Apply);
}

Result<ApplyReport> UnapplyPack(const ApplyRequest& request) {
    return RunPack(request, Direction::Unapply);
}

}  // namespace tavrel
