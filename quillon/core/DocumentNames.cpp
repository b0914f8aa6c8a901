/*
 * Derives names from the text of a path alone, without asking the file system.
 */
#include "DocumentNames.h"

namespace docnames {

QString FileNamePart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString WithDefaultExtension(const QString& path) {
    return path.contains(QLatin1Char('.')) ? path : path + QStringLiteral(".txt");
}

QString Caption(const QString& path, const QString& applicationTitle) {
    // Both markers are filled in one call, so a file name that itself contains "%2" is left as it
    // is.
    return QStringLiteral("%1 - %2").arg(FileNamePart(path), applicationTitle);
}

} // namespace docnames
