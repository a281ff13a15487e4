// The libraries below return error values; the system's texts for them live in one table.
#include <gtest/gtest.h>

#include "browse/Messages.h"

namespace tavrel {
namespace {

// Each pair holds a PictureFileError value and the exact text that ForPictureFileError must return
// for it, trailing newline and space included; EXPECT_STREQ compares the characters, not the
// pointers.
TEST(ErrorTexts, PictureFileRefusalsShowTheSystemsTexts) {
    const std::pair<PictureFileError, const char*> cases[] = {
        {PictureFileError::OpenFailed, "文件读取失败！\n "},
        {PictureFileError::NotBmp, "目前只支持bmp格式图片的导入，请重新选择图片！\n "},
        {PictureFileError::BadDepth, "仅支持24位色和32位色的bmp图片！\n "},
        {PictureFileError::SizeMismatch, "图片大小不相符！\n "},
        {PictureFileError::BadPng, "png图片已损坏，无法读取！\n "},
        {PictureFileError::BadDds, "dds图片已损坏，无法读取！\n "},
        {PictureFileError::BadDdsFormat, "仅支持DXT1、DXT5和32位色的dds图片！\n "},
        // Refusals of our own name what is not supported.
        {PictureFileError::BmpCompressed,
         "不支持压缩的bmp图片（RLE、JPEG、PNG等压缩方式），请保存为未压缩的24位色或32位色bmp图片！"
         "\n "},
        {PictureFileError::BmpMasks,
         "不支持此bmp图片的颜色掩码：32位色bmp图片的蓝、绿、红（和透明）通道须各占一个字节！\n "},
        {PictureFileError::BmpHeader, "不支持此bmp图片的文件头版本！\n "},
        {PictureFileError::DdsCubeMap, "不支持立方体贴图（cube map）的dds图片！\n "},
        {PictureFileError::DdsArray, "不支持含多张图片的纹理数组dds图片！\n "},
        {PictureFileError::DdsVolume, "不支持体积纹理（volume texture）的dds图片！\n "},
        // Why a file could not be written.
        {PictureFileError::NotWholePicture, "图片数据不完整，无法写入文件！\n "},
        {PictureFileError::PngEncodeFailed, "png图片编码失败！\n "},
        {PictureFileError::NotAFile, "该路径已被文件夹或设备占用，无法写入文件！\n "},
        {PictureFileError::ReadOnly, "目标文件为只读文件，无法覆盖！\n "},
        {PictureFileError::WriteFailed, "文件写入失败（无法创建、磁盘已满或无法重命名）！\n "},
    };
    // EXPECT rather than ASSERT, so every mismatching value is reported in one run, not only the
    // first.
    for (const auto& [error, expected] : cases)
        EXPECT_STREQ(text::ForPictureFileError(error), expected);
}

// ArchiveMissing is the one failure whose detail is dropped for a fixed text; any other failure,
// FileError here, gives kSaveFailed followed directly by the detail, with nothing added between
// them.
TEST(ErrorTexts, FailedRebuildShowsTheSaveTextWithTheDetailExceptForAMissingArchive) {
    EXPECT_EQ(text::ForRebuildError({RebuildFailure::ArchiveMissing, "no archive at /x"}),
              "数据包路径错误!");
    EXPECT_EQ(text::ForRebuildError({RebuildFailure::FileError, "cannot write /x.new: disk full"}),
              std::string(text::kSaveFailed) + "cannot write /x.new: disk full");
}

}  // namespace
}  // namespace tavrel
