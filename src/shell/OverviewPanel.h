#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "ThumbnailWorker.h"

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTabWidget;

namespace tavrel::shell {

struct ShellContext;

// The overview beside the picture: on its first tab the frames of the current block, on its
// second the first picture of every block of the archive, each as a thumbnail with its size
// and pixel class under it. A click goes there; the frame shown is outlined; frames (and
// blocks) with changes Save has not yet written carry the tree's mark (" ●", bold). Two
// filters keep the thumbnails of one pixel class and of one range of sizes.
//
// Thumbnails are made by a ThumbnailWorker, only for what is in sight, the newest request
// first, and kept within kCacheBytes; the panel itself never decodes a picture.
class OverviewPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype kCacheBytes = qsizetype{48} << 20;
    static constexpr int kCellWidth = 128;
    static constexpr int kCellHeight = ThumbnailWorker::kSide + 48;

    explicit OverviewPanel(ShellContext& ctx, QWidget* parent = nullptr);
    ~OverviewPanel() override;  // the thumbnail thread ends first

    // Follows the session: another archive, block or frame, a changed frame, and with
    // `look_at_copies` block copies written or removed (one listing of their folder). Cheap
    // when nothing changed; while hidden it waits until shown, while a batch owns the block
    // tree until the batch has ended.
    void Refresh(bool look_at_copies = true);
    // Sends the requests of the thumbnails in sight that are not at hand (coalesced: at most
    // once per turn of the event loop).
    void ScheduleRequests();
    // No thumbnail in sight is waiting to be made.
    bool Settled() const { return requested_.isEmpty() && !requests_scheduled_; }

    QTabWidget* Tabs() const { return tabs_; }
    QListWidget* FrameList() const { return frames_; }
    QListWidget* BlockList() const { return blocks_; }
    QComboBox* ClassFilter() const { return class_filter_; }
    QComboBox* SizeFilter() const { return size_filter_; }
    ThumbnailWorker& Worker() const { return *worker_; }
    // The thumbnail at hand for `key`, or nullptr.
    const QImage* Thumbnail(ThumbnailKey key) const;
    qsizetype CachedBytes() const { return cache_.totalCost(); }
    // Requests sent so far (for the tests and the benchmark).
    std::uint64_t RequestsSent() const { return requests_sent_; }

signals:
    void navigated();  // a click moved to another frame or block

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnThumbnail(quint64 generation, quint32 block, quint32 frame, const QImage& image,
                     const ThumbnailFacts& facts);
    void OnItemChosen(QListWidgetItem* item);
    void SendRequests();
    bool FollowArchive();
    bool FollowBlock();
    bool FollowCopies();
    // The window's block tree may be read: no batch owns it.
    bool TreeReadable() const;
    void Invalidate(ThumbnailKey key);
    void InvalidateBlock(std::uint32_t block);
    void UpdateItem(QListWidgetItem* item);
    void UpdateMarks();
    void ApplyFilter();
    bool PassesFilter(const ThumbnailFacts* facts) const;
    const ThumbnailFacts* Facts(ThumbnailKey key) const;
    bool Pending(ThumbnailKey key) const;
    ThumbnailRequest MakeRequest(ThumbnailKey key) const;
    void RetranslateUi();

    ShellContext& ctx_;
    QTabWidget* tabs_ = nullptr;
    QListWidget* frames_ = nullptr;
    QListWidget* blocks_ = nullptr;
    QLabel* class_label_ = nullptr;
    QLabel* size_label_ = nullptr;
    QComboBox* class_filter_ = nullptr;
    QComboBox* size_filter_ = nullptr;
    ThumbnailWorker* worker_ = nullptr;

    std::uint64_t generation_ = 0;
    std::filesystem::path archive_;  // the archive listed; empty for none
    ArchiveIdentity identity_;
    bool batch_was_active_ = false;
    std::uint32_t listed_block_ = 0;  // the block whose frames tab 1 lists
    // Per frame of that block: where its bytes are in memory and whether they changed, so a
    // replaced frame is made again.
    std::vector<std::pair<const void*, bool>> stamps_;
    std::vector<std::uint32_t> copies_;  // blocks with temporary copies
    QCache<quint64, QImage> cache_;
    QHash<quint64, ThumbnailFacts> facts_;
    QSet<quint64> requested_;
    bool requests_scheduled_ = false;
    bool stale_ = true;                        // a Refresh was skipped while hidden
    std::array<std::uint32_t, 5> marks_of_{};  // the state the marks were last set for
    std::uint64_t requests_sent_ = 0;
};

}  // namespace tavrel::shell
