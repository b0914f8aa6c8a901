/*
 * Turns a document's edits into checksummed byte records and back, and puts parsed edits into a
 * text buffer. On the way out, Begin gives the mark and header, and each later edit or format
 * becomes one record to append after it. On the way back, Parse walks those bytes until the first
 * record it cannot accept, and Replay checks the edits against the buffer's length before applying
 * them. Append and Merge shorten an edit list, both for a writer keeping its journal small and
 * within Replay. The functions keep no state between calls, so order is the caller's duty: each
 * edit's position counts in the text left by the edits before it.
 */
#include "Journal.h"

#include "FileName.h"
#include "LineBreaks.h"
#include "TextBuffer.h"

#include <QFile>
#include <QtEndian>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace journal {

namespace {

constexpr char kMark[8] = {'Q', 'L', 'N', 'J', 'R', 'N', 'L', '1'};
// These kind bytes are stored on disk, so changing or reusing one makes existing journals
// unreadable.
constexpr char kHeader = 'H';
constexpr char kEdit = 'E';     // without line ends, as older journals hold them
constexpr char kEditEnds = 'L'; // with the line end of each break
constexpr char kFormat = 'F';   // the document's file format, changed after the base
constexpr char kLineEnds = 'N'; // the line end of every break, nothing else changed
// Far beyond any record we write; a length above it is garbage, not a reason to allocate.
constexpr quint32 kMaxRecord = quint32(1) << 30;

// The usual reflected CRC-32, as in zip: "123456789" gives 0xCBF43926. The table is built on the
// first call, and C++ makes that initialization safe when several threads arrive together.
quint32 Crc32(const char* data, qsizetype size) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The width on disk is that of T, so callers name the type outright; Reader must Get the same
// types in the same order. Little-endian whatever the processor.
template <typename T> void Put(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// The count is in UTF-16 units, not bytes: "ab" takes 4 + 2 * 2 = 8 bytes.
void PutText(QByteArray& out, QStringView text) {
    Put<quint32>(out, quint32(text.size()));
    for (QChar c : text)
        Put<quint16>(out, c.unicode());
}

// The stored length covers kind and payload but neither itself nor the checksum. A 10-byte payload
// stores 11 and makes a record of 19 bytes, which is why Parse steps by length + 8.
QByteArray Record(char kind, const QByteArray& payload) {
    QByteArray out;
    out.reserve(payload.size() + 9);
    Put<quint32>(out, quint32(payload.size() + 1));
    out.append(kind);
    out.append(payload);
    Put<quint32>(out, Crc32(out.constData() + 4, payload.size() + 1));
    return out;
}

// Reads the fields of one payload; any read past its end marks it bad.
class Reader {
public:
    Reader(const char* data, qsizetype size) : m_p(data), m_end(data + size) {}
    // A failed read yields zero and m_bad is never cleared, so a caller can read all its fields in
    // a row and ask Whole() once at the end. Until then the values may be mere zeros.
    template <typename T> T Get() {
        if (m_end - m_p < qsizetype(sizeof(T))) {
            m_bad = true;
            return T{};
        }
        const T value = qFromLittleEndian<T>(m_p);
        m_p += sizeof(T);
        return value;
    }
    QString Text() {
        const quint32 n = Get<quint32>();
        // Checked before the string is allocated, so a wild count costs no memory. The product is
        // taken in 64 bits: in 32, a count of 0x80000000 would double to 0 and pass.
        if (m_bad || quint64(m_end - m_p) < quint64(n) * 2) {
            m_bad = true;
            return {};
        }
        QString s(qsizetype(n), Qt::Uninitialized);
        for (quint32 i = 0; i < n; ++i)
            s[qsizetype(i)] = QChar(Get<quint16>());
        return s;
    }
    QByteArray Bytes() {
        const quint32 n = Get<quint32>();
        if (m_bad || quint64(m_end - m_p) < n) {
            m_bad = true;
            return {};
        }
        QByteArray b(m_p, qsizetype(n));
        m_p += n;
        return b;
    }
    // Every byte used, none missing.
    bool Whole() const { return !m_bad && m_p == m_end; }

private:
    const char* m_p;
    const char* m_end;
    bool m_bad = false;
};

void PutFormat(QByteArray& out, const TextFileFormat& f) {
    Put<quint8>(out, quint8(f.encoding));
    Put<quint8>(out, f.bom ? 1 : 0);
    Put<quint32>(out, quint32(f.charset.size()));
    out.append(f.charset);
    Put<quint8>(out, quint8(f.lineEnd));
    Put<quint8>(out, f.mixedLineEnds ? 1 : 0);
}

// Rejects only values outside the enums. A payload cut short reads as zeros and can still give a
// format, so callers must also check Whole().
std::optional<TextFileFormat> ReadFormat(Reader& r) {
    TextFileFormat f;
    const quint8 encoding = r.Get<quint8>();
    f.bom = r.Get<quint8>() != 0;
    f.charset = r.Bytes();
    const quint8 end = r.Get<quint8>();
    f.mixedLineEnds = r.Get<quint8>() != 0;
    if (encoding > quint8(TextEncoding::Other) || end > quint8(LineEnd::Paragraph))
        return std::nullopt;
    f.encoding = TextEncoding(encoding);
    f.lineEnd = LineEnd(end);
    return f;
}

bool ReadHeader(Reader& r, Header& h) {
    h.fromFile = r.Get<quint8>() != 0;
    h.path = r.Text();
    h.size = r.Get<qint64>();
    h.modified = r.Get<qint64>();
    h.hash = r.Bytes();
    // Journals written before the format was kept end here.
    if (!r.Whole() && r.Get<quint8>() == 1) {
        // The byte just read says a format follows. With another value there nothing more is read,
        // and the header holds only if that byte was the last.
        h.format = ReadFormat(r);
        if (!h.format)
            return false;
    }
    return r.Whole();
}

qsizetype BreaksIn(QStringView text) {
    return text.count(u'\n');
}

// A count running past the payload gives no ends and still returns true; the callers' Whole()
// check catches it.
bool ReadEnds(Reader& r, std::vector<LineEnd>& out) {
    const QByteArray ends = r.Bytes();
    out.reserve(std::size_t(ends.size()));
    // Compared as unsigned, since char may be signed: 0xFF would otherwise be -1 and pass the
    // upper bound.
    for (char c : ends) {
        if (quint8(c) > quint8(LineEnd::Paragraph))
            return false;
        out.push_back(LineEnd(c));
    }
    return true;
}

bool ReadLineEnds(Reader& r, Edit& e) {
    e.lineEndsOnly = true;
    return ReadEnds(r, e.ends) && r.Whole();
}

// Only signs and counts can be checked here. Whether the range fits the text depends on the edits
// before it, which Replay follows.
bool ReadEdit(Reader& r, Edit& e, bool withEnds) {
    e.position = qsizetype(r.Get<qint64>());
    e.removed = qsizetype(r.Get<qint64>());
    e.inserted = r.Text();
    if (withEnds && (!ReadEnds(r, e.ends) || qsizetype(e.ends.size()) != BreaksIn(e.inserted)))
        return false;
    return r.Whole() && e.position >= 0 && e.removed >= 0;
}

// Whether every break of the edit has its line end.
bool HasEnds(const Edit& e) {
    // Text without breaks needs no ends, so 0 == 0 counts as having them; such an edit is written
    // as kEditEnds with a count of zero.
    return qsizetype(e.ends.size()) == BreaksIn(e.inserted);
}

} // namespace

QByteArray Begin(const Header& header) {
    QByteArray payload;
    Put<quint8>(payload, header.fromFile ? 1 : 0);
    PutText(payload, header.path);
    Put<qint64>(payload, header.size);
    Put<qint64>(payload, header.modified);
    Put<quint32>(payload, quint32(header.hash.size()));
    payload.append(header.hash);
    // Without a format nothing is written, not even a zero flag, which gives the same bytes as the
    // older header form.
    if (header.format) {
        Put<quint8>(payload, 1);
        PutFormat(payload, *header.format);
    }
    return QByteArray(kMark, sizeof kMark) + Record(kHeader, payload);
}

QByteArray FormatRecord(const TextFileFormat& format) {
    QByteArray payload;
    PutFormat(payload, format);
    return Record(kFormat, payload);
}

QByteArray EditRecord(const Edit& edit) {
    QByteArray payload;
    if (edit.lineEndsOnly) {
        Put<quint32>(payload, quint32(edit.ends.size()));
        for (LineEnd end : edit.ends)
            payload.append(char(end));
        return Record(kLineEnds, payload);
    }
    // 24 is position 8, removed 8, the text's count 4 and the ends' count 4.
    payload.reserve(24 + edit.inserted.size() * 2 + qsizetype(edit.ends.size()));
    Put<qint64>(payload, edit.position);
    Put<qint64>(payload, edit.removed);
    PutText(payload, edit.inserted);
    // Ends that do not match the breaks one for one are left out, because ReadEdit would refuse
    // the record and Parse would stop there.
    if (!HasEnds(edit))
        return Record(kEdit, payload);
    Put<quint32>(payload, quint32(edit.ends.size()));
    for (LineEnd end : edit.ends)
        payload.append(char(end));
    return Record(kEditEnds, payload);
}

// JournalWriter keeps its running size with this, so it must change along with EditRecord.
// Inserting "x" with nothing removed: 4 + 1 + 8 + 8 + 4 + 2 + 4 + 4 = 35 bytes.
qint64 EditRecordSize(const Edit& edit) {
    if (edit.lineEndsOnly) // length, kind, the ends' count and bytes, checksum
        return 4 + 1 + 4 + qint64(edit.ends.size()) + 4;
    // Length, kind, position, removed, the text's length and units, [the ends' count and
    // bytes,] checksum.
    const qint64 ends = HasEnds(edit) ? 4 + qint64(edit.ends.size()) : 0;
    return 4 + 1 + 8 + 8 + 4 + 2 * qint64(edit.inserted.size()) + ends + 4;
}

// Position and removed stay zero, so the edit passes Replay's range check and leaves its running
// length alone.
Edit LineEndsOf(const TextBuffer& buffer) {
    Edit e;
    e.lineEndsOnly = true;
    e.ends = buffer.LineEnds();
    return e;
}

Edit WholeText(const TextBuffer& buffer) {
    TextChange all;
    all.inserted = buffer.Length();
    return EditOf(buffer, all);
}

// The inserted text is read from the buffer as it is now, so this must be called before a later
// change moves or alters that stretch. Of the removed text only the length is kept.
Edit EditOf(const TextBuffer& buffer, const TextChange& change) {
    Edit e{change.position, change.removed, {}, {}};
    e.inserted.reserve(change.inserted);
    buffer.ForEachSegment(change.position, change.inserted,
                          [&e](QStringView text, std::span<const LineEnd> ends) {
                              e.inserted.append(text);
                              e.ends.insert(e.ends.end(), ends.begin(), ends.end());
                          });
    return e;
}

// Never fails outright: damage says why reading stopped, and valid stays true if that happened
// after a good header. The edits gathered up to then are returned.
Contents Parse(const QByteArray& bytes) {
    Contents c;
    if (bytes.size() < qsizetype(sizeof kMark) ||
        std::memcmp(bytes.constData(), kMark, sizeof kMark) != 0) {
        c.damage = QStringLiteral("not a journal");
        return c;
    }
    qsizetype at = sizeof kMark;
    bool first = true;
    while (at < bytes.size()) {
        const char* p = bytes.constData() + at;
        const qsizetype left = bytes.size() - at;
        if (left < 4) {
            c.damage = QStringLiteral("record cut short");
            break;
        }
        const quint32 length = qFromLittleEndian<quint32>(p);
        // Zero is refused because even an empty payload has its kind byte, which the code below
        // reads.
        if (length == 0 || length > kMaxRecord) {
            c.damage = QStringLiteral("bad record length");
            break;
        }
        // 8 is the length field and the checksum, neither counted in length. This must come before
        // the checksum is read, or that read could pass the end of the bytes.
        if (left < qsizetype(length) + 8) {
            c.damage = QStringLiteral("record cut short");
            break;
        }
        if (qFromLittleEndian<quint32>(p + 4 + length) != Crc32(p + 4, length)) {
            c.damage = QStringLiteral("bad checksum");
            break;
        }
        const char kind = p[4];
        Reader r(p + 5, qsizetype(length) - 1);
        if (first) {
            if (kind != kHeader || !ReadHeader(r, c.header)) {
                c.damage = QStringLiteral("bad header");
                break;
            }
            c.valid = true;
            first = false;
        } else if (kind == kFormat) {
            c.format = ReadFormat(r);
            if (!c.format || !r.Whole()) {
                c.format.reset();
                c.damage = QStringLiteral("bad format record");
                break;
            }
        } else {
            // A second header or an unknown kind also lands here and ends the reading as a bad
            // edit record.
            Edit e;
            const bool read = kind == kLineEnds ? ReadLineEnds(r, e)
                              : kind == kEdit || kind == kEditEnds
                                  ? ReadEdit(r, e, kind == kEditEnds)
                                  : false;
            if (!read) {
                c.damage = QStringLiteral("bad edit record");
                break;
            }
            c.edits.push_back(std::move(e));
        }
        at += qsizetype(length) + 8;
    }
    // The mark alone, with no record after it, leaves the loop without damage set.
    if (first && c.damage.isEmpty())
        c.damage = QStringLiteral("no header");
    return c;
}

// Both ranges are in the text as it stands after previous, before next. Example: previous inserts
// "abc" at 10, next removes 3 at 8 and inserts "X". The result starts at 8, removes 2 original
// units and inserts "Xbc".
bool Merge(Edit& previous, const Edit& next) {
    if (previous.lineEndsOnly || next.lineEndsOnly)
        return false;
    // Where previous's inserted text now lies, and what next replaces.
    const qsizetype p1 = previous.position, end1 = p1 + previous.inserted.size();
    const qsizetype p2 = next.position, end2 = p2 + next.removed;
    // Meeting at an edge is enough: "abc" typed at 10 ends at 13, and a "d" typed at 13 joins it.
    // Past this check, neither slice below can start or end outside previous's text.
    if (p2 > end1 || end2 < p1)
        return false;
    // Outside previous's text, next removes original text: that widens what the pair removes.
    const qsizetype start = std::min(p1, p2);
    const qsizetype end = std::max(end1, end2);
    const QStringView before = QStringView(previous.inserted).left(std::max<qsizetype>(p2 - p1, 0));
    const QStringView after =
        end2 < end1 ? QStringView(previous.inserted).mid(end2 - p1) : QStringView();
    // If either edit lacks ends, the merged one has none: a partial list could not be matched to
    // its breaks.
    std::vector<LineEnd> ends;
    if (HasEnds(previous) && HasEnds(next)) {
        const auto first = previous.ends.begin();
        // Same order as the text: kept front, next, kept tail. The ends of breaks that next
        // removed fall out between them.
        ends.assign(first, first + BreaksIn(before));
        ends.insert(ends.end(), next.ends.begin(), next.ends.end());
        ends.insert(ends.end(), previous.ends.end() - BreaksIn(after), previous.ends.end());
    }
    // Built apart because before and after are views into previous.inserted, which must stay
    // intact until both are copied.
    QString text;
    text.reserve(before.size() + next.inserted.size() + after.size());
    text += before;
    text += next.inserted;
    text += after;
    // The span covered, less the part previous had inserted, is original text that next removed;
    // previous's own removals are added. In the example, 5 - 3 + 0 = 2. It needs the old inserted
    // size, so it comes before the move.
    previous.removed = (end - start) - previous.inserted.size() + previous.removed;
    previous.position = start;
    previous.inserted = std::move(text);
    previous.ends = std::move(ends);
    return true;
}

void Append(std::vector<Edit>& edits, Edit edit) {
    // A line-ends edit also has nothing removed or inserted, so it must be told apart from an edit
    // that does nothing.
    if (!edit.lineEndsOnly && edit.removed == 0 && edit.inserted.isEmpty())
        return;
    if (!edits.empty() && Merge(edits.back(), edit)) {
        // Typing "a" and deleting it cancels out. The list can thus grow by one, stay or shrink by
        // one, and JournalWriter tells the cases apart by its size.
        if (edits.back().removed == 0 && edits.back().inserted.isEmpty())
            edits.pop_back();
        return;
    }
    edits.push_back(std::move(edit));
}

bool Replay(TextBuffer& buffer, const std::vector<Edit>& edits) {
    // Checked before anything changes, so a journal that does not fit leaves the text alone.
    qsizetype length = buffer.Length();
    for (const Edit& e : edits) {
        // Subtracting avoids the overflow that position + removed could have with huge values from
        // a journal. With length 5, removing 3 at 4 is refused, since 3 > 1.
        if (e.position > length || e.removed > length - e.position)
            return false;
        length += e.inserted.size() - e.removed;
    }
    // Merged first: a typed run goes in as one change, not one per key.
    std::vector<Edit> merged;
    for (const Edit& e : edits)
        Append(merged, e);
    buffer.BeginTransaction();
    for (const Edit& e : merged) {
        if (e.lineEndsOnly) {
            // Ends that do not fit the text leave its own: the text itself is still right.
            buffer.SetLineEnds(std::span<const LineEnd>(e.ends));
            continue;
        }
        // Edits without usable ends, or whose ends the buffer refuses, still put their text in.
        if (!HasEnds(e) || !buffer.Replace(e.position, e.removed, e.inserted, e.ends))
            buffer.Replace(e.position, e.removed, e.inserted);
    }
    buffer.EndTransaction();
    return true;
}

// SHA-256 through libcrypto, which uses the processor's SHA instructions where it has them: a
// gigabyte takes half a second instead of four, which is how long the writer's thread keeps a core
// busy after a large file opens.
QByteArray HashFile(const QString& path) {
    QFile file;
    if (!OpenByName(file, path, false))
        return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return {};
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        // Negative is a read error, zero the end of the file. An empty file therefore still gets a
        // 32-byte digest, distinct from the empty result that means failure.
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return {};
        if (got == 0)
            break;
        if (EVP_DigestUpdate(context.get(), block.constData(), size_t(got)) != 1)
            return {};
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(digest), int(size));
}

} // namespace journal
