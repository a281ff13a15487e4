#include "ShellText.h"

// Windows paths are UTF-16, as QString is: converted without any code page in between.
namespace tavrel::shell {

QString PathToQt(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

std::filesystem::path PathFromQt(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

}  // namespace tavrel::shell
