/*
 * Builds a mod pack from the archives under a game folder by comparing each block with an
 * original: the originals kept from the first save, or the same archive in an untouched folder.
 * MakePack feeds each archive name, in sorted order, to one PackBuilder. For each changed frame it
 * writes the new entry's file, and optionally the original, into a PackWriter and records a
 * PackFrame; Write then adds the manifest and writes the pack. Problems with one archive or frame
 * become notes, while read failures and the frame limit stop the whole pack.
 */
#include <cstdio>

#include "GameFrames.h"
#include "archive/LwCodec.h"
#include "archive/OriginalsStore.h"
#include "base/Utf8Path.h"
#include "modpack/FrameFile.h"
#include "modpack/ModPack.h"
#include "modpack/PackWriter.h"
#include "modpack/Sha256.h"

namespace tavrel {

namespace {

std::string FrameFileName(const std::string& folder, const std::string& archive,
                          std::uint32_t block, std::uint32_t frame, const std::string& extension) {
    char name[32];
    // Block and frame are zero-padded to five digits: block 3 frame 12 of "a.bin" gives
    // "frames/a.bin/00003_00012.dds". Larger numbers just grow wider, and 32 bytes hold two full
    // 32-bit values.
    std::snprintf(name, sizeof name, "%05u_%05u", block, frame);
    return folder + "/" + archive + "/" + name + extension;
}

class PackBuilder {
public:
    // The request is held by reference and must outlive the builder, as it does in MakePack.
    explicit PackBuilder(const PackRequest& request)
        : request_(request), codec_(LoadLwCodec(request.program_dir)) {
        manifest_.title = request.title;
        manifest_.author = request.author;
        manifest_.tool = "Tavrel 1.0";
    }

    Result<void> AddArchive(const std::string& name) {
        ArchiveIndex index;
        if (auto opened = OpenArchive(index, request_.res / PathFromUtf8(name), OpenMode::ReadOnly);
            !opened)
            return PassOver(name + ": " + ErrorText(opened));
        // An archive with no blocks contributes nothing and is not counted.
        if (index.entry_count == 0) return {};
        // Only saved blocks are compared, so pending temporary copies are noted rather than
        // packed.
        if (HasTempCopies(index, request_.program_dir, index.entry_count))
            Note(name + ": its unsaved temporary copies are not in the pack");
        const std::size_t before = manifest_.frames.size();
        auto added =
            request_.against.empty() ? AgainstKept(index, name) : AgainstPristine(index, name);
        if (!added) return added;
        // An archive is counted only when it added at least one frame.
        if (manifest_.frames.size() > before) ++report_.archives;
        return {};
    }

    Result<PackReport> Write() {
        // An empty pack is an error; without --against the message explains that kept originals
        // only cover changes made after the first save.
        if (manifest_.frames.empty())
            return MakeError(
                "nothing under " + PathToUtf8(request_.res) +
                " differs from its originals; no pack was written" +
                (request_.against.empty()
                     ? " (originals are kept from the first save on; for a mod made before, "
                       "compare with an untouched game folder: --against PRISTINE_RES)"
                     : ""));
        const std::string text = ManifestText(manifest_);
        // The manifest is added after every frame file, once all PackFrames are known.
        auto added =
            writer_.Add(kManifestName,
                        ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        if (!added) return Fail(added.error());
        if (auto written = writer_.WriteTo(request_.out); !written) return Fail(written.error());
        report_.frames = manifest_.frames.size();
        return report_;
    }

private:
    void Note(const std::string& text) { report_.notes.push_back(text); }
    // Notes why an archive or frame is passed over, and goes on.
    Result<void> PassOver(const std::string& text) {
        Note(text);
        return {};
    }

    Result<void> AgainstKept(const ArchiveIndex& index, const std::string& name) {
        const auto folder = FindOriginals(index, request_.program_dir);
        if (!folder) {
            if (OriginalsOutdated(index, request_.program_dir))
                Note(name +
                     ": the archive was replaced since its originals were kept (a game "
                     "update?); pack it with --against");
            return {};
        }
        for (const std::uint32_t block : ListKeptOriginals(*folder, index.entry_count)) {
            auto original = ReadKeptOriginal(*folder, block);
            // A read error and an absent kept original both stop the pack, because the block's
            // changes could not be compared.
            if (!original || !*original)
                return MakeError(name + " block " + std::to_string(block) +
                                 ": the kept original cannot be read");
            auto added = AddBlock(index, name, block, std::move(**original));
            if (!added) return added;
        }
        return {};
    }

    Result<void> AgainstPristine(const ArchiveIndex& index, const std::string& name) {
        ArchiveIndex pristine;
        const auto path = request_.against / PathFromUtf8(name);
        if (auto opened = OpenArchive(pristine, path, OpenMode::ReadOnly); !opened)
            return PassOver(name + ": not in " + PathToUtf8(request_.against));
        if (pristine.entry_count != index.entry_count)
            Note(name + ": " + std::to_string(index.entry_count) + " blocks against " +
                 std::to_string(pristine.entry_count) + " in the untouched folder");
        // Blocks past the shorter archive's count are not compared; the count difference is only
        // noted above.
        const std::uint32_t blocks = std::min(pristine.entry_count, index.entry_count);
        for (std::uint32_t block = 1; block <= blocks; ++block) {
            auto original = ReadBlockWithCopyAt(pristine, std::filesystem::path(), block);
            if (!original) return MakeError(name + " (untouched): " + ErrorText(original));
            auto added = AddBlock(index, name, block, original->bytes.ToBytes());
            if (!added) return added;
        }
        return {};
    }

    // The frames of `block` whose stored entries differ from those of `original`.
    Result<void> AddBlock(const ArchiveIndex& index, const std::string& name, std::uint32_t block,
                          Bytes original) {
        auto current = ReadBlockWithCopyAt(index, std::filesystem::path(), block);
        if (!current) return MakeError(name + ": " + ErrorText(current));
        // Identical block bytes skip parsing; otherwise both blocks are parsed and compared frame
        // by frame.
        if (current->bytes == original) return {};
        BlockTree before = ParsedBlock(std::move(original), codec_.get());
        BlockTree now;
        ParseBlock(now, std::move(current->bytes), codec_.get());
        if (FrameCount(before) != FrameCount(now))
            Note(name + " block " + std::to_string(block) + ": " + std::to_string(FrameCount(now)) +
                 " frames against " + std::to_string(FrameCount(before)) + " originally");
        const std::uint32_t frames = std::min(FrameCount(before), FrameCount(now));
        for (std::uint32_t frame = 1; frame <= frames; ++frame) {
            const auto old_entry = StoredEntry(before, frame);
            const auto new_entry = StoredEntry(now, frame);
            // A frame missing from either tree, or with identical stored bytes, is not packed.
            if (!old_entry || !new_entry ||
                std::equal(old_entry->begin(), old_entry->end(), new_entry->begin(),
                           new_entry->end()))
                continue;
            auto added = AddFrame(name, block, frame, *old_entry, *new_entry);
            if (!added) return added;
        }
        return {};
    }

    Result<void> AddFrame(const std::string& name, std::uint32_t block, std::uint32_t frame,
                          ByteView original, ByteView entry) {
        // Checked before adding, so the manifest never holds more than kMaxPackFrames and
        // ParseManifest accepts its length.
        if (manifest_.frames.size() >= kMaxPackFrames)
            return MakeError("more than " + std::to_string(kMaxPackFrames) + " changed frames");
        const TextureInfo info = ReadTextureInfo(entry);
        if (entry.size() < static_cast<std::size_t>(info.header_length)) {
            return PassOver(name + " block " + std::to_string(block) + " frame " +
                            std::to_string(frame) + ": shorter than its header; not packed");
        }
        PackFrame f;
        f.archive = name;
        f.block = block;
        f.frame = frame;
        f.width = info.width;
        f.height = info.height;
        f.pixel_class = info.pixel_class;
        // The header is copied into the manifest so EntryOfFile can rebuild the entry from the
        // file's payload.
        f.header.assign(entry.begin(), entry.begin() + info.header_length);
        f.size = entry.size();
        f.original_sha256 = Sha256Hex(original);
        f.new_sha256 = Sha256Hex(entry);
        f.original_size = original.size();
        // FileOfEntry chooses the file form: a .dds when the data is an exact mip chain, otherwise
        // an .entry of the bytes after the header; its level count goes to the manifest.
        FrameFile file = FileOfEntry(entry);
        f.levels = file.levels;
        f.file = FrameFileName("frames", name, block, frame, file.extension);
        if (auto added = writer_.Add(f.file, file.bytes); !added) return added;
        if (request_.with_originals) {
            // The original is always stored whole, header included, as an .entry file.
            f.original_file = FrameFileName("originals", name, block, frame, ".entry");
            if (auto added = writer_.Add(f.original_file, original); !added) return added;
        }
        manifest_.frames.push_back(std::move(f));
        return {};
    }

    const PackRequest& request_;
    std::unique_ptr<LwCodec> codec_;
    PackManifest manifest_;
    PackWriter writer_;
    PackReport report_;
};

}  // namespace

Result<PackReport> MakePack(const PackRequest& request) {
    PackBuilder builder(request);
    for (const std::string& name : ArchivesBelow(request.res)) {
        auto added = builder.AddArchive(name);
        if (!added) return Fail(added.error());
    }
    return builder.Write();
}

}  // namespace tavrel
