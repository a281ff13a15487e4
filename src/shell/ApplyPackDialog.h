#pragma once

#include <QDialog>
#include <QString>
#include <set>
#include <utility>
#include <vector>

#include "modpack/ModPack.h"

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrel {
class PackPreview;
}

// The plan of a mod pack's apply, to choose from: one row per frame of the pack with the frame
// as the game folder holds it and the pack's picture side by side, what applying would do
// (or why it would not), and a check box. Frames that would take the pack's picture are
// checked; conflicts are not, and checking one replaces it all the same. Frames with nothing
// to do (already applied, an archive with unsaved changes of its own) have no box. The first
// rows get their pictures at once, the others a few at a time while the dialog is open.
namespace tavrel::shell {

class ApplyPackDialog : public QDialog {
    Q_OBJECT
public:
    // Side of the square thumbnails.
    static constexpr int kThumbnailSize = 48;
    // Columns of the list "plan".
    enum Column { kArchive, kBlock, kFrame, kBefore, kAfter, kAction };

    // `preview` gives the pictures (it must outlive the dialog); without it the rows have none.
    ApplyPackDialog(const ApplyReport& plan, PackPreview* preview, QWidget* parent);

    // The frames checked.
    std::set<PackFrameKey> Chosen() const;
    // True when a checked frame is a conflict (it is to be replaced all the same).
    bool ForcesConflicts() const;

private:
    struct Row {
        QTreeWidgetItem* item;
        PackFrameKey key;
        bool conflict;
    };
    void CheckConflicts(bool on);
    // The pictures of the next `count` rows; more are asked for later while rows are left.
    void FillThumbnails(int count);

    PackPreview* preview_;
    std::vector<std::pair<QTreeWidgetItem*, PackFrame>> pictured_;  // every row, in order
    std::size_t next_picture_ = 0;
    QTreeWidget* list_ = nullptr;
    QCheckBox* force_ = nullptr;
    std::vector<Row> rows_;
};

// What a frame's plan or outcome is, in the user's language ("冲突：另一个模组改动过此帧").
QString FrameActionText(const FrameOutcome& outcome);
// The summary of an apply: how many frames were replaced, needed nothing, were refused (each
// named with its reason) and were not chosen.
QString ApplySummary(const ApplyReport& report);

}  // namespace tavrel::shell
