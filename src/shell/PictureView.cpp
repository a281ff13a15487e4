/*
 * A scroll area that paints the session's display bitmap, or the start picture when none is shown,
 * with zoom and three alpha modes. It also turns context-menu choices, private messages and drops
 * into calls on the shared Session. Invalidate is called after any frame change: it rebuilds the
 * header text, reloads the original while comparing, and marks the cached frame image dirty so the
 * next paint rebuilds it. The Run* methods compare ctx_.messages_shown before and after a step,
 * and treat a shown message as a failure that already spoke for itself. A batch owns a
 * ProgressDialog, whose finish signal comes back queued to OnBatchFinished.
 */
#include "PictureView.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "BatchExportDialog.h"
#include "BatchFeedback.h"
#include "BatchImportDialog.h"
#include "CommandRules.h"
#include "CommandTable.h"
#include "DesktopSettings.h"
#include "DialogProvider.h"
#include "ProgressDialog.h"
#include "QtUiPort.h"
#include "ShellContext.h"
#include "ShellText.h"
#include "StartPicture.h"
#include "browse/Browsing.h"
#include "browse/FrameAccess.h"
#include "browse/OriginalFrame.h"

namespace tavrel::shell {
namespace {

// The zoom steps of zoom in and zoom out.
constexpr std::array kZoomSteps = {0.125, 0.25, 0.5,  1.0,  2.0,  3.0, 4.0,
                                   6.0,   8.0,  12.0, 16.0, 24.0, 32.0};
// ApplyZoom clamps to these ends, so a fit or any caller keeps the zoom between 1/8 and 32.
constexpr double kMinZoom = kZoomSteps.front();
constexpr double kMaxZoom = kZoomSteps.back();
// Side of one checker square in screen pixels; the tile is two squares across.
constexpr int kCheckerSquare = 8;

// The command a command message stands for.
int CommandOfMessage(PrivateMessage message) {
    // Returns 0 when no command forwards to this message; HandleMessage then runs nothing.
    for (const CommandEntry& command : AllCommands()) {
        if (ForwardMessage(command.id) == message) return command.id;
    }
    return 0;
}

// Squares of 8 screen pixels, white and light grey, behind pixels that are not opaque.
QBrush CheckerBrush() {
    QImage tile(2 * kCheckerSquare, 2 * kCheckerSquare, QImage::Format_RGB32);
    tile.fill(QColor(255, 255, 255));
    for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
            // A pixel is grey when its square index across plus its index down is odd. Pixel (9,
            // 2) lies in square (1, 0), sum 1, so it is grey; (9, 9) lies in (1, 1), sum 2, so it
            // stays white.
            if ((x / kCheckerSquare + y / kCheckerSquare) % 2 == 1)
                tile.setPixelColor(x, y, QColor(204, 204, 204));
        }
    }
    return QBrush(tile);
}

}  // namespace

PictureView::PictureView(ShellContext& ctx, QWidget* parent)
    : QAbstractScrollArea(parent), ctx_(ctx) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    viewport()->setMouseTracking(true);
    // The port must exist before InitialUpdate, which installs it as the session's UI.
    port_ = std::make_unique<QtUiPort>(this, ctx_);
    BuildContextMenu();
    InitialUpdate();
}

PictureView::~PictureView() {
    progress_.reset();  // ends a running worker while the port is still here
    // Clears the session's UI pointer only while it still points at this view's port, so a port
    // installed later is left in place.
    if (ctx_.session.ui == port_.get()) ctx_.session.ui = nullptr;
}

void PictureView::InitialUpdate() {
    Session& s = ctx_.session;
    s.ui = port_.get();
    s.display.size_text.clear();
    ctx_.view = this;
    // A 300×300 extent until a picture or the start picture sets its own.
    SetScrollExtent(QSize(300, 300));
    s.display.picture_shown = false;
    // The codec is loaded only when the session has none, so a later view reuses it.
    if (!s.codec) s.codec = LoadLwCodec(s.program_dir);
    FreeBlockTree(s.state.tree);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

void PictureView::BuildContextMenu() {
    MenuLayout layout = PopupMenuLayout();
    popup_ = new QMenu(this);
    for (const LayoutEntry& entry : layout.entries) {
        const CommandEntry* command = FindCommand(entry.id);
        // A layout entry with no command becomes a separator; RetranslateContextMenu and
        // RefreshContextMenu both skip separators.
        if (command == nullptr) {
            popup_->addSeparator();
            continue;
        }
        // The key name after the tab is shown in the menu; the keys themselves belong to
        // the main window's actions.
        QAction* action = popup_->addAction(QString());
        // The command id is kept in the action's data so that retranslation and enabling can find
        // the command again.
        action->setData(command->id);
        int id = command->id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    RetranslateContextMenu();
    // Enabled states are worked out from the session each time the menu opens, not kept up to date
    // in between.
    connect(popup_, &QMenu::aboutToShow, this, &PictureView::RefreshContextMenu);
}

void PictureView::RetranslateContextMenu() {
    popup_->setTitle(Translated(PopupMenuLayout().title));
    for (QAction* action : popup_->actions()) {
        if (action->isSeparator()) continue;
        if (const CommandEntry* command = FindCommand(action->data().toInt())) {
            action->setText(TrMenuText(*command));
            action->setStatusTip(TrStatusPrompt(*command));
        }
    }
}

void PictureView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        RetranslateContextMenu();
        Invalidate();  // the format text is in the user's language
    }
    QAbstractScrollArea::changeEvent(event);
}

void PictureView::RefreshContextMenu() {
    for (QAction* action : popup_->actions()) {
        if (action->isSeparator()) continue;
        action->setEnabled(
            CommandEnabled(action->data().toInt(), ctx_.session.state, ctx_.Flags()));
    }
}

void PictureView::contextMenuEvent(QContextMenuEvent* event) {
    popup_->popup(event->globalPos());
    event->accept();
}

void PictureView::OnCommand(int id) {
    // A command that is disabled by now does nothing, and no commandFinished is emitted.
    if (!CommandEnabled(id, ctx_.session.state, ctx_.Flags())) return;
    if (id == kCmdOpen) {
        // Open and change-game-folder are sent as private messages instead of being run here.
        SendPrivateMessage(ctx_, kMsgOpenGameDir);
    } else if (id == kCmdChangeGameDir) {
        SendPrivateMessage(ctx_, kMsgChangeGameDir);
    } else {
        Execute(id);
    }
    emit commandFinished();
}

void PictureView::Execute(int id) {
    Session& s = ctx_.session;
    // OnCommand and HandleMessage both end here; an id not listed falls to default and does
    // nothing.
    switch (id) {
        case kCmdNextBlock:
            NextBlock(s);
            break;
        case kCmdPrevBlock:
            PrevBlock(s);
            break;
        case kCmdFirstBlock:
            FirstBlock(s);
            break;
        case kCmdLastBlock:
            LastBlock(s);
            break;
        case kCmdGoToBlock:
            GoToBlock(s);
            break;
        case kCmdNextFrame:
            NextFrame(s);
            break;
        case kCmdPrevFrame:
            PrevFrame(s);
            break;
        case kCmdGoToFrame:
            GoToFrame(s);
            break;
        case kCmdImport:
            RunImport(ImportPicture);
            break;
        case kCmdExport:
            RunExport();
            break;
        case kCmdSave:
            RunSave();
            break;
        case kCmdRestore:
            RunRestore();
            break;
        case kCmdBatchImport:
            RunBatchImportCommand();
            break;
        case kCmdBatchExport:
            RunBatchExportCommand();
            break;
        case kCmdForceImport:
            RunImport(ForcePortraitImport);
            break;
        default:
            break;
    }
}

QString PictureView::ArchiveName() const { return ToQt(ctx_.session.state.archive.archive_name); }

// Save, Export and Restore say in the status bar that they went through; a failure has
// shown its own message instead.
void PictureView::RunSave() {
    // If SaveArchive showed any message, it counts as a failure and no status line appears.
    // Success also needs save_enabled to be off afterwards.
    const int shown = ctx_.messages_shown;
    SaveArchive(ctx_.session);
    const BrowseState& st = ctx_.session.state;
    if (ctx_.messages_shown == shown && st.archive_open && !st.save_enabled)
        emit statusMessage(tr("已保存 %1，修改已写入资源文件").arg(ArchiveName()));
}

void PictureView::RunExport() {
    const int shown = ctx_.messages_shown;
    // Cleared first, so an export that wrote no file leaves it empty and no folder is remembered.
    ctx_.last_export.clear();
    ExportPicture(ctx_.session);
    if (ctx_.messages_shown != shown || ctx_.last_export.isEmpty()) return;
    RememberFolder(ctx_.session.program_dir, FolderKind::ExportBitmap, ctx_.last_export);
    emit statusMessage(tr("图片已导出到 %1").arg(ctx_.last_export));
}

// The next open dialog starts in the folder of a file that was read, not of one that failed.
void PictureView::RunImport(ImportOutcome (*import)(Session&)) {
    ctx_.last_import.clear();
    // A refused import, or one that set no path, leaves the remembered folder as it was.
    if (import(ctx_.session) != ImportOutcome::Refused && !ctx_.last_import.isEmpty())
        RememberFolder(ctx_.session.program_dir, FolderKind::ImportBitmap, ctx_.last_import);
}

void PictureView::RunRestore() {
    const int shown = ctx_.messages_shown;
    RestoreArchive(ctx_.session);
    if (ctx_.messages_shown == shown && ctx_.session.state.archive_open)
        emit statusMessage(tr("已还原 %1 的全部修改").arg(ArchiveName()));
}

void PictureView::NextBlockWithPictures() {
    // Obeys the same rule as plain next block. When no later block has frames, NextBlockWithFrames
    // returns false and only a status line follows.
    if (!CommandEnabled(kCmdNextBlock, ctx_.session.state, ctx_.Flags())) return;
    if (!NextBlockWithFrames(ctx_.session)) emit statusMessage(tr("后面没有含图片的数据块"));
    emit commandFinished();
}

void PictureView::PrevBlockWithPictures() {
    if (!CommandEnabled(kCmdPrevBlock, ctx_.session.state, ctx_.Flags())) return;
    if (!PrevBlockWithFrames(ctx_.session)) emit statusMessage(tr("前面没有含图片的数据块"));
    emit commandFinished();
}

void PictureView::HandleMessage(PrivateMessage message) {
    Session& s = ctx_.session;
    switch (message) {
        case kMsgOpenSelectedArchive:
            OpenSelectedArchive(s);
            break;
        case kMsgCloseSelectedArchive:
            CloseSelectedArchive(s);
            break;
        default:
            // Other messages map back to the command that forwards them and run through Execute.
            if (int id = CommandOfMessage(message)) Execute(id);
            break;
    }
    emit commandFinished();
}

void PictureView::RunBatchImportCommand(const QString& folder) {
    // When FlushPendingBlock returns false, no dialog opens.
    if (!FlushPendingBlock(ctx_)) return;
    BatchImportDialog dialog(ctx_, window());  // holds busy: the tree refuses other archives now
    // A dropped folder fills the dialog's folder field, in native separators.
    if (!folder.isEmpty()) dialog.FolderField()->setText(QDir::toNativeSeparators(folder));
    if (ctx_.dialogs.Exec(dialog) == QDialog::Accepted) {
        OpenProgressDialog(BatchMode::Import);
    } else {
        // A cancelled dialog releases the hold the dialog took; an accepted one keeps it for the
        // progress dialog.
        ReleaseImportHold(ctx_.batch);
    }
}

void PictureView::RunBatchExportCommand() {
    if (!FlushPendingBlock(ctx_)) return;
    BatchExportDialog dialog(ctx_, window());
    if (ctx_.dialogs.Exec(dialog) == QDialog::Accepted) OpenProgressDialog(BatchMode::Export);
}

void PictureView::OpenProgressDialog(BatchMode mode) {
    progress_ = std::make_unique<ProgressDialog>(ctx_, window());
    // Queued, so OnBatchFinished, which destroys the dialog, runs after the signal's emission has
    // returned.
    connect(progress_.get(), &ProgressDialog::batchFinished, this, &PictureView::OnWorkerFinished,
            Qt::QueuedConnection);
    // Set before Open so LoadOriginal and other readers see the batch as owning the block while it
    // runs.
    ctx_.batch_active = true;
    ctx_.refused_files.clear();
    progress_->Open(mode);
}

// After a batch that ran: its summary in a box and in the status bar.
void PictureView::OnBatchFinished() {
    // Started is read before the dialog is destroyed; a batch that never started gets no summary
    // and no status line.
    const bool ran = progress_ && progress_->Started();
    progress_.reset();
    ctx_.batch_active = false;
    emit commandFinished();
    if (!ran) return;
    RememberBatchFolder();
    emit statusMessage(BatchStatusLine(ctx_));
    ctx_.dialogs.Information(window(), BatchSummary(ctx_), ToQt(kDefaultCaption));
}

// The batch's folder is offered again only when the batch read or wrote a file there.
void PictureView::RememberBatchFolder() {
    const BatchState& batch = ctx_.batch;
    const bool export_mode = batch.mode == BatchMode::Export;
    // Export counts frames written; import also counts unchanged frames, whose files were still
    // read. An import with 0 done and 3 unchanged remembers the folder; an export with 0 done does
    // not.
    const std::uint32_t files =
        batch.report.frames_done + (export_mode ? 0 : batch.report.frames_unchanged);
    if (files == 0) return;
    RememberFolder(ctx_.session.program_dir,
                   export_mode ? FolderKind::BatchExport : FolderKind::BatchImport,
                   ToQt(batch.picture_dir));
}

void PictureView::OnWorkerFinished() { OnBatchFinished(); }

bool PictureView::CancelPendingBatch() {
    if (!progress_) return true;
    // Once the worker has started, the batch cannot be dropped here, and the caller gets false.
    if (progress_->WorkerStarted()) return false;
    ReleaseImportHold(ctx_.batch);
    OnBatchFinished();
    return true;
}

// Called (through the window port) whenever the shown frame may have changed; reads the
// frame's header while the browsing state is still (the batch worker waits meanwhile).
void PictureView::Invalidate() {
    // Marks the cached image stale and drops the old header text before it may be rebuilt.
    frame_cache_dirty_ = true;
    format_text_.clear();
    Session& s = ctx_.session;
    // Header text only when a bitmap is present and the current frame leaf exists; otherwise it
    // stays empty.
    if (!s.display.bitmap.empty()) {
        if (ResourceNode* leaf = CurrentFrameLeaf(s.state)) {
            const TextureInfo info = ReadLeafTextureInfo(*leaf);
            format_text_ = tr("%1 · %2 级 · 头部 %3 字节")
                               .arg(QLatin1String(PixelClassName(info.pixel_class)))
                               .arg(LevelCount(LeafEntry(*leaf)))
                               .arg(info.header_length);
        }
    }
    if (compare_) LoadOriginal();
    UpdateScrollBars();
    Refit();
    viewport()->update();
    // An x of -1 means the pointer has left the viewport; otherwise the pixel readout follows the
    // new frame.
    if (last_mouse_.x() >= 0) UpdatePixelText(last_mouse_);
}

void PictureView::SetCompareOriginal(bool on) {
    if (compare_ == on) return;
    compare_ = on;
    if (on) {
        LoadOriginal();
    } else {
        // The end message appears only when an original was actually being shown.
        const bool shown = original_.has_value();
        original_.reset();
        if (shown) emit statusMessage(tr("对比原版结束：显示修改后的图片"));
    }
    frame_cache_dirty_ = true;
    viewport()->update();
    if (last_mouse_.x() >= 0) UpdatePixelText(last_mouse_);
}

// The original of the frame shown, for the comparison; nothing while a batch owns the block.
void PictureView::LoadOriginal() {
    original_.reset();
    frame_cache_dirty_ = true;
    Session& s = ctx_.session;
    // With no original loaded, ShownBitmap falls back to the display bitmap.
    if (ctx_.batch_active || !s.display.picture_shown) return;
    OriginalFrame found = ReadOriginalFrame(s);
    switch (found.look) {
        case OriginalLook::Shown:
            original_ = std::move(found.picture);
            emit statusMessage(tr("对比原版：显示的是此帧的原版图片"));
            break;
        case OriginalLook::Unchanged:
            emit statusMessage(tr("对比原版：此帧与原版相同"));
            break;
        case OriginalLook::NoOriginal:
            emit statusMessage(tr("对比原版：此帧没有保留的原版图片"));
            break;
        case OriginalLook::Unreadable:
            emit statusMessage(tr("对比原版：无法读取此帧的原版图片"));
            break;
    }
}

// The picture painted: the frame's, or its original while comparing.
const Picture& PictureView::ShownBitmap() const {
    return original_ ? *original_ : ctx_.session.display.bitmap;
}

QString PictureView::FrameFormatText() const {
    return ctx_.session.display.picture_shown ? format_text_ : QString();
}

void PictureView::SetScrollExtent(QSize extent) {
    // A negative width or height becomes zero.
    extent_ = extent.expandedTo(QSize(0, 0));
    UpdateScrollBars();
    viewport()->update();
}

bool PictureView::ShowsStartPicture() const {
    const Session& s = ctx_.session;
    return !s.display.picture_shown && s.state.show_start_picture;
}

QSize PictureView::ZoomedExtent() const {
    // The start picture is always drawn 1:1. Otherwise each side is rounded up: 100×75 at zoom
    // 0.125 gives ceil(12.5)×ceil(9.375) = 13×10.
    if (ShowsStartPicture() || zoom_ == 1.0) return extent_;
    return QSize(static_cast<int>(std::ceil(extent_.width() * zoom_)),
                 static_cast<int>(std::ceil(extent_.height() * zoom_)));
}

void PictureView::UpdateScrollBars() {
    const QSize page = viewport()->size();
    const QSize extent = ZoomedExtent();
    // The range is how far the zoomed picture overhangs the viewport; it is zero when the picture
    // fits.
    horizontalScrollBar()->setRange(0, std::max(0, extent.width() - page.width()));
    horizontalScrollBar()->setPageStep(page.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, extent.height() - page.height()));
    verticalScrollBar()->setPageStep(page.height());
    verticalScrollBar()->setSingleStep(20);
}

void PictureView::SetZoom(double zoom) { ZoomAround(zoom, QPoint(0, 0)); }

// A zoom the user chose: fitting to the window ends.
void PictureView::ZoomAround(double zoom, QPoint anchor) {
    fit_ = false;
    ApplyZoom(zoom, anchor);
}

// Changes the zoom keeping the picture point under `anchor` (viewport coordinates) in place.
void PictureView::ApplyZoom(double zoom, QPoint anchor) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Also keeps zoomChanged quiet when the clamped zoom is unchanged, for example zooming in at
    // 32.
    if (zoom == zoom_) return;
    // Finds the picture point under the anchor at the old zoom. Anchor x 100, scroll 300, zoom 2
    // give px 200; at zoom 4 the bar goes to 200·4 − 100 = 700, keeping that point under the
    // anchor.
    const double px = (anchor.x() + horizontalScrollBar()->value()) / zoom_;
    const double py = (anchor.y() + verticalScrollBar()->value()) / zoom_;
    zoom_ = zoom;
    // The ranges must grow before setValue, or the new value would be clamped to the old range.
    UpdateScrollBars();
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(px * zoom_ - anchor.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(py * zoom_ - anchor.y())));
    viewport()->update();
    emit zoomChanged(zoom_);
}

void PictureView::ZoomIn() {
    for (double step : kZoomSteps) {
        // The 1.0001 margin skips a step equal to the current zoom despite rounding: from 2.0 the
        // next step is 3.0, from a fitted 0.3 it is 0.5, and past 32 nothing changes.
        if (step > zoom_ * 1.0001) {
            SetZoom(step);
            return;
        }
    }
}

void PictureView::ZoomOut() {
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
        // The same margin downward: from 2.0 the step is 1.0.
        if (*it < zoom_ * 0.9999) {
            SetZoom(*it);
            return;
        }
    }
}

void PictureView::ZoomToFit() {
    fit_ = true;
    Refit();
}

void PictureView::Refit() {
    const PictureDisplay& d = ctx_.session.display;
    // Fitting applies only while fit_ is on and a picture with a positive size is shown.
    if (!fit_ || !d.picture_shown || d.width <= 0 || d.height <= 0) return;
    const QSize page = maximumViewportSize();
    // The smaller ratio fits both sides. A page of 800×600 and a picture of 1024×512 give
    // min(0.78125, 1.171875) = 0.78125. ApplyZoom, not ZoomAround, is called, so fit_ stays on and
    // a later resize fits again.
    const double fit = std::min(static_cast<double>(page.width()) / d.width,
                                static_cast<double>(page.height()) / d.height);
    ApplyZoom(fit, QPoint(0, 0));
}

void PictureView::SetAlphaMode(AlphaMode mode) {
    if (alpha_ == mode) return;
    alpha_ = mode;
    frame_cache_dirty_ = true;
    viewport()->update();
}

void PictureView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Any positive delta moves one step in and any negative one moves one step out, whatever its
    // size.
    const int steps = event->angleDelta().y();
    if (steps == 0) return;
    double target = zoom_;
    if (steps > 0) {
        auto it = std::find_if(kZoomSteps.begin(), kZoomSteps.end(),
                               [&](double z) { return z > zoom_ * 1.0001; });
        if (it != kZoomSteps.end()) target = *it;
    } else {
        auto it = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(),
                               [&](double z) { return z < zoom_ * 0.9999; });
        if (it != kZoomSteps.rend()) target = *it;
    }
    // The step is taken around the pointer, so the pixel under it stays put.
    ZoomAround(target, event->position().toPoint());
    event->accept();
}

void PictureView::UpdatePixelText(QPoint viewport_pos) {
    QString text;
    const PictureDisplay& d = ctx_.session.display;
    const Picture& bitmap = ShownBitmap();
    if (d.picture_shown && !bitmap.empty() && viewport_pos.x() >= 0) {
        // Maps through scroll and zoom to a picture pixel, rounding down: at zoom 4 and scroll 0,
        // viewport x 10 is pixel 2.
        const int x = static_cast<int>(
            std::floor((viewport_pos.x() + horizontalScrollBar()->value()) / zoom_));
        const int y =
            static_cast<int>(std::floor((viewport_pos.y() + verticalScrollBar()->value()) / zoom_));
        if (x >= 0 && y >= 0 && x < bitmap.width && y < bitmap.height) {
            // Four bytes per pixel in blue, green, red, alpha order, which is the order the text
            // shows them in.
            const std::uint8_t* p = bitmap.row(y) + static_cast<std::size_t>(x) * 4;
            text = tr("(%1, %2)  B %3 G %4 R %5 A %6")
                       .arg(x)
                       .arg(y)
                       .arg(p[0])
                       .arg(p[1])
                       .arg(p[2])
                       .arg(p[3]);
        }
    }
    // Emits only on a change, including the change to empty when the pointer leaves or the picture
    // goes.
    if (text != pixel_text_) {
        pixel_text_ = text;
        emit pixelTextChanged(pixel_text_);
    }
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    last_mouse_ = event->position().toPoint();
    UpdatePixelText(last_mouse_);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void PictureView::leaveEvent(QEvent* event) {
    last_mouse_ = QPoint(-1, -1);
    UpdatePixelText(last_mouse_);
    QAbstractScrollArea::leaveEvent(event);
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    Refit();
}

namespace {

// The one local file or folder a drag carries; empty for anything else.
QString DroppedPath(const QMimeData* data) {
    // Several URLs or a non-local one give an empty path, so dragEnter and dragMove refuse such
    // drags.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

void PictureView::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPath(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void PictureView::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedPath(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void PictureView::dropEvent(QDropEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // A folder goes out as folderDropped; a file is imported straight away.
    if (QFileInfo(path).isDir()) {
        emit folderDropped(path);
    } else {
        ImportFile(path);
    }
}

void PictureView::ImportFile(const QString& path) {
    if (!CommandEnabled(kCmdImport, ctx_.session.state, ctx_.Flags())) return;
    ImportPictureFrom(ctx_.session, PathFromQt(path));
    emit commandFinished();
}

void PictureView::RunBatchImportFrom(const QString& folder) {
    if (!CommandEnabled(kCmdBatchImport, ctx_.session.state, ctx_.Flags())) return;
    RunBatchImportCommand(folder);
    emit commandFinished();
}

// The deltas are not needed: paintEvent translates by the scroll bar values, so a full repaint is
// enough.
void PictureView::scrollContentsBy(int, int) {
    viewport()->update();
    if (last_mouse_.x() >= 0) UpdatePixelText(last_mouse_);
}

// The display bitmap as an image for the alpha mode, rebuilt after every invalidation and
// mode change. nullptr when there is no bitmap to show.
const QImage* PictureView::FrameImage() {
    const Picture& bitmap = ShownBitmap();
    // The products are taken in size_t, so width × height × 4 cannot overflow int. A buffer
    // shorter than that gives nullptr.
    const std::size_t needed = static_cast<std::size_t>(std::max(0, bitmap.width)) *
                               static_cast<std::size_t>(std::max(0, bitmap.height)) * 4;
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.pixels.size() < needed) return nullptr;
    // The cached image is reused only when it is not dirty and has the bitmap's size.
    if (!frame_cache_dirty_ && frame_cache_.width() == bitmap.width &&
        frame_cache_.height() == bitmap.height) {
        return &frame_cache_;
    }
    // Blue, green, red, alpha bytes are one ARGB32 word on a little-endian machine.
    const QImage::Format format =
        alpha_ == AlphaMode::Shown ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    frame_cache_ = QImage(bitmap.width, bitmap.height, format);
    const std::size_t row_bytes = static_cast<std::size_t>(bitmap.width) * 4;
    for (int y = 0; y < bitmap.height; ++y) {
        auto* dst = reinterpret_cast<quint32*>(frame_cache_.scanLine(y));
        std::memcpy(dst, bitmap.row(y), row_bytes);
        if (alpha_ == AlphaMode::Ignored) {
            // Ignored forces alpha to 255. Only shows alpha as grey in all three colours, so alpha
            // 0x80 becomes 0xff808080.
            for (int x = 0; x < bitmap.width; ++x) dst[x] |= 0xff000000u;
        } else if (alpha_ == AlphaMode::Only) {
            for (int x = 0; x < bitmap.width; ++x) {
                const quint32 a = dst[x] >> 24;
                dst[x] = 0xff000000u | (a << 16) | (a << 8) | a;
            }
        }
    }
    frame_cache_dirty_ = false;
    return &frame_cache_;
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const Session& s = ctx_.session;
    if (s.display.picture_shown) {
        // A released bitmap (an unrecognised archive after a shown picture) draws nothing.
        const QImage* image = FrameImage();
        if (image == nullptr) return;
        // At 1:1 with no alpha shown, the image is drawn directly, with no scaling and no checker
        // behind it.
        if (zoom_ == 1.0 && alpha_ != AlphaMode::Shown) {
            painter.drawImage(0, 0, *image);
            return;
        }
        const QRectF target(0, 0, image->width() * zoom_, image->height() * zoom_);
        // The checker shows only in Shown mode, where the image keeps its alpha.
        if (alpha_ == AlphaMode::Shown) painter.fillRect(target, CheckerBrush());
        // Enlarged pixels stay sharp squares; a reduced picture is smoothed.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1.0);
        painter.drawImage(target, *image, QRectF(image->rect()));
        return;
    }
    if (!s.state.show_start_picture) return;
    // Made on first paint and kept for later paints.
    if (start_picture_.isNull()) start_picture_ = MakeStartPicture();
    painter.drawImage(0, 0, start_picture_);
    // The extent follows the start picture's size, and the scroll bars are updated only when it
    // actually changes.
    if (extent_ != QSize(kStartPictureWidth, kStartPictureHeight)) {
        extent_ = QSize(kStartPictureWidth, kStartPictureHeight);
        UpdateScrollBars();
    }
}

}  // namespace tavrel::shell
