/*
 * Shows a thumbnail overview of the open archive in two tabs: the frames of the block loaded in
 * the tree, and one cell per block drawn from that block's frame 1. Refresh follows the session.
 * FollowArchive starts afresh under a new generation when the archive's path or identity changes
 * or a batch has ended. FollowBlock relists the frames or invalidates those whose bytes changed,
 * and FollowCopies invalidates blocks whose copy appeared or vanished. SendRequests queues the
 * uncached cells in sight to the ThumbnailWorker, and results come back through OnThumbnail, where
 * those of an older generation are dropped. Images sit in a QCache costed in bytes and per-frame
 * facts sit in facts_, and both feed the delegate's painting, the labels and the format and size
 * filters.
 */
#include "OverviewPanel.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ShellContext.h"
#include "browse/Browsing.h"
#include "browse/FrameAccess.h"

namespace tavrel::shell {
namespace {

// kKeyRole holds the item's packed block and frame key. kCurrentRole is true on the cell of the
// frame on show.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kCurrentRole = Qt::UserRole + 1;
constexpr int kHeaderBytes = 24;  // enough of an entry for ReadTextureInfo

quint64 KeyOf(const QListWidgetItem* item) { return item->data(kKeyRole).toULongLong(); }

// Reads the upper 32 bits as the block and the lower 32 bits as the frame, so 0x0000000300000005
// gives block 3, frame 5.
ThumbnailKey Unpacked(quint64 packed) {
    return {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
}

// Paints a cell: the thumbnail centred above its label (a grey box until it arrives, nothing
// for a frame that cannot be shown), and an outline around the frame shown.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    ThumbnailDelegate(const OverviewPanel& panel, QObject* parent)
        : QStyledItemDelegate(parent), panel_(panel) {}

    // Every cell has the same fixed size, which matches the grid size and the uniform item sizes
    // set in MakeList.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {OverviewPanel::kCellWidth, OverviewPanel::kCellHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        // The cell is inset by 2 pixels, and the square box of kSide is centred across it, 2
        // pixels below its top. For a cell 100 wide and a side of 64, the box starts 18 pixels in.
        const QRect cell = option.rect.adjusted(2, 2, -2, -2);
        const int side = ThumbnailWorker::kSide;
        const QRect box(cell.left() + (cell.width() - side) / 2, cell.top() + 2, side, side);
        const QImage* image = panel_.Thumbnail(Unpacked(index.data(kKeyRole).toULongLong()));
        // No cached image means the thumbnail has not arrived or was evicted. A null image marks a
        // frame that cannot be shown, and nothing is drawn for it.
        if (image == nullptr) {
            painter->fillRect(box, option.palette.alternateBase());  // on its way
        } else if (!image->isNull()) {
            // Small pictures are drawn larger, pixel by pixel, so that they can be made out.
            const QSize size = image->size().scaled(box.size(), Qt::KeepAspectRatio);
            const QRect target(box.left() + (side - size.width()) / 2,
                               box.top() + (side - size.height()) / 2, size.width(), size.height());
            painter->drawImage(target, *image);
        }
        const QRect text(cell.left(), box.bottom() + 3, cell.width(),
                         cell.bottom() - box.bottom() - 3);
        QFont font = option.font;
        // Only the boldness comes from the item's font, where UpdateItem sets it for pending
        // changes. The rest of the font comes from the view.
        font.setBold(index.data(Qt::FontRole).value<QFont>().bold());
        painter->setFont(font);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                          index.data(Qt::DisplayRole).toString());
        // The frame on show gets a thick highlight outline. Other cells get a thin outline on
        // hover, which needs the mouse tracking set in MakeList.
        if (index.data(kCurrentRole).toBool()) {
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 3));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(cell.adjusted(1, 1, -1, -1));
        } else if (option.state & QStyle::State_MouseOver) {
            painter->setPen(option.palette.color(QPalette::Mid));
            painter->drawRect(cell.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    const OverviewPanel& panel_;
};

QListWidget* MakeList(const OverviewPanel& panel, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setViewMode(QListView::IconMode);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setUniformItemSizes(true);
    list->setGridSize({OverviewPanel::kCellWidth, OverviewPanel::kCellHeight});
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMouseTracking(true);
    list->setItemDelegate(new ThumbnailDelegate(panel, list));
    // One scroll step moves a quarter of a cell.
    list->verticalScrollBar()->setSingleStep(OverviewPanel::kCellHeight / 4);
    return list;
}

// The frame's header as the window's tree holds it (a few bytes: nothing is decoded).
std::optional<TextureInfo> LeafInfo(const ResourceNode& leaf) {
    // Data under 8 bytes has no header to read. Otherwise at most kHeaderBytes bytes are handed to
    // ReadTextureInfo.
    if (leaf.data.size() < 8) return std::nullopt;
    return ReadTextureInfo(
        ByteView(leaf.data.data(), std::min<std::size_t>(leaf.data.size(), kHeaderBytes)));
}

}  // namespace

OverviewPanel::OverviewPanel(ShellContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("overview"));
    // The cost unit is bytes, because OnThumbnail passes each image's size in bytes as its cost.
    cache_.setMaxCost(kCacheBytes);
    worker_ = new ThumbnailWorker(this);
    // A queued connection makes results arrive through the event loop and not inside the worker's
    // emit.
    connect(worker_, &ThumbnailWorker::thumbnailReady, this, &OverviewPanel::OnThumbnail,
            Qt::QueuedConnection);

    tabs_ = new QTabWidget(this);
    frames_ = MakeList(*this, tabs_);
    frames_->setObjectName(QStringLiteral("overviewFrames"));
    blocks_ = MakeList(*this, tabs_);
    blocks_->setObjectName(QStringLiteral("overviewBlocks"));
    tabs_->addTab(frames_, QString());
    tabs_->addTab(blocks_, QString());

    class_label_ = new QLabel(this);
    size_label_ = new QLabel(this);
    class_filter_ = new QComboBox(this);
    class_filter_->setObjectName(QStringLiteral("classFilter"));
    size_filter_ = new QComboBox(this);
    size_filter_->setObjectName(QStringLiteral("sizeFilter"));
    // Each combo gets four entries whose texts RetranslateUi sets, and PassesFilter relies on
    // their index order.
    for (int i = 0; i < 4; ++i) {
        class_filter_->addItem(QString());
        size_filter_->addItem(QString());
    }
    auto* filters = new QHBoxLayout;
    filters->addWidget(class_label_);
    filters->addWidget(class_filter_, 1);
    filters->addWidget(size_label_);
    filters->addWidget(size_filter_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filters);
    layout->addWidget(tabs_, 1);
    RetranslateUi();

    // A scroll, a change of scroll range or a tab switch brings other cells into sight, so each of
    // them schedules new requests.
    for (QListWidget* list : {frames_, blocks_}) {
        connect(list, &QListWidget::itemClicked, this, &OverviewPanel::OnItemChosen);
        connect(list, &QListWidget::itemActivated, this, &OverviewPanel::OnItemChosen);
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &OverviewPanel::ScheduleRequests);
        connect(list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                &OverviewPanel::ScheduleRequests);
    }
    connect(tabs_, &QTabWidget::currentChanged, this, &OverviewPanel::ScheduleRequests);
    connect(class_filter_, &QComboBox::currentIndexChanged, this, &OverviewPanel::ApplyFilter);
    connect(size_filter_, &QComboBox::currentIndexChanged, this, &OverviewPanel::ApplyFilter);
}

OverviewPanel::~OverviewPanel() { delete worker_; }

void OverviewPanel::RetranslateUi() {
    tabs_->setTabText(0, tr("本数据块的帧"));
    tabs_->setTabText(1, tr("所有数据块"));
    class_label_->setText(tr("格式:"));
    size_label_->setText(tr("大小:"));
    // PassesFilter compares the index minus one with the pixel class number, so this order must
    // follow the classes' numbering.
    const QString classes[] = {tr("全部"), QStringLiteral("Bgra32"), QStringLiteral("Dxt1"),
                               QStringLiteral("Dxt5")};
    const QString sizes[] = {tr("全部"), tr("64 及以下"), QStringLiteral("128 – 256"),
                             tr("512 及以上")};
    for (int i = 0; i < 4; ++i) {
        class_filter_->setItemText(i, classes[i]);
        size_filter_->setItemText(i, sizes[i]);
    }
    for (QListWidget* list : {frames_, blocks_}) {
        // The labels hold translated words, so existing items are relabelled.
        for (int i = 0; i < list->count(); ++i) UpdateItem(list->item(i));
    }
}

void OverviewPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    QWidget::changeEvent(event);
}

void OverviewPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A refresh that was skipped while the panel was hidden is done now.
    if (stale_) Refresh();
    ScheduleRequests();
}

const QImage* OverviewPanel::Thumbnail(ThumbnailKey key) const {
    return cache_.object(key.Packed());
}

const ThumbnailFacts* OverviewPanel::Facts(ThumbnailKey key) const {
    auto it = facts_.constFind(key.Packed());
    return it == facts_.constEnd() ? nullptr : &*it;
}

// The tree is not read while a batch runs.
bool OverviewPanel::TreeReadable() const { return !ctx_.batch_active; }

void OverviewPanel::Refresh(bool look_at_copies) {
    // A hidden panel only marks itself stale, and showEvent catches up.
    if (isHidden()) {
        stale_ = true;
        return;
    }
    if (ctx_.batch_active) {
        // Remembers the batch so that the next refresh starts afresh, since the batch may have
        // changed the archive.
        batch_was_active_ = true;
        return;
    }
    stale_ = false;
    bool changed = FollowArchive();
    // The call is placed before the `||` so that it always runs. FollowArchive goes first because
    // it clears the frame list and resets listed_block_, which FollowBlock then relists.
    changed = FollowBlock() || changed;
    if (look_at_copies) changed = FollowCopies() || changed;
    const BrowseState& state = ctx_.session.state;
    // This is a snapshot of what the marks depend on. When it is unchanged and nothing was
    // followed, the walk over every item is skipped.
    const std::array<std::uint32_t, 5> marks_of = {
        state.current_block, state.current_frame, state.tree_block,
        static_cast<std::uint32_t>(state.tree.root.modified),
        static_cast<std::uint32_t>(state.has_frames.load())};
    if (changed || marks_of != marks_of_) {
        marks_of_ = marks_of;
        UpdateMarks();
        ScheduleRequests();
    }
}

// Another archive (or the same one saved, or changed by a batch): everything starts afresh.
bool OverviewPanel::FollowArchive() {
    const BrowseState& state = ctx_.session.state;
    // A batch that has ended forces a restart even when the path and identity match.
    const bool batch_ended = batch_was_active_;
    batch_was_active_ = false;
    const bool open = state.archive_open && state.block_count > 0;
    const std::filesystem::path archive =
        open ? state.archive.archive_path : std::filesystem::path();
    const ArchiveIdentity identity = open ? state.archive.identity : ArchiveIdentity{};
    const bool same = archive == archive_ && identity.device == identity_.device &&
                      identity.file_id == identity_.file_id && identity.size == identity_.size &&
                      identity.table_digest == identity_.table_digest;
    if (same && !batch_ended) return false;
    archive_ = archive;
    identity_ = identity;
    // The new generation makes OnThumbnail drop late results made from the old source.
    ++generation_;
    cache_.clear();
    facts_.clear();
    requested_.clear();
    copies_.clear();
    worker_->SetSource(SourceOf(state.archive, ctx_.session.program_dir, generation_));
    if (open) copies_ = ListTempCopies(state.archive, ctx_.session.program_dir, state.block_count);
    blocks_->clear();
    // Lists one cell per block, numbered from 1, each keyed on its frame 1. The loop does nothing
    // when no archive is open.
    for (std::uint32_t b = 1; open && b <= state.block_count; ++b) {
        auto* item = new QListWidgetItem(blocks_);
        item->setData(kKeyRole, QVariant::fromValue<quint64>(ThumbnailKey{b, 1}.Packed()));
        UpdateItem(item);
    }
    // Zero forces FollowBlock to relist the frames.
    listed_block_ = 0;
    frames_->clear();
    stamps_.clear();
    ApplyFilter();
    return true;
}

// The frames of the block in memory; a frame whose bytes changed there is made again.
bool OverviewPanel::FollowBlock() {
    BrowseState& state = ctx_.session.state;
    // With no archive the block is 0, which makes an empty frame list.
    const std::uint32_t block = archive_.empty() ? 0 : state.tree_block;
    std::vector<std::pair<const void*, bool>> stamps;
    for (std::uint32_t f = 1; block != 0 && f <= state.tree.frames.size(); ++f) {
        const ResourceNode* leaf = FrameLeaf(state.tree, f);
        // A frame's stamp is its data pointer and its modified flag, so new bytes or a new flag
        // change it.
        stamps.emplace_back(leaf ? leaf->data.data() : nullptr, leaf && leaf->modified);
    }
    // With the same block and frame count, only the frames whose stamp changed are invalidated. If
    // frame 4's buffer was replaced, the key {block, 4} is made again.
    if (block == listed_block_ && stamps.size() == stamps_.size()) {
        bool changed = false;
        for (std::size_t i = 0; i < stamps.size(); ++i) {
            if (stamps[i] == stamps_[i]) continue;
            Invalidate({block, static_cast<std::uint32_t>(i + 1)});
            changed = true;
        }
        stamps_ = std::move(stamps);
        return changed;
    }
    if (listed_block_ != 0) worker_->Forget(listed_block_);  // its copy may be written now
    listed_block_ = block;
    stamps_ = std::move(stamps);
    frames_->clear();
    for (std::uint32_t f = 1; f <= stamps_.size(); ++f) {
        auto* item = new QListWidgetItem(frames_);
        item->setData(kKeyRole, QVariant::fromValue<quint64>(ThumbnailKey{block, f}.Packed()));
        if (ResourceNode* leaf = FrameLeaf(state.tree, f)) {
            if (auto info = LeafInfo(*leaf)) {
                // Facts are filled from the tree's header so that labels and filters work before
                // any thumbnail arrives.
                ThumbnailFacts& facts = facts_[ThumbnailKey{block, f}.Packed()];
                facts.readable = true;
                facts.width = info->width;
                facts.height = info->height;
                facts.pixel_class = info->pixel_class;
                facts.frame_count = static_cast<std::uint32_t>(stamps_.size());
            }
        }
        UpdateItem(item);
    }
    ApplyFilter();
    frames_->scrollToTop();
    return true;
}

// Blocks whose copy came or went show other bytes now.
bool OverviewPanel::FollowCopies() {
    if (archive_.empty()) return false;
    const BrowseState& state = ctx_.session.state;
    std::vector<std::uint32_t> copies =
        ListTempCopies(state.archive, ctx_.session.program_dir, state.block_count);
    if (copies == copies_) return false;
    std::vector<std::uint32_t> changed;
    // set_symmetric_difference, and the binary_search in UpdateItem, need copies_ in ascending
    // order. Old {2, 3} and new {2, 5} give blocks 3 and 5.
    std::ranges::set_symmetric_difference(copies, copies_, std::back_inserter(changed));
    copies_ = std::move(copies);
    for (std::uint32_t block : changed) {
        worker_->Forget(block);
        InvalidateBlock(block);
    }
    return true;
}

void OverviewPanel::Invalidate(ThumbnailKey key) {
    cache_.remove(key.Packed());
    // The key is looked up before indexing so that no empty facts are inserted. The facts stay,
    // and only their changed flag is cleared.
    ThumbnailFacts* facts = facts_.contains(key.Packed()) ? &facts_[key.Packed()] : nullptr;
    if (facts != nullptr) facts->changed = false;
    // Dropping the key from requested_ lets the next SendRequests ask for it again.
    requested_.remove(key.Packed());
}

void OverviewPanel::InvalidateBlock(std::uint32_t block) {
    // Only cached keys of the block are invalidated. The block cell's facts and request, keyed on
    // frame 1, are then removed outright.
    const QList<quint64> keys = cache_.keys();
    for (quint64 key : keys) {
        if (Unpacked(key).block == block) Invalidate(Unpacked(key));
    }
    facts_.remove(ThumbnailKey{block, 1}.Packed());
    requested_.remove(ThumbnailKey{block, 1}.Packed());
}

// Whether the frame (tab 1) or the block (tab 2, frame 1) has changes Save has not written.
bool OverviewPanel::Pending(ThumbnailKey key) const {
    BrowseState& state = ctx_.session.state;
    // For the block loaded in the tree, the tree's own modified flag counts. Otherwise the
    // worker's changed flag decides.
    const bool in_memory = TreeReadable() && key.block == state.tree_block;
    if (in_memory) {
        const ResourceNode* leaf = FrameLeaf(state.tree, key.frame);
        if (leaf != nullptr && leaf->modified) return true;
    }
    const ThumbnailFacts* facts = Facts(key);
    return facts != nullptr && facts->changed;
}

void OverviewPanel::UpdateItem(QListWidgetItem* item) {
    const ThumbnailKey key = Unpacked(KeyOf(item));
    const bool block_item = item->listWidget() == blocks_;
    QString text = block_item ? tr("数据块 %1").arg(key.block) : tr("帧 %1").arg(key.frame);
    const ThumbnailFacts* facts = Facts(key);
    bool pending = false;
    if (block_item) {
        const BrowseState& state = ctx_.session.state;
        // A block cell is pending when the block has a copy, or when it is the tree's block and
        // its root is modified.
        pending = std::ranges::binary_search(copies_, key.block) ||
                  (TreeReadable() && key.block == state.tree_block && state.tree.root.modified);
    } else {
        pending = Pending(key);
    }
    if (pending) text += QStringLiteral(" ●");
    text += QLatin1Char('\n');
    // The second line shows "…" while the facts are unknown. For unreadable frames it says there
    // is no picture when the frame count is 0, and otherwise that the frame cannot be shown.
    if (facts == nullptr) {
        text += QStringLiteral("…");
    } else if (!facts->readable) {
        text += facts->frame_count == 0 ? tr("无图片") : tr("无法显示");
    } else {
        text += QStringLiteral("%1×%2 %3")
                    .arg(facts->width)
                    .arg(facts->height)
                    .arg(QLatin1String(PixelClassName(facts->pixel_class)));
    }
    // The text and font are set only when they differ, which avoids needless repaints.
    if (item->text() != text) item->setText(text);
    QFont font = item->font();
    if (font.bold() != pending) {
        font.setBold(pending);
        item->setFont(font);
    }
}

void OverviewPanel::UpdateMarks() {
    const BrowseState& state = ctx_.session.state;
    const bool shown = state.has_frames && state.frame_count > 0;
    for (int i = 0; i < frames_->count(); ++i) {
        QListWidgetItem* item = frames_->item(i);
        const ThumbnailKey key = Unpacked(KeyOf(item));
        const bool current =
            shown && key.block == state.current_block && key.frame == state.current_frame;
        if (item->data(kCurrentRole).toBool() != current) item->setData(kCurrentRole, current);
        // The list's selection follows the frame on show.
        if (current && frames_->currentItem() != item) frames_->setCurrentItem(item);
        UpdateItem(item);
    }
    for (int i = 0; i < blocks_->count(); ++i) {
        QListWidgetItem* item = blocks_->item(i);
        const bool current = shown && Unpacked(KeyOf(item)).block == state.current_block;
        if (item->data(kCurrentRole).toBool() != current) {
            item->setData(kCurrentRole, current);
            // The block cell becomes the current item only when it newly becomes current.
            if (current) blocks_->setCurrentItem(item);
        }
        UpdateItem(item);
    }
}

bool OverviewPanel::PassesFilter(const ThumbnailFacts* facts) const {
    const int by_class = class_filter_->currentIndex();
    const int by_size = size_filter_->currentIndex();
    // With both filters at "all", every cell passes.
    if (by_class <= 0 && by_size <= 0) return true;
    if (facts == nullptr) return true;  // not known yet: shown until it is
    if (!facts->readable) return false;
    if (by_class > 0 && static_cast<int>(facts->pixel_class) != by_class - 1) return false;
    // Size is judged by the longer side. Under "128 – 256", a 256×64 frame passes and a 200×300
    // frame fails.
    const int side = std::max(facts->width, facts->height);
    switch (by_size) {
        case 1:
            return side <= 64;
        case 2:
            return side >= 128 && side <= 256;
        case 3:
            return side >= 512;
        default:
            return true;
    }
}

void OverviewPanel::ApplyFilter() {
    for (QListWidget* list : {frames_, blocks_}) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            const bool hide = !PassesFilter(Facts(Unpacked(KeyOf(item))));
            if (item->isHidden() != hide) item->setHidden(hide);
        }
    }
    // Hiding or showing cells changes what is in sight.
    ScheduleRequests();
}

void OverviewPanel::ScheduleRequests() {
    // Several triggers in one pass of the event loop lead to a single SendRequests.
    if (requests_scheduled_) return;
    requests_scheduled_ = true;
    QTimer::singleShot(0, this, &OverviewPanel::SendRequests);
}

ThumbnailRequest OverviewPanel::MakeRequest(ThumbnailKey key) const {
    ThumbnailRequest request{key, generation_, {}};
    BrowseState& state = ctx_.session.state;
    // The entry stays empty unless the frame belongs to the tree's block.
    if (!TreeReadable() || key.block != state.tree_block) return request;
    ResourceNode* leaf = FrameLeaf(state.tree, key.frame);
    // Changed in memory only: the block's copy does not hold these bytes yet.
    if (leaf != nullptr && leaf->modified) {
        const ByteView entry = LeafEntry(*leaf);
        request.entry.assign(entry.begin(), entry.end());
    }
    return request;
}

// The thumbnails in sight on the open tab, first to last; the last is asked for first so
// that the first arrives first, and what came into sight last goes before what waited.
void OverviewPanel::SendRequests() {
    requests_scheduled_ = false;
    if (isHidden() || archive_.empty()) return;
    QListWidget* list = tabs_->currentIndex() == 0 ? frames_ : blocks_;
    const QRect sight = list->viewport()->rect();
    std::vector<ThumbnailKey> wanted;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        // Only cells that are not hidden and that meet the viewport count.
        if (item->isHidden() || !list->visualItemRect(item).intersects(sight)) continue;
        const ThumbnailKey key = Unpacked(KeyOf(item));
        if (!cache_.contains(key.Packed())) wanted.push_back(key);
    }
    worker_->Queue().Retain(wanted);
    QSet<quint64> still;
    for (auto it = wanted.rbegin(); it != wanted.rend(); ++it) {
        still.insert(it->Packed());
        // A key already asked for is not pushed again. requested_ keeps only the keys still in
        // sight, so a cell that scrolls away and comes back is asked for again.
        if (requested_.contains(it->Packed())) continue;
        worker_->Queue().Push(MakeRequest(*it));
        ++requests_sent_;
    }
    requested_ = std::move(still);
}

void OverviewPanel::OnThumbnail(quint64 generation, quint32 block, quint32 frame,
                                const QImage& image, const ThumbnailFacts& facts) {
    if (generation != generation_) return;
    const ThumbnailKey key{block, frame};
    requested_.remove(key.Packed());
    // The cost is at least 64, so a null image still takes room in the cache.
    const qsizetype cost = std::max<qsizetype>(image.sizeInBytes(), 64);
    cache_.insert(key.Packed(), new QImage(image), cost);
    ThumbnailFacts& known = facts_[key.Packed()];
    // Facts read from the tree's header for the listed block are kept, and only the worker's
    // changed flag is taken from the result.
    const bool from_tree = known.readable && block == listed_block_;
    known.changed = facts.changed;
    if (!from_tree) known = facts;
    for (QListWidget* list : {frames_, blocks_}) {
        // A result belongs in the frames tab when it is of the listed block, and in the blocks tab
        // when it is a frame 1. Rows follow the order in which the items were listed from 1, since
        // filtered items are hidden and never removed.
        const bool here = list == frames_ ? block == listed_block_ : frame == 1;
        if (!here) continue;
        const int row = list == frames_ ? static_cast<int>(frame) - 1 : static_cast<int>(block) - 1;
        if (row < 0 || row >= list->count()) continue;
        QListWidgetItem* item = list->item(row);
        UpdateItem(item);
        const bool hide = !PassesFilter(Facts(key));
        if (item->isHidden() != hide) {
            item->setHidden(hide);
            // The hide may bring other cells into sight.
            ScheduleRequests();
        }
        list->viewport()->update(list->visualItemRect(item));
    }
}

void OverviewPanel::OnItemChosen(QListWidgetItem* item) {
    // Nothing happens during a batch or while commands are held off.
    if (item == nullptr || ctx_.batch_active || CommandsHeldOff(ctx_.session)) return;
    const ThumbnailKey key = Unpacked(KeyOf(item));
    Session& s = ctx_.session;
    BrowseState& state = s.state;
    if (key.block < 1 || key.block > state.block_count) return;
    // Another block is loaded only after the modified block is written. If writing fails, the view
    // stays where it is.
    if (key.block != state.tree_block || key.block != state.current_block) {
        if (!FlushModifiedBlock(s)) {
            emit navigated();
            return;
        }
        state.current_block = key.block;
        LoadBlock(s);
    }
    // The frame is shown only when it exists in the block now loaded. A block cell's key points at
    // frame 1.
    if (state.current_block == key.block && key.frame >= 1 && key.frame <= state.frame_count) {
        state.current_frame = key.frame;
        ShowCurrentFrame(s);
    }
    emit navigated();
}

}  // namespace tavrel::shell
