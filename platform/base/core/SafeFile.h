#pragma once
// Writing a file without ever damaging it. The new bytes go to a temporary file beside the old
// one, which takes its place only once it is complete and on disk (file and folder synced), so
// that a full disk, a failed write or a crash leaves the old file whole or the new one, never
// half of each. The new file keeps the old one's permission bits, owner, ACL and extended
// attributes; a symbolic link stays a link and its target is written. Where a new file could not
// keep all that, or several names share the file, or its folder may not be written, a writer
// given a backup folder writes the file in place instead, a copy of the old bytes kept in that
// folder until the write is through.
//
//   SafeFile file(FileNameBytes(path), {.backupFolder = StateFolder});
//   if (!file.Ready() || !file.Write(bytes, n) || !file.Commit())
//       ...                                  // the old file is as it was
//
// Every name a write may leave behind when it is cut short (the temporaries beside a file, the
// copies in the backup folder) is made here, and found again here by the cleanups below.
//
// Qt Core and POSIX only, so that anything that writes files may use it.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

// Writes all of [p, p + left) to fd at its current offset, through interruptions and short
// writes; false on any failure.
bool WriteAllTo(int fd, const char* p, qsizetype left);

struct SafeFileOptions {
    // Where a copy of the old bytes waits while a file is written over in place, asked only
    // then; empty when there is none. Without it a file is always replaced by a new one: the
    // other names of a file with several part from it, and its owner and attributes are
    // kept where a new file can take them.
    std::function<QString()> backupFolder;
    // The permission bits of a file that did not exist, before the umask.
    unsigned newFileMode = 0666;
    // The new file stays open after Commit (TakeFd), locked (flock) from before it takes the
    // name until the caller closes it. Such a file is never written in place.
    bool keepOpen = false;
};

class SafeFile {
public:
    // Nothing is touched yet; Ready says whether the file can be written. path is the bytes of
    // the file's name.
    explicit SafeFile(const QByteArray& path, SafeFileOptions options = {});
    // A write that was not committed is undone: the old file is as it was.
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    bool Ready() const;
    // When what kept the file from being written is that no copy of its old bytes could be made:
    // the backup folder where it could not (empty when there was none).
    std::optional<QString> NoBackupIn() const;

    bool Write(const char* bytes, qsizetype n);
    // Drops what was written, to start again.
    bool Restart();
    // Puts what was written in the file's place and on disk. False when it could not: the old
    // file is then as it was.
    bool Commit();
    // With keepOpen, after Commit: the file, open for writing at its end and locked. The caller
    // closes it.
    int TakeFd();

    // What writes cut short left and no running write holds: the temporaries beside files in
    // the folder, and, in a backup folder, the copies of old bytes older than maxAgeDays. Each
    // returns how many were removed.
    static int RemoveTemporaries(const QString& folder);
    static int RemoveStaleBackups(const QString& backupFolder, int maxAgeDays);
    // True when nobody holds the lock (flock) of the file the path names, and it is still that
    // file once the lock is taken.
    static bool Unheld(const QString& path);
    // A free name beside the file for a copy of it set aside: "<path>.<why>-<yyyyMMdd-HHmmss>",
    // "-2", "-3", ... added while that is taken.
    static QString AsideName(const QString& path, const char* why);

private:
    struct Writer;
    std::unique_ptr<Writer> m_writer;
};
