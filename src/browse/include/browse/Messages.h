#pragma once

#include <string>

#include "archive/ArchiveRebuild.h"
#include "archive/DurableFile.h"
#include "browse/TextMark.h"
#include "converter/ExternalConverter.h"
#include "picture/BitmapFile.h"
#include "texture/TextureEncoder.h"

// The user-visible texts of the browsing and batch operations, byte for byte. Every text is
// defined here once: the archive and picture libraries return error values, and the layers
// that talk to the user (browse, batch, shell, cli) choose the text for them.
// Each is marked for the desktop's translation (browse/TextMark.h).
namespace tavrel::text {

inline constexpr const char* kOpenFailed = TAVREL_TEXT("CoreText", "该文件打开失败！\n ");
// The open-failure text for an archive another process holds (ForArchiveInUse).
inline constexpr const char* kArchiveInUseFormat =
    TAVREL_TEXT("CoreText", "该文件打开失败！\n该文件正被 %s（进程 %u）占用\n ");
inline constexpr const char* kArchiveInUseUnknown =
    TAVREL_TEXT("CoreText", "该文件打开失败！\n该文件正被其他程序占用\n ");
inline constexpr const char* kArchivePathWrong = TAVREL_TEXT("CoreText", "数据包路径错误!");
inline constexpr const char* kBitmapOpenFailed = TAVREL_TEXT("CoreText", "文件读取失败！\n ");
inline constexpr const char* kBitmapNotBmp =
    TAVREL_TEXT("CoreText", "目前只支持bmp格式图片的导入，请重新选择图片！\n ");
inline constexpr const char* kBitmapBadDepth =
    TAVREL_TEXT("CoreText", "仅支持24位色和32位色的bmp图片！\n ");
inline constexpr const char* kBitmapSizeMismatch = TAVREL_TEXT("CoreText", "图片大小不相符！\n ");
inline constexpr const char* kBitmapBadPng =
    TAVREL_TEXT("CoreText", "png图片已损坏，无法读取！\n ");
inline constexpr const char* kBitmapBadDds =
    TAVREL_TEXT("CoreText", "dds图片已损坏，无法读取！\n ");
inline constexpr const char* kBitmapBadDdsFormat =
    TAVREL_TEXT("CoreText", "仅支持DXT1、DXT5和32位色的dds图片！\n ");
inline constexpr const char* kUnrecognisedTitle = TAVREL_TEXT("CoreText", "Tavrel:    无法识别");
inline constexpr const char* kTitleFormat =
    TAVREL_TEXT("CoreText", "Tavrel:    数据包 %u/%u  帧 %u/%u");
inline constexpr const char* kDebugTitleFormat =
    TAVREL_TEXT("CoreText", "Tavrel:    数据包 %u/%u  帧 %u/%u    调试码 %s");
inline constexpr const char* kSizeFormat = TAVREL_TEXT("CoreText", "图片大小:  %d X %d");
inline constexpr const char* kDisplayFailed = TAVREL_TEXT("CoreText", "图像显示失败！");
inline constexpr const char* kNotPicture = TAVREL_TEXT("CoreText", "非图片或工具尚未支持");
inline constexpr const char* kUnknownPicture = TAVREL_TEXT("CoreText", "未知的图片数据!");
inline constexpr const char* kImportFormatFailed =
    TAVREL_TEXT("CoreText", "读取当前图片格式失败！");
inline constexpr const char* kExportFailed = TAVREL_TEXT("CoreText", "导出失败！\n ");

// Texts for the failures the texts above do not cover: temporary copies, saving, settings,
// the converter.
inline constexpr const char* kTempWriteFailed =
    TAVREL_TEXT("CoreText", "数据块写入临时文件失败，修改仍保留在内存中！\n ");
inline constexpr const char* kTempWriteDropped =
    TAVREL_TEXT("CoreText", "数据块写入临时文件失败，修改未能保存！\n ");
inline constexpr const char* kTempCopyNotOverwritten =
    TAVREL_TEXT("CoreText", "临时数据块文件存在但无法读取，为保护其中的修改，不会覆盖它：");
inline constexpr const char* kBatchStopped =
    TAVREL_TEXT("CoreText", "批量导入已停止：资源文件未被修改，已写入的临时文件仍然保留。\n ");
inline constexpr const char* kTempCopyUnreadable =
    TAVREL_TEXT("CoreText", "临时数据块文件无法读取，当前显示的是资源文件中的原始数据！\n ");
inline constexpr const char* kBlockReadFailed = TAVREL_TEXT("CoreText", "数据块读取失败！\n ");
inline constexpr const char* kEncodeFailed = TAVREL_TEXT("CoreText", "图片编码失败！\n ");
inline constexpr const char* kSaveFailed =
    TAVREL_TEXT("CoreText", "保存失败，资源文件未被修改！\n ");
inline constexpr const char* kTempDeleteFailed =
    TAVREL_TEXT("CoreText", "部分临时文件无法删除！\n ");
inline constexpr const char* kReadOnlyLost =
    TAVREL_TEXT("CoreText", "资源文件已保存，但无法恢复其只读属性！\n ");
inline constexpr const char* kGamePathNotStored =
    TAVREL_TEXT("CoreText", "游戏路径无法写入Tavrel.ini，下次启动时需要重新设置！\n ");
inline constexpr const char* kArchiveReadOnly = TAVREL_TEXT(
    "CoreText",
    "该资源文件的第一个数据块位于数据表之内，保存时无法重写数据表：只能浏览和导出，不能修改！\n ");
inline constexpr const char* kConverterBitmapFailed =
    TAVREL_TEXT("CoreText", "临时文件temp.bmp写入失败！\n ");
inline constexpr const char* kConverterStaleOutput =
    TAVREL_TEXT("CoreText", "无法删除旧的temp.dds文件！\n ");
inline constexpr const char* kConverterNotStarted =
    TAVREL_TEXT("CoreText", "无法启动转换程序texconv！\n ");
inline constexpr const char* kConverterTimedOut =
    TAVREL_TEXT("CoreText", "转换程序texconv超时未完成，已被终止！\n ");
inline constexpr const char* kConverterNoOutput =
    TAVREL_TEXT("CoreText", "转换程序texconv没有生成temp.dds文件！\n ");
inline constexpr const char* kConverterShortOutput =
    TAVREL_TEXT("CoreText", "temp.dds文件数据不完整！\n ");
// Picture files refused for what they hold, beyond the cases the system names.
inline constexpr const char* kBitmapCompressed = TAVREL_TEXT(
    "CoreText",
    "不支持压缩的bmp图片（RLE、JPEG、PNG等压缩方式），请保存为未压缩的24位色或32位色bmp图片！\n ");
inline constexpr const char* kBitmapMasks = TAVREL_TEXT(
    "CoreText",
    "不支持此bmp图片的颜色掩码：32位色bmp图片的蓝、绿、红（和透明）通道须各占一个字节！\n ");
inline constexpr const char* kBitmapHeader =
    TAVREL_TEXT("CoreText", "不支持此bmp图片的文件头版本！\n ");
inline constexpr const char* kDdsCubeMap =
    TAVREL_TEXT("CoreText", "不支持立方体贴图（cube map）的dds图片！\n ");
inline constexpr const char* kDdsArray =
    TAVREL_TEXT("CoreText", "不支持含多张图片的纹理数组dds图片！\n ");
// Why a picture file could not be written (after kExportFailed).
inline constexpr const char* kPictureNotWhole =
    TAVREL_TEXT("CoreText", "图片数据不完整，无法写入文件！\n ");
inline constexpr const char* kPngEncodeFailed = TAVREL_TEXT("CoreText", "png图片编码失败！\n ");
inline constexpr const char* kTargetNotAFile =
    TAVREL_TEXT("CoreText", "该路径已被文件夹或设备占用，无法写入文件！\n ");
inline constexpr const char* kTargetReadOnly =
    TAVREL_TEXT("CoreText", "目标文件为只读文件，无法覆盖！\n ");
inline constexpr const char* kFileWriteFailed =
    TAVREL_TEXT("CoreText", "文件写入失败（无法创建、磁盘已满或无法重命名）！\n ");
inline constexpr const char* kDdsVolume =
    TAVREL_TEXT("CoreText", "不支持体积纹理（volume texture）的dds图片！\n ");
// After the size refusal: the size the frame needs (width, height).
inline constexpr const char* kSizeNeededFormat =
    TAVREL_TEXT("CoreText", "应为 %d X %d 像素的图片\n ");
// A DXT1 or DXT5 frame whose picture would have a side below 4: no whole 4x4 block fits.
inline constexpr const char* kBlockSideTooSmall =
    TAVREL_TEXT("CoreText", "DXT1和DXT5格式的图片宽和高都至少需要4像素！\n ");
// A DDS file's DXT1 blocks in three-colour mode were re-encoded (count).
inline constexpr const char* kThreeColourReencodedFormat =
    TAVREL_TEXT("CoreText", "dds图片中有%u个三色模式的DXT1块，已按四色模式重新编码。\n ");
// Two picture files for one frame in a batch folder (the two file names).
inline constexpr const char* kTwoFilesForOneFrameFormat =
    TAVREL_TEXT("CoreText", "同一帧有两个图片文件：%s 和 %s，此帧未导入！\n ");

// Batch tools.
inline constexpr const char* kFolderMissing =
    TAVREL_TEXT("CoreText", "该路径文件夹不存在，请手动创建！\n ");
inline constexpr const char* kRangeEmpty = TAVREL_TEXT("CoreText", "序号不能为空！\n ");
inline constexpr const char* kIllegalPath = TAVREL_TEXT("CoreText", "非法路径！\n ");
inline constexpr const char* kDecodeLimitFormat =
    TAVREL_TEXT("CoreText", "导出已停止：本次导出解码的图片数据将超过上限 %llu 字节。\n ");
inline constexpr const char* kExportProgressFormat = TAVREL_TEXT("CoreText", "导出图片  %d/%d");
inline constexpr const char* kStatusInit = TAVREL_TEXT("CoreText", "初始化导入......");
inline constexpr const char* kStatusWorking = TAVREL_TEXT("CoreText", "正在处理......");
inline constexpr const char* kStatusRebuild = TAVREL_TEXT("CoreText", "重构图包数据  ");
inline constexpr const char* kStatusCleanup = TAVREL_TEXT("CoreText", "删除临时文件");
inline constexpr const char* kPortraitSize =
    TAVREL_TEXT("CoreText", "图片的宽和高必须是2的幂（最大32768）！\n ");
inline constexpr const char* kChangeLogFailed =
    TAVREL_TEXT("CoreText", "修改记录文件OSTRIMdatachange.log写入失败！\n ");
inline constexpr const char* kPortraitDumpFailed =
    TAVREL_TEXT("CoreText", "头像备份文件写入失败，图片已导入！\n ");

// The text for each error value of the libraries below.
const char* ForPictureFileError(PictureFileError error);
// An export whose file could not be written: kExportFailed, then why.
std::string ExportFailedText(PictureFileError error);
const char* ForEncodeError(EncodeError error);
// A failed rebuild: "数据包路径错误!" for a missing archive, else the save-failure text
// followed by the technical detail.
std::string ForRebuildError(const RebuildError& error);
// An archive another process holds: the open-failure text and who holds it ("该文件正被
// <program>（进程 <pid>）占用", or "该文件正被其他程序占用" when no holder, or no name of it, is
// known for sure).
std::string ForArchiveInUse(const FileHolder& holder);

}  // namespace tavrel::text
