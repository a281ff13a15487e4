#include "CoreText.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <array>
#include <vector>

#include "ShellText.h"

namespace tavrel::shell {
namespace {

// Whole texts of the libraries (browse/Messages.h, the picture and converter messages, the
// archive rebuild's own Chinese text). The list is what lupdate reads.
constexpr std::array kTexts = {
    QT_TRANSLATE_NOOP("CoreText", "该文件打开失败！\n "),
    QT_TRANSLATE_NOOP("CoreText", "Tavrel:    无法识别"),
    QT_TRANSLATE_NOOP("CoreText", "图像显示失败！"),
    QT_TRANSLATE_NOOP("CoreText", "非图片或工具尚未支持"),
    QT_TRANSLATE_NOOP("CoreText", "未知的图片数据!"),
    QT_TRANSLATE_NOOP("CoreText", "读取当前图片格式失败！"),
    QT_TRANSLATE_NOOP("CoreText", "导出失败！\n "),
    QT_TRANSLATE_NOOP("CoreText", "数据块写入临时文件失败，修改仍保留在内存中！\n "),
    QT_TRANSLATE_NOOP("CoreText", "数据块写入临时文件失败，修改未能保存！\n "),
    QT_TRANSLATE_NOOP("CoreText", "临时数据块文件存在但无法读取，为保护其中的修改，不会覆盖它："),
    QT_TRANSLATE_NOOP("CoreText",
                      "批量导入已停止：资源文件未被修改，已写入的临时文件仍然保留。\n "),
    QT_TRANSLATE_NOOP("CoreText", "游戏路径无法写入Tavrel.ini，下次启动时需要重新设置！\n "),
    QT_TRANSLATE_NOOP("CoreText",
                      "该资源文件的第一个数据块位于数据表之内，保存时无法重写数据表：只能浏览和导出"
                      "，不能修改！\n "),
    QT_TRANSLATE_NOOP("CoreText", "修改记录文件OSTRIMdatachange.log写入失败！\n "),
    QT_TRANSLATE_NOOP("CoreText", "临时数据块文件无法读取，当前显示的是资源文件中的原始数据！\n "),
    QT_TRANSLATE_NOOP("CoreText", "数据块读取失败！\n "),
    QT_TRANSLATE_NOOP("CoreText", "图片编码失败！\n "),
    QT_TRANSLATE_NOOP("CoreText", "保存失败，资源文件未被修改！\n "),
    QT_TRANSLATE_NOOP("CoreText", "部分临时文件无法删除！\n "),
    QT_TRANSLATE_NOOP("CoreText", "资源文件已保存，但无法恢复其只读属性！\n "),
    QT_TRANSLATE_NOOP("CoreText", "该路径文件夹不存在，请手动创建！\n "),
    QT_TRANSLATE_NOOP("CoreText", "序号不能为空！\n "),
    QT_TRANSLATE_NOOP("CoreText", "非法路径！\n "),
    QT_TRANSLATE_NOOP("CoreText", "初始化导入......"),
    QT_TRANSLATE_NOOP("CoreText", "正在处理......"),
    QT_TRANSLATE_NOOP("CoreText", "重构图包数据  "),
    QT_TRANSLATE_NOOP("CoreText", "删除临时文件"),
    QT_TRANSLATE_NOOP("CoreText", "图片的宽和高必须是2的幂（最大32768）！\n "),
    QT_TRANSLATE_NOOP("CoreText", "头像备份文件写入失败，图片已导入！\n "),
    QT_TRANSLATE_NOOP("CoreText", "文件读取失败！\n "),
    QT_TRANSLATE_NOOP("CoreText", "目前只支持bmp格式图片的导入，请重新选择图片！\n "),
    QT_TRANSLATE_NOOP("CoreText", "仅支持24位色和32位色的bmp图片！\n "),
    QT_TRANSLATE_NOOP("CoreText", "图片大小不相符！\n "),
    QT_TRANSLATE_NOOP("CoreText", "png图片已损坏，无法读取！\n "),
    QT_TRANSLATE_NOOP("CoreText", "dds图片已损坏，无法读取！\n "),
    QT_TRANSLATE_NOOP("CoreText", "仅支持DXT1、DXT5和32位色的dds图片！\n "),
    QT_TRANSLATE_NOOP("CoreText",
                      "不支持压缩的bmp图片（RLE、JPEG、PNG等压缩方式），请保存为未压缩的24位色或32"
                      "位色bmp图片！\n "),
    QT_TRANSLATE_NOOP("CoreText",
                      "不支持此bmp图片的颜色掩码：32位色bmp图片的蓝、绿、红（和透明）通道须各占一个"
                      "字节！\n "),
    QT_TRANSLATE_NOOP("CoreText", "不支持此bmp图片的文件头版本！\n "),
    QT_TRANSLATE_NOOP("CoreText", "不支持立方体贴图（cube map）的dds图片！\n "),
    QT_TRANSLATE_NOOP("CoreText", "不支持含多张图片的纹理数组dds图片！\n "),
    QT_TRANSLATE_NOOP("CoreText", "不支持体积纹理（volume texture）的dds图片！\n "),
    QT_TRANSLATE_NOOP("CoreText", "DXT1和DXT5格式的图片宽和高都至少需要4像素！\n "),
    QT_TRANSLATE_NOOP("CoreText", "临时文件temp.bmp写入失败！\n "),
    QT_TRANSLATE_NOOP("CoreText", "无法删除旧的temp.dds文件！\n "),
    QT_TRANSLATE_NOOP("CoreText", "无法启动转换程序texconv！\n "),
    QT_TRANSLATE_NOOP("CoreText", "转换程序texconv超时未完成，已被终止！\n "),
    QT_TRANSLATE_NOOP("CoreText", "转换程序texconv没有生成temp.dds文件！\n "),
    QT_TRANSLATE_NOOP("CoreText", "temp.dds文件数据不完整！\n "),
    QT_TRANSLATE_NOOP("CoreText", "数据包路径错误!"),
    QT_TRANSLATE_NOOP("CoreText", "Tavrel"),
    // Formats filled in by the libraries.
    QT_TRANSLATE_NOOP("CoreText", "Tavrel:    数据包 %u/%u  帧 %u/%u"),
    QT_TRANSLATE_NOOP("CoreText", "Tavrel:    数据包 %u/%u  帧 %u/%u    调试码 %s"),
    QT_TRANSLATE_NOOP("CoreText", "图片大小:  %d X %d"),
    QT_TRANSLATE_NOOP("CoreText", "应为 %d X %d 像素的图片\n "),
    QT_TRANSLATE_NOOP("CoreText", "导出图片  %d/%d"),
    QT_TRANSLATE_NOOP("CoreText", "dds图片中有%u个三色模式的DXT1块，已按四色模式重新编码。\n "),
    QT_TRANSLATE_NOOP("CoreText", "同一帧有两个图片文件：%s 和 %s，此帧未导入！\n "),
    QT_TRANSLATE_NOOP("CoreText", "导出已停止：本次导出解码的图片数据将超过上限 %llu 字节。\n "),
    // An archive another process holds (text::ForArchiveInUse): who holds it inside.
    QT_TRANSLATE_NOOP("CoreText", "该文件打开失败！\n该文件正被 %s（进程 %u）占用\n "),
    QT_TRANSLATE_NOOP("CoreText", "该文件打开失败！\n该文件正被其他程序占用\n "),
};

bool IsFormat(const char* text) { return QByteArray(text).contains('%'); }

QString Translate(const char* source) {
    return QCoreApplication::translate(kCoreTextContext, source);
}

// "%u", "%d", "%llu" and "%s" of a printf format as a pattern that captures each value.
QRegularExpression FormatPattern(const QString& format) {
    static const QRegularExpression placeholder(QStringLiteral("%(?:ll)?[uds]"));
    QString pattern = QStringLiteral("^");
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(format); it.hasNext();) {
        QRegularExpressionMatch m = it.next();
        pattern += QRegularExpression::escape(format.mid(from, m.capturedStart() - from));
        pattern += m.captured() == QLatin1String("%s") ? QStringLiteral("(.*)")
                                                       : QStringLiteral("(-?\\d+)");
        from = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(format.mid(from)) + QStringLiteral("$");
    return QRegularExpression(pattern);
}

// The translated format with its printf fields replaced, in order, by `values`.
QString FillFormat(QString format, const QStringList& values) {
    static const QRegularExpression placeholder(QStringLiteral("%(?:ll)?[uds]"));
    QString out;
    qsizetype from = 0;
    int index = 0;
    for (auto it = placeholder.globalMatch(format); it.hasNext();) {
        QRegularExpressionMatch m = it.next();
        out += format.mid(from, m.capturedStart() - from);
        out += values.value(index++);
        from = m.capturedEnd();
    }
    return out + format.mid(from);
}

struct Format {
    const char* source;
    QRegularExpression pattern;
};

const std::vector<Format>& Formats() {
    static const std::vector<Format> formats = [] {
        std::vector<Format> list;
        for (const char* text : kTexts) {
            if (IsFormat(text)) list.push_back({text, FormatPattern(QString::fromUtf8(text))});
        }
        return list;
    }();
    return formats;
}

}  // namespace

QString TranslateCoreText(const std::string& text) {
    const QString whole = ToQt(text);
    for (const char* source : kTexts) {
        if (!IsFormat(source) && whole == QString::fromUtf8(source)) return Translate(source);
    }
    for (const Format& format : Formats()) {
        QRegularExpressionMatch m = format.pattern.match(whole);
        if (m.hasMatch()) return FillFormat(Translate(format.source), m.capturedTexts().mid(1));
    }
    // A known message followed by the detail of its cause.
    for (const char* source : kTexts) {
        const std::string_view piece(source);
        if (IsFormat(source) || piece.size() >= text.size() || text.rfind(piece, 0) != 0) continue;
        return Translate(source) + TranslateCoreText(text.substr(piece.size()));
    }
    return whole;
}

const char* const* CoreTexts(int* count) {
    *count = static_cast<int>(kTexts.size());
    return kTexts.data();
}

}  // namespace tavrel::shell
