#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <filesystem>

// Editing a frame in the modder's own editor: the frame is written as a PNG file (alpha kept)
// to the program folder's editwork/ folder and opened with the editor named in Tavrel.ini
// ([Desktop] Editor=, a command line where %f stands for the file) or else the desktop's
// program for PNG files. Each time the editor saves the file it is imported into that frame
// (the import's rules: unchanged 4x4 blocks keep their bytes, another size is refused), also
// when the view has moved on to another frame or block meanwhile. The loop ends when the
// file is deleted, the archive is closed or another one opened, or Stop is asked for.
namespace tavrel::shell {

struct ShellContext;

class EditorLoop : public QObject {
    Q_OBJECT
public:
    EditorLoop(ShellContext& ctx, QObject* parent = nullptr);

    // Starts the loop on the current frame (ending one under way); false when there is no
    // frame, the PNG cannot be written or the editor cannot be started (a message says which).
    bool Start();
    void Stop();
    bool Running() const { return !file_.isEmpty(); }
    QString File() const { return file_; }

    // Ends the loop when the archive it edits is no longer the one open; called after every
    // command.
    void FollowOpenArchive();

signals:
    void statusMessage(const QString& text);
    void runningChanged(bool running);
    void fileImported();  // the saved file was imported (or tried): the state may have changed

private:
    void OnFileChanged();
    void ImportSaved();
    bool LaunchEditor();
    void Watch();

    ShellContext& ctx_;
    QFileSystemWatcher watcher_;
    QTimer settle_;  // editors write a file in several steps: wait until they are done
    QString file_;
    std::filesystem::path archive_;
    std::uint32_t block_ = 0;
    std::uint32_t frame_ = 0;
};

}  // namespace tavrel::shell
