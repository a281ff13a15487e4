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
