#pragma once

#include <QFileDialog>

namespace tavrel::shell {

// The folder browser. A folder typed into its name field is handed back as typed even when
// it does not exist: the command that asked checks it and answers with its own message
// (Qt's dialog would otherwise refuse it with a box of its own and keep the user there).
class FolderDialog : public QFileDialog {
    Q_OBJECT
public:
    FolderDialog(QWidget* parent, const QString& title, const QString& start = {});

    // The folder chosen or typed; empty before the dialog was accepted.
    QString Chosen() const { return chosen_; }

public slots:
    void accept() override;

private:
    QString TypedText() const;

    QString chosen_;
};

}  // namespace tavrel::shell
