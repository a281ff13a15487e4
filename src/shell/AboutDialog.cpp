/*
 * Builds the About box as a grid: the picture spans rows 0 to 5 of the left column, and the name
 * and maker sit above a stretching row that pushes the version lines down. The default button
 * takes the bottom-right cell, and column 1 takes any spare width.
 */
#include "AboutDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "StartPicture.h"

namespace tavrel::shell {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("关于 Tavrel"));
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap::fromImage(MakeAboutPicture()));
    picture->setFixedSize(96, 160);
    auto* name = new QLabel(tr("《Ostrim》图片修改工具"), this);
    auto* maker = new QLabel(tr("制作：Kelvane"), this);
    auto* version = new QLabel(QStringLiteral("Tavrel 1.0"), this);
    auto* toolkit = new QLabel(QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())), this);
    // Disabled labels are drawn in the style's dimmed colour, which sets the two version lines
    // apart.
    for (QLabel* small : {version, toolkit}) small->setEnabled(false);
    auto* ok = new QPushButton(tr("确定"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setHorizontalSpacing(16);
    layout->addWidget(picture, 0, 0, 6, 1);
    layout->addWidget(name, 0, 1);
    layout->addWidget(maker, 1, 1);
    layout->setRowStretch(2, 1);
    layout->addWidget(version, 3, 1);
    layout->addWidget(toolkit, 4, 1);
    layout->addWidget(ok, 5, 2, Qt::AlignRight | Qt::AlignBottom);
    layout->setColumnStretch(1, 1);
    // The layout's hint, grown to at least 420 x 200, becomes a fixed size, so the box cannot be
    // resized.
    setFixedSize(sizeHint().expandedTo(QSize(420, 200)));
}

}  // namespace tavrel::shell
