/*
 * Converts between native POSIX path bytes and QString using Qt's local file-name encoding, in
 * both directions.
 */
#include <QFile>

#include "ShellText.h"

namespace tavrel::shell {

QString PathToQt(const std::filesystem::path& path) {
    const std::string& native = path.native();
    // decodeName interprets the bytes in the local 8-bit file-name encoding that encodeName
    // produces, so the two functions round-trip.
    return QFile::decodeName(QByteArray(native.data(), static_cast<qsizetype>(native.size())));
}

std::filesystem::path PathFromQt(const QString& text) {
    QByteArray bytes = QFile::encodeName(text);
    return std::filesystem::path(
        std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace tavrel::shell
