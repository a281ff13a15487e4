/*
 * Draws each toolbar command's icon with QPainter in a 16 x 16 coordinate space. MakeCommandIcon
 * skips commands without a button. It paints the same drawing at scale 1 and 2 into transparent
 * pixmaps, so the icon also has a sharp high-density variant. DrawCommand builds each picture from
 * a few helpers (triangles, chevrons, bars, a tray) and the shared colours.
 */
#include "ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tavrel::shell {
namespace {

const QColor kInk(40, 64, 120);
const QColor kAccent(52, 132, 220);
const QColor kGreen(46, 150, 80);
const QColor kOrange(226, 130, 40);

void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& color) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, color);
}

// Arrow heads pointing left (dir -1) or right (dir 1), centred on x.
void Chevron(QPainter& p, double x, int dir, const QColor& color) {
    // The tip sits 3 units ahead of x in the direction of dir, and the base 2.5 behind it,
    // spanning y 3 to 13. For x 8 and dir 1 the points are (11, 8), (5.5, 3) and (5.5, 13).
    Triangle(p, {x + 3.0 * dir, 8}, {x - 2.5 * dir, 3}, {x - 2.5 * dir, 13}, color);
}

void DrawFolder(QPainter& p) {
    p.setPen(QPen(QColor(150, 100, 20), 1));
    p.setBrush(QColor(250, 205, 90));
    QPainterPath path;
    // The outline traces the back of the folder, with its tab rising between x 6 and 7.5. The
    // lighter rectangle drawn afterwards forms the front over the lower half.
    path.moveTo(1.5, 3.5);
    path.lineTo(6, 3.5);
    path.lineTo(7.5, 5);
    path.lineTo(14.5, 5);
    path.lineTo(14.5, 13.5);
    path.lineTo(1.5, 13.5);
    path.closeSubpath();
    p.drawPath(path);
    p.setBrush(QColor(255, 226, 140));
    p.drawRect(QRectF(1.5, 7, 13, 6.5));
}

void DrawBar(QPainter& p, double x, const QColor& color) { p.fillRect(QRectF(x, 3, 2, 10), color); }

void DrawTray(QPainter& p) {
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath tray;
    // An open-topped U, which the arrow of Import or Export points into or out of.
    tray.moveTo(2, 10);
    tray.lineTo(2, 14);
    tray.lineTo(14, 14);
    tray.lineTo(14, 10);
    p.drawPath(tray);
}

void DrawImport(QPainter& p) {
    DrawTray(p);
    p.fillRect(QRectF(7, 1, 2, 6), kGreen);
    // The arrow points down into the tray: its shaft runs from y 1 to 7 and its head tips at y 11.
    Triangle(p, {4, 6}, {12, 6}, {8, 11}, kGreen);
}

void DrawExport(QPainter& p) {
    DrawTray(p);
    p.fillRect(QRectF(7, 5, 2, 6), kOrange);
    // The same arrow flipped: its shaft runs from y 5 to 11 and its head tips at y 1, out of the
    // tray.
    Triangle(p, {4, 6}, {12, 6}, {8, 1}, kOrange);
}

void DrawSave(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.fillRect(QRectF(4, 2, 8, 5), QColor(240, 244, 250));
    p.fillRect(QRectF(9, 3, 2, 3), kInk);
    p.fillRect(QRectF(4, 9.5, 8, 4.5), QColor(220, 230, 245));
}

void DrawRestore(QPainter& p) {
    p.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt measures arc angles in sixteenths of a degree. The arc starts at 100 degrees and sweeps
    // 280, leaving the gap between 20 and 100 degrees open; the arrow head sits at the arc's start
    // on the upper left.
    p.drawArc(QRectF(3, 3, 10, 10), 100 * 16, 280 * 16);
    Triangle(p, {1, 4}, {7, 1.5}, {6.5, 7.5}, kAccent);
}

void DrawCommand(QPainter& p, Command command) {
    switch (command) {
        case Command::Open:
            DrawFolder(p);
            break;
        case Command::PrevBlock:
            Chevron(p, 5, -1, kInk);
            Chevron(p, 11, -1, kInk);
            break;
        case Command::NextBlock:
            Chevron(p, 5, 1, kInk);
            Chevron(p, 11, 1, kInk);
            break;
        case Command::FirstBlock:
            // The bar marks the end of the list: it is at the left for First and at the right for
            // Last, with the chevrons shifted away from it.
            DrawBar(p, 2, kInk);
            Chevron(p, 7, -1, kInk);
            Chevron(p, 12, -1, kInk);
            break;
        case Command::LastBlock:
            DrawBar(p, 12, kInk);
            Chevron(p, 4, 1, kInk);
            Chevron(p, 9, 1, kInk);
            break;
        case Command::PrevFrame:
            Chevron(p, 8, -1, kAccent);
            break;
        case Command::NextFrame:
            Chevron(p, 8, 1, kAccent);
            break;
        case Command::Import:
            DrawImport(p);
            break;
        case Command::Export:
            DrawExport(p);
            break;
        case Command::Save:
            DrawSave(p);
            break;
        case Command::Restore:
            DrawRestore(p);
            break;
        // Commands without a button draw nothing; MakeCommandIcon filters them out before calling
        // here.
        default:
            break;
    }
}

// Must list the same commands as DrawCommand. A command added to only one of them gets a blank
// icon or no icon at all.
bool HasButton(Command command) {
    switch (command) {
        case Command::Open:
        case Command::PrevBlock:
        case Command::NextBlock:
        case Command::FirstBlock:
        case Command::LastBlock:
        case Command::PrevFrame:
        case Command::NextFrame:
        case Command::Import:
        case Command::Export:
        case Command::Save:
        case Command::Restore:
            return true;
        default:
            return false;
    }
}

}  // namespace

QIcon MakeCommandIcon(Command command) {
    if (!HasButton(command)) return {};
    QIcon icon;
    for (int scale : {1, 2}) {
        // Drawing in 16-unit coordinates under scale gives the 32-pixel pixmap the same picture,
        // only finer; QIcon picks the pixmap whose size fits.
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        DrawCommand(p, command);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace tavrel::shell
