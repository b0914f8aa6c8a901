/*
 * Carries file names between the file system's bytes and QString, and opens, reads and tests files
 * by those bytes. FileNameFromBytes turns each byte outside well-formed UTF-8 into a lone low
 * surrogate, and FileNameBytes turns it back into that byte. The functions that open or stat a
 * path go through FileNameBytes, so a name that came from the system leads back to the same file.
 */
#include "FileName.h"

#include "Exception.h"

#include <QDir>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t EscapeBase = 0xDC00;

bool IsEscape(char16_t c) {
    return c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF;
}

// The length of the well-formed UTF-8 sequence at p (overlong forms, surrogates and code points
// beyond U+10FFFF are not well-formed), or 0.
qsizetype SequenceLength(const unsigned char* p, qsizetype left) {
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    qsizetype n = 0;
    // Only the second byte's range depends on the first: E0 and F0 raise the lower bound to shut
    // out overlong forms, ED lowers the upper one to shut out surrogates, and F4 lowers it to stop
    // at U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            low = 0xA0;
        if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            low = 0x90;
        if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so p[1] is read only when the whole sequence fits in what is
    // left.
    if (left < n || p[1] < low || p[1] > high)
        return 0;
    for (qsizetype i = 2; i < n; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return n;
}

} // namespace

QString FileNameFromBytes(QByteArrayView bytes) {
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size();) {
        if (const qsizetype n = SequenceLength(p + i, bytes.size() - i)) {
            name += QString::fromUtf8(bytes.sliced(i, n));
            i += n;
        } else {
            // Consumes just one byte, so decoding picks up again at the next: the bytes 61 E9 62
            // become "a", U+DCE9, "b".
            name += QChar(char16_t(EscapeBase + p[i]));
            ++i;
        }
    }
    return name;
}

QByteArray FileNameBytes(QStringView name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // The low half of a real pair can fall in the escape range: U+1F480 is D83D DC80. Pairs
        // are therefore stepped over whole, or the character would be torn into a stray half and
        // the byte 80.
        const bool pairStart = QChar::isHighSurrogate(c) && i + 1 < name.size() &&
                               QChar::isLowSurrogate(name[i + 1].unicode());
        if (pairStart) {
            ++i;
            continue;
        }
        if (IsEscape(c)) {
            // Writes the ordinary text gathered since the last escape before the raw byte, which
            // keeps the order; the tail after the last escape follows the loop.
            bytes += name.sliced(from, i - from).toUtf8();
            bytes += char(c - EscapeBase);
            from = i + 1;
        }
    }
    bytes += name.sliced(from).toUtf8();
    return bytes;
}

QString FileNameForDisplay(QStringView name) {
    QString shown = name.toString();
    for (QChar& c : shown)
        if (IsEscape(c.unicode()))
            c = QChar::ReplacementCharacter;
    return shown;
}

QString AbsoluteFileName(const QString& name) {
    if (name.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(name);
    char folder[PATH_MAX];
    // When the current folder cannot be told, the name stays relative and is only tidied.
    if (!::getcwd(folder, sizeof folder))
        return QDir::cleanPath(name);
    return QDir::cleanPath(FileNameFromBytes(folder) + QLatin1Char('/') + name);
}

bool IsFolder(const QString& name) {
    struct stat st;
    return ::stat(FileNameBytes(name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool OpenByName(QFile& file, const QString& path, bool regularOnly) {
    const int fd = ::open(FileNameBytes(path).constData(),
                          O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
    if (fd < 0)
        return false;
    struct stat st;
    // The descriptor passes to `file` only when its open succeeds; on either failure it has to be
    // closed here, or it would leak.
    if ((regularOnly && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) ||
        !file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QByteArray ReadWholeFile(const QString& path) {
    QFile file;
    if (!OpenByName(file, path, false))
        throw EFOpenError("Cannot open file " + path);
    // The size is only a first guess: files under /proc report none, and a file can grow while
    // we read. Reading goes on until the end of the file itself.
    QByteArray bytes(qsizetype(file.size()) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        // A 10-byte file starts with 11 bytes of room, so the read that reports the end needs no
        // growth. A file reporting size 0 starts with 1 and jumps to 64 KiB, then doubles.
        if (used == bytes.size())
            bytes.resize(std::max<qsizetype>(bytes.size() * 2, 64 * 1024));
        const qint64 n = file.read(bytes.data() + used, bytes.size() - used);
        if (n < 0)
            throw EFOpenError("Cannot open file " + path);
        if (n == 0)
            break;
        used += n;
    }
    bytes.truncate(used);
    return bytes;
}
