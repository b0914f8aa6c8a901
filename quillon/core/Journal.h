#pragma once
// The recovery journal's contents: what rebuilds a document whose changes were never saved. A
// document from a file is the file (known by its path, size, modification time and a hash of its
// bytes) plus the edits made since it was read or saved; an untitled document is its edits from
// the empty text, which compact to the text itself. Nothing here touches a window or a thread.
//
// On disk: an eight-byte mark, then records, each its length, its kind, its payload and a CRC-32
// of kind and payload. The first record is the header; every other one is an edit. A record that
// is cut short or fails its check ends what can be trusted: the records before it still count.
//
//   QByteArray bytes = journal::Begin(header) + journal::EditRecord({5, 0, u"x"_s});
//   journal::Contents c = journal::Parse(bytes);   // c.edits.size() == 1, c.damage.isEmpty()

#include "TextBuffer.h"
#include "TextFileFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace journal {

struct Header {
    bool fromFile = false; // false: an untitled document, rebuilt from the empty text
    QString path;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    QByteArray hash;     // SHA-256 of the file's bytes; empty when it could not be taken
    // The format the file was read in, or the new document's; journals from before it was kept
    // have none, and their file is read as any file is.
    std::optional<TextFileFormat> format = {};
    bool operator==(const Header&) const = default;
};

// One change as the text buffer reports it: at position, removed units gone, inserted in place,
// its breaks '\n' with the line end of each in ends, so that a restored text saves the very
// bytes the live one would have. Journals written before line ends were kept have no ends: their
// breaks take the line end of the line they land in.
struct Edit {
    qsizetype position = 0;
    qsizetype removed = 0;
    QString inserted;
    std::vector<LineEnd> ends = {};
    // Only the line ends changed: ends holds the end of every break of the text, in order, and
    // the rest is empty.
    bool lineEndsOnly = false;
    bool operator==(const Edit&) const = default;
};

// The line ends of the whole text, as an edit that sets them.
Edit LineEndsOf(const TextBuffer& buffer);

// What the change did to the buffer, read back from it with its line ends.
Edit EditOf(const TextBuffer& buffer, const TextChange& change);
// The whole text of the buffer as one insertion into the empty text.
Edit WholeText(const TextBuffer& buffer);

struct Contents {
    bool valid = false; // the mark and the header were read
    Header header;
    std::vector<Edit> edits;
    // The document's format when it changed after the base (converted to another encoding, its
    // line ends changed): the last one recorded.
    std::optional<TextFileFormat> format;
    // Why the bytes after the last good record were not used; empty when every byte was.
    QString damage;
};

// The mark and the header record: how every journal starts.
QByteArray Begin(const Header& header);
QByteArray EditRecord(const Edit& edit);
QByteArray FormatRecord(const TextFileFormat& format);
// The size of EditRecord(edit), without making it.
qint64 EditRecordSize(const Edit& edit);
Contents Parse(const QByteArray& bytes);

// Folds next into previous when next touches what previous inserted, so that a typed run, or
// a word typed and then corrected, is one edit; false leaves both as they are.
bool Merge(Edit& previous, const Edit& next);
// Appends an edit, merging it with the last one where it can.
void Append(std::vector<Edit>& edits, Edit edit);

// Applies the edits to the buffer in order, merged where they touch, as one undo step. False, with
// the buffer as it was, when an edit reaches beyond the text: the edits do not belong to this text.
bool Replay(TextBuffer& buffer, const std::vector<Edit>& edits);

// SHA-256 of the file's bytes, read a block at a time; empty when it cannot be read.
QByteArray HashFile(const QString& path);

} // namespace journal
