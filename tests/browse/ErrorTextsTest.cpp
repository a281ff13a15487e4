// The libraries below return error values; the system's texts for them live in one table.
#include <gtest/gtest.h>

#include "browse/Messages.h"

namespace tavrel {
namespace {

TEST(ErrorTexts, BitmapRefusalsShowTheSystemsTexts) {
    const std::pair<BitmapError, const char*> cases[] = {
        {BitmapError::OpenFailed, "文件读取失败！\n "},
        {BitmapError::NotBmp, "目前只支持bmp格式图片的导入，请重新选择图片！\n "},
        {BitmapError::BadDepth, "仅支持24位色和32位色的bmp图片！\n "},
        {BitmapError::SizeMismatch, "图片大小不相符！\n "},
        {BitmapError::BadPng, "png图片已损坏，无法读取！\n "},
        {BitmapError::BadDds, "dds图片已损坏，无法读取！\n "},
        {BitmapError::BadDdsFormat, "仅支持DXT1、DXT5和32位色的dds图片！\n "},
        // Refusals of our own name what is not supported.
        {BitmapError::BmpCompressed,
         "不支持压缩的bmp图片（RLE、JPEG、PNG等压缩方式），请保存为未压缩的24位色或32位色bmp图片！"
         "\n "},
        {BitmapError::BmpMasks,
         "不支持此bmp图片的颜色掩码：32位色bmp图片的蓝、绿、红（和透明）通道须各占一个字节！\n "},
        {BitmapError::BmpHeader, "不支持此bmp图片的文件头版本！\n "},
        {BitmapError::DdsCubeMap, "不支持立方体贴图（cube map）的dds图片！\n "},
        {BitmapError::DdsArray, "不支持含多张图片的纹理数组dds图片！\n "},
        {BitmapError::DdsVolume, "不支持体积纹理（volume texture）的dds图片！\n "},
    };
    for (const auto& [error, expected] : cases) EXPECT_STREQ(text::ForBitmapError(error), expected);
}

TEST(ErrorTexts, FailedRebuildShowsTheSaveTextWithTheDetailExceptForAMissingArchive) {
    EXPECT_EQ(text::ForRebuildError({RebuildFailure::ArchiveMissing, "no archive at /x"}),
              "数据包路径错误!");
    EXPECT_EQ(text::ForRebuildError({RebuildFailure::FileError, "cannot write /x.new: disk full"}),
              std::string(text::kSaveFailed) + "cannot write /x.new: disk full");
}

}  // namespace
}  // namespace tavrel
