#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <memory>
#include <optional>

#include "texture/Picture.h"

class QMenu;

namespace tavrel::shell {

struct ShellContext;

// How the picture's alpha is shown: over a checkerboard, not at all (every pixel opaque, the
// program's first look and the default), or alone as grey (0 black, 255 white).
enum class AlphaMode { Shown, Ignored, Only };

// The picture view: paints the current frame (or the start picture) at the top left of a
// scrollable area, at its natural size unless the user zooms. It only shows pictures: the
// commands of its popup menu are the main window's actions, and a file or folder dropped on
// it is handed on by a signal.
class PictureView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PictureView(ShellContext& ctx, QWidget* parent = nullptr);

    // The shown frame may have changed: reads its format, repaints. The scroll extent is the
    // picture's natural size; the scroll bars cover it times the zoom.
    void Invalidate();
    void SetScrollExtent(QSize extent);
    QSize ScrollExtent() const { return extent_; }

    // Zoom of the frame picture (1.0 is the natural size; the start picture is never zoomed).
    // Above 1 every picture pixel becomes a square of screen pixels, below 1 it is smoothed.
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();
    // The whole picture in the pane, as large as it fits; it stays so for every frame shown
    // and every size of the pane until another zoom command (or the wheel) sets a zoom.
    void ZoomToFit();
    bool FitsWindow() const { return fit_; }
    AlphaMode Alpha() const { return alpha_; }
    void SetAlphaMode(AlphaMode mode);

    // While on, a changed frame shows its original picture (kept by the first save that
    // replaced its block) in place of the changed one, for every frame shown until it is
    // turned off; the status bar says what is shown.
    void SetCompareOriginal(bool on);
    bool ComparesOriginal() const { return compare_; }
    // True while the original picture is shown in place of the frame's.
    bool ShowsOriginal() const { return original_.has_value(); }

    // "Dxt5 · 9 级 · 头部 20 字节" for the frame shown; empty without one.
    QString FrameFormatText() const;
    // The pixel under the mouse and its B G R A values; empty off the picture.
    QString PixelText() const { return pixel_text_; }

    // The menu the right mouse button opens (the view does not own it).
    void SetContextMenu(QMenu* menu) { popup_ = menu; }
    QMenu* ContextMenu() const { return popup_; }

signals:
    void statusMessage(const QString& text);  // how a command went, for the status bar
    void zoomChanged(double zoom);
    void pixelTextChanged(const QString& text);
    void folderDropped(const QString& folder);  // a folder dropped here: for the batch import
    void fileDropped(const QString& path);      // a file dropped here: for the import

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void UpdateScrollBars();
    QSize ZoomedExtent() const;
    bool ShowsStartPicture() const;
    void ZoomAround(double zoom, QPoint anchor);
    void ApplyZoom(double zoom, QPoint anchor);
    void Refit();
    void UpdatePixelText(QPoint viewport_pos);
    const QImage* FrameImage();
    const Picture& ShownBitmap() const;
    void LoadOriginal();

    ShellContext& ctx_;
    QMenu* popup_ = nullptr;
    QSize extent_{300, 300};
    double zoom_ = 1.0;
    bool fit_ = false;  // the zoom follows the picture and the pane (ZoomToFit)
    AlphaMode alpha_ = AlphaMode::Ignored;
    QImage start_picture_;
    QImage frame_cache_;
    bool frame_cache_dirty_ = true;
    QString format_text_;
    QString pixel_text_;
    QPoint last_mouse_{-1, -1};
    bool compare_ = false;
    std::optional<Picture> original_;  // shown in place of the frame's picture
};

}  // namespace tavrel::shell
