#include "ArchiveTreePane.h"

#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <system_error>
#include <vector>

#include "CoreText.h"
#include "DialogProvider.h"
#include "PendingCopies.h"
#include "ShellContext.h"
#include "ShellText.h"
#include "TreeSelectionDelegate.h"
#include "base/Utf8Path.h"
#include "browse/Browsing.h"
#include "browse/Messages.h"
#include "browse/SettingsFile.h"

namespace tavrel::shell {
namespace fs = std::filesystem;

namespace {

// Deeper folder chains than this are not listed (they cannot be a game's resources and
// would only cost stack).
constexpr int kMaxScanDepth = 64;

bool IsArchiveName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return tail == ".bin" || tail == ".kx4";
}

bool IsSeparator(char c) {
    return c == '/' || c == static_cast<char>(fs::path::preferred_separator);
}

std::string WithoutTrailingSeparators(std::string text) {
    while (text.size() > 1 && IsSeparator(text.back())) text.pop_back();
    return text;
}

bool IsDirectory(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

struct Entry {
    fs::path path;
    std::string name;
    bool directory;
};

// The directory's entries, folders first, each group by name.
std::vector<Entry> ListDirectory(const fs::path& dir) {
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        bool directory = it->is_directory(type_ec);
        entries.push_back({it->path(), PathToUtf8(it->path().filename()), directory});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.directory != b.directory) return a.directory;
        return QString::compare(ToQt(a.name), ToQt(b.name), Qt::CaseInsensitive) < 0;
    });
    return entries;
}

QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const fs::path& path) {
    auto* item = new QTreeWidgetItem(parent, QStringList{PathToQt(path.filename())});
    const std::string text = PathToUtf8(path);
    item->setData(0, Qt::UserRole, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    parent->setExpanded(true);
    return item;
}

}  // namespace

ArchiveTreePane::ArchiveTreePane(ShellContext& ctx, QWidget* parent)
    : QTreeWidget(parent), ctx_(ctx) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new TreeSelectionDelegate(this));
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, TreeSelectionDelegate::kSelectionBackground);
        colours.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    setPalette(colours);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem*, QTreeWidgetItem* previous) { OnSelectionChanged(previous); });
}

fs::path ArchiveTreePane::ItemPath(const QTreeWidgetItem* item) {
    if (item == nullptr) return {};
    QByteArray bytes = item->data(0, Qt::UserRole).toByteArray();
    return PathFromUtf8(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QTreeWidgetItem* ArchiveTreePane::FindItem(const fs::path& path) const {
    if (root_ == nullptr) return nullptr;
    std::error_code ec;
    fs::path wanted = fs::weakly_canonical(path, ec);
    for (QTreeWidgetItemIterator it(root_); *it; ++it) {
        fs::path candidate = ItemPath(*it);
        if (candidate.empty()) continue;
        if (candidate == path || fs::weakly_canonical(candidate, ec) == wanted) return *it;
    }
    return nullptr;
}

// Before the directory changes, any open archive is closed and the start picture returns.
void ArchiveTreePane::CloseForDirectoryChange() {
    ctx_.session.display.picture_shown = false;
    ctx_.session.state.show_start_picture = true;
    emit closeRequested();
}

void ArchiveTreePane::OpenGameDirectory() {
    if (!FlushPendingBlock(ctx_)) return;
    CloseForDirectoryChange();
    Settings settings = ReadSettings(ctx_.session.program_dir);
    std::string candidate;
    if (settings.file_exists) {
        candidate = settings.game_path;
        if (settings.logout == "1") ctx_.session.logout = true;
    }
    std::optional<std::string> chosen = ChooseGameDirectory(candidate, candidate.empty());
    if (!chosen) return;
    AcceptGameDirectory(*chosen);
    ctx_.game_path_known = true;
}

void ArchiveTreePane::ChangeGameDirectory() {
    if (!FlushPendingBlock(ctx_)) return;
    CloseForDirectoryChange();
    std::optional<std::string> chosen = ChooseGameDirectory({}, true);
    if (chosen) AcceptGameDirectory(*chosen);
}

void ArchiveTreePane::UseGameDirectory(const std::filesystem::path& folder) {
    if (!FlushPendingBlock(ctx_)) return;
    if (!IsDirectory(folder)) {
        ctx_.dialogs.Message(window(), tr("无法访问指定目录，请重新选择游戏目录！"), tr("出错啦"));
        return;
    }
    CloseForDirectoryChange();
    AcceptGameDirectory(PathToUtf8(folder));
    ctx_.game_path_known = true;
}

// Asks until the candidate names an existing directory. Cancelling the browser ends the
// command, so a user without a valid game directory is never trapped in the loop.
std::optional<std::string> ArchiveTreePane::ChooseGameDirectory(std::string candidate,
                                                                bool ask_first) {
    bool ask = ask_first;
    for (;;) {
        if (ask) {
            std::optional<QString> picked =
                ctx_.dialogs.Folder(window(), BrowseTitle(), PathToQt(game_path_));
            if (!picked) return std::nullopt;
            candidate = PathToUtf8(PathFromQt(*picked));
        }
        if (IsDirectory(PathFromUtf8(candidate))) return candidate;
        ctx_.dialogs.Message(window(), tr("无法访问指定目录，请重新选择游戏目录！"), tr("出错啦"));
        ask = true;
    }
}

void ArchiveTreePane::AcceptGameDirectory(const std::string& candidate) {
    if (!WriteGamePath(ctx_.session.program_dir, candidate)) {
        // The directory is still used now; only the next start has to ask again.
        ctx_.dialogs.Message(window(), TranslateCoreText(text::kGamePathNotStored),
                             TranslateCoreText(kDefaultCaption));
    }
    game_path_ = PathFromUtf8(WithoutTrailingSeparators(candidate));
    FillTree();
    emit gameDirectoryChanged(PathToQt(game_path_));
    ctx_.session.state.archive_open = false;
    ctx_.session.state.frames_available = false;
    if (ctx_.session.ui) ctx_.session.ui->SetTitle(kAppTitle);
}

void ArchiveTreePane::FillTree() {
    QSignalBlocker block(this);
    clear();
    root_ = new QTreeWidgetItem(this, QStringList{tr("文件目录")});
    std::set<fs::path> visited;
    ScanDirectory(game_path_, root_, 0, visited);
    root_->setExpanded(true);
    RefreshPendingMarks();
}

QString ArchiveTreePane::BrowseTitle() { return tr("请设置Ostrim的RES目录"); }

void ArchiveTreePane::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && root_) root_->setText(0, tr("文件目录"));
    QTreeWidget::changeEvent(event);
}

bool ArchiveTreePane::IsArchiveItem(const QTreeWidgetItem* item) const {
    if (item == nullptr || item == root_) return false;
    const fs::path path = ItemPath(item);
    return !path.empty() && IsArchiveName(PathToUtf8(path.filename())) && !IsDirectory(path);
}

QTreeWidgetItem* ArchiveTreePane::ItemOfPath(const fs::path& path) const {
    if (root_ == nullptr || path.empty()) return nullptr;
    for (QTreeWidgetItemIterator it(root_); *it; ++it) {
        if (ItemPath(*it) == path) return *it;
    }
    return nullptr;
}

// The highlight shows the open archive: after a refused or failed selection, after the
// archive was closed (a directory command, even a cancelled one). A folder the user moved
// to keeps its highlight; with no archive open no archive item is highlighted, so clicking
// the archive that was open selects it and opens it again.
void ArchiveTreePane::FollowOpenArchive() {
    const BrowseState& state = ctx_.session.state;
    if (ctx_.batch_active || state.busy || state.batch_running) return;  // the worker owns it
    QTreeWidgetItem* current = currentItem();
    QTreeWidgetItem* open =
        state.archive.file_open() ? ItemOfPath(state.archive.archive_path) : nullptr;
    // The selection counts as well: a click refused during a batch can leave it on the
    // clicked item while the current item is already the open archive again.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    const bool shown =
        open == nullptr ? selected.isEmpty() : selected.size() == 1 && selected.front() == open;
    if (current == open && shown) return;
    // A folder (or the root) the user moved to keeps its highlight: selecting one changes
    // nothing.
    if (current != nullptr && current != open && !IsArchiveItem(current)) return;
    RestoreHighlight(open);
}

void ArchiveTreePane::RestoreHighlight(QTreeWidgetItem* previous) {
    QSignalBlocker block(this);
    setCurrentItem(previous);
    clearSelection();
    if (previous != nullptr) previous->setSelected(true);
}

// Archives with temporary copies (changes Save has not written) are shown bold with a "●"
// after their name; the open archive counts its in-memory change as well.
void ArchiveTreePane::RefreshPendingMarks() {
    if (root_ == nullptr) return;
    const BrowseState& state = ctx_.session.state;
    const bool settled = !(ctx_.batch_active || state.busy || state.batch_running);
    const fs::path open_path =
        state.archive.file_open() && settled ? state.archive.archive_path : fs::path();
    for (QTreeWidgetItemIterator it(root_); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (!IsArchiveItem(item)) continue;
        const fs::path path = ItemPath(item);
        bool pending = HasPendingCopies(ctx_.session.program_dir, path);
        if (!open_path.empty() && path == open_path) pending = pending || state.save_enabled;
        const QString name = PathToQt(path.filename());
        const QString text = pending ? name + QStringLiteral(" ●") : name;
        if (item->text(0) != text) item->setText(0, text);
        QFont font = item->font(0);
        if (font.bold() != pending) {
            font.setBold(pending);
            item->setFont(0, font);
        }
        item->setData(0, kPendingRole, pending);
    }
}

// Adds the archives at or below `dir` to `parent`; returns whether any was found.
bool ArchiveTreePane::ScanDirectory(const fs::path& dir, QTreeWidgetItem* parent, int depth,
                                    std::set<fs::path>& visited) {
    if (depth > kMaxScanDepth) return false;
    std::error_code ec;
    fs::path canonical = fs::canonical(dir, ec);
    if (ec || !visited.insert(canonical).second) return false;  // unreadable, or a link loop
    bool found = false;
    for (const Entry& entry : ListDirectory(dir)) {
        if (entry.directory) {
            QTreeWidgetItem* item = AddItem(parent, entry.path);
            if (ScanDirectory(entry.path, item, depth + 1, visited)) {
                found = true;
            } else {
                delete item;
            }
        } else if (IsArchiveName(entry.name)) {
            AddItem(parent, entry.path);
            found = true;
        }
    }
    visited.erase(canonical);
    return found;
}

void ArchiveTreePane::OnSelectionChanged(QTreeWidgetItem* previous) {
    BrowseState& state = ctx_.session.state;
    auto refused = [&] { return state.busy || state.batch_running || ctx_.batch_active; };
    auto refuse = [&] {
        ctx_.dialogs.Message(window(), tr("正在处理数据包中……请勿切换所选文件！"),
                             TranslateCoreText(kDefaultCaption));
        RestoreHighlight(previous);  // the open archive stays, and so does its highlight
    };
    if (refused()) {
        refuse();
        return;
    }
    QTreeWidgetItem* item = currentItem();
    if (item == nullptr || item == root_) return;
    fs::path full = ItemPath(item);
    if (full.empty() || IsDirectory(full)) return;
    if (!FlushPendingBlock(ctx_)) {
        RestoreHighlight(previous);
        return;
    }
    // A batch may have started meanwhile: then the open archive (and its name, which names
    // its temporary copies) must stay as it is.
    if (refused()) {
        refuse();
        return;
    }
    emit archiveSelected(full);
    FollowOpenArchive();
    RefreshPendingMarks();
}

}  // namespace tavrel::shell
