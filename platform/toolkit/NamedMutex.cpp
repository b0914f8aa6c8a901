/*
 * Marks a name as in use by holding a shared flock on a file. The lock, not the file, is the mark:
 * the file stays behind, but the lock goes when its holder closes it or dies. Exists probes by
 * asking for an exclusive lock.
 */
#include "NamedMutex.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString TNamedMutex::PathFor(const QString& name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // The name is ours, but keep it a plain file name all the same.
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    return dir + QStringLiteral("/") + safe + QStringLiteral(".mutex");
}

TNamedMutex::TNamedMutex(const QString& name) : m_path(PathFor(name)) {
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Shared, so several holders of one name can coexist.
    if (m_fd >= 0 && ::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

TNamedMutex::~TNamedMutex() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TNamedMutex::Exists(const QString& name) {
    const int fd = ::open(QFile::encodeName(PathFor(name)).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Fails while anyone holds the shared lock.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}
