/*
 * Builds the dialog that shows a mod pack's apply plan and lets the user pick frames, and writes
 * the text summarising an apply's outcome. The constructor turns each planned frame into a list
 * row, queues every row for thumbnails and keeps a check-box record only for rows that can be
 * chosen. FillThumbnails draws a first batch at once and then reschedules itself on the event loop
 * until every queued row has its pictures. Chosen and ForcesConflicts read the check boxes only
 * when they are called, so they report the user's final choice. ApplySummary reads a finished
 * report and needs no dialog.
 */
#include "ApplyPackDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "CoreText.h"
#include "PictureImage.h"
#include "ShellText.h"
#include "modpack/PackPreview.h"

namespace tavrel::shell {
namespace {

// Refused frames named one by one in the summary; the rest are counted.
constexpr int kMaxNamedRefusals = 20;
// Rows pictured when the dialog is made, and then at each turn of the event loop.
constexpr int kFirstPictures = 32;
constexpr int kPicturesPerTurn = 8;

// Known problems get fixed wording; FrameProblem::None falls through to the outcome's own reason
// text.
QString ProblemText(const FrameOutcome& outcome) {
    switch (outcome.problem) {
        case FrameProblem::AnotherPicture:
            return ApplyPackDialog::tr("另一个模组改动过此帧");
        case FrameProblem::GameUpdate:
            return ApplyPackDialog::tr("游戏更新替换了此资源文件");
        case FrameProblem::DifferentSize:
            return ApplyPackDialog::tr("图片大小不同");
        case FrameProblem::UnsavedCopies:
            return ApplyPackDialog::tr("资源文件有未保存的修改，请先保存或还原");
        case FrameProblem::ChangedSince:
            return ApplyPackDialog::tr("应用后又被改动过");
        case FrameProblem::NoOriginal:
            return ApplyPackDialog::tr("没有保留原版，模组包也没有带原版");
        case FrameProblem::None:
            break;
    }
    return ToQt(outcome.reason);
}

// The picture in a square of kThumbnailSize, as large as fits (sharp pixels when enlarged),
// every pixel opaque as the picture view first shows it.
QIcon Thumbnail(const std::optional<Picture>& picture) {
    // No picture, or a zero or negative side, gives an empty icon, so the cell shows nothing.
    if (!picture || picture->width <= 0 || picture->height <= 0) return {};
    const QImage image = OpaqueImage(*picture);
    const int side = ApplyPackDialog::kThumbnailSize;
    const QImage scaled =
        image.scaled(side, side, Qt::KeepAspectRatio,
                     picture->width < side && picture->height < side ? Qt::FastTransformation
                                                                     : Qt::SmoothTransformation);
    // A transparent fill keeps the margins that the aspect ratio leaves see-through.
    QPixmap square(side, side);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    // Centres the picture. For the 24x12 example it is drawn at (0, 12), leaving 12 empty rows
    // above and below.
    painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    painter.end();
    return QIcon(square);
}

}  // namespace

// Conflict, Forced and Left add the problem text after their label; the other actions have fixed
// wording.
QString FrameActionText(const FrameOutcome& outcome) {
    switch (outcome.action) {
        case FrameAction::Replace:
            return ApplyPackDialog::tr("替换");
        case FrameAction::AlreadyApplied:
            return ApplyPackDialog::tr("已应用");
        case FrameAction::Conflict:
            return ApplyPackDialog::tr("冲突：%1").arg(ProblemText(outcome));
        case FrameAction::Forced:
            return ApplyPackDialog::tr("强制替换：%1").arg(ProblemText(outcome));
        case FrameAction::Restore:
            return ApplyPackDialog::tr("还原");
        case FrameAction::AlreadyOriginal:
            return ApplyPackDialog::tr("已是原版");
        case FrameAction::Left:
            return ApplyPackDialog::tr("保留：%1").arg(ProblemText(outcome));
        case FrameAction::NotChosen:
            return ApplyPackDialog::tr("未选择");
    }
    // Reached only for a value outside the listed actions, which gets an empty string.
    return {};
}

ApplyPackDialog::ApplyPackDialog(const ApplyReport& plan, PackPreview* preview, QWidget* parent)
    : QDialog(parent), preview_(preview) {
    setWindowTitle(tr("应用模组包"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("模组包将对以下帧进行操作："), this));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("plan"));
    list_->setRootIsDecorated(false);
    list_->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    list_->setHeaderLabels(
        {tr("资源文件"), tr("数据块"), tr("帧"), tr("当前图片"), tr("模组包图片"), tr("操作")});
    for (const FrameOutcome& f : plan.frames) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(kArchive, ToQt(f.frame.archive));
        item->setText(kBlock, QString::number(f.frame.block));
        item->setText(kFrame, QString::number(f.frame.frame));
        item->setText(kAction, FrameActionText(f));
        // Every row is queued for thumbnails, including rows without a check box.
        pictured_.emplace_back(item, f.frame);
        const bool conflict = f.action == FrameAction::Conflict;
        // Only Replace rows and conflicts other than unsaved copies get a box. Replace rows start
        // checked and conflicts start unchecked. Rows without a box never appear in Chosen or
        // ForcesConflicts.
        if (f.action == FrameAction::Replace ||
            (conflict && f.problem != FrameProblem::UnsavedCopies)) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(kArchive, conflict ? Qt::Unchecked : Qt::Checked);
            // Keeps the frame's key so Chosen can return it without reading the row's text.
            rows_.push_back({item, KeyOf(f.frame), conflict});
        }
    }
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list_);
    force_ = new QCheckBox(tr("冲突的帧也替换"), this);
    force_->setObjectName(QStringLiteral("force"));
    // The force box sets or clears every conflict row at once; each row can still be changed by
    // hand afterwards.
    connect(force_, &QCheckBox::toggled, this, &ApplyPackDialog::CheckConflicts);
    layout->addWidget(force_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 480);
    // Must come after the rows exist, since it walks pictured_.
    FillThumbnails(kFirstPictures);
}

void ApplyPackDialog::FillThumbnails(int count) {
    // Without a preview no thumbnails are drawn and no timer is started.
    if (preview_ == nullptr) return;
    // next_picture_ carries over between calls. With 50 rows, the constructor draws rows 0–31,
    // then later turns draw 32–39, 40–47 and 48–49, and the rescheduling stops.
    for (; count > 0 && next_picture_ < pictured_.size(); --count, ++next_picture_) {
        auto& [item, frame] = pictured_[next_picture_];
        item->setIcon(kBefore, Thumbnail(preview_->Before(frame)));
        item->setIcon(kAfter, Thumbnail(preview_->After(frame)));
    }
    if (next_picture_ < pictured_.size())
        QTimer::singleShot(0, this, [this] { FillThumbnails(kPicturesPerTurn); });
}

void ApplyPackDialog::CheckConflicts(bool on) {
    for (const Row& row : rows_) {
        // Replace rows keep whatever state they have.
        if (row.conflict) row.item->setCheckState(kArchive, on ? Qt::Checked : Qt::Unchecked);
    }
}

std::set<PackFrameKey> ApplyPackDialog::Chosen() const {
    std::set<PackFrameKey> chosen;
    for (const Row& row : rows_) {
        if (row.item->checkState(kArchive) == Qt::Checked) chosen.insert(row.key);
    }
    return chosen;
}

bool ApplyPackDialog::ForcesConflicts() const {
    for (const Row& row : rows_) {
        // A conflict counts whether it was checked through the force box or by hand.
        if (row.conflict && row.item->checkState(kArchive) == Qt::Checked) return true;
    }
    return false;
}

// Counts by action: Replace, Forced and Restore count as replaced, and the two "already" actions
// count as needing nothing.
QString ApplySummary(const ApplyReport& report) {
    int replaced = 0, already = 0, not_chosen = 0;
    QStringList refusals;
    for (const FrameOutcome& f : report.frames) {
        switch (f.action) {
            case FrameAction::Replace:
            case FrameAction::Forced:
            case FrameAction::Restore:
                ++replaced;
                break;
            case FrameAction::AlreadyApplied:
            case FrameAction::AlreadyOriginal:
                ++already;
                break;
            case FrameAction::NotChosen:
                ++not_chosen;
                break;
            case FrameAction::Conflict:
            case FrameAction::Left:
                // Conflict and Left are the refusals. Each one is named with its archive, block,
                // frame and problem text.
                refusals << ApplyPackDialog::tr("%1 数据块 %2 帧 %3：%4")
                                .arg(ToQt(f.frame.archive))
                                .arg(f.frame.block)
                                .arg(f.frame.frame)
                                .arg(ProblemText(f));
                break;
        }
    }
    QString text = ApplyPackDialog::tr("已替换 %1 帧，%2 帧无需改动，%3 帧未改动（冲突）。")
                       .arg(replaced)
                       .arg(already)
                       .arg(refusals.size());
    if (not_chosen > 0)
        text += QLatin1Char('\n') + ApplyPackDialog::tr("未选择的帧：%1 帧。").arg(not_chosen);
    if (!refusals.isEmpty()) {
        // Caps the named list. With 25 refusals, 20 are listed and a final line counts the other
        // 5.
        const int named = std::min<int>(refusals.size(), kMaxNamedRefusals);
        text += QLatin1String("\n\n") + ApplyPackDialog::tr("未改动的帧：") + QLatin1Char('\n') +
                refusals.mid(0, named).join(QLatin1Char('\n'));
        if (refusals.size() > named)
            text += QLatin1Char('\n') +
                    ApplyPackDialog::tr("……另有 %1 帧").arg(refusals.size() - named);
    }
    return text;
}

}  // namespace tavrel::shell
