#include "BatchFeedback.h"

#include <QCoreApplication>
#include <filesystem>
#include <system_error>

#include "ShellContext.h"
#include "ShellText.h"
#include "browse/FrameAccess.h"
#include "browse/Messages.h"
#include "picture/BitmapFile.h"
#include "picture/PictureFile.h"

namespace tavrel::shell {
namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(BatchFeedback)
};

bool StartsWith(const std::string& text, const char* piece) { return text.rfind(piece, 0) == 0; }

// The messages by which a batch import refuses one picture file (the size refusal followed
// by the size the frame needs).
bool IsImportRefusal(const std::string& text) {
    for (PictureFileError error :
         {PictureFileError::OpenFailed, PictureFileError::NotBmp, PictureFileError::BadDepth,
          PictureFileError::BmpCompressed, PictureFileError::BmpMasks, PictureFileError::BmpHeader,
          PictureFileError::SizeMismatch, PictureFileError::BadPng, PictureFileError::BadDds,
          PictureFileError::BadDdsFormat, PictureFileError::DdsCubeMap, PictureFileError::DdsArray,
          PictureFileError::DdsVolume}) {
        if (StartsWith(text, text::ForPictureFileError(error))) return true;
    }
    return StartsWith(text, text::kImportFormatFailed) || StartsWith(text, text::kEncodeFailed) ||
           StartsWith(text, text::kBlockSideTooSmall);
}

// The batch import's message for a frame with two picture files (it names both).
bool IsTwoFilesRefusal(const std::string& text) {
    const std::string format = text::kTwoFilesForOneFrameFormat;
    return StartsWith(text, format.substr(0, format.find('%')).c_str());
}

// The picture files of the current frame in the batch's folder: the export's file in its
// format, or the files the import found (BMP, PNG, DDS, those that exist).
QStringList CurrentBatchFiles(const ShellContext& ctx) {
    const BrowseState& st = ctx.session.state;
    const std::string& dir = ctx.batch.picture_dir;
    if (ctx.batch.mode == BatchMode::Export)
        return {
            ToQt(BatchFileName(dir, st.current_block, st.current_frame, ctx.batch.export_format))};
    QStringList files;
    for (const auto format :
         {PictureFileFormat::Bmp, PictureFileFormat::Png, PictureFileFormat::Dds}) {
        const std::string path = BatchFileName(dir, st.current_block, st.current_frame, format);
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) files << ToQt(path);
    }
    if (files.isEmpty()) files << ToQt(BatchFileName(dir, st.current_block, st.current_frame));
    return files;
}

}  // namespace

QString RefusalDetail(ShellContext& ctx, const std::string& text) {
    if (!ctx.batch_active || !ctx.batch.running) return {};
    if (ctx.batch.mode == BatchMode::Export) {
        if (text != text::kExportFailed) return {};
        const QString file = CurrentBatchFiles(ctx).front();
        ctx.refused_files << file;
        return Text::tr("\n文件：%1").arg(file);
    }
    if (IsTwoFilesRefusal(text)) {
        ctx.refused_files << CurrentBatchFiles(ctx);  // the message names them already
        return {};
    }
    if (!IsImportRefusal(text)) return {};
    const QString file = CurrentBatchFiles(ctx).front();
    ctx.refused_files << file;
    QString detail = Text::tr("\n文件：%1").arg(file);
    // The size refusal names the frame's size itself.
    if (StartsWith(text, text::kBitmapSizeMismatch)) return detail;
    if (ResourceNode* leaf = CurrentFrameLeaf(ctx.session.state)) {
        const TextureInfo info = ReadLeafTextureInfo(*leaf);
        const bool bitmap = PictureFileFormatOf(PathFromQt(file)) == PictureFileFormat::Bmp;
        detail += (bitmap ? Text::tr("\n应为 %1 X %2 像素的 24 位或 32 位 BMP 图片")
                          : Text::tr("\n应为 %1 X %2 像素的图片"))
                      .arg(info.width)
                      .arg(info.height);
    }
    return detail;
}

QString BatchSummary(const ShellContext& ctx) {
    const BatchState& batch = ctx.batch;
    QString text;
    if (batch.mode == BatchMode::Export) {
        text = Text::tr("批量导出结束：导出 %1 帧，失败 %2 帧。")
                   .arg(batch.frames_done)
                   .arg(batch.frames_refused);
        if (ctx.batch_abort || batch.limit_reached) text += Text::tr("\n导出已被中止。");
    } else {
        text = Text::tr("批量导入结束：替换 %1 帧，未变 %2 帧，拒绝 %3 帧。")
                   .arg(batch.frames_done)
                   .arg(batch.frames_unchanged)
                   .arg(batch.frames_refused);
        text += batch.rebuild_ok          ? Text::tr("\n资源文件已重建。")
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
    const BatchState& batch = ctx.batch;
    if (batch.mode == BatchMode::Export)
        return Text::tr("批量导出：导出 %1 帧，失败 %2 帧")
            .arg(batch.frames_done)
            .arg(batch.frames_refused);
    return Text::tr("批量导入：替换 %1 帧，拒绝 %2 帧")
        .arg(batch.frames_done)
        .arg(batch.frames_refused);
}

}  // namespace tavrel::shell
