#pragma once

#include <QTreeWidget>
#include <filesystem>
#include <set>

namespace tavrel::shell {

struct ShellContext;

// The resource-file tree: the archive files (".bin", ".kx4" in any letter case) found below
// the game directory, under the root item "文件目录". Folders without archives are left out,
// folders with archives are shown expanded. Selecting a file asks for it to be opened
// (archiveSelected). Runs the choice of the game directory for Open and Change game directory.
class ArchiveTreePane : public QTreeWidget {
    Q_OBJECT
public:
    explicit ArchiveTreePane(ShellContext& ctx, QWidget* parent = nullptr);

    void OpenGameDirectory();
    void ChangeGameDirectory();
    // Uses `folder` as the game directory, as 更改游戏路径 does once a folder is chosen (a
    // folder that is gone is refused with the same message).
    void UseGameDirectory(const std::filesystem::path& folder);
    void FillTree();

    // Moves the highlight back to the open archive's item (none while no archive is open);
    // a folder item the user moved to keeps it.
    void FollowOpenArchive();
    // Archives with changes Save has not yet written: bold, "●" after the name, and true
    // in the item's kPendingRole data.
    void RefreshPendingMarks();
    static constexpr int kPendingRole = Qt::UserRole + 1;
    static QString BrowseTitle();  // "请设置Ostrim的RES目录"

    QTreeWidgetItem* RootItem() const { return root_; }
    const std::filesystem::path& GamePath() const { return game_path_; }
    static std::filesystem::path ItemPath(const QTreeWidgetItem* item);  // full path on disk
    QTreeWidgetItem* FindItem(const std::filesystem::path& path) const;

signals:
    void gameDirectoryChanged(const QString& folder);  // a game directory was taken into use
    // The user selected the archive `path`: open it (the pending block is already written).
    void archiveSelected(const std::filesystem::path& path);
    // The open archive must close: the game directory is about to change.
    void closeRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void OnSelectionChanged(QTreeWidgetItem* previous);
    void RestoreHighlight(QTreeWidgetItem* previous);
    bool IsArchiveItem(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOfPath(const std::filesystem::path& path) const;
    bool ScanDirectory(const std::filesystem::path& dir, QTreeWidgetItem* parent, int depth,
                       std::set<std::filesystem::path>& visited);
    // Folder browser loop; nullopt when the user cancelled.
    std::optional<std::string> ChooseGameDirectory(std::string candidate, bool ask_first);
    void AcceptGameDirectory(const std::string& candidate);
    void CloseForDirectoryChange();

    ShellContext& ctx_;
    std::filesystem::path game_path_;
    QTreeWidgetItem* root_ = nullptr;
};

}  // namespace tavrel::shell
