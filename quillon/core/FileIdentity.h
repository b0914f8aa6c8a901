#pragma once

#include <QString>
#include <QtGlobal>

// What tells whether a file was changed by someone else since it was last read or written.
struct FileIdentity {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names, through symbolic links; exists is false when none.
FileIdentity IdentityOf(const QString& path);
