/*
 * Maps each BitmapOutcome to the message shown to the user, each ending in a newline and a space;
 * Success gives an empty string.
 */
#include "picture/BitmapFile.h"

namespace tavrel {

const char* BitmapOutcomeMessage(BitmapOutcome outcome) {
    switch (outcome) {
        case BitmapOutcome::Success: return "";
        case BitmapOutcome::OpenFailed: return "文件读取失败！\n ";
        case BitmapOutcome::NotBmp: return "目前只支持bmp格式图片的导入，请重新选择图片！\n ";
        case BitmapOutcome::BadDepth: return "仅支持24位色和32位色的bmp图片！\n ";
        case BitmapOutcome::SizeMismatch: return "图片大小不相符！\n ";
        case BitmapOutcome::BadPng: return "png图片已损坏，无法读取！\n ";
        case BitmapOutcome::BadDds: return "dds图片已损坏，无法读取！\n ";
        case BitmapOutcome::BadDdsFormat: return "仅支持DXT1、DXT5和32位色的dds图片！\n ";
    }
    // Any value the switch does not list also gets an empty message.
    return "";
}

}  // namespace tavrel
