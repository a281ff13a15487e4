#include "ModPackCommands.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ArchiveTreePane.h"
#include "CoreText.h"
#include "DialogProvider.h"
#include "ShellContext.h"
#include "ShellText.h"
#include "browse/Browsing.h"
#include "browse/SaveOperation.h"
#include "modpack/ModPack.h"
#include "modpack/RevertOriginals.h"

namespace tavrel::shell {
namespace {

// Packs are ZIP files. The window proposes the name ".tavmod", which the Windows installer
// opens with this program; ".zip" stays with the user's ZIP tool.
QString PackFilter() { return ModPackCommands::tr("模组包 (*.tavmod *.zip);;所有文件 (*)"); }

QString ActionText(const FrameOutcome& outcome) {
    switch (outcome.action) {
        case FrameAction::Replace:
            return ModPackCommands::tr("替换");
        case FrameAction::AlreadyApplied:
            return ModPackCommands::tr("已应用");
        case FrameAction::Conflict:
            return ModPackCommands::tr("冲突：%1").arg(ToQt(outcome.reason));
        case FrameAction::Forced:
            return ModPackCommands::tr("强制替换：%1").arg(ToQt(outcome.reason));
        case FrameAction::Restore:
            return ModPackCommands::tr("还原");
        case FrameAction::AlreadyOriginal:
            return ModPackCommands::tr("已是原版");
        case FrameAction::Left:
            return ModPackCommands::tr("保留：%1").arg(ToQt(outcome.reason));
    }
    return {};
}

// The plan of an apply: one row per frame of the pack with what would happen to it, and the
// choice to replace conflicting frames too.
class ApplyPlanDialog : public QDialog {
public:
    ApplyPlanDialog(const ApplyReport& plan, QWidget* parent) : QDialog(parent) {
        setWindowTitle(ModPackCommands::tr("应用模组包"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(ModPackCommands::tr("模组包将对以下帧进行操作："), this));
        auto* list = new QTreeWidget(this);
        list->setObjectName(QStringLiteral("plan"));
        list->setHeaderLabels({ModPackCommands::tr("资源文件"), ModPackCommands::tr("数据块"),
                               ModPackCommands::tr("帧"), ModPackCommands::tr("操作")});
        for (const FrameOutcome& f : plan.frames) {
            new QTreeWidgetItem(list, {ToQt(f.frame.archive), QString::number(f.frame.block),
                                       QString::number(f.frame.frame), ActionText(f)});
        }
        layout->addWidget(list);
        force_ = new QCheckBox(ModPackCommands::tr("冲突的帧也替换"), this);
        force_->setObjectName(QStringLiteral("force"));
        layout->addWidget(force_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        resize(560, 360);
    }
    bool Force() const { return force_->isChecked(); }

private:
    QCheckBox* force_ = nullptr;
};

QString Summary(const ApplyReport& report) {
    int replaced = 0, already = 0, refused = 0;
    for (const FrameOutcome& f : report.frames) {
        if (f.action == FrameAction::Replace || f.action == FrameAction::Forced ||
            f.action == FrameAction::Restore) {
            ++replaced;
        } else if (f.action == FrameAction::AlreadyApplied ||
                   f.action == FrameAction::AlreadyOriginal) {
            ++already;
        } else {
            ++refused;
        }
    }
    return ModPackCommands::tr("已替换 %1 帧，%2 帧无需改动，%3 帧未改动（冲突）。")
        .arg(replaced)
        .arg(already)
        .arg(refused);
}

}  // namespace

ModPackCommands::ModPackCommands(ShellContext& ctx, ArchiveTreePane& tree, QWidget* window)
    : QObject(window), ctx_(ctx), tree_(tree), window_(window) {}

void ModPackCommands::WithArchiveLetGo(const std::function<void()>& work) {
    Session& s = ctx_.session;
    if (!FlushModifiedBlock(s)) return;
    const bool was_open = s.state.archive_open && s.state.block_count > 0;
    const std::uint32_t block = s.state.current_block;
    const std::uint32_t frame = s.state.current_frame;
    CloseArchive(s.state.archive);
    work();
    if (was_open) ReopenAt(s, block, frame);
}

void ModPackCommands::ExportPack() {
    if (tree_.GamePath().empty()) return;
    const auto out = ctx_.dialogs.SaveFile(window_, PackFilter(), QStringLiteral("mod.tavmod"));
    if (!out) return;
    Result<PackReport> made = MakeError("");
    WithArchiveLetGo([&] {
        made = MakePack(
            {tree_.GamePath(), PathFromQt(*out), {}, ctx_.session.program_dir, {}, {}, false});
    });
    const QString caption = ToQt(kDefaultCaption);
    if (!made) {
        ctx_.dialogs.Message(window_, ToQt(ErrorText(made)), caption);
        return;
    }
    ctx_.dialogs.Information(
        window_, tr("模组包已写出：%1 帧，%2 个资源文件。").arg(made->frames).arg(made->archives),
        caption);
    emit statusMessage(tr("模组包已写出：%1").arg(*out));
}

void ModPackCommands::ApplyPack() {
    if (tree_.GamePath().empty()) return;
    const auto pack = ctx_.dialogs.OpenFile(window_, PackFilter());
    if (pack) ApplyPackFile(PathFromQt(*pack));
}

void ModPackCommands::ApplyPackFile(const std::filesystem::path& pack) {
    if (tree_.GamePath().empty()) return;
    const QString caption = ToQt(kDefaultCaption);
    ApplyRequest request{pack, tree_.GamePath(), ctx_.session.program_dir, true, false};
    Result<ApplyReport> plan = MakeError("");
    WithArchiveLetGo([&] { plan = tavrel::ApplyPack(request); });
    if (!plan) {
        ctx_.dialogs.Message(window_, ToQt(ErrorText(plan)), caption);
        return;
    }
    ApplyPlanDialog dialog(*plan, window_);
    if (ctx_.dialogs.Exec(dialog) != QDialog::Accepted) return;
    request.dry_run = false;
    request.force = dialog.Force();
    Result<ApplyReport> applied = MakeError("");
    WithArchiveLetGo([&] { applied = tavrel::ApplyPack(request); });
    if (!applied) {
        ctx_.dialogs.Message(window_, ToQt(ErrorText(applied)), caption);
        return;
    }
    tree_.RefreshPendingMarks();
    ctx_.dialogs.Information(window_, Summary(*applied), caption);
}

void ModPackCommands::RevertToOriginal() {
    Session& s = ctx_.session;
    if (!s.state.archive_open) return;
    Result<RevertReport> reverted = MakeError("");
    WithArchiveLetGo([&] {
        reverted = RevertOriginals({s.state.archive.archive_path, s.program_dir, {}, {}});
    });
    if (!reverted) {
        ctx_.dialogs.Message(window_, ToQt(ErrorText(reverted)), ToQt(kDefaultCaption));
        return;
    }
    tree_.RefreshPendingMarks();
    emit statusMessage(
        tr("已还原为原版的数据块：%1 个（保存后生效）").arg(reverted->blocks.size()));
}

}  // namespace tavrel::shell
