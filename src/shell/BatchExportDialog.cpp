/*
 * Builds the batch-export parameter dialog and turns its fields into ctx.batch settings. The
 * constructor lays out a grid with OK, Cancel and Browse in the right-hand column. The naming row
 * is built from disabled widgets, and only its extension label changes, following the format
 * choice. BrowseFolder offers the remembered export folder. accept stores the chosen format in
 * ctx.batch, then hands the two range texts and the folder to CheckExportParameters, and closes
 * the dialog only when that check succeeds.
 */
#include "BatchExportDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "CoreText.h"
#include "DesktopSettings.h"
#include "DialogProvider.h"
#include "ShellContext.h"
#include "ShellText.h"
#include "base/Utf8Path.h"

namespace tavrel::shell {
namespace {

// Block numbers have at most ten digits; longer texts cannot be typed or pasted.
constexpr int kMaxDigits = 10;

QLineEdit* DigitField(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(QStringLiteral("1"), parent);
    field->setObjectName(QString::fromLatin1(name));
    // The validator accepts only ASCII digits, and it also accepts the empty text, so an empty
    // field reaches CheckExportParameters as an empty string.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    field->setMaxLength(kMaxDigits);
    field->setFixedWidth(64);
    return field;
}

QLabel* DisabledLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setEnabled(false);
    return label;
}

// The format choice: one item per picture file format, BMP first and chosen.
QComboBox* FormatChoice(QWidget* parent) {
    auto* choice = new QComboBox(parent);
    choice->setObjectName(QStringLiteral("format"));
    for (const auto format :
         {PictureFileFormat::Bmp, PictureFileFormat::Png, PictureFileFormat::Dds}) {
        // The item text is the upper-cased file extension. The item data is the enum value that
        // accept reads back through currentData.
        choice->addItem(QString::fromLatin1(PictureFileExtension(format)).toUpper(),
                        static_cast<int>(format));
    }
    choice->setCurrentIndex(0);
    return choice;
}

QLineEdit* DisabledField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setEnabled(false);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(90);
    return field;
}

}  // namespace

BatchExportDialog::BatchExportDialog(ShellContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ctx_(ctx) {
    setWindowTitle(tr("批量导出参数设定"));
    first_ = DigitField(this, "first");
    last_ = DigitField(this, "last");
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("folder"));
    folder_->setMinimumWidth(380);
    format_ = FormatChoice(this);
    auto* browse = new QPushButton(tr("浏览文件夹"), this);
    auto* ok = new QPushButton(tr("确定"), this);
    auto* cancel = new QPushButton(tr("取消"), this);
    ok->setDefault(true);
    connect(browse, &QPushButton::clicked, this, &BatchExportDialog::BrowseFolder);
    connect(ok, &QPushButton::clicked, this, &BatchExportDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &BatchExportDialog::reject);

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(tr("导出数据包范围:"), this));
    range->addWidget(first_);
    range->addWidget(new QLabel(QStringLiteral("——"), this));
    range->addWidget(last_);
    range->addStretch();

    auto* naming =
        new QHBoxLayout;  // shown for completeness; every file follows the batch naming rule
    naming->addWidget(DisabledLabel(tr("命名规则（此处两格可为空）："), this));
    naming->addWidget(DisabledField(this));
    naming->addWidget(DisabledLabel(tr("序号"), this));
    naming->addWidget(DisabledField(this));
    // It starts as .bmp to match the format choice's first item; the lambda below keeps it in step
    // after that.
    naming_extension_ = DisabledLabel(QStringLiteral(".bmp"), this);
    naming->addWidget(naming_extension_);
    naming->addStretch();
    connect(format_, &QComboBox::currentIndexChanged, this, [this] {
        // currentText is the upper-case extension, so lowering it gives the suffix, e.g. PNG
        // becomes .png.
        naming_extension_->setText(QStringLiteral(".") + format_->currentText().toLower());
    });

    auto* format_row = new QHBoxLayout;
    format_row->addWidget(new QLabel(tr("图片格式："), this));
    format_row->addWidget(format_);
    format_row->addStretch();

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    // Row contents span columns 0 and 1, and column 2 holds OK, Cancel and Browse beside rows 0, 1
    // and 4. Column 1 stretches, so extra width goes to the folder field.
    layout->addLayout(range, 0, 0, 1, 2);
    layout->addWidget(ok, 0, 2);
    layout->addLayout(naming, 1, 0, 1, 2);
    layout->addWidget(cancel, 1, 2);
    layout->addLayout(format_row, 2, 0, 1, 2);
    layout->addWidget(new QLabel(tr("图片路径："), this), 3, 0, 1, 2);
    layout->addWidget(folder_, 4, 0, 1, 2);
    layout->addWidget(browse, 4, 2);
    layout->setColumnStretch(1, 1);
}

void BatchExportDialog::BrowseFolder() {
    std::optional<QString> chosen =
        ctx_.dialogs.Folder(this, tr("导出的图片保存在此目录"),
                            RememberedFolder(ctx_.session.program_dir, FolderKind::BatchExport));
    // When Folder returns no value, the field is emptied rather than keeping the text that was
    // typed.
    folder_->setText(chosen.value_or(QString()));
}

void BatchExportDialog::accept() {
    // The format is stored before the check, so ctx.batch holds it even when the check refuses and
    // the dialog stays open.
    ctx_.batch.export_format = static_cast<PictureFileFormat>(format_->currentData().toInt());
    const auto checked =
        CheckExportParameters(ctx_.batch, ToUtf8(first_->text()), ToUtf8(last_->text()),
                              PathToUtf8(PathFromQt(folder_->text())));
    if (!checked) {
        // The checker's message is translated and shown. Returning without QDialog::accept keeps
        // every field as typed for another try.
        ctx_.dialogs.Message(this, TranslateCoreText(checked.error().text),
                             TranslateCoreText(kDefaultCaption));
        return;
    }
    QDialog::accept();
}

}  // namespace tavrel::shell
