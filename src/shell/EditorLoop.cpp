/*
 * Start writes the current frame to a PNG file in the work folder, records its archive, block and
 * frame, launches the editor and watches both the file and its folder. Every change notice
 * restarts the single-shot settle timer, so ImportSaved runs only once 300 ms have passed without
 * a further change. ImportSaved renews the watch, checks that the same archive is still open, and
 * waits out a batch by restarting the timer. It then moves the view to the recorded block and
 * frame, imports the file, and moves the view back. A non-empty file_ is the running state; Stop
 * clears it together with the watches.
 */
#include "EditorLoop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <algorithm>

#include "DesktopSettings.h"
#include "ShellContext.h"
#include "ShellText.h"
#include "browse/Browsing.h"
#include "browse/FrameAccess.h"
#include "browse/UiPort.h"
#include "picture/PictureFile.h"

namespace tavrel::shell {
namespace {

constexpr const char* kEditorKey = "Editor";
constexpr const char* kWorkFolder = "editwork";
// The quiet time, in milliseconds, that must pass after the last change notice before the import
// runs.
constexpr int kSettleMs = 300;

// "<archive>_<block>_<frame>.png" in the work folder.
QString WorkFile(const std::filesystem::path& program_dir, const BrowseState& st) {
    // Block and frame are padded to five digits: archive "a.pak", block 3 and frame 12 give
    // "a.pak_00003_00012.png", so the same frame always maps to the same file.
    const QString name = QStringLiteral("%1_%2_%3.png")
                             .arg(PathToQt(st.archive.archive_path.filename()))
                             .arg(st.current_block, 5, 10, QLatin1Char('0'))
                             .arg(st.current_frame, 5, 10, QLatin1Char('0'));
    return PathToQt(program_dir / kWorkFolder) + QLatin1Char('/') + name;
}

// Writes the current frame as a PNG file; false when there is none or it cannot be written.
bool WriteCurrentFrame(Session& s, const QString& file) {
    ResourceNode* leaf = CurrentFrameLeaf(s.state);
    if (leaf == nullptr) return false;
    const TextureInfo info = ReadLeafTextureInfo(*leaf);
    const auto picture = DecodeLeaf(*leaf, info);
    std::error_code ec;
    // The error code is not checked; the write below is attempted either way.
    std::filesystem::create_directories(PathFromQt(file).parent_path(), ec);
    return picture && WritePictureFile(PathFromQt(file), PictureFileFormat::Png, *picture,
                                       info.pixel_class, LeafTopLevel(*leaf, info));
}

}  // namespace

EditorLoop::EditorLoop(ShellContext& ctx, QObject* parent) : QObject(parent), ctx_(ctx) {
    // Single-shot, so a burst of notices leads to one import.
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &EditorLoop::OnFileChanged);
    // Folder changes are counted as well, because an editor that saves by renaming a new file over
    // the old one changes the folder.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &EditorLoop::OnFileChanged);
    connect(&settle_, &QTimer::timeout, this, &EditorLoop::ImportSaved);
}

bool EditorLoop::Start() {
    // Any loop already running is ended first, so its watches and file do not linger.
    Stop();
    Session& s = ctx_.session;
    const QString file = WorkFile(s.program_dir, s.state);
    if (!WriteCurrentFrame(s, file)) {
        emit statusMessage(tr("无法写出当前帧：%1").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    // The loop's target is recorded only after the PNG has been written.
    file_ = file;
    archive_ = s.state.archive.archive_path;
    block_ = s.state.current_block;
    frame_ = s.state.current_frame;
    if (!LaunchEditor()) {
        emit statusMessage(tr("无法启动外部编辑器"));
        Stop();
        return false;
    }
    Watch();
    emit runningChanged(true);
    emit statusMessage(tr("正在外部编辑器中编辑 %1").arg(QDir::toNativeSeparators(file_)));
    return true;
}

void EditorLoop::Stop() {
    settle_.stop();
    // Each removal is guarded, because Qt warns when removePaths is given an empty list.
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    // Running() depends on file_, so it must be read before file_ is cleared.
    const bool was_running = Running();
    file_.clear();
    if (was_running) emit runningChanged(false);
}

void EditorLoop::FollowOpenArchive() {
    const BrowseState& st = ctx_.session.state;
    if (Running() && (!st.archive_open || st.archive.archive_path != archive_)) {
        Stop();
        emit statusMessage(tr("外部编辑已停止：资源文件已关闭"));
    }
}

bool EditorLoop::LaunchEditor() {
    const QString command = ReadDesktopSetting(ctx_.session.program_dir, kEditorKey).trimmed();
    // With no Editor setting, the file is opened by the desktop's program for its URL.
    if (command.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(file_));
    // splitCommand honours quotes, so a program path that contains spaces can be quoted in the
    // setting.
    QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty()) return false;
    bool named = false;
    for (QString& part : parts) {
        if (part.contains(QLatin1String("%f"))) {
            part.replace(QLatin1String("%f"), QDir::toNativeSeparators(file_));
            named = true;
        }
    }
    // Every %f in every argument is replaced. With no %f anywhere, the file is added as the last
    // argument: "paint" runs paint with the file, "ed -o %f" runs ed with -o and the file.
    if (!named) parts.push_back(QDir::toNativeSeparators(file_));
    const QString program = parts.takeFirst();
    // A detached process is not tied to this object; the result only says whether the program
    // started.
    return QProcess::startDetached(program, parts);
}

// The file itself, and its folder: an editor that saves by writing a new file and renaming
// it over the old one ends the watch on the file, never the one on the folder.
void EditorLoop::Watch() {
    // The file can be missing between an editor's delete and rename steps, so it is watched only
    // once it exists. ImportSaved calls Watch again after every save.
    if (!watcher_.files().contains(file_) && QFileInfo::exists(file_)) watcher_.addPath(file_);
    const QString dir = QFileInfo(file_).absolutePath();
    if (!watcher_.directories().contains(dir)) watcher_.addPath(dir);
}

void EditorLoop::OnFileChanged() {
    // Each notice restarts the timer; notices that arrive after Stop are ignored.
    if (Running()) settle_.start();
}

void EditorLoop::ImportSaved() {
    if (!Running()) return;
    if (!QFileInfo::exists(file_)) {
        Stop();
        emit statusMessage(tr("外部编辑已停止：工作文件已删除"));
        return;
    }
    // The watch is renewed here because a save by renaming ends the watch on the file.
    Watch();
    Session& s = ctx_.session;
    BrowseState& st = s.state;
    // A different archive is skipped quietly; FollowOpenArchive is what ends the loop in that
    // case.
    if (st.archive.archive_path != archive_ || !st.archive_open) return;
    if (ctx_.batch_active || CommandsHeldOff(s)) {
        // Restarting the timer retries every 300 ms for as long as the batch runs or commands are
        // held off.
        settle_.start();  // tried again once the batch is over
        return;
    }
    // The loop follows its frame: the view goes there for the import and comes back.
    const std::uint32_t block = st.current_block;
    const std::uint32_t frame = st.current_frame;
    const bool elsewhere = block != block_;
    if (elsewhere) {
        // If the view's own modified block cannot be flushed, the import is abandoned and the view
        // is left where it was.
        if (!FlushModifiedBlock(s)) return;
        st.current_block = block_;
        LoadBlock(s);
    }
    st.current_frame = frame_;
    ShowCurrentFrame(s);
    // SameAsFrame makes the import refuse a picture whose size differs from the frame's.
    const ImportOutcome outcome = ImportPicture(s, PathFromQt(file_), SizeRule::SameAsFrame);
    if (elsewhere) {
        if (!FlushModifiedBlock(s)) return;  // the change stays on the loop's block, shown
        st.current_block = block;
        LoadBlock(s);
    }
    // The frame is clamped to the block's frame count: with the view on frame 7 of a block that
    // now has 5 frames, it goes to frame 5. A frame of 0 is not shown.
    st.current_frame = std::min(frame, st.frame_count);
    if (st.current_frame != 0) ShowCurrentFrame(s);
    // The view is repainted whether or not the import changed anything.
    if (s.ui) s.ui->InvalidateView();
    emit fileImported();
    // Only these two outcomes get a status message here; any other outcome emits none.
    if (outcome == ImportOutcome::Replaced) {
        emit statusMessage(
            tr("已导入外部编辑器保存的图片：数据块 %1 帧 %2").arg(block_).arg(frame_));
    } else if (outcome == ImportOutcome::Unchanged) {
        emit statusMessage(tr("外部编辑器保存的图片与当前帧相同"));
    }
}

}  // namespace tavrel::shell
