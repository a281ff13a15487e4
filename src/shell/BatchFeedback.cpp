/*
 * Turns a batch's messages and results into the text the window shows. RefusalDetail runs for each
 * message during the batch and appends every file it names to ctx.refused_files. BatchSummary and
 * BatchStatusLine read ctx.batch.report and that list once the batch ends, choosing their wording
 * by ctx.batch.mode.
 */
#include "BatchFeedback.h"

#include <QCoreApplication>

#include "ShellContext.h"
#include "ShellText.h"
#include "base/Utf8Path.h"
#include "browse/Messages.h"
#include "picture/PictureFile.h"

namespace tavrel::shell {
namespace {

// Gives these free functions a tr() in the BatchFeedback translation context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(BatchFeedback)
};

// rfind starting at position 0 can match only at the start, so this is a prefix test.
bool StartsWith(const std::string& text, const char* piece) { return text.rfind(piece, 0) == 0; }

}  // namespace

QString RefusalDetail(ShellContext& ctx, const BatchMessage& message) {
    // The files are recorded before the count check, so the files of a two-file message reach the
    // summary as well.
    for (const std::string& file : message.files) ctx.refused_files << ToQt(file);
    // Two files for one frame: the message names them already.
    if (message.files.size() != 1) return {};
    QString detail = Text::tr("\n文件：%1").arg(ToQt(message.files.front()));
    // The size refusal names the frame's size itself.
    if (ctx.batch.mode == BatchMode::Export ||
        StartsWith(message.text, text::kBitmapSizeMismatch) || message.frame_width == 0) {
        return detail;
    }
    const bool bitmap =
        PictureFileFormatOf(PathFromUtf8(message.files.front())) == PictureFileFormat::Bmp;
    detail += (bitmap ? Text::tr("\n应为 %1 X %2 像素的 24 位或 32 位 BMP 图片")
                      : Text::tr("\n应为 %1 X %2 像素的图片"))
                  .arg(message.frame_width)
                  .arg(message.frame_height);
    return detail;
}

QString BatchSummary(const ShellContext& ctx) {
    const BatchReport& batch = ctx.batch.report;
    QString text;
    if (ctx.batch.mode == BatchMode::Export) {
        text = Text::tr("批量导出结束：导出 %1 帧，失败 %2 帧。")
                   .arg(batch.frames_done)
                   .arg(batch.frames_refused);
        // A user stop and the limit being reached both produce the same aborted line.
        if (batch.stopped || batch.limit_reached) text += Text::tr("\n导出已被中止。");
    } else {
        text = Text::tr("批量导入结束：替换 %1 帧，未变 %2 帧，拒绝 %3 帧。")
                   .arg(batch.frames_done)
                   .arg(batch.frames_unchanged)
                   .arg(batch.frames_refused);
        // rebuilt wins over archive_untouched. With neither set, the archive is reported as not
        // rebuilt.
        text += batch.rebuilt             ? Text::tr("\n资源文件已重建。")
                : batch.archive_untouched ? Text::tr("\n没有修改，资源文件保持原样。")
                                          : Text::tr("\n资源文件未能重建！");
    }
    if (!ctx.refused_files.isEmpty()) {
        text += Text::tr("\n\n未能处理的文件：");
        for (const QString& file : ctx.refused_files) text += QLatin1Char('\n') + file;
    }
    return text;
}

QString BatchStatusLine(const ShellContext& ctx) {
    const BatchReport& batch = ctx.batch.report;
    if (ctx.batch.mode == BatchMode::Export)
        return Text::tr("批量导出：导出 %1 帧，失败 %2 帧")
            .arg(batch.frames_done)
            .arg(batch.frames_refused);
    // The import's one-line form leaves out the unchanged frames that the summary counts.
    return Text::tr("批量导入：替换 %1 帧，拒绝 %2 帧")
        .arg(batch.frames_done)
        .arg(batch.frames_refused);
}

}  // namespace tavrel::shell
