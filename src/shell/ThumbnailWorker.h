#pragma once

#include <QImage>
#include <QObject>
#include <QThread>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "ThumbnailQueue.h"
#include "archive/ArchiveIndex.h"
#include "archive/ResourceTree.h"
#include "format/TextureInfo.h"

namespace tavrel {
class LwCodec;
}

namespace tavrel::shell {

// Where the thumbnails come from: the archive the window shows as the window opened it (its
// file, entry table and the folder of its block copies). A new generation makes every
// earlier request and result stale.
struct ThumbnailSource {
    std::filesystem::path archive;  // empty: nothing to read
    std::string archive_name;
    std::filesystem::path program_dir;
    ArchiveIdentity identity;
    std::vector<std::uint32_t> entry_offsets;
    std::vector<std::uint32_t> entry_sizes;
    TempFolder temp_folder;
    std::uint64_t generation = 0;
};

// The source of the archive `index` (an open archive of the window).
ThumbnailSource SourceOf(const ArchiveIndex& index, const std::filesystem::path& program_dir,
                         std::uint64_t generation);

// What was learnt about a frame while its thumbnail was made.
struct ThumbnailFacts {
    bool readable = false;  // the block was read and holds the frame
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelClass pixel_class = PixelClass::Dxt5;
    std::uint32_t frame_count = 0;  // frames of the block
    bool changed = false;           // its block copy holds other bytes than the archive
};

// Makes the overview's thumbnails on a thread of its own (a QThread that serves the queue
// until the worker is destroyed). It reads the archive through a
// read-only handle of its own (opened beside the window's, never taking a lock, and closed
// whenever no request waits, so a save is never held up by it; a file that is no longer the
// one the window opened is not read), parses each block once and keeps the last one,
// decodes the frame and scales it to at most kSide pixels. Requests are served newest first
// (ThumbnailQueue); each result arrives on the owner's thread through thumbnailReady.
class ThumbnailWorker : public QObject {
    Q_OBJECT
public:
    static constexpr int kSide = 96;

    explicit ThumbnailWorker(QObject* parent = nullptr);
    ~ThumbnailWorker() override;  // stops the thread and waits for it

    // The archive to read from now: waiting requests are dropped, blocks read so far too.
    void SetSource(ThumbnailSource source);
    // Block `block` changed on disk (a copy written or removed): it is read again.
    void Forget(std::uint32_t block);
    ThumbnailQueue& Queue() { return queue_; }

signals:
    // `image` is null when the frame cannot be shown.
    void thumbnailReady(quint64 generation, quint32 block, quint32 frame, const QImage& image,
                        const tavrel::shell::ThumbnailFacts& facts);

private:
    struct ReadBlock {
        std::uint32_t block = 0;
        bool from_copy = false;
        BlockTree tree;
        std::optional<BlockTree> original;  // the archive's own block, parsed when asked for
    };

    void Run(std::stop_token stop);
    void Serve(ThumbnailRequest& request);
    bool TakeSource();
    bool OpenSource();
    ReadBlock* Block(std::uint32_t block);
    bool FrameChanged(ReadBlock& read, std::uint32_t frame, ByteView entry);

    std::mutex mutex_;  // guards the two fields below
    std::optional<ThumbnailSource> next_source_;
    std::vector<std::uint32_t> forgotten_;

    // Touched by the thread alone.
    ThumbnailSource source_;
    ArchiveIndex index_;
    std::unique_ptr<LwCodec> codec_;
    std::optional<ReadBlock> block_;

    ThumbnailQueue queue_;
    std::stop_source stop_;            // asks the thread to end; wakes a wait for requests
    std::unique_ptr<QThread> thread_;  // last: started when everything it uses exists
};

}  // namespace tavrel::shell

Q_DECLARE_METATYPE(tavrel::shell::ThumbnailFacts)
