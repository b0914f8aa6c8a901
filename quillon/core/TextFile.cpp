#include "TextFile.h"

#include "Exception.h"
#include "FileName.h"

#include <QChar>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QSysInfo>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <uchardet/uchardet.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <unistd.h>

namespace {

// What a decoded piece goes to: its text, whose breaks are '\n', and one line end per break.
using PieceSink = std::function<void(QStringView, std::span<const LineEnd>)>;
// The same for UTF-8 read as it is: whole code points, breaks '\n'. Where a reader gives one, a
// UTF-8 file goes to it without being turned into units.
// The sink keeps the block it is given.
using Utf8Sink = std::function<void(QByteArray, std::span<const LineEnd>)>;
// Where encoded bytes go; false when they could not be written.
using ByteSink = std::function<bool(const char*, qsizetype)>;

constexpr std::uint64_t EachByte = 0x0101010101010101;
constexpr std::uint64_t EachUnit = 0x0001000100010001;

// The top bit of each zero byte of x is set, and maybe of bytes above a zero one: the lowest
// set bit is always exact.
constexpr std::uint64_t ZeroLanes(std::uint64_t x) {
    return (x - EachByte) & ~x;
}

// Writes the eight bytes of v, as they lay in memory, as eight UTF-16 units.
inline void Widen(std::uint64_t v, char16_t* out) {
    if constexpr (std::endian::native == std::endian::little) {
        // Each half spread out to 16-bit lanes, with shifts instead of eight loads and stores.
        for (std::uint64_t half : {v & 0xFFFFFFFF, v >> 32}) {
            half = (half | half << 16) & 0x0000FFFF0000FFFF;
            half = (half | half << 8) & 0x00FF00FF00FF00FF;
            std::memcpy(out, &half, 8);
            out += 4;
        }
    } else {
        unsigned char bytes[8];
        std::memcpy(bytes, &v, 8);
        std::copy_n(bytes, 8, out);
    }
}

// Writes the low bytes of the four UTF-16 units in v, as they lay in memory, as four bytes.
inline void Narrow(std::uint64_t v, unsigned char* out) {
    if constexpr (std::endian::native == std::endian::little) {
        v = (v | v >> 8) & 0x0000FFFF0000FFFF;
        v = (v | v >> 16) & 0xFFFFFFFF;
        std::memcpy(out, &v, 4);
    } else {
        char16_t units[4];
        std::memcpy(units, &v, 8);
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<unsigned char>(units[i]);
    }
}

// --- Line breaks -------------------------------------------------------------------------------

// The line ends of the piece being decoded, and a tally over the whole file.
class Breaks {
public:
    void Add(LineEnd end) {
        m_ends.push_back(end);
        ++m_counts[int(end)];
    }
    const std::vector<LineEnd>& Piece() const { return m_ends; }
    void NextPiece() { m_ends.clear(); }

    // More than one kind of line end.
    bool Mixed() const {
        return std::count_if(std::begin(m_counts), std::end(m_counts),
                             [](qsizetype n) { return n > 0; }) > 1;
    }

    // The file's most common style; LF, the native one, for a file without any break.
    LineEnd MostCommon() const {
        LineEnd most = LineEnd::Lf;
        for (LineEnd end : {LineEnd::CrLf, LineEnd::Cr})
            if (m_counts[int(end)] > m_counts[int(most)])
                most = end;
        return most;
    }

private:
    std::vector<LineEnd> m_ends;
    qsizetype m_counts[4] = {};
};

// Takes the LF, CR LF or lone CR at p (which is one of them) into breaks. A CR that ends input
// which is not the last may be the first half of a CR LF: then nothing is taken, and false says
// to wait for more.
template <typename Unit>
bool TakeLineBreak(const Unit*& p, const Unit* end, bool last, Breaks& breaks) {
    if (*p == Unit('\n')) {
        ++p;
        breaks.Add(LineEnd::Lf);
        return true;
    }
    if (p + 1 == end && !last)
        return false;
    const bool crlf = p + 1 < end && p[1] == Unit('\n');
    p += crlf ? 2 : 1;
    breaks.Add(crlf ? LineEnd::CrLf : LineEnd::Cr);
    return true;
}

// Turns CR LF, lone CR, LF and U+2029 in units[0, n) into '\n', in place. Returns how many units
// it took (all but a CR that may wait for its LF) and sets *kept to how many are left.
qsizetype SplitLineEnds(char16_t* units, qsizetype n, bool last, Breaks& breaks, qsizetype* kept) {
    const char16_t* p = units;
    const char16_t* const end = units + n;
    char16_t* w = units;
    while (p < end) {
        const char16_t c = *p;
        if (c == u'\n' || c == u'\r') {
            if (!TakeLineBreak(p, end, last, breaks))
                break;
            *w++ = u'\n';
        } else if (c == QChar::ParagraphSeparator) {
            ++p;
            *w++ = u'\n';
            breaks.Add(LineEnd::Paragraph);
        } else {
            *w++ = c;
            ++p;
        }
    }
    *kept = w - units;
    return p - units;
}

// The units a line end stands for in the file.
QStringView UnitsOf(LineEnd end) {
    switch (end) {
    case LineEnd::CrLf:
        return u"\r\n";
    case LineEnd::Lf:
        return u"\n";
    case LineEnd::Cr:
        return u"\r";
    case LineEnd::Paragraph:
        break;
    }
    return u"\u2029";
}

// --- Encodings ---------------------------------------------------------------------------------

const char* HostUtf16() {
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

// One iconv conversion; glibc always ships it, and it reports bad input instead of guessing.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (Valid())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    enum class Result { Done, Incomplete, Invalid };

    // Converts as much of in as forms whole characters into out, which must be large enough;
    // *inUsed and *outUsed tell how far it got.
    Result Convert(const char* in, size_t inSize, char* out, size_t outSize, size_t* inUsed,
                   size_t* outUsed) {
        if (!Valid())
            return Result::Invalid;
        char* src = const_cast<char*>(in);
        char* dst = out;
        size_t inLeft = inSize;
        size_t outLeft = outSize;
        const size_t rc = iconv(m_cd, &src, &inLeft, &dst, &outLeft);
        *inUsed = size_t(src - in);
        *outUsed = size_t(dst - out);
        if (rc != size_t(-1))
            return Result::Done;
        return errno == EINVAL ? Result::Incomplete : Result::Invalid;
    }

    // Writes what brings a stateful encoding (ISO-2022-JP, ...) back to its initial state, as
    // the end of a text needs; nothing for the others. False when out is too small.
    bool Reset(char* out, size_t outSize, size_t* outUsed) {
        char* dst = out;
        size_t outLeft = outSize;
        const bool ok = Valid() && iconv(m_cd, nullptr, nullptr, &dst, &outLeft) != size_t(-1);
        *outUsed = size_t(dst - out);
        return ok;
    }

private:
    iconv_t m_cd;
};

// The name iconv knows an encoding by.
const char* CharsetOf(TextEncoding encoding, const QByteArray& charset) {
    return encoding == TextEncoding::Gb18030 ? "GB18030" : charset.constData();
}

QByteArray BomOf(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return QByteArrayLiteral("\xEF\xBB\xBF");
    case TextEncoding::Utf16LE:
        return QByteArrayLiteral("\xFF\xFE");
    case TextEncoding::Utf16BE:
        return QByteArrayLiteral("\xFE\xFF");
    case TextEncoding::Gb18030:
    case TextEncoding::Latin1:
    case TextEncoding::Other:
        break;
    }
    return {};
}

// The most units a byte can yield in any of our encodings is one, and the most bytes a unit can
// take is four (GB18030 writes some characters of one unit as four bytes), or eight for the
// encodings of iconv, where a unit may bring a shift sequence with it.
constexpr qsizetype MaxBytesPerUnit = 4;
constexpr qsizetype MaxBytesPerUnitOf(TextEncoding encoding) {
    return encoding == TextEncoding::Other ? 2 * MaxBytesPerUnit : MaxBytesPerUnit;
}
// The most bytes a block can leave for the next: a character or shift sequence cut off, after a
// CR waiting for its LF (four bytes in UTF-32), with room to spare.
constexpr qsizetype MaxCarry = 16;

// --- Decoding ----------------------------------------------------------------------------------

// Decodes bytes into UTF-16 units, line breaks untouched. A decoding is accepted only if the text
// encodes back to the very same bytes, which is what makes every open and save of an unchanged
// file byte-identical: UTF-8 is decoded strictly, UTF-16 and Latin-1 copy units, so those hold by
// construction; GB18030 and the others go through iconv and are checked.
class UnitDecoder {
public:
    UnitDecoder(TextEncoding encoding, const QByteArray& charset)
        : m_encoding(encoding), m_toUnits(HostUtf16(), CharsetOf(encoding, charset)),
          m_toBytes(CharsetOf(encoding, charset), HostUtf16()) {
        if (encoding == TextEncoding::Other)
            m_crBytes = BytesOfCr(CharsetOf(encoding, charset));
    }

    // Decodes the whole characters at the front of bytes into out, which has room for one unit
    // per byte, with each line break as '\n' and its line end in breaks. A character cut off by
    // the end, or a CR there, is left for the next call unless this is the last. False when the
    // bytes are not in this encoding.
    bool Decode(QByteArrayView bytes, bool last, char16_t* out, qsizetype* consumed,
                qsizetype* produced, Breaks& breaks) {
        qsizetype bytesPerUnit = 1;
        switch (m_encoding) {
        case TextEncoding::Utf8:
            return DecodeUtf8(bytes, last, out, consumed, produced, breaks);
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            DecodeUtf16(bytes, m_encoding == TextEncoding::Utf16BE, out, consumed, produced);
            bytesPerUnit = 2;
            break;
        case TextEncoding::Gb18030:
        case TextEncoding::Other:
            if (!DecodeIconv(bytes, last, out, consumed, produced))
                return false;
            bytesPerUnit = m_crBytes;
            break;
        case TextEncoding::Latin1:
            std::transform(bytes.begin(), bytes.end(), out,
                           [](char b) { return char16_t(static_cast<unsigned char>(b)); });
            *consumed = *produced = bytes.size();
            break;
        }
        // Line breaks on the units; a CR left waiting is one unit, which all of these encode
        // in bytesPerUnit bytes.
        const qsizetype n = *produced;
        *consumed -= (n - SplitLineEnds(out, n, last, breaks, produced)) * bytesPerUnit;
        return true;
    }

    // The same for UTF-8 kept as UTF-8, breaks aside: out has room for every byte.
    static bool DecodeUtf8Bytes(QByteArrayView bytes, bool last, char* out, qsizetype* consumed,
                                qsizetype* produced, Breaks& breaks) {
        return DecodeUtf8(bytes, last, out, consumed, produced, breaks);
    }

private:
    // Strict: overlong forms, surrogates, code points past U+10FFFF are refused. UTF-8 is the
    // common case, so line breaks are handled on the way, in one pass. Out is char16_t for units,
    // or char to keep the UTF-8 as it is, breaks aside.
    template <typename Out>
    static bool DecodeUtf8(QByteArrayView bytes, bool last, Out* out, qsizetype* consumed,
                           qsizetype* produced, Breaks& breaks) {
        Out* o = out;
        const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
        const auto* p = begin;
        const auto* const end = p + bytes.size();
        while (p < end) {
#ifdef __SSE2__
            // Kept as UTF-8, ASCII goes sixteen bytes at a time, its LFs noted on the way, up
            // to the first byte that needs a closer look: a CR, or a byte outside ASCII.
            if constexpr (!std::is_same_v<Out, char16_t>) {
                const __m128i lfs = _mm_set1_epi8('\n');
                const __m128i crs = _mm_set1_epi8('\r');
                while (end - p >= 16) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v); // room for every byte
                    const unsigned special =
                        unsigned(_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, crs))));
                    const int clean = special ? std::countr_zero(special) : 16;
                    unsigned lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)));
                    for (lf &= (1u << clean) - 1; lf; lf &= lf - 1)
                        breaks.Add(LineEnd::Lf);
                    p += clean;
                    o += clean;
                    if (special)
                        break;
                }
            }
#endif
            // Runs of ASCII without line breaks go eight bytes at a time, up to the first byte
            // that needs a closer look.
            while (end - p >= 8) {
                std::uint64_t v;
                std::memcpy(&v, p, 8);
                const std::uint64_t special =
                    (v | ZeroLanes(v ^ (EachByte * '\n')) | ZeroLanes(v ^ (EachByte * '\r'))) &
                    (EachByte << 7);
                if constexpr (std::is_same_v<Out, char16_t>)
                    Widen(v, o); // out has room: never more units than bytes
                else
                    std::memcpy(o, &v, 8);
                const int clean = special ? std::countr_zero(special) / 8 : 8;
                p += clean;
                o += clean;
                if (special)
                    break;
            }
            if (p == end)
                break;
            const unsigned lead = *p;
            if (lead == '\n' || lead == '\r') {
                if (!TakeLineBreak(p, end, last, breaks))
                    break;
                *o++ = '\n';
                continue;
            }
            if (lead < 0x80) {
                *o++ = Out(*p++);
                continue;
            }
            static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
            const int length = lead < 0xC2   ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
            if (length == 0)
                return false;
            if (end - p < length)
                break; // finished by the next block, or refused at the end of the file
            char32_t cp = lead & (0x7F >> length);
            for (int i = 1; i < length; ++i) {
                if ((p[i] & 0xC0) != 0x80)
                    return false;
                cp = cp << 6 | (p[i] & 0x3F);
            }
            if (cp < Least[length] || QChar::isSurrogate(cp) || cp > 0x10FFFF)
                return false;
            if (cp == QChar::ParagraphSeparator) {
                *o++ = '\n';
                breaks.Add(LineEnd::Paragraph);
            } else if constexpr (!std::is_same_v<Out, char16_t>) {
                o = std::copy_n(reinterpret_cast<const char*>(p), length, o);
            } else if (QChar::requiresSurrogates(cp)) {
                *o++ = QChar::highSurrogate(cp);
                *o++ = QChar::lowSurrogate(cp);
            } else {
                *o++ = char16_t(cp);
            }
            p += length;
        }
        *consumed = p - begin;
        *produced = o - out;
        return true;
    }

    // Lone surrogates are kept as they are: a UTF-16 file is a sequence of code units, and
    // copying them is what keeps a damaged file intact.
    static void DecodeUtf16(QByteArrayView bytes, bool bigEndian, char16_t* out,
                            qsizetype* consumed, qsizetype* produced) {
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        const int high = bigEndian ? 0 : 1;
        const qsizetype n = bytes.size() / 2;
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char16_t(in[2 * i + high] << 8 | in[2 * i + 1 - high]);
        *consumed = n * 2;
        *produced = n;
    }

    // The units are encoded back as they come and must give the bytes read, in order. A
    // stateful encoding may hold back a shift sequence until the next character (or the end),
    // so what was read and not yet given back waits in m_unmatched rather than failing the block.
    bool DecodeIconv(QByteArrayView bytes, bool last, char16_t* out, qsizetype* consumed,
                     qsizetype* produced) {
        size_t used = 0;
        size_t written = 0;
        if (m_toUnits.Convert(bytes.data(), size_t(bytes.size()), reinterpret_cast<char*>(out),
                              size_t(bytes.size()) * 2, &used, &written) == Iconv::Result::Invalid)
            return false;
        *consumed = qsizetype(used);
        *produced = qsizetype(written / 2);
        m_unmatched.append(bytes.first(qsizetype(used)));
        // iconv yields whole characters, so the units hold whole surrogate pairs.
        const qsizetype room = *produced * MaxBytesPerUnitOf(TextEncoding::Other) + 16;
        m_check.resize(std::max<qsizetype>(m_check.size(), room));
        size_t checkedIn = 0;
        size_t checkedOut = 0;
        if (m_toBytes.Convert(reinterpret_cast<const char*>(out), written, m_check.data(),
                              size_t(m_check.size()), &checkedIn,
                              &checkedOut) != Iconv::Result::Done)
            return false;
        if (last) {
            size_t tail = 0;
            if (!m_toBytes.Reset(m_check.data() + checkedOut, size_t(m_check.size()) - checkedOut,
                                 &tail))
                return false;
            checkedOut += tail;
        }
        if (!m_unmatched.startsWith(QByteArrayView(m_check.constData(), qsizetype(checkedOut))))
            return false;
        m_unmatched.remove(0, qsizetype(checkedOut));
        return !last || m_unmatched.isEmpty();
    }

    // How many bytes a CR takes in the encoding: what a CR held back for its LF gives back.
    static qsizetype BytesOfCr(const char* charset) {
        Iconv toBytes(charset, HostUtf16());
        const char16_t cr = u'\r';
        char out[16];
        size_t used = 0;
        size_t written = 0;
        toBytes.Convert(reinterpret_cast<const char*>(&cr), 2, out, sizeof out, &used, &written);
        return std::max<qsizetype>(qsizetype(written), 1);
    }

    TextEncoding m_encoding;
    Iconv m_toUnits;
    Iconv m_toBytes;
    qsizetype m_crBytes = 1;
    QByteArray m_check;
    QByteArray m_unmatched;
};

} // namespace

bool OpenByName(QFile& file, const QString& path, bool regularOnly) {
    const int fd = ::open(FileNameBytes(path).constData(),
                          O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
    if (fd < 0)
        return false;
    struct stat st;
    if ((regularOnly && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) ||
        !file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

namespace {

// Bytes from a file, or from memory for the whole-text form. Rewinding lets a failed guess start
// over with the next encoding.
class FileReader {
public:
    explicit FileReader(const QString& path, TextFileProgress progress = {})
        : m_path(path), m_progress(std::move(progress)) {
        // Only regular files: a named pipe would wait for a writer, and a device such as
        // /dev/zero never ends.
        if (!OpenByName(m_file, path, true))
            Fail();
        // Files under /proc report no size; they are read to their real end.
        const qint64 size = m_file.size();
        m_end = size > 0 ? size : std::numeric_limits<qint64>::max();
    }
    void Rewind(qsizetype offset) {
        if (!m_file.seek(offset))
            Fail();
    }
    qsizetype Read(char* out, qsizetype max) {
        // A file that grows while we read stops at the size it had when opened.
        const qint64 n =
            m_file.read(out, std::min<qint64>(max, std::max<qint64>(m_end - m_file.pos(), 0)));
        if (n < 0)
            Fail();
        if (m_progress)
            m_progress(m_file.pos(), m_file.size());
        return qsizetype(n);
    }

private:
    [[noreturn]] void Fail() const { throw EFOpenError("Cannot open file " + m_path); }

    QString m_path;
    QFile m_file;
    qint64 m_end = 0;
    TextFileProgress m_progress;
};

class MemoryReader {
public:
    explicit MemoryReader(QByteArrayView bytes) : m_bytes(bytes) {}
    void Rewind(qsizetype offset) { m_pos = std::min(offset, m_bytes.size()); }
    qsizetype Read(char* out, qsizetype max) {
        const qsizetype n = std::min(max, m_bytes.size() - m_pos);
        if (n > 0) // an empty text may have no bytes at all to point at
            std::memcpy(out, m_bytes.data() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

constexpr qsizetype KeptSlab = qsizetype(32) << 20;

// A block that new memory will fill: asked to come in huge pages, as each page the system
// hands out costs a fault, and a gigabyte of text is a quarter of a million small ones.
QByteArray FreshBlock(qsizetype size) {
    QByteArray block(size, Qt::Uninitialized);
    constexpr std::uintptr_t Huge = std::uintptr_t(2) << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(block.data()) + Huge - 1) & ~(Huge - 1);
    const auto end =
        (reinterpret_cast<std::uintptr_t>(block.data()) + std::uintptr_t(size)) & ~(Huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    return block;
}

// Decodes everything the reader holds as one encoding, a block at a time, handing each piece to
// sink. A block's edge never splits a character or a CR LF: their first bytes wait for the next
// block. False, with part of the text already handed over, when the bytes are not in this
// encoding.
template <typename Reader>
bool DecodeStream(Reader& reader, TextEncoding encoding, const QByteArray& charset,
                  qsizetype blockSize, const PieceSink& sink, const Utf8Sink& utf8,
                  Breaks& breaks) {
    const bool keepUtf8 = encoding == TextEncoding::Utf8 && utf8;
    UnitDecoder decoder(encoding, charset);
    QByteArray bytes(blockSize + MaxCarry, Qt::Uninitialized);
    QString units(keepUtf8 ? 0 : blockSize + MaxCarry, Qt::Uninitialized);
    char16_t* const u = reinterpret_cast<char16_t*>(units.data());
    // UTF-8 kept as it is fills slabs of many blocks, each handed to the sink once full: large
    // enough for huge pages to cover most of them.
    const qsizetype slabSize = std::max(KeptSlab, blockSize + MaxCarry);
    QByteArray slab = keepUtf8 ? FreshBlock(slabSize) : QByteArray();
    qsizetype slabUsed = 0;
    std::vector<LineEnd> slabEnds;
    qsizetype carry = 0; // bytes left for the next block, at the front of bytes
    for (;;) {
        const qsizetype got = reader.Read(bytes.data() + carry, blockSize);
        const bool last = got == 0;
        const qsizetype have = carry + got;
        qsizetype consumed = 0;
        qsizetype produced = 0;
        breaks.NextPiece();
        const QByteArrayView block = QByteArrayView(bytes).first(have);
        if (keepUtf8 ? !UnitDecoder::DecodeUtf8Bytes(block, last, slab.data() + slabUsed, &consumed,
                                                     &produced, breaks)
                     : !decoder.Decode(block, last, u, &consumed, &produced, breaks))
            return false;
        carry = have - consumed;
        if (last && carry > 0)
            return false; // the file ends inside a character
        if (carry > MaxCarry)
            return false; // no encoding of ours leaves this much: these bytes are not in it
        std::memmove(bytes.data(), bytes.constData() + consumed, size_t(carry));
        if (keepUtf8) {
            slabUsed += produced;
            slabEnds.insert(slabEnds.end(), breaks.Piece().begin(), breaks.Piece().end());
            // Handed over when the next block might not fit; the sink keeps it.
            if (slabUsed > 0 && (last || slab.size() - slabUsed < blockSize + MaxCarry)) {
                QByteArray full = std::exchange(slab, QByteArray());
                full.truncate(slabUsed);
                if (slabUsed < full.capacity() / 2)
                    full.squeeze(); // a small file takes no more than its size
                utf8(std::move(full), slabEnds);
                slabEnds.clear();
                slabUsed = 0;
                if (!last)
                    slab = FreshBlock(slabSize);
            }
        } else if (produced > 0) {
            sink(QStringView(u, produced), breaks.Piece());
        }
        if (last)
            return true;
    }
}

struct Candidate {
    TextEncoding encoding;
    qsizetype bomSize;
    QByteArray charset;
};

// The detector reads this much of a file at most: a huge file costs no more than a small one.
constexpr qsizetype DetectionBytes = 64 * 1024;

// Below this many bytes outside ASCII a one-byte encoding named by the detector is a guess, not
// a finding: any bytes decode in any of them, so nothing checks it.
constexpr qsizetype SingleByteEvidence = 16;

// Where the detector's answer goes among the guesses.
struct Detection {
    std::vector<Candidate> first;  // before UTF-8: a 7-bit encoding, whose bytes are ASCII too
    std::vector<Candidate> before; // before GB18030: multi-byte encodings, which check themselves
    std::vector<Candidate> after;  // after it: one-byte encodings, which take any bytes
};

bool IsMultiByte(const QByteArray& name) {
    for (const char* family : {"BIG5", "EUC-", "GB", "HZ", "ISO-2022-", "SHIFT_JIS", "UHC", "UTF-",
                               "X-", "CP949", "CP932", "JOHAB"})
        if (name.startsWith(family))
            return true;
    return false;
}

// UTF-16 or UTF-32 without a byte-order mark, told by where the zero bytes of its Latin letters,
// digits and punctuation fall; the detector takes such text for ASCII, and so would UTF-8.
std::optional<Candidate> DetectWide(QByteArrayView prefix) {
    const qsizetype n = prefix.size() / 4 * 4;
    if (n < 16)
        return std::nullopt;
    std::array<qsizetype, 4> zeros{};
    for (qsizetype i = 0; i < n; ++i)
        zeros[std::size_t(i % 4)] += prefix[i] == '\0';
    const qsizetype quads = n / 4;
    const auto most = [&](std::size_t k) { return zeros[k] * 10 >= quads * 9; };
    const auto few = [&](std::size_t k) { return zeros[k] * 20 <= quads; };
    const auto some = [&](std::size_t k) { return zeros[k] * 10 >= quads * 3; };
    if (most(2) && most(3) && few(0))
        return Candidate{TextEncoding::Other, 0, "UTF-32LE"};
    if (most(0) && most(1) && few(3))
        return Candidate{TextEncoding::Other, 0, "UTF-32BE"};
    if (some(1) && some(3) && few(0) && few(2))
        return Candidate{TextEncoding::Utf16LE, 0, {}};
    if (some(0) && some(2) && few(1) && few(3))
        return Candidate{TextEncoding::Utf16BE, 0, {}};
    return std::nullopt;
}

// What the charset detector makes of the first bytes of a file. Nothing when it is unsure, says
// what is tried anyway (UTF-8, GB18030, Latin-1) or names something iconv cannot convert. A
// one-byte answer needs enough text to go on: a few stray bytes stay what they are, Latin-1; and
// windows-1252 differs from Latin-1 only in 0x80-0x9F.
Detection Detect(QByteArrayView prefix) {
    uchardet_t detector = uchardet_new();
    QByteArray name;
    if (detector) {
        if (uchardet_handle_data(detector, prefix.data(), size_t(prefix.size())) == 0) {
            uchardet_data_end(detector);
            name = QByteArray(uchardet_get_charset(detector)).toUpper();
        }
        uchardet_delete(detector);
    }
    if (name.isEmpty() || name == "ASCII" || name == "UTF-8" || name == "GB18030" ||
        name == "ISO-8859-1")
        return {};
    if (name == "UTF-16LE")
        return {{}, {{TextEncoding::Utf16LE, 0, {}}}, {}};
    if (name == "UTF-16BE")
        return {{}, {{TextEncoding::Utf16BE, 0, {}}}, {}};
    if (!Iconv(HostUtf16(), name.constData()).Valid())
        return {};
    const Candidate found{TextEncoding::Other, 0, name};
    if (name.startsWith("ISO-2022-") || name.startsWith("HZ"))
        return {{found}, {}, {}};
    if (IsMultiByte(name))
        return {{}, {found}, {}};
    const auto high = std::count_if(prefix.begin(), prefix.end(), [](char c) { return c & 0x80; });
    const bool c1 = std::any_of(prefix.begin(), prefix.end(),
                                [](char c) { return uchar(c) >= 0x80 && uchar(c) <= 0x9F; });
    if (high < SingleByteEvidence || (name == "WINDOWS-1252" && !c1))
        return {};
    return {{}, {}, {found}};
}

// Tries the encodings in order of likelihood; Latin-1 takes any bytes, so one always fits. With
// `only`, that encoding alone is tried (its byte-order mark skipped when the bytes start with it)
// and nothing comes back when the bytes are not in it. clear is called before each attempt to
// drop what a failed one handed over.
template <typename Reader>
std::optional<TextFileFormat>
DecodeAll(Reader& reader, qsizetype blockSize, const std::function<void()>& clear,
          const PieceSink& sink, const TextFileFormat* only = nullptr, const Utf8Sink& utf8 = {}) {
    // The first bytes are read once: the byte-order mark is among them, and the detector reads
    // nothing else.
    QByteArray prefix(DetectionBytes, Qt::Uninitialized);
    qsizetype got = 0;
    for (qsizetype n;
         got < prefix.size() && (n = reader.Read(prefix.data() + got, prefix.size() - got));)
        got += n;
    prefix.truncate(got);
    const QByteArrayView start = QByteArrayView(prefix).first(std::min<qsizetype>(got, 3));

    blockSize = std::max<qsizetype>(blockSize, 1);
    const auto attempt = [&](const Candidate& candidate) -> std::optional<TextFileFormat> {
        reader.Rewind(candidate.bomSize);
        clear();
        Breaks breaks;
        if (!DecodeStream(reader, candidate.encoding, candidate.charset, blockSize, sink, utf8,
                          breaks))
            return std::nullopt;
        TextFileFormat format;
        format.encoding = candidate.encoding;
        format.bom = candidate.bomSize > 0;
        format.charset = candidate.charset;
        format.lineEnd = breaks.MostCommon();
        format.mixedLineEnds = breaks.Mixed();
        return format;
    };
    const auto firstOf = [&](const std::vector<Candidate>& candidates) {
        std::optional<TextFileFormat> format;
        for (auto c = candidates.begin(); !format && c != candidates.end(); ++c)
            format = attempt(*c);
        return format;
    };

    if (only) {
        const QByteArray bom = BomOf(only->encoding);
        const qsizetype skip = !bom.isEmpty() && start.startsWith(bom) ? bom.size() : 0;
        return attempt({only->encoding, skip, only->charset});
    }
    std::vector<Candidate> marked;
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE})
        if (const QByteArray bom = BomOf(encoding); start.startsWith(bom))
            marked.push_back({encoding, bom.size(), {}});
    if (const auto format = firstOf(marked))
        return *format;
    // The detector reads only the first bytes, and only where UTF-8 may be wrong: zero bytes in
    // them may be UTF-16 or UTF-32, an escape may begin a 7-bit encoding, whose bytes read as
    // ASCII too; else when UTF-8 failed.
    if (prefix.contains('\0'))
        if (const auto wide = DetectWide(prefix))
            if (const auto format = attempt(*wide))
                return *format;
    std::optional<Detection> detected;
    if (prefix.contains('\x1B')) {
        detected = Detect(prefix);
        if (const auto format = firstOf(detected->first))
            return *format;
    }
    if (const auto format = attempt({TextEncoding::Utf8, 0, {}}))
        return *format;
    if (!detected)
        detected = Detect(prefix);
    std::vector<Candidate> candidates = detected->before;
    candidates.push_back({TextEncoding::Gb18030, 0, {}});
    candidates.insert(candidates.end(), detected->after.begin(), detected->after.end());
    candidates.push_back({TextEncoding::Latin1, 0, {}});
    if (const auto format = firstOf(candidates))
        return *format;
    Q_UNREACHABLE(); // Latin-1 takes any bytes
    return {};
}

// --- Encoding ----------------------------------------------------------------------------------

// Encodes text piece by piece, each '\n' as its own line end, into blocks handed to a byte sink.
class StreamEncoder {
public:
    StreamEncoder(const TextFileFormat& format, qsizetype blockSize, ByteSink sink)
        : m_encoding(format.encoding), m_sink(std::move(sink)),
          m_block(std::max<qsizetype>(blockSize, 64)), m_out(m_block, Qt::Uninitialized) {
        if (m_encoding == TextEncoding::Gb18030 || m_encoding == TextEncoding::Other)
            m_gb.emplace(CharsetOf(m_encoding, format.charset), HostUtf16());
        if (format.bom)
            Bytes(BomOf(m_encoding));
    }

    // False once a character has no form in the encoding, or the sink failed.
    bool Put(QStringView text, std::span<const LineEnd> ends) {
        std::size_t breakIndex = 0;
        while (m_ok) {
            const auto lf = std::find(text.begin(), text.end(), u'\n');
            Run(QStringView(text.begin(), lf), lf == text.end());
            if (lf == text.end())
                break;
            const LineEnd end = breakIndex < ends.size() ? ends[breakIndex] : LineEnd::Lf;
            ++breakIndex;
            Run(UnitsOf(end), false);
            text = QStringView(lf + 1, text.end());
        }
        return m_ok;
    }

    // UTF-8 as it was read (whole code points, '\n' for each break), for a UTF-8 file: copied
    // as it is, each break written as its line end. False when the sink failed.
    bool PutUtf8(QByteArrayView utf8, std::span<const LineEnd> ends) {
        if (m_high) // a lone high half before it: nothing here can be its other half
            Run({}, false);
        std::size_t breakIndex = 0;
        while (m_ok) {
            const auto* lf =
                static_cast<const char*>(std::memchr(utf8.data(), '\n', size_t(utf8.size())));
            const QByteArrayView run = lf ? utf8.first(lf - utf8.data()) : utf8;
            for (qsizetype at = 0; m_ok && at < run.size(); at += m_block)
                Bytes(run.sliced(at, std::min(m_block, run.size() - at)));
            if (!lf)
                break;
            const LineEnd end = breakIndex < ends.size() ? ends[breakIndex] : LineEnd::Lf;
            ++breakIndex;
            Bytes(Utf8Of(end));
            utf8 = utf8.sliced(run.size() + 1);
        }
        return m_ok;
    }

    bool Finish() {
        if (m_high) {
            const char16_t lone = std::exchange(m_high, 0);
            Units(QStringView(&lone, 1));
        }
        // A stateful encoding ends back in its initial state.
        if (m_ok && m_gb && Room(MaxBytesPerUnitOf(m_encoding))) {
            size_t written = 0;
            m_ok = m_gb->Reset(m_out.data() + m_used, size_t(m_out.size() - m_used), &written);
            m_used += qsizetype(written);
        }
        if (m_ok && m_used > 0 && !m_sink(m_out.constData(), m_used))
            m_ok = false;
        m_used = 0;
        return m_ok;
    }

    bool SinkFailed() const { return m_sinkFailed; }
    TextEncoding Encoding() const { return m_encoding; }

private:
    // A run of units without '\n'. A high surrogate at the very end of a piece waits for the
    // low one that may begin the next.
    void Run(QStringView run, bool endOfPiece) {
        if (m_high) {
            const char16_t pair[2] = {std::exchange(m_high, 0),
                                      run.isEmpty() ? u'\0' : run[0].unicode()};
            const bool whole = !run.isEmpty() && QChar::isLowSurrogate(run[0].unicode());
            Units(QStringView(pair, whole ? 2 : 1));
            if (whole)
                run = run.sliced(1);
        }
        if (endOfPiece && !run.isEmpty() && run.back().isHighSurrogate()) {
            m_high = run.back().unicode();
            run.chop(1);
        }
        // Slices small enough for the block, never between the halves of a pair.
        const qsizetype slice = std::max<qsizetype>(m_block / MaxBytesPerUnitOf(m_encoding), 2);
        while (m_ok && !run.isEmpty()) {
            qsizetype take = std::min(run.size(), slice);
            if (take < run.size() && run[take - 1].isHighSurrogate())
                --take;
            Units(run.first(take));
            run = run.sliced(take);
        }
    }

    void Units(QStringView units) {
        if (!m_ok || !Room(units.size() * MaxBytesPerUnitOf(m_encoding)))
            return;
        char* const out = m_out.data() + m_used;
        switch (m_encoding) {
        case TextEncoding::Utf8:
            m_used += EncodeUtf8(units, reinterpret_cast<unsigned char*>(out));
            return;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            EncodeUtf16(units, m_encoding == TextEncoding::Utf16BE, out);
            m_used += units.size() * 2;
            return;
        case TextEncoding::Gb18030:
        case TextEncoding::Other: {
            size_t used = 0;
            size_t written = 0;
            // A lone surrogate comes back incomplete or invalid: GB18030 has no form for it.
            m_ok = m_gb->Convert(reinterpret_cast<const char*>(units.utf16()),
                                 size_t(units.size()) * 2, out, size_t(m_out.size() - m_used),
                                 &used, &written) == Iconv::Result::Done;
            m_used += qsizetype(written);
            return;
        }
        case TextEncoding::Latin1: {
            char16_t seen = 0;
            for (qsizetype i = 0; i < units.size(); ++i) {
                seen |= units[i].unicode();
                out[i] = char(units[i].unicode());
            }
            m_ok = seen <= 0xFF;
            m_used += units.size();
            return;
        }
        }
    }

    static QByteArrayView Utf8Of(LineEnd end) {
        switch (end) {
        case LineEnd::CrLf:
            return "\r\n";
        case LineEnd::Cr:
            return "\r";
        case LineEnd::Paragraph:
            return "\xE2\x80\xA9";
        case LineEnd::Lf:
            break;
        }
        return "\n";
    }

    void Bytes(QByteArrayView bytes) {
        if (Room(bytes.size())) {
            std::memcpy(m_out.data() + m_used, bytes.data(), size_t(bytes.size()));
            m_used += bytes.size();
        }
    }

    // Makes room for n more bytes, handing the block over when it is full.
    bool Room(qsizetype n) {
        if (m_used + n > m_out.size()) {
            if (m_used > 0 && !m_sink(m_out.constData(), m_used)) {
                m_ok = false;
                m_sinkFailed = true;
                return false;
            }
            m_used = 0;
            if (n > m_out.size())
                m_out.resize(n);
        }
        return true;
    }

    static qsizetype EncodeUtf8(QStringView text, unsigned char* const begin) {
        unsigned char* o = begin;
        const char16_t* p = text.utf16();
        const char16_t* const end = p + text.size();
        while (p < end) {
            // ASCII goes four units at a time, up to the first unit that is not.
            while (end - p >= 4) {
                std::uint64_t v;
                std::memcpy(&v, p, 8);
                const std::uint64_t wide = v & (EachUnit * 0xFF80);
                Narrow(v, o); // room for four bytes a unit was made
                const int ascii = wide ? std::countr_zero(wide) / 16 : 4;
                p += ascii;
                o += ascii;
                if (wide)
                    break;
            }
            if (p == end)
                break;
            char32_t c = *p++;
            if (c < 0x80) {
                *o++ = static_cast<unsigned char>(c);
            } else if (c < 0x800) {
                *o++ = static_cast<unsigned char>(0xC0 | c >> 6);
                *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
                c = QChar::surrogateToUcs4(char16_t(c), *p++);
                *o++ = static_cast<unsigned char>(0xF0 | c >> 18);
                *o++ = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            } else {
                // A lone surrogate has no UTF-8 form; only a damaged UTF-16 file holds one, and
                // that is saved as UTF-16 again. The replacement character at least stays visible.
                if (QChar::isSurrogate(c))
                    c = QChar::ReplacementCharacter;
                *o++ = static_cast<unsigned char>(0xE0 | c >> 12);
                *o++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            }
        }
        return o - begin;
    }

    static void EncodeUtf16(QStringView text, bool bigEndian, char* out) {
        const char16_t* in = text.utf16();
        const int high = bigEndian ? 0 : 1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            out[2 * i + high] = char(in[i] >> 8);
            out[2 * i + 1 - high] = char(in[i] & 0xFF);
        }
    }

    TextEncoding m_encoding;
    ByteSink m_sink;
    qsizetype m_block;
    QByteArray m_out;
    qsizetype m_used = 0;
    std::optional<Iconv> m_gb;
    char16_t m_high = 0;
    bool m_ok = true;
    bool m_sinkFailed = false;
};

// Runs feed (which puts every piece into the encoder) in the format, and again as UTF-8 without
// a byte-order mark when the format's encoding cannot hold a character; restart drops what the
// first attempt wrote. False when the sink failed.
bool EncodeAll(TextFileFormat& format, bool* fellBackToUtf8, qsizetype blockSize,
               const ByteSink& sink, const std::function<void()>& restart,
               const std::function<void(StreamEncoder&)>& feed) {
    if (fellBackToUtf8)
        *fellBackToUtf8 = false;
    for (;;) {
        StreamEncoder encoder(format, blockSize, sink);
        feed(encoder);
        if (encoder.Finish())
            return true;
        if (encoder.SinkFailed() || format.encoding == TextEncoding::Utf8)
            return false;
        format.encoding = TextEncoding::Utf8;
        format.bom = false;
        format.charset.clear();
        if (fellBackToUtf8)
            *fellBackToUtf8 = true;
        restart();
    }
}

// --- The atomic writer -------------------------------------------------------------------------

[[noreturn]] void CannotCreate(const QString& path) {
    throw EFCreateError("Cannot create file " + path);
}

// Follows symbolic links to the file that really holds the bytes, so that saving through a link
// keeps it a link. A dangling link yields its missing target, which the save then creates.
std::optional<QByteArray> ResolveLinks(QByteArray path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.constData(), target, sizeof target);
        if (n <= 0 || size_t(n) >= sizeof target)
            return std::nullopt;
        QByteArray next(target, n);
        if (!next.startsWith('/'))
            next.prepend(path.left(path.lastIndexOf('/') + 1));
        path = std::move(next);
    }
    return std::nullopt; // a loop of links
}

} // namespace

bool WriteAllTo(int fd, const char* p, qsizetype left) {
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(std::min<qsizetype>(left, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

namespace {

// Copies the whole of one open file into another from the start, and cuts the copy to length.
bool CopyFileContents(int from, int to) {
    if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0)
        return false;
    std::vector<char> block(1 << 20);
    off_t total = 0;
    for (;;) {
        const ssize_t n = ::read(from, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!WriteAllTo(to, block.data(), n))
            return false;
        total += n;
    }
    return ::ftruncate(to, total) == 0 && ::fsync(to) == 0;
}

QByteArray RandomSuffix() {
    return QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// The temporary file beside the target. Where the file system allows it has no name until it
// is complete, so that a crash part-way leaves nothing behind; it is removed again unless it
// became the target.
class TempFile {
public:
    explicit TempFile(const QByteArray& folder) : m_folder(folder) {
        // Mode 0666 so that a brand-new file gets the user's umask like any other.
        if (::access("/proc/self/fd", X_OK) == 0)
            m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        m_unnamed = m_fd >= 0;
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_name = NewName();
            m_fd = ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        m_named = m_fd >= 0 && !m_unnamed;
        // Held while the save runs, so that a start of the program never takes it for a leftover.
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX | LOCK_NB);
    }
    ~TempFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_named && !m_committed)
            ::unlink(m_name.constData());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Fd() const { return m_fd; }

    bool WriteAll(const char* p, qsizetype left) { return WriteAllTo(m_fd, p, left); }

    // Empties the file to be written again from the start.
    bool Truncate() { return ::ftruncate(m_fd, 0) == 0 && ::lseek(m_fd, 0, SEEK_SET) == 0; }

    // Makes the bytes durable first, so a crash leaves the old file or the new one, never half.
    bool Replace(const QByteArray& target) {
        if (::fsync(m_fd) != 0 || !Name())
            return false;
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0 || ::rename(m_name.constData(), target.constData()) != 0)
            return false;
        m_committed = true;
        return true;
    }

private:
    QByteArray NewName() const { return m_folder + "/.quillon-save-" + RandomSuffix(); }

    // An unnamed file gets its name only now; a link cannot replace a file, a rename can.
    bool Name() {
        if (!m_unnamed)
            return true;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_name = NewName();
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, m_name.constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                m_unnamed = false;
                m_named = true;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    QByteArray m_folder;
    QByteArray m_name;
    int m_fd = -1;
    bool m_unnamed = false;
    bool m_named = false;
    bool m_committed = false;
};

// The new file should belong to whoever owned the old one. Only root may give a file away, but
// anyone may pass it to another of their own groups. False when it could not be done.
bool KeepOwner(int fd, const struct stat& old) {
    if (old.st_uid == geteuid() && old.st_gid == getegid())
        return true;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int groupOnly = ::fchown(fd, uid_t(-1), old.st_gid);
    }
    struct stat now;
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

// Gives the new file every extended attribute of the old one, its ACL among them (set after the
// mode, which would otherwise overwrite the ACL's mask). False when one could not be kept.
bool KeepAttributes(const QByteArray& old, int fd) {
    ssize_t size = ::listxattr(old.constData(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    QByteArray names(size, Qt::Uninitialized);
    size = ::listxattr(old.constData(), names.data(), size_t(names.size()));
    if (size < 0)
        return false;
    names.truncate(size);
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t n = ::getxattr(old.constData(), name.constData(), nullptr, 0);
        if (n < 0)
            return false;
        QByteArray value(n, Qt::Uninitialized);
        const ssize_t got = ::getxattr(old.constData(), name.constData(), value.data(), size_t(n));
        if (got < 0 || ::fsetxattr(fd, name.constData(), value.constData(), size_t(got), 0) != 0)
            return false;
    }
    return true;
}

// Writes a file over its own bytes, for when a new file could not take its place whole. A copy
// of the old content is put in the program's state folder first, and put back should the write
// fail or be given up part-way; the copy stays there if even that fails.
class InPlaceFile {
public:
    explicit InPlaceFile(const QByteArray& target) {
        m_fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
        if (m_fd < 0)
            return;
        const QString stateFolder = StateFolder();
        const QByteArray folder = QFile::encodeName(stateFolder);
        if (!folder.isEmpty()) {
            m_backupName = folder + "/save-backup-" + RandomSuffix();
            m_backup =
                ::open(m_backupName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        }
        if (m_backup >= 0)
            ::flock(m_backup, LOCK_EX | LOCK_NB);
        if (m_backup < 0 || !CopyFileContents(m_fd, m_backup)) {
            // Nothing is written without the copy: say where it could not be kept.
            m_noBackupIn =
                stateFolder.isEmpty() ? QStringLiteral("$XDG_STATE_HOME/quillon") : stateFolder;
            Drop();
            ::close(std::exchange(m_fd, -1));
        } else if (::lseek(m_fd, 0, SEEK_SET) != 0) {
            Drop();
            ::close(std::exchange(m_fd, -1));
        }
    }
    ~InPlaceFile() {
        if (m_fd >= 0 && !m_committed && CopyFileContents(m_backup, m_fd))
            Drop();
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_backup >= 0)
            ::close(m_backup);
    }
    InPlaceFile(const InPlaceFile&) = delete;
    InPlaceFile& operator=(const InPlaceFile&) = delete;

    bool Ready() const { return m_fd >= 0; }
    // The state folder, when it is what kept the file from being written: the copy of its old
    // bytes could not be made there.
    const QString& NoBackupIn() const { return m_noBackupIn; }

    bool WriteAll(const char* p, qsizetype left) {
        if (!WriteAllTo(m_fd, p, left))
            return false;
        m_length += left;
        return true;
    }

    bool Truncate() {
        m_length = 0;
        return ::lseek(m_fd, 0, SEEK_SET) == 0;
    }

    bool Commit() {
        if (::ftruncate(m_fd, m_length) != 0 || ::fsync(m_fd) != 0)
            return false;
        m_committed = true;
        Drop();
        return true;
    }

private:
    void Drop() {
        if (m_backupName.isEmpty())
            return;
        ::unlink(m_backupName.constData());
        m_backupName.clear();
    }

    int m_fd = -1;
    int m_backup = -1;
    QByteArray m_backupName;
    QString m_noBackupIn;
    off_t m_length = 0;
    bool m_committed = false;
};

// Writes a new version of a file into a temporary file beside it and puts that in its place only
// once it is complete and on disk. Where that would not keep the file what it is (other names
// linked to it, a folder we may not write, an owner or attributes a new file would not carry),
// the file is written in place instead. Every failure throws EFCreateError and leaves the old
// file as it was.
class AtomicWriter {
public:
    explicit AtomicWriter(const QString& path) : m_path(path) {
        const std::optional<QByteArray> target = ResolveLinks(FileNameBytes(path));
        if (!target || target->isEmpty() || target->endsWith('/'))
            CannotCreate(path);
        m_target = *target;

        struct stat old;
        const bool exists = ::stat(m_target.constData(), &old) == 0;
        if (!exists && errno != ENOENT)
            CannotCreate(path);
        // Renaming over a folder, a device or a pipe would destroy it rather than write into it,
        // and a file we may not write must not be replaced behind its owner's back either.
        if (exists && (!S_ISREG(old.st_mode) ||
                       ::faccessat(AT_FDCWD, m_target.constData(), W_OK, AT_EACCESS) != 0))
            CannotCreate(path);

        const qsizetype slash = m_target.lastIndexOf('/');
        m_folder = slash < 0 ? QByteArray(".") : m_target.left(std::max<qsizetype>(slash, 1));
        const bool folderWritable =
            ::faccessat(AT_FDCWD, m_folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
        if (exists && (old.st_nlink > 1 || !folderWritable || !OpenTemp(&old)))
            OpenInPlace();
        else if (!exists && !OpenTemp(nullptr))
            CannotCreate(path);
    }

    bool Write(const char* bytes, qsizetype n) {
        return m_inPlace ? m_inPlace->WriteAll(bytes, n) : m_temp->WriteAll(bytes, n);
    }

    void Restart() {
        if (!(m_inPlace ? m_inPlace->Truncate() : m_temp->Truncate()))
            CannotCreate(m_path);
    }

    void Commit() {
        if (m_inPlace) {
            if (!m_inPlace->Commit())
                CannotCreate(m_path);
            return;
        }
        if (!m_temp->Replace(m_target))
            CannotCreate(m_path);
        // The rename itself reaches the disk with the folder; losing it only loses the new
        // version.
        const int dirFd = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }

    [[noreturn]] void Fail() const { CannotCreate(m_path); }

private:
    // A temporary file that will be the old one in all but content; false when it cannot be.
    bool OpenTemp(const struct stat* old) {
        m_temp.emplace(m_folder);
        if (m_temp->Fd() < 0)
            return false;
        if (!old)
            return true;
        if (KeepOwner(m_temp->Fd(), *old) && ::fchmod(m_temp->Fd(), old->st_mode & 07777) == 0 &&
            KeepAttributes(m_target, m_temp->Fd()))
            return true;
        m_temp.reset();
        return false;
    }

    void OpenInPlace() {
        m_temp.reset();
        m_inPlace.emplace(m_target);
        if (m_inPlace->Ready())
            return;
        if (!m_inPlace->NoBackupIn().isEmpty())
            throw EFCreateError("Cannot create file " + m_path +
                                ": no copy of its old content could be kept in " +
                                m_inPlace->NoBackupIn());
        CannotCreate(m_path);
    }

    QString m_path;
    QByteArray m_target;
    QByteArray m_folder;
    std::optional<TempFile> m_temp;
    std::optional<InPlaceFile> m_inPlace;
};

} // namespace

namespace {

std::optional<TextFileFormat> Load(const QString& path, TextBuffer& buffer, qsizetype blockSize,
                                   const TextFileProgress& progress, const TextFileFormat* only) {
    FileReader file(path, progress);
    const PieceSink append = [&buffer](QStringView text, std::span<const LineEnd> ends) {
        buffer.Append(text, ends);
    };
    const Utf8Sink appendUtf8 = [&buffer](QByteArray text, std::span<const LineEnd> ends) {
        buffer.AppendUtf8(std::move(text), ends);
    };
    bool cleared = false;
    const auto clear = [&] {
        cleared = true;
        buffer.Clear();
    };
    std::optional<TextFileFormat> format;
    try {
        format = DecodeAll(file, blockSize, clear, append, only, appendUtf8);
    } catch (...) {
        // A read error before the first block leaves the text as it was; one part-way leaves
        // an empty text, never a half-built one.
        if (cleared)
            buffer.Clear();
        throw;
    }
    if (!format) {
        buffer.Clear();
        return format;
    }
    buffer.SetDefaultLineEnd(format->lineEnd);
    buffer.FinishLoad();
    return format;
}

} // namespace

TextFileFormat LoadTextFile(const QString& path, TextBuffer& buffer, qsizetype blockSize,
                            const TextFileProgress& progress) {
    return *Load(path, buffer, blockSize, progress, nullptr);
}

std::optional<TextFileFormat> LoadTextFileAs(const QString& path, TextBuffer& buffer,
                                             const TextFileFormat* as, qsizetype blockSize,
                                             const TextFileProgress& progress) {
    return Load(path, buffer, blockSize, progress, as);
}

void SaveTextFile(const QString& path, const TextBuffer& buffer, TextFileFormat& format,
                  bool* fellBackToUtf8, qsizetype blockSize, const TextFileProgress& progress) {
    AtomicWriter writer(path);
    TextFileFormat used = format;
    bool fellBack = false;
    const bool written = EncodeAll(
        used, &fellBack, blockSize,
        [&writer](const char* bytes, qsizetype n) { return writer.Write(bytes, n); },
        [&writer] { writer.Restart(); },
        [&buffer, &progress](StreamEncoder& encoder) {
            bool ok = true;
            qint64 done = 0;
            qint64 told = 0;
            const auto step = [&](qsizetype units) {
                done += units;
                if (progress && done - told >= (qint64(1) << 20)) {
                    told = done;
                    progress(done, buffer.Length());
                }
            };
            QString scratch;
            // A U+FEFF that begins a piece is text there, not a byte-order mark.
            QStringDecoder decoder(QStringDecoder::Utf8,
                                   QStringDecoder::Flag::Stateless |
                                       QStringDecoder::Flag::ConvertInitialBom);
            buffer.ForEachPiece(
                [&](QStringView text, std::span<const LineEnd> ends) {
                    ok = ok && encoder.Put(text, ends);
                    step(text.size());
                },
                [&](QByteArrayView utf8, qsizetype units, std::span<const LineEnd> ends) {
                    // Text read from UTF-8 and untouched goes back as it is, unless the file
                    // is to be another encoding now.
                    if (encoder.Encoding() == TextEncoding::Utf8) {
                        ok = ok && encoder.PutUtf8(utf8, ends);
                    } else {
                        scratch = decoder.decode(utf8);
                        ok = ok && encoder.Put(scratch, ends);
                    }
                    step(units);
                });
        });
    if (!written)
        writer.Fail();
    writer.Commit();
    // Only a file that was really written changes what the document is saved as.
    format = std::move(used);
    if (fellBackToUtf8)
        *fellBackToUtf8 = fellBack;
}

DecodedText DecodeText(const QByteArray& bytes) {
    DecodedText result;
    std::vector<LineEnd>& ends = result.format.lineEnds;
    MemoryReader memory(bytes);
    TextFileFormat format = *DecodeAll(
        memory, TextFileBlockSize,
        [&] {
            result.text.clear();
            result.text.reserve(bytes.size());
            ends.clear();
        },
        [&](QStringView text, std::span<const LineEnd> pieceEnds) {
            result.text.append(text);
            ends.insert(ends.end(), pieceEnds.begin(), pieceEnds.end());
        });
    // The per-break record is kept only where some break differs from the common style.
    if (std::all_of(ends.begin(), ends.end(), [&](LineEnd end) { return end == format.lineEnd; }))
        ends.clear();
    format.lineEnds = std::move(ends);
    result.format = std::move(format);
    if (result.text.capacity() - result.text.size() > result.text.size() / 4)
        result.text.squeeze(); // text in a large script takes far fewer units than bytes
    return result;
}

QByteArray EncodeText(QStringView text, const TextFileFormat& format, bool* fellBackToUtf8) {
    // Every break gets its remembered style, the common one past the end of the record.
    const std::size_t breaks = std::size_t(text.count(u'\n'));
    std::vector<LineEnd> ends(breaks, format.lineEnd);
    std::copy_n(format.lineEnds.begin(), std::min(breaks, format.lineEnds.size()), ends.begin());
    QByteArray bytes;
    TextFileFormat used = format;
    EncodeAll(
        used, fellBackToUtf8, TextFileBlockSize,
        [&bytes](const char* data, qsizetype n) {
            bytes.append(data, n);
            return true;
        },
        [&bytes] { bytes.clear(); }, [&](StreamEncoder& encoder) { encoder.Put(text, ends); });
    return bytes;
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

void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    AtomicWriter writer(path);
    if (!writer.Write(bytes.constData(), bytes.size()))
        writer.Fail();
    writer.Commit();
}

FileIdentity IdentityOf(const QString& path) {
    FileIdentity identity;
    struct stat st;
    if (::stat(FileNameBytes(path).constData(), &st) != 0)
        return identity;
    identity.exists = true;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return identity;
}

bool CanEncode(const TextBuffer& buffer, const TextFileFormat& format) {
    // UTF-8 and UTF-16 hold every character; the others are tried, writing nowhere.
    if (format.encoding != TextEncoding::Latin1 && format.encoding != TextEncoding::Gb18030 &&
        format.encoding != TextEncoding::Other)
        return true;
    StreamEncoder encoder(format, TextFileBlockSize, [](const char*, qsizetype) { return true; });
    bool ok = true;
    buffer.ForEachSegment(0, buffer.Length(), [&](QStringView text, std::span<const LineEnd> ends) {
        if (ok)
            ok = encoder.Put(text, ends);
    });
    return ok && encoder.Finish();
}

void ReadLineEnds(const TextBuffer& buffer, TextFileFormat& format) {
    Breaks breaks;
    buffer.ForEachSegment(0, buffer.Length(), [&](QStringView, std::span<const LineEnd> ends) {
        for (LineEnd end : ends)
            breaks.Add(end);
        breaks.NextPiece();
    });
    format.lineEnd = buffer.LineCount() > 1 ? breaks.MostCommon() : buffer.DefaultLineEnd();
    format.mixedLineEnds = breaks.Mixed();
}

UnencodableChars FindUnencodable(const TextBuffer& buffer, const TextFileFormat& format) {
    UnencodableChars found;
    if (format.encoding != TextEncoding::Latin1 && format.encoding != TextEncoding::Gb18030 &&
        format.encoding != TextEncoding::Other)
        return found;
    // Each character is tried once alone, from the initial state; what it gave is remembered.
    Iconv iconv(format.encoding == TextEncoding::Latin1
                    ? "ISO-8859-1"
                    : CharsetOf(format.encoding, format.charset),
                HostUtf16());
    enum : std::uint8_t { Unknown, Yes, No };
    std::vector<std::uint8_t> bmp(0x10000, Unknown);
    std::unordered_map<char32_t, bool> astral;
    const auto encodes = [&](const char16_t* units, qsizetype n) {
        char out[64];
        size_t used = 0;
        size_t written = 0;
        iconv.Reset(out, sizeof out, &written);
        return iconv.Convert(reinterpret_cast<const char*>(units), size_t(n) * 2, out, sizeof out,
                             &used, &written) == Iconv::Result::Done &&
               used == size_t(n) * 2;
    };
    qsizetype pos = 0;
    char16_t high = 0; // a high surrogate at the end of a segment, waiting for its pair
    const auto note = [&](bool ok, qsizetype at) {
        if (ok)
            return;
        if (found.count++ == 0)
            found.first = at;
    };
    buffer.ForEachSegment(0, buffer.Length(), [&](QStringView text) {
        for (qsizetype i = 0; i < text.size(); ++i, ++pos) {
            const char16_t u = text[i].unicode();
            if (high) {
                const char16_t pair[2] = {std::exchange(high, 0), u};
                if (QChar::isLowSurrogate(u)) {
                    const char32_t c = QChar::surrogateToUcs4(pair[0], pair[1]);
                    const auto known = astral.find(c);
                    const bool ok =
                        known != astral.end() ? known->second : (astral[c] = encodes(pair, 2));
                    note(ok, pos - 1);
                    continue;
                }
                note(false, pos - 1); // a lone high surrogate
            }
            if (u < 0x80 || u == u'\n')
                continue;
            if (QChar::isHighSurrogate(u)) {
                high = u;
                continue;
            }
            if (bmp[u] == Unknown)
                bmp[u] = encodes(&u, 1) ? Yes : No;
            note(bmp[u] == Yes, pos);
        }
    });
    if (high)
        note(false, pos - 1);
    return found;
}

QString StateFolder() {
    QByteArray base = qgetenv("XDG_STATE_HOME");
    if (!base.startsWith('/'))
        base = qgetenv("HOME") + "/.local/state";
    if (!base.startsWith('/'))
        return {};
    const QByteArray folder = base + "/quillon";
    struct stat st;
    if (::stat(folder.constData(), &st) != 0) {
        QDir().mkpath(QFile::decodeName(base));
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return {};
    }
    return QFile::decodeName(folder);
}
