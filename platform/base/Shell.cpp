#include "Shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace Shell {

namespace {
std::function<bool(const QString&)> g_handler;
}

bool IsOpenable(const QString& target) {
    return !target.trimmed().isEmpty() &&
           (!target.startsWith(QLatin1Char('-')) || QFileInfo::exists(target));
}

bool Open(const QString& target) {
    if (!IsOpenable(target))
        return false;
    if (g_handler)
        return g_handler(target);
    // The desktop's opener gets the target as one argument of its own, never through a shell:
    // quotes, semicolons or $(...) in it are only characters. A path on this machine goes as an
    // absolute path, so that a name beginning with '-' is not read as an option.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    const QString argument =
        QFileInfo::exists(target) ? QFileInfo(target).absoluteFilePath() : target;
    return QProcess::startDetached(opener, {argument});
}

void SetOpenHandler(std::function<bool(const QString&)> handler) {
    g_handler = std::move(handler);
}

} // namespace Shell
