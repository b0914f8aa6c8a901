/*
 * Reduces a file's stat data to plain numbers, so that snapshots from two moments can be compared.
 */
#include "FileIdentity.h"

#include "FileName.h"

#include <sys/stat.h>

FileIdentity IdentityOf(const QString& path) {
    FileIdentity identity;
    struct stat st;
    if (::stat(FileNameBytes(path).constData(), &st) != 0)
        return identity;
    identity.exists = true;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    // Joins both parts into one number: 2 s and 5 ns become 2000000005.
    identity.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return identity;
}
