#pragma once
// Reading and writing documents without ever damaging a file. The encoding is guessed (byte-order
// mark, else UTF-8, else what a charset detector reads in the file's first bytes, else GB18030,
// else Latin-1), and a guess is accepted only when encoding the result gives back the very same
// bytes. CR LF, LF, lone CR and U+2029 become '\n', each break
// remembering which it was, so an unchanged document saves byte for byte as it was read; text
// the remembered encoding cannot hold is written as UTF-8.
//
// Documents are streamed: the file is read and decoded a block at a time straight into the text
// buffer, and saved by encoding the buffer's pieces a block at a time into the new file, so a
// large file never sits in memory as bytes and as text at once.
//
//   TextBuffer buffer;
//   TextFileFormat format = LoadTextFile(path, buffer);        // throws EFOpenError
//   ...
//   bool toUtf8 = false;
//   SaveTextFile(path, buffer, format, &toUtf8);               // throws EFCreateError
//
// The whole-text forms (DecodeText, EncodeText) run the same decoder and encoder over memory.

#include "TextBuffer.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Other is any encoding iconv knows by the name in TextFileFormat::charset (Big5, Shift_JIS,
// EUC-KR, windows-1251, ...).
enum class TextEncoding : std::uint8_t { Utf8, Utf16LE, Utf16BE, Gb18030, Latin1, Other };

struct TextFileFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    bool bom = false;
    // The iconv name of an Other encoding ("BIG5", "SHIFT_JIS", ...); empty for the rest.
    QByteArray charset;
    // The style of every line break not covered by lineEnds: the file's most common one.
    LineEnd lineEnd = LineEnd::CrLf;
    // The file held more than one kind of line end when it was read.
    bool mixedLineEnds = false;
    // One entry per line break, in order; kept only when the file mixed styles. Only the
    // whole-text forms use it: a text buffer keeps the line end of every break itself.
    std::vector<LineEnd> lineEnds;

    // UTF-8 without a byte-order mark, CR LF.
    static TextFileFormat NewDocument() { return {}; }

    bool operator==(const TextFileFormat&) const = default;
};

struct DecodedText {
    QString text; // line breaks are '\n'
    TextFileFormat format;
};

// How much is read or written at a time: large enough that system calls cost nothing, small
// enough that the bytes in flight are a rounding error beside the text.
constexpr qsizetype TextFileBlockSize = qsizetype(4) << 20;

// Replaces the buffer's text with the file's (no undo, not modified) and sets its default line
// end to the file's most common one (LF for a file without breaks). The format returned has no
// lineEnds: the buffer holds them. Throws EFOpenError("Cannot open file " + path).
// Told how far a long load or save has come, now and then; it may throw to stop the load (the
// buffer is then left empty) or the save (the file is then left as it was).
using TextFileProgress = std::function<void(qint64 done, qint64 total)>;

TextFileFormat LoadTextFile(const QString& path, TextBuffer& buffer,
                            qsizetype blockSize = TextFileBlockSize,
                            const TextFileProgress& progress = {});

// Reads the file as `as` says (its encoding and charset; the rest is read from the file), as a
// user who knows better than the guess asks; without `as`, as LoadTextFile does. Nothing, with the
// buffer left empty, when the bytes are not in that encoding. Throws as LoadTextFile does.
std::optional<TextFileFormat> LoadTextFileAs(const QString& path, TextBuffer& buffer,
                                             const TextFileFormat* as,
                                             qsizetype blockSize = TextFileBlockSize,
                                             const TextFileProgress& progress = {});

// Writes the buffer in the given format, each break with its own line end, through the same
// atomic replacement as WriteFileAtomically. When the encoding cannot hold every character the
// file is written as UTF-8 without a byte-order mark instead, format says so from then on and
// *fellBackToUtf8 is set. Throws EFCreateError("Cannot create file " + path).
void SaveTextFile(const QString& path, const TextBuffer& buffer, TextFileFormat& format,
                  bool* fellBackToUtf8 = nullptr, qsizetype blockSize = TextFileBlockSize,
                  const TextFileProgress& progress = {});

// Never fails: any bytes decode, at worst as Latin-1. A file without line breaks gets LF as its
// style, the native one here.
DecodedText DecodeText(const QByteArray& bytes);

// The text in the given format. When the encoding cannot represent every character the result
// is UTF-8 without a byte-order mark instead (line ends kept) and *fellBackToUtf8 says so.
QByteArray EncodeText(QStringView text, const TextFileFormat& format,
                      bool* fellBackToUtf8 = nullptr);

// The whole file. Throws EFOpenError("Cannot open file " + path).
QByteArray ReadWholeFile(const QString& path);

// Opens a file for reading by the bytes of its name (see FileName.h); false when it cannot. With
// `regularOnly`, anything but a regular file is refused: it is opened without waiting and the
// open file is asked, so a named pipe cannot block us and nothing can change between a look at
// the name and the open.
bool OpenByName(QFile& file, const QString& path, bool regularOnly);
// Writes all of [p, p + left) to fd at its current offset, through interruptions and short
// writes; false on any failure.
bool WriteAllTo(int fd, const char* p, qsizetype left);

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

// True when the format's encoding can hold every character of the buffer.
bool CanEncode(const TextBuffer& buffer, const TextFileFormat& format);

// Sets the format's line end to the text's most common one (the buffer's default when it has no
// break) and says whether the text mixes them.
void ReadLineEnds(const TextBuffer& buffer, TextFileFormat& format);

// The characters of the buffer the format's encoding cannot hold: how many, and where the first
// one is (-1 when none).
struct UnencodableChars {
    qsizetype count = 0;
    qsizetype first = -1;
};
UnencodableChars FindUnencodable(const TextBuffer& buffer, const TextFileFormat& format);

// $XDG_STATE_HOME/quillon (mode 0700), made when missing: what must outlive the program lives
// here. Empty when it cannot be made.
QString StateFolder();

// Replaces the file only once the new bytes are safely on disk, keeping its permission bits,
// owner, ACL and extended attributes; a symbolic link stays a link and its target is written.
// Where a new file could not keep all that, or several names share the file, or its folder may
// not be written, the file is written in place, a copy of the old content kept in StateFolder()
// until the write is through. On failure the old file is left as it was. Throws
// EFCreateError("Cannot create file " + path).
void WriteFileAtomically(const QString& path, const QByteArray& bytes);
