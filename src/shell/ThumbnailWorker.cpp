/*
 * Serves thumbnail requests on a thread of its own. Run pops the newest request, and Serve checks
 * it against the current source generation. Serve then gets the parsed block through Block, which
 * reopens the archive with OpenSource when it is closed, and emits the decoded, scaled picture
 * with its facts. The window hands over new sources and forgotten blocks under mutex_, and
 * TakeSource applies them at the start of each request; every other member is used by the thread
 * alone. The archive handle is closed whenever the queue is empty.
 */
#include "ThumbnailWorker.h"

#include <algorithm>

#include "PictureImage.h"
#include "archive/DurableFile.h"
#include "archive/LwCodec.h"
#include "browse/FrameAccess.h"
#include "texture/Picture.h"

namespace tavrel::shell {
namespace {

// The picture scaled to fit kSide x kSide, alpha left out as the view leaves it out at first.
QImage ScaledThumbnail(const Picture& picture, int side) {
    const QImage full = OpaqueImage(picture);
    // Pictures already within side x side are returned at full size, never enlarged. Larger ones
    // keep their aspect ratio: 256 x 128 becomes 96 x 48.
    if (picture.width <= side && picture.height <= side) return full.copy();
    return full.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

ThumbnailSource SourceOf(const ArchiveIndex& index, const std::filesystem::path& program_dir,
                         std::uint64_t generation) {
    ThumbnailSource source;
    source.generation = generation;
    source.program_dir = program_dir;
    // An archive that is not open or has no entries gives a source with an empty archive path,
    // which TakeSource treats as nothing to read.
    if (!index.file_open() || index.entry_count == 0) return source;
    source.archive = index.archive_path;
    source.archive_name = index.archive_name;
    source.identity = index.identity;
    source.entry_offsets = index.entry_offsets;
    source.entry_sizes = index.entry_sizes;
    // Must run before temp_folder is copied on the next line, so the worker looks in the same
    // folder as the window.
    BlockTempDir(index, program_dir);  // settles the folder of the copies
    source.temp_folder = index.temp_folder;
    return source;
}

ThumbnailWorker::ThumbnailWorker(QObject* parent) : QObject(parent) {
    qRegisterMetaType<ThumbnailFacts>();
    // The lambda uses `this`, so the thread starts last, once every member it reads exists. The
    // destructor stops the thread and joins it before any member is destroyed.
    thread_.reset(QThread::create([this] { Run(stop_.get_token()); }));
    thread_->setObjectName(QStringLiteral("thumbnails"));
    thread_->start();
}

ThumbnailWorker::~ThumbnailWorker() {
    stop_.request_stop();
    thread_->wait();
}

void ThumbnailWorker::SetSource(ThumbnailSource source) {
    // The queue has its own lock and is cleared outside mutex_. Requests of the old generation
    // that slip in afterwards are still rejected by Serve.
    queue_.Clear();
    std::lock_guard lock(mutex_);
    next_source_ = std::move(source);
    forgotten_.clear();
}

void ThumbnailWorker::Forget(std::uint32_t block) {
    std::lock_guard lock(mutex_);
    forgotten_.push_back(block);
}

void ThumbnailWorker::Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::optional<ThumbnailRequest> request = queue_.Pop(stop);
        // Pop returns nullopt only when stop was requested.
        if (!request) break;
        try {
            Serve(*request);
        } catch (const std::bad_alloc&) {
            block_.reset();  // a picture too large for this machine stays without thumbnail
        }
        // Nothing waits: the archive is let go, so that a save can put a new one in place.
        if (queue_.Size() == 0) CloseArchive(index_);
    }
}

// Takes a new source or forgotten blocks; false when there is no archive to read.
bool ThumbnailWorker::TakeSource() {
    std::lock_guard lock(mutex_);
    // A new source drops the open handle and the cached block, since both belong to the old
    // archive. The codec is loaded once and kept across sources.
    if (next_source_) {
        source_ = std::move(*next_source_);
        next_source_.reset();
        CloseArchive(index_);
        block_.reset();
        if (!codec_ && !source_.program_dir.empty()) codec_ = LoadLwCodec(source_.program_dir);
    }
    // Only one block is ever cached, so a forgotten block matters only when it is that one; the
    // rest of the list can simply be cleared.
    if (block_ && std::ranges::find(forgotten_, block_->block) != forgotten_.end()) block_.reset();
    forgotten_.clear();
    return !source_.archive.empty();
}

// Opens the source's archive for reading, without a lock (the window holds it), and only
// when it is still the file the window opened.
bool ThumbnailWorker::OpenSource() {
    auto opened = OpenFile(source_.archive, FileAccess::Read);
    if (!opened) return false;
    FileDescriptor file = std::move(*opened);
    const auto stat = StatFile(file.get());
    if (!stat || !stat->regular) return false;
    const FileStatus& status = *stat;
    const ArchiveIdentity& id = source_.identity;
    // A size other than the one recorded means the file is not the one the window opened. Device
    // and file id are compared only when both sides know them.
    if (status.size != id.size) return false;
    if (id.known() && status.file_id != 0 &&
        (status.device != id.device || status.file_id != id.file_id))
        return false;
    index_.file = std::move(file);
    index_.archive_path = source_.archive;
    index_.archive_name = source_.archive_name;
    index_.file_length = status.size;
    index_.identity = id;
    index_.entry_offsets = source_.entry_offsets;
    index_.entry_sizes = source_.entry_sizes;
    // entry_count follows the offsets table, and Block relies on it for its 1-based range check.
    index_.entry_count = static_cast<std::uint32_t>(source_.entry_offsets.size());
    index_.temp_folder = source_.temp_folder;
    return true;
}

ThumbnailWorker::ReadBlock* ThumbnailWorker::Block(std::uint32_t block) {
    // Only the last block is cached: asking for block 5, then 6, then 5 again parses block 5
    // twice.
    if (block_ && block_->block == block) return &*block_;
    block_.reset();
    if (!index_.file_open() && !OpenSource()) return nullptr;
    if (block < 1 || block > index_.entry_count) return nullptr;
    auto read =
        ReadBlockWithCopyAt(index_, BlockTempPath(index_, source_.program_dir, block), block);
    if (!read) return nullptr;
    block_.emplace();
    block_->block = block;
    // from_copy later decides whether Serve compares the frame with the archive's own block.
    block_->from_copy = read->from_temp;
    ParseBlock(block_->tree, std::move(read->bytes), codec_.get());
    return &*block_;
}

// Whether frame `frame`, as `entry`, differs from the same frame of the archive's own block.
bool ThumbnailWorker::FrameChanged(ReadBlock& read, std::uint32_t frame, ByteView entry) {
    // The archive's own block is parsed at most once per cached block. If it cannot be read, the
    // empty tree has no leaf and the frame counts as changed.
    if (!read.original) {
        read.original.emplace();
        auto original = ReadArchiveEntry(index_, read.block);
        if (original) ParseBlock(*read.original, std::move(*original), codec_.get());
    }
    ResourceNode* leaf = FrameLeaf(*read.original, frame);
    if (leaf == nullptr) return true;
    ReadLeafTextureInfo(*leaf);
    const ByteView before = LeafEntry(*leaf);
    // The comparison is byte for byte, so any difference in the entry marks the frame as changed.
    return !std::ranges::equal(before, entry);
}

void ThumbnailWorker::Serve(ThumbnailRequest& request) {
    if (!TakeSource()) return;
    const std::uint64_t generation = source_.generation;
    if (request.generation != generation) return;  // asked of an archive no longer shown
    const ThumbnailKey key = request.key;
    ThumbnailFacts facts;
    QImage image;
    if (ReadBlock* read = Block(key.block)) {
        facts.frame_count = static_cast<std::uint32_t>(read->tree.frames.size());
        ResourceNode* leaf = FrameLeaf(read->tree, key.frame);
        if (leaf != nullptr) {
            ReadLeafTextureInfo(*leaf);
            const ByteView entry =
                request.entry.empty() ? LeafEntry(*leaf) : ByteView(request.entry);
            const TextureInfo info = ReadTextureInfo(entry);
            facts.readable = true;
            facts.width = info.width;
            facts.height = info.height;
            facts.pixel_class = info.pixel_class;
            // Only an in-memory entry or a block copy can differ from the archive; a block read
            // straight from the archive needs no comparison.
            if (!request.entry.empty() || read->from_copy)
                facts.changed = FrameChanged(*read, key.frame, entry);
            Picture picture;
            if (DecodeEntryInto(entry, info, picture) && !picture.empty())
                image = ScaledThumbnail(picture, kSide);
        }
    }
    // Reached for every request of the current generation, even when nothing could be read. In
    // that case the image is null and readable is false, so the window still learns the request
    // was served.
    emit thumbnailReady(generation, key.block, key.frame, image, facts);
}

}  // namespace tavrel::shell
