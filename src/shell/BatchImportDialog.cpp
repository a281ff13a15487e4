/*
 * Builds the batch-import parameter dialog and checks its folder. The constructor takes the import
 * hold before building any widget, and releasing it falls to the caller. BrowseFolder offers the
 * remembered import folder. accept passes the folder to CheckImportParameters and closes the
 * dialog only when that check succeeds.
 */
#include "BatchImportDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CoreText.h"
#include "DesktopSettings.h"
#include "DialogProvider.h"
#include "ShellContext.h"
#include "ShellText.h"
#include "base/Utf8Path.h"

namespace tavrel::shell {

BatchImportDialog::BatchImportDialog(ShellContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ctx_(ctx) {
    setWindowTitle(tr("批量导入参数设定"));
    // Taken in the constructor, before the dialog is shown, so the tree refuses other archives
    // while the folder is being chosen.
    HoldForImport(ctx_.session, ctx_.batch);

    auto* rule_title = new QLabel(tr("导入图片规则："), this);
    auto* rule = new QLabel(tr("文件夹中的图片命名，前5个数是数据块的序号，加上“_"
                               "”后的后面5个数为帧数，如00100_00001.bmp"),
                            this);
    auto* folder_label = new QLabel(tr("图片路径："), this);
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("folder"));
    auto* browse = new QPushButton(tr("浏览文件夹"), this);
    auto* ok = new QPushButton(tr("确定"), this);
    auto* cancel = new QPushButton(tr("取消"), this);
    auto* note = new QLabel(tr("注意：本功能会在点击确定按钮后立即执行修改，请注意备份。"), this);
    ok->setDefault(true);
    connect(browse, &QPushButton::clicked, this, &BatchImportDialog::BrowseFolder);
    connect(ok, &QPushButton::clicked, this, &BatchImportDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &BatchImportDialog::reject);

    auto* layout = new QGridLayout(this);
    // The title and rule text span all four columns. Rows 4 and 5 pair Browse and OK, then the
    // note and Cancel, on the right.
    layout->addWidget(rule_title, 0, 0, 1, 4);
    layout->addWidget(rule, 1, 0, 1, 4, Qt::AlignLeft);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setRowMinimumHeight(2, 12);
    layout->addWidget(folder_label, 3, 0, 1, 2);
    layout->addWidget(folder_, 4, 0, 1, 2);
    layout->addWidget(browse, 4, 2);
    layout->addWidget(ok, 4, 3);
    layout->addWidget(note, 5, 0, 1, 3);
    layout->addWidget(cancel, 5, 3);
    layout->setColumnStretch(1, 1);
    folder_->setMinimumWidth(340);
}

void BatchImportDialog::BrowseFolder() {
    std::optional<QString> chosen =
        ctx_.dialogs.Folder(this, tr("将要导入的图片的存放目录"),
                            RememberedFolder(ctx_.session.program_dir, FolderKind::BatchImport));
    // When Folder returns no value, the field is emptied rather than keeping the typed text.
    folder_->setText(chosen.value_or(QString()));
}

void BatchImportDialog::accept() {
    // The folder text passes through PathFromQt and PathToUtf8, so the checker receives it as a
    // UTF-8 path string.
    const auto checked = CheckImportParameters(ctx_.batch, PathToUtf8(PathFromQt(folder_->text())));
    if (!checked) {
        // The message is shown over this dialog, and the return keeps the dialog open with the
        // typed folder.
        ctx_.dialogs.Message(this, TranslateCoreText(checked.error().text),
                             TranslateCoreText(kDefaultCaption));
        return;
    }
    QDialog::accept();
}

}  // namespace tavrel::shell
