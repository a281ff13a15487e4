#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tavrel::shell {

struct ShellContext;

// The batch export's parameter dialog: the block range (two digit-only fields, "1" and
// "1"), a naming row that is shown disabled and never read (its extension follows the
// format), the picture format (BMP at every opening, PNG, DDS) and the picture folder. OK
// checks the folder, then the range texts, and keeps the dialog open with a message.
class BatchExportDialog : public QDialog {
    Q_OBJECT
public:
    BatchExportDialog(ShellContext& ctx, QWidget* parent = nullptr);

    QLineEdit* FirstField() const { return first_; }
    QLineEdit* LastField() const { return last_; }
    QLineEdit* FolderField() const { return folder_; }
    QComboBox* FormatField() const { return format_; }
    void BrowseFolder();

public slots:
    void accept() override;

private:
    ShellContext& ctx_;
    QLineEdit* first_;
    QLineEdit* last_;
    QLineEdit* folder_;
    QComboBox* format_;
    QLabel* naming_extension_;
};

}  // namespace tavrel::shell
