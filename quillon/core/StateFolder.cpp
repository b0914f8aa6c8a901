/*
 * Picks a base folder from the environment, then creates the program's own folder beneath it if
 * stat finds nothing there.
 */
#include "StateFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>

QString StateFolder() {
    QByteArray base = qgetenv("XDG_STATE_HOME");
    // Unset, empty and relative values all fail this test.
    if (!base.startsWith('/'))
        base = qgetenv("HOME") + "/.local/state";
    if (!base.startsWith('/'))
        return {};
    const QByteArray folder = base + "/quillon";
    struct stat st;
    if (::stat(folder.constData(), &st) != 0) {
        QDir().mkpath(QFile::decodeName(base));
        // EEXIST counts as success: another instance may have made it since the stat.
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return {};
    }
    return QFile::decodeName(folder);
}
