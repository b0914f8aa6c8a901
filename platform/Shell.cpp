#include "Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace Shell {

namespace {
std::function<bool(const QString&)> g_handler;
}

bool Open(const QString& target) {
    if (g_handler)
        return g_handler(target);
    // A path on this machine is opened as a file, anything else as the address it is.
    const QUrl url = QFileInfo::exists(target)
                         ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                         : QUrl::fromUserInput(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}

void SetOpenHandler(std::function<bool(const QString&)> handler) {
    g_handler = std::move(handler);
}

} // namespace Shell
