#include "PseudoFolders.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel::shell {

bool IsInPseudoFileSystem(const QString& path) {
#ifdef Q_OS_LINUX
    if (path.isEmpty()) return false;
    // The nearest part of the path that exists, with its links resolved.
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QString resolved;
    while (true) {
        resolved = info.canonicalFilePath();
        if (!resolved.isEmpty()) break;
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath()) return false;
        info = QFileInfo(parent);
    }
    for (const char* root : {"/proc", "/sys", "/dev"}) {
        const QString folder = QString::fromLatin1(root);
        if (resolved == folder || resolved.startsWith(folder + QLatin1Char('/'))) return true;
    }
    return false;
#else
    (void)path;
    return false;
#endif
}

QString SafeDialogStart(const QString& start) {
    if (start.isEmpty()) {
        return IsInPseudoFileSystem(QDir::currentPath()) ? QDir::homePath() : start;
    }
    if (!IsInPseudoFileSystem(start)) {
        // A bare file name is proposed in the folder the dialog takes: the current one.
        if (QFileInfo(start).isAbsolute() || !IsInPseudoFileSystem(QDir::currentPath()))
            return start;
    }
    const QString name = QFileInfo(start).isDir() ? QString() : QFileInfo(start).fileName();
    return name.isEmpty() ? QDir::homePath() : QDir(QDir::homePath()).filePath(name);
}

}  // namespace tavrel::shell
