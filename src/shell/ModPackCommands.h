#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>

#include "base/Result.h"
#include "modpack/ModPack.h"

class QWidget;

// The window's mod pack commands (文件 → 导出模组包… / 应用模组包… / 还原为原版) on the core's
// mod packs: a pack of every changed frame of the game folder; a pack applied to it after its
// plan was shown and its frames chosen (ApplyPackDialog), with a progress dialog and a
// summary; the open archive's kept originals put back as pending changes. The open
// archive is let go for the time of the command (another program could not read or save it
// while the window holds it) and opened again at the same block and frame.
namespace tavrel::shell {

struct ShellContext;
class ArchiveTreePane;

class ModPackCommands : public QObject {
    Q_OBJECT
public:
    ModPackCommands(ShellContext& ctx, ArchiveTreePane& tree, QWidget* window);

    void ExportPack();
    void ApplyPack();  // asks for the pack file, then as ApplyPackFile
    // Shows what `pack` would do to the game folder, then applies the frames if the user
    // agrees (and replaces conflicting ones too if asked to); a summary ends it.
    void ApplyPackFile(const std::filesystem::path& pack);
    void RevertToOriginal();

signals:
    void statusMessage(const QString& text);
    // The apply's progress dialog at its end: frames done of total, as it showed them.
    void progressShown(int total, int done);

private:
    Result<ApplyReport> ApplyWithProgress(ApplyRequest request);
    // Runs `work` with the open archive closed, then opens it again where it was.
    void WithArchiveLetGo(const std::function<void()>& work);

    ShellContext& ctx_;
    ArchiveTreePane& tree_;
    QWidget* window_;
};

}  // namespace tavrel::shell
