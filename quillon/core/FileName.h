#pragma once
// File names on Linux are bytes. Most are UTF-8, but a name made on another system may hold bytes
// that are not. Such a byte is kept in the QString as a lone low surrogate U+DC80..U+DCFF, which
// no valid UTF-8 decodes to, so the name goes back to the file system exactly as it came.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringView>

QString FileNameFromBytes(QByteArrayView bytes);
QByteArray FileNameBytes(QStringView name);
// The name for people to read: each byte that was not UTF-8 shows as U+FFFD.
QString FileNameForDisplay(QStringView name);

// The name made absolute against the current folder, with "." and ".." steps folded away.
QString AbsoluteFileName(const QString& name);
// Whether the name (after links) is a folder.
bool IsFolder(const QString& name);

// Opens a file for reading by the bytes of its name; false when it cannot. With `regularOnly`,
// anything but a regular file is refused: it is opened without waiting and the open file is
// asked, so a named pipe cannot block us and nothing can change between a look at the name and
// the open.
bool OpenByName(QFile& file, const QString& path, bool regularOnly);

// The whole file. Throws EFOpenError("Cannot open file " + path).
QByteArray ReadWholeFile(const QString& path);
