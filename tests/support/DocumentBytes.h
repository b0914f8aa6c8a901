#pragma once
// Bytes through the program's own load and save, for tests that state what bytes open as or
// what a text saves as: the bytes go to a file of their own and through LoadTextFile, the text
// into a buffer and through SaveTextFile, as a document's do.

#include "TextBuffer.h"
#include "TextFile.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <span>
#include <vector>

namespace testsupport {

// What bytes open as: the text (each break '\n'), the format and the line end of every break.
struct OpenedBytes {
    QString text;
    TextFileFormat format;
    std::vector<LineEnd> ends;
};
// Throws what LoadTextFile throws.
OpenedBytes OpenBytes(const QByteArray& bytes, qsizetype blockSize = TextFileBlockSize);

// What text (each break '\n') saves as in the format: the breaks take the line ends in ends, in
// order, and the format's own past them. *fellBackToUtf8 as SaveTextFile sets it.
QByteArray SaveBytes(QStringView text, const TextFileFormat& format,
                     std::span<const LineEnd> ends = {}, bool* fellBackToUtf8 = nullptr);

// The text in the named encoding as iconv writes it (with the reset a stateful one ends in), to
// witness what the program writes.
QByteArray Encoded(const QString& text, const char* charset);

} // namespace testsupport
