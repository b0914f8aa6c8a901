#pragma once
// Reading and writing documents without ever damaging a file. DecodeText guesses the encoding
// (byte-order mark, else UTF-8, else GB18030, else Latin-1), accepting a guess only when encoding
// the result gives back the very same bytes, and turns CR LF, LF and lone CR into '\n' while
// remembering which was which. EncodeText puts all of that back, so an unchanged document saves
// byte for byte as it was read; text the remembered encoding cannot hold is written as UTF-8.
//
//   DecodedText doc = DecodeText(ReadWholeFile(path));        // throws EFOpenError
//   ...
//   bool toUtf8 = false;
//   WriteFileAtomically(path, EncodeText(text, doc.format, &toUtf8)); // throws EFCreateError
//   if (toUtf8) { doc.format.encoding = TextEncoding::Utf8; doc.format.bom = false; }

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

enum class TextEncoding : std::uint8_t { Utf8, Utf16LE, Utf16BE, Gb18030, Latin1 };

// Paragraph is U+2029, which the text area can only hold as a line break of its own.
enum class LineEnd : std::uint8_t { CrLf, Lf, Cr, Paragraph };

struct TextFileFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    bool bom = false;
    // The style of every line break not covered by lineEnds: the file's most common one.
    LineEnd lineEnd = LineEnd::CrLf;
    // One entry per line break, in order; kept only when the file mixed styles.
    std::vector<LineEnd> lineEnds;

    // UTF-8 without a byte-order mark, CR LF.
    static TextFileFormat NewDocument() { return {}; }

    bool operator==(const TextFileFormat&) const = default;
};

struct DecodedText {
    QString text; // line breaks are '\n'
    TextFileFormat format;
};

// Never fails: any bytes decode, at worst as Latin-1. A file without line breaks gets LF as its
// style, the native one here.
DecodedText DecodeText(const QByteArray& bytes);

// The text in the given format. When the encoding cannot represent every character the result
// is UTF-8 without a byte-order mark instead (line ends kept) and *fellBackToUtf8 says so.
QByteArray EncodeText(QStringView text, const TextFileFormat& format,
                      bool* fellBackToUtf8 = nullptr);

// The whole file. Throws EFOpenError("Cannot open file " + path).
QByteArray ReadWholeFile(const QString& path);

// Replaces the file only once the new bytes are safely on disk, keeping its permission bits;
// a symbolic link stays a link and its target is written. On failure the old file is left as it
// was. Throws EFCreateError("Cannot create file " + path).
void WriteFileAtomically(const QString& path, const QByteArray& bytes);
