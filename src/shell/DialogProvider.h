#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "picture/PictureFile.h"

class QDialog;
class QWidget;

// Every dialog the shell shows goes through one provider, so that tests can answer them
// without a user. QtDialogProvider is the real one.
namespace tavrel::shell {

class DialogProvider {
public:
    virtual ~DialogProvider() = default;

    // A message box with an OK button; returns when it was closed.
    virtual void Message(QWidget* parent, const QString& text, const QString& caption) = 0;
    // A box that reports how a command went (a batch's summary); an OK button as well.
    virtual void Information(QWidget* parent, const QString& text, const QString& caption) {
        Message(parent, text, caption);
    }
    // The open dialog for picture files (BMP, PNG, DDS and all files) and the save dialog for
    // BMP files; nullopt when cancelled. The open dialog starts in `start_dir` (empty: where
    // it would anyway); the save dialog proposes `suggested`.
    virtual std::optional<QString> OpenPicture(QWidget* parent, const QString& start_dir) = 0;
    virtual std::optional<QString> SaveBitmap(QWidget* parent, const QString& suggested) = 0;
    // The single export's save dialog: BMP (the default filter), PNG, DDS and all files,
    // proposing `suggested`. The path chosen and the format of the filter it was chosen with
    // (BMP for all files). A provider without the choice offers BMP files only.
    virtual std::optional<std::pair<QString, PictureFileFormat>> SavePicture(
        QWidget* parent, const QString& suggested) {
        std::optional<QString> path = SaveBitmap(parent, suggested);
        if (!path) return std::nullopt;
        return std::make_pair(*path, PictureFileFormat::Bmp);
    }
    // Open and save dialogs for other files (mod packs): `filter` in Qt's form; nullopt when
    // cancelled. A provider without them cancels.
    virtual std::optional<QString> OpenFile(QWidget* parent, const QString& filter) {
        return std::nullopt;
    }
    virtual std::optional<QString> SaveFile(QWidget* parent, const QString& filter,
                                            const QString& suggested) {
        return std::nullopt;
    }
    // The folder browser with its title, starting in `start_dir`; nullopt when cancelled.
    // A typed folder comes back as typed, whether or not it exists.
    virtual std::optional<QString> Folder(QWidget* parent, const QString& title,
                                          const QString& start_dir = {}) = 0;
    // Runs a dialog modally and returns its result (QDialog::Accepted or Rejected). Number
    // prompts, parameter dialogs and the About box all come through here.
    virtual int Exec(QDialog& dialog) = 0;
};

}  // namespace tavrel::shell
