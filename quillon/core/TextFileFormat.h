#pragma once
// How a document is stored in its file: the encoding, the byte-order mark and the line ends.

#include "TextBuffer.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <vector>

// Other is any encoding iconv knows by the name in TextFileFormat::charset (Big5, Shift_JIS,
// EUC-KR, windows-1251, ...).
enum class TextEncoding : std::uint8_t { Utf8, Utf16LE, Utf16BE, Gb18030, Latin1, Other };

struct TextFileFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    bool bom = false;
    // The iconv name of an Other encoding ("BIG5", "SHIFT_JIS", ...); empty for the rest.
    QByteArray charset;
    // The file's most common line end, which new breaks take; the text buffer keeps the line end
    // of every break itself.
    LineEnd lineEnd = LineEnd::CrLf;
    // The file held more than one kind of line end when it was read.
    bool mixedLineEnds = false;

    // UTF-8 without a byte-order mark, CR LF.
    static TextFileFormat NewDocument() { return {}; }

    bool operator==(const TextFileFormat&) const = default;
};

// How much is read or written at a time: large enough that system calls cost nothing, small
// enough that the bytes in flight are a rounding error beside the text.
constexpr qsizetype TextFileBlockSize = qsizetype(4) << 20;
