#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include "browse/UiPort.h"

class QWidget;

namespace tavrel::shell {

struct ShellContext;

// The browsing and batch operations' window: message boxes, the file dialogs, the number
// prompt and the folder browser over `window`; the title, the repaint and the scroll extent
// are signals for the main window and the picture view. Every call may come from the batch
// worker; it is carried over to the user-interface thread and waits there. The libraries'
// texts are translated on the way.
class QtUiPort : public QObject, public UiPort {
    Q_OBJECT
public:
    QtUiPort(QWidget* window, ShellContext& ctx, QObject* parent = nullptr);

    void ShowMessage(const std::string& text, const std::string& caption) override;
    void SetTitle(const std::string& title) override;
    void InvalidateView() override;
    void SetScrollExtent(int width, int height) override;
    // The save dialogs propose "%.5d_%.5d.bmp" of the current block and frame in the folder
    // last used for exports.
    std::optional<std::filesystem::path> AskSaveBitmap() override;
    std::optional<SavePictureChoice> AskSavePicture() override;
    std::optional<std::string> AskNumberText() override;
    std::optional<std::filesystem::path> BrowseFolder(const std::string& title) override;
    void RunOnUiThread(const std::function<void()>& task) override;

    // The title the libraries set last (untranslated), for the window to show it anew.
    const std::string& CoreTitle() const { return core_title_; }

signals:
    void titleChanged();
    void viewInvalidated();
    void scrollExtentChanged(QSize extent);

private:
    // "%.5d_%.5d.bmp" of the current frame in the folder last used for exports (user-interface
    // thread).
    QString SuggestedExportPath() const;

    QWidget* window_;
    ShellContext& ctx_;
    std::string core_title_;
};

}  // namespace tavrel::shell
