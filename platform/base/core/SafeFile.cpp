#include "SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The names of what a write leaves while it runs, and may leave behind when it is cut short.
constexpr char TemporaryPrefix[] = ".quillon-save-";
constexpr char BackupPrefix[] = "save-backup-";

// Follows symbolic links to the file that really holds the bytes, so that saving through a link
// keeps it a link. A dangling link yields its missing target, which the save then creates.
std::optional<QByteArray> ResolveLinks(QByteArray path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.constData(), target, sizeof target);
        if (n <= 0 || size_t(n) >= sizeof target)
            return std::nullopt;
        QByteArray next(target, n);
        if (!next.startsWith('/'))
            next.prepend(path.left(path.lastIndexOf('/') + 1));
        path = std::move(next);
    }
    return std::nullopt; // a loop of links
}

} // namespace

bool WriteAllTo(int fd, const char* p, qsizetype left) {
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(std::min<qsizetype>(left, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

namespace {

// Copies the whole of one open file into another from the start, and cuts the copy to length.
bool CopyFileContents(int from, int to) {
    if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0)
        return false;
    std::vector<char> block(1 << 20);
    off_t total = 0;
    for (;;) {
        const ssize_t n = ::read(from, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!WriteAllTo(to, block.data(), n))
            return false;
        total += n;
    }
    return ::ftruncate(to, total) == 0 && ::fsync(to) == 0;
}

QByteArray RandomSuffix() {
    return QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// The temporary file beside the target. Where the file system allows it has no name until it
// is complete, so that a crash part-way leaves nothing behind; it is removed again unless it
// became the target.
class TempFile {
public:
    // mode is what a brand-new file gets, before the user's umask like any other.
    TempFile(const QByteArray& folder, unsigned mode) : m_folder(folder) {
        if (::access("/proc/self/fd", X_OK) == 0)
            m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        m_unnamed = m_fd >= 0;
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_name = NewName();
            m_fd = ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        m_named = m_fd >= 0 && !m_unnamed;
        // Held while the save runs, so that a start of the program never takes it for a leftover.
        m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~TempFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_named && !m_committed)
            ::unlink(m_name.constData());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Fd() const { return m_fd; }
    bool Locked() const { return m_locked; }

    bool WriteAll(const char* p, qsizetype left) { return WriteAllTo(m_fd, p, left); }

    // Empties the file to be written again from the start.
    bool Truncate() { return ::ftruncate(m_fd, 0) == 0 && ::lseek(m_fd, 0, SEEK_SET) == 0; }

    // Makes the bytes durable first, so a crash leaves the old file or the new one, never half.
    // Unless the file is kept open, it is closed before it takes the target's place, so that an
    // error only the close reports still leaves the old file there.
    bool Replace(const QByteArray& target, bool keepOpen) {
        if (::fsync(m_fd) != 0 || !Name())
            return false;
        if (!keepOpen && ::close(std::exchange(m_fd, -1)) != 0)
            return false;
        if (::rename(m_name.constData(), target.constData()) != 0)
            return false;
        m_committed = true;
        return true;
    }

    // The file, once it took the target's place, passed to the caller with its lock.
    int TakeFd() { return m_committed ? std::exchange(m_fd, -1) : -1; }

private:
    QByteArray NewName() const { return m_folder + '/' + TemporaryPrefix + RandomSuffix(); }

    // An unnamed file gets its name only now; a link cannot replace a file, a rename can.
    bool Name() {
        if (!m_unnamed)
            return true;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_name = NewName();
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, m_name.constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                m_unnamed = false;
                m_named = true;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    QByteArray m_folder;
    QByteArray m_name;
    int m_fd = -1;
    bool m_unnamed = false;
    bool m_named = false;
    bool m_locked = false;
    bool m_committed = false;
};

// The new file should belong to whoever owned the old one. Only root may give a file away, but
// anyone may pass it to another of their own groups. False when it could not be done.
bool KeepOwner(int fd, const struct stat& old) {
    if (old.st_uid == geteuid() && old.st_gid == getegid())
        return true;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int groupOnly = ::fchown(fd, uid_t(-1), old.st_gid);
    }
    struct stat now;
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

// Gives the new file every extended attribute of the old one, its ACL among them (set after the
// mode, which would otherwise overwrite the ACL's mask). False when one could not be kept.
bool KeepAttributes(const QByteArray& old, int fd) {
    ssize_t size = ::listxattr(old.constData(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    QByteArray names(size, Qt::Uninitialized);
    size = ::listxattr(old.constData(), names.data(), size_t(names.size()));
    if (size < 0)
        return false;
    names.truncate(size);
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t n = ::getxattr(old.constData(), name.constData(), nullptr, 0);
        if (n < 0)
            return false;
        QByteArray value(n, Qt::Uninitialized);
        const ssize_t got = ::getxattr(old.constData(), name.constData(), value.data(), size_t(n));
        if (got < 0 || ::fsetxattr(fd, name.constData(), value.constData(), size_t(got), 0) != 0)
            return false;
    }
    return true;
}

// Writes a file over its own bytes, for when a new file could not take its place whole. A copy
// of the old content is put in the backup folder first, and put back should the write fail or be
// given up part-way; the copy stays there if even that fails.
class InPlaceFile {
public:
    InPlaceFile(const QByteArray& target, const QString& backupFolder) {
        m_fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
        if (m_fd < 0)
            return;
        const QByteArray folder = QFile::encodeName(backupFolder);
        if (!folder.isEmpty()) {
            m_backupName = folder + '/' + BackupPrefix + RandomSuffix();
            m_backup =
                ::open(m_backupName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        }
        if (m_backup >= 0)
            ::flock(m_backup, LOCK_EX | LOCK_NB);
        if (m_backup < 0 || !CopyFileContents(m_fd, m_backup)) {
            // Nothing is written without the copy: say where it could not be kept.
            m_noBackupIn = backupFolder;
            Drop();
            ::close(std::exchange(m_fd, -1));
        } else if (::lseek(m_fd, 0, SEEK_SET) != 0) {
            Drop();
            ::close(std::exchange(m_fd, -1));
        }
    }
    ~InPlaceFile() {
        if (m_fd >= 0 && !m_committed && CopyFileContents(m_backup, m_fd))
            Drop();
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_backup >= 0)
            ::close(m_backup);
    }
    InPlaceFile(const InPlaceFile&) = delete;
    InPlaceFile& operator=(const InPlaceFile&) = delete;

    bool Ready() const { return m_fd >= 0; }
    // The backup folder, when it is what kept the file from being written: the copy of its old
    // bytes could not be made there.
    const std::optional<QString>& NoBackupIn() const { return m_noBackupIn; }

    bool WriteAll(const char* p, qsizetype left) {
        if (!WriteAllTo(m_fd, p, left))
            return false;
        m_length += left;
        return true;
    }

    bool Truncate() {
        m_length = 0;
        return ::lseek(m_fd, 0, SEEK_SET) == 0;
    }

    bool Commit() {
        if (::ftruncate(m_fd, m_length) != 0 || ::fsync(m_fd) != 0)
            return false;
        m_committed = true;
        Drop();
        return true;
    }

private:
    void Drop() {
        if (m_backupName.isEmpty())
            return;
        ::unlink(m_backupName.constData());
        m_backupName.clear();
    }

    int m_fd = -1;
    int m_backup = -1;
    QByteArray m_backupName;
    std::optional<QString> m_noBackupIn;
    off_t m_length = 0;
    bool m_committed = false;
};

} // namespace

struct SafeFile::Writer {
    SafeFileOptions options;
    QByteArray target;
    QByteArray folder;
    std::optional<TempFile> temp;
    std::optional<InPlaceFile> inPlace;
    bool ready = false;

    bool InPlaceAllowed() const { return options.backupFolder && !options.keepOpen; }

    // A temporary file that will be the old one in all but content; false when it cannot be.
    bool OpenTemp(const struct stat* old) {
        temp.emplace(folder, options.newFileMode);
        if (temp->Fd() >= 0 && (temp->Locked() || !options.keepOpen)) {
            if (!old)
                return true;
            if (KeepOwner(temp->Fd(), *old) && ::fchmod(temp->Fd(), old->st_mode & 07777) == 0 &&
                KeepAttributes(target, temp->Fd()))
                return true;
            if (!InPlaceAllowed()) {
                // Replaced all the same, as like the old file as a new one can be made.
                [[maybe_unused]] const bool mode = ::fchmod(temp->Fd(), old->st_mode & 07777) == 0;
                [[maybe_unused]] const bool attributes = KeepAttributes(target, temp->Fd());
                return true;
            }
        }
        temp.reset();
        return false;
    }

    bool OpenInPlace() {
        temp.reset();
        inPlace.emplace(target, options.backupFolder());
        return inPlace->Ready();
    }
};

SafeFile::SafeFile(const QByteArray& path, SafeFileOptions options)
    : m_writer(std::make_unique<Writer>()) {
    Writer& w = *m_writer;
    w.options = std::move(options);
    const std::optional<QByteArray> target = ResolveLinks(path);
    if (!target || target->isEmpty() || target->endsWith('/'))
        return;
    w.target = *target;

    struct stat old;
    const bool exists = ::stat(w.target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return;
    // Renaming over a folder, a device or a pipe would destroy it rather than write into it,
    // and a file we may not write must not be replaced behind its owner's back either.
    if (exists && (!S_ISREG(old.st_mode) ||
                   ::faccessat(AT_FDCWD, w.target.constData(), W_OK, AT_EACCESS) != 0))
        return;

    const qsizetype slash = w.target.lastIndexOf('/');
    w.folder = slash < 0 ? QByteArray(".") : w.target.left(std::max<qsizetype>(slash, 1));
    if (!exists || !w.InPlaceAllowed()) {
        w.ready = w.OpenTemp(exists ? &old : nullptr);
        return;
    }
    const bool folderWritable =
        ::faccessat(AT_FDCWD, w.folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
    w.ready = (old.st_nlink == 1 && folderWritable && w.OpenTemp(&old)) || w.OpenInPlace();
}

SafeFile::~SafeFile() = default;

bool SafeFile::Ready() const {
    return m_writer->ready;
}

std::optional<QString> SafeFile::NoBackupIn() const {
    return m_writer->inPlace ? m_writer->inPlace->NoBackupIn() : std::nullopt;
}

bool SafeFile::Write(const char* bytes, qsizetype n) {
    Writer& w = *m_writer;
    return w.ready && (w.inPlace ? w.inPlace->WriteAll(bytes, n) : w.temp->WriteAll(bytes, n));
}

bool SafeFile::Restart() {
    Writer& w = *m_writer;
    return w.ready && (w.inPlace ? w.inPlace->Truncate() : w.temp->Truncate());
}

bool SafeFile::Commit() {
    Writer& w = *m_writer;
    if (!w.ready)
        return false;
    if (w.inPlace)
        return w.inPlace->Commit();
    if (!w.temp->Replace(w.target, w.options.keepOpen))
        return false;
    // The rename itself reaches the disk with the folder; losing it only loses the new version.
    const int dirFd = ::open(w.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

int SafeFile::TakeFd() {
    return m_writer->temp ? m_writer->temp->TakeFd() : -1;
}

namespace {

// Whether the lock of the file the name gives can be taken now, and it is still that file.
bool UnheldName(const QByteArray& name) {
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    struct stat held, now;
    free = free && ::fstat(fd, &held) == 0 && ::stat(name.constData(), &now) == 0 &&
           held.st_ino == now.st_ino && held.st_dev == now.st_dev;
    ::close(fd);
    return free;
}

int RemoveUnheld(const QString& folder, const char* prefix, qint64 minAgeSeconds) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QString::fromLatin1(prefix) + QLatin1Char('*')},
                                   QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& f : entries)
        if (f.lastModified().secsTo(now) >= minAgeSeconds && SafeFile::Unheld(f.filePath()) &&
            QFile::remove(f.filePath()))
            ++removed;
    return removed;
}

} // namespace

bool SafeFile::Unheld(const QString& path) {
    return UnheldName(QFile::encodeName(path));
}

int SafeFile::RemoveTemporaries(const QString& folder) {
    // A write holds its temporary's lock; the minute covers the moment before it takes it.
    return RemoveUnheld(folder, TemporaryPrefix, 60);
}

int SafeFile::RemoveStaleBackups(const QString& backupFolder, int maxAgeDays) {
    return RemoveUnheld(backupFolder, BackupPrefix, qint64(maxAgeDays) * 86400);
}

QString SafeFile::AsideName(const QString& path, const char* why) {
    const QString stem = path + QLatin1Char('.') + QLatin1String(why) + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    return aside;
}
