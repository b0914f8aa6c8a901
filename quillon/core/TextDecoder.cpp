#include "TextDecoder.h"

#include "Charsets.h"
#include "Exception.h"
#include "FileName.h"
#include "LineBreaks.h"

#include <QChar>
#include <QFile>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <uchardet/uchardet.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint64_t EachByte = 0x0101010101010101;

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

// The most bytes a block can leave for the next: a character or shift sequence cut off, after a
// CR waiting for its LF (four bytes in UTF-32), with room to spare.
constexpr qsizetype MaxCarry = 16;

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

    // The same for UTF-8 kept as UTF-8, in place: the bytes of data[from, to) are checked and
    // their text written from data + at (at <= from), shorter where line ends were split off.
    static bool CheckUtf8InPlace(char* data, qsizetype at, qsizetype from, qsizetype to, bool last,
                                 qsizetype* consumed, qsizetype* produced, Breaks& breaks) {
        return DecodeUtf8<char, true>(QByteArrayView(data + from, to - from), last, data + at,
                                      consumed, produced, breaks);
    }

private:
    // Strict: overlong forms, surrogates, code points past U+10FFFF are refused. UTF-8 is the
    // common case, so line breaks are handled on the way, in one pass. Out is char16_t for units,
    // or char to keep the UTF-8 as it is, breaks aside.
    // In place, out is at or before the bytes and never passes them: what is written never
    // reaches a byte not yet read.
    template <typename Out, bool InPlace = false>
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
                    const std::ptrdiff_t behind =
                        InPlace ? reinterpret_cast<const char*>(p) - o : 16;
                    if (behind >= 16)
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v); // room for all
                    const unsigned special =
                        unsigned(_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, crs))));
                    const int clean = special ? std::countr_zero(special) : 16;
                    unsigned lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)));
                    for (lf &= (1u << clean) - 1; lf; lf &= lf - 1)
                        breaks.Add(LineEnd::Lf);
                    if (behind > 0 && behind < 16)
                        std::memmove(o, p, std::size_t(clean));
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
                const int clean = special ? std::countr_zero(special) / 8 : 8;
                if constexpr (std::is_same_v<Out, char16_t>) {
                    Widen(v, o); // out has room: never more units than bytes
                } else if (const std::ptrdiff_t behind =
                               InPlace ? reinterpret_cast<const char*>(p) - o : 8;
                           behind >= 8) {
                    std::memcpy(o, &v, 8);
                } else if (behind > 0) {
                    std::memmove(o, p, std::size_t(clean));
                }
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
                if (!InPlace || reinterpret_cast<const char*>(p) != o)
                    std::memmove(o, p, std::size_t(length));
                o += length;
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

// Bytes from a file. Rewinding lets a failed guess start over with the next encoding.
class FileReader {
public:
    FileReader(const QString& path, std::function<void(qint64, qint64)> progress)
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

    // Bytes still to read; 0 for a file that reports no size.
    qint64 Remaining() const {
        return m_end == std::numeric_limits<qint64>::max() ? 0 : m_end - m_file.pos();
    }

private:
    [[noreturn]] void Fail() const { throw EFOpenError("Cannot open file " + m_path); }

    QString m_path;
    QFile m_file;
    qint64 m_end = 0;
    std::function<void(qint64, qint64)> m_progress;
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

// The same with its first `touch` bytes' pages already handed out, made on another thread: the
// system clears each page it hands out, and for a large file that clearing costs as much as the
// reading, so it runs beside it.
std::future<QByteArray> BlockAhead(qsizetype size, qsizetype touch) {
    const auto make = [size, touch] {
        QByteArray block = FreshBlock(size);
        char* const p = block.data();
        for (qsizetype i = 0; i < touch; i += 4096)
            p[i] = 0;
        return block;
    };
    try {
        return std::async(std::launch::async, make);
    } catch (const std::system_error&) { // no thread to be had: made here, when it is needed
        return std::async(std::launch::deferred, make);
    }
}

// Where a slab full of UTF-8 is cut, so that each slab can be checked on its own: after its last
// line break when the line left open is short (it moves to the next slab), else before its last
// character, which may not be whole; never between a CR and what follows it. The cut is at or
// after from.
qsizetype SlabCut(const char* data, qsizetype from, qsizetype filled) {
    constexpr qsizetype LongestTail = qsizetype(1) << 20;
    const qsizetype look = std::max(from, filled - LongestTail);
    if (const void* lf = ::memrchr(data + look, '\n', std::size_t(filled - look)))
        return static_cast<const char*>(lf) - data + 1;
    qsizetype cut = filled - 1;
    while (cut > from && filled - cut < 4 && (static_cast<unsigned char>(data[cut]) & 0xC0) == 0x80)
        --cut;
    if (cut > from && data[cut - 1] == '\r')
        --cut;
    return std::max(cut, from);
}

// One slab of UTF-8 checked in place: its text from the start, and its line ends.
struct CheckedSlab {
    bool ok = false;
    QByteArray slab;
    qsizetype size = 0;
    Breaks breaks;
};

// Checks data[from, to) of the slab in place, its text going on from data[text] (the part before
// was checked already, its line ends in endsBefore). data is the slab's own bytes, taken while
// the reader held the only reference: no copy is made of a slab handed here.
CheckedSlab CheckSlab(QByteArray slab, char* data, qsizetype text, qsizetype from, qsizetype to,
                      const std::vector<LineEnd>& endsBefore) {
    CheckedSlab r;
    r.breaks.NextPiece();
    for (const LineEnd end : endsBefore)
        r.breaks.Add(end);
    qsizetype consumed = 0;
    qsizetype produced = 0;
    r.ok =
        UnitDecoder::CheckUtf8InPlace(data, text, from, to, true, &consumed, &produced, r.breaks) &&
        consumed == to - from;
    r.size = text + produced;
    r.slab = std::move(slab);
    return r;
}

// Reads UTF-8 kept as it is: the file's bytes are read straight into slabs of 32 MB (asked for in
// huge pages); each full slab is cut at a line break and checked in place on a thread of its own
// (the line ends split off, the text closed up where they took two bytes) while the reader fills
// the next, and the slabs go to the sink in order. The file's first block is checked at once, so
// a file in another encoding is told apart before more is read; the next slab's pages are made
// ready while this one fills. False, with part of the text already handed over, when the bytes
// are not UTF-8.
template <typename Reader>
bool ReadUtf8Slabs(Reader& reader, qsizetype blockSize, const Utf8Sink& utf8, Breaks& breaks) {
    const qsizetype slabSize = std::max(KeptSlab, blockSize + MaxCarry);
    QByteArray slab = FreshBlock(slabSize);
    // The slab holds its checked text up to checkedText, then the bytes from checked on, up to
    // filled, not yet checked.
    qsizetype filled = 0;
    qsizetype checked = 0;
    qsizetype checkedText = 0;
    std::vector<LineEnd> checkedEnds;
    std::future<QByteArray> nextSlab;
    std::deque<std::future<CheckedSlab>> checking;

    // Hands the slabs checked so far to the sink, in order; all waits for each. False once one
    // is not UTF-8.
    const auto handOver = [&](bool all) {
        using namespace std::chrono_literals;
        while (!checking.empty() &&
               (all || checking.front().wait_for(0s) == std::future_status::ready)) {
            CheckedSlab done = checking.front().get();
            checking.pop_front();
            if (!done.ok)
                return false;
            breaks.Count(done.breaks);
            if (done.size == 0)
                continue;
            done.slab.truncate(done.size);
            if (done.size < done.slab.capacity() / 2)
                done.slab.squeeze(); // a small file takes no more than its size
            utf8(std::move(done.slab), done.breaks.Piece());
        }
        return true;
    };

    // The first block is read apart and checked at once: a file in another encoding is told
    // apart before a byte lands in a slab, whose fresh pages cost more than the check.
    {
        QByteArray first(blockSize, Qt::Uninitialized);
        filled = reader.Read(first.data(), blockSize);
        const qsizetype cut = SlabCut(first.constData(), 0, filled);
        Breaks firstEnds;
        qsizetype consumed = 0;
        if (!UnitDecoder::CheckUtf8InPlace(first.data(), 0, 0, cut, true, &consumed, &checkedText,
                                           firstEnds) ||
            consumed != cut)
            return false;
        checked = cut;
        checkedEnds = firstEnds.Piece();
        std::memcpy(slab.data(), first.constData(), std::size_t(filled));
    }
    for (;;) {
        const qsizetype got =
            reader.Read(slab.data() + filled, std::min(blockSize, slab.size() - filled));
        filled += got;
        const bool last = got == 0;
        if (!last && slab.size() - filled >= blockSize) {
            const qint64 after = reader.Remaining() - (slab.size() - filled);
            if (!nextSlab.valid() && after > 0)
                nextSlab = BlockAhead(
                    slabSize, qsizetype(std::min<qint64>(after, slabSize - blockSize - MaxCarry)));
            continue;
        }
        // Full, or the file has ended: the slab is cut and checked; the line it leaves open
        // goes on in the next.
        const qsizetype cut = last ? filled : SlabCut(slab.constData(), checked, filled);
        QByteArray next;
        if (!last) {
            next = nextSlab.valid() ? nextSlab.get() : FreshBlock(slabSize);
            std::memcpy(next.data(), slab.constData() + cut, std::size_t(filled - cut));
        }
        char* const data = slab.data(); // the only reference still: no copy
        constexpr qsizetype CheckAside = qsizetype(1) << 20;
        const auto how = cut - checked >= CheckAside ? std::launch::async : std::launch::deferred;
        try {
            checking.push_back(
                std::async(how, CheckSlab, slab, data, checkedText, checked, cut, checkedEnds));
        } catch (const std::system_error&) { // no thread to be had: checked here
            checking.push_back(std::async(std::launch::deferred, CheckSlab, slab, data, checkedText,
                                          checked, cut, checkedEnds));
        }
        slab = QByteArray();
        if (!handOver(last || how == std::launch::deferred))
            return false;
        if (last)
            return true;
        slab = std::move(next);
        filled -= cut;
        checked = checkedText = 0;
        checkedEnds.clear();
    }
}

// Decodes everything the reader holds as one encoding, a block at a time, handing each piece to
// sink (UTF-8 to utf8 as it is, where a utf8 sink is given). A block's edge never splits a
// character or a CR LF: their first bytes wait for the next block. False, with part of the text
// already handed over, when the bytes are not in this encoding.
template <typename Reader>
bool DecodeStream(Reader& reader, TextEncoding encoding, const QByteArray& charset,
                  qsizetype blockSize, const PieceSink& sink, const Utf8Sink& utf8,
                  Breaks& breaks) {
    if (encoding == TextEncoding::Utf8 && utf8)
        return ReadUtf8Slabs(reader, blockSize, utf8, breaks);
    UnitDecoder decoder(encoding, charset);
    QByteArray bytes(blockSize + MaxCarry, Qt::Uninitialized);
    QString units(blockSize + MaxCarry, Qt::Uninitialized);
    char16_t* const u = reinterpret_cast<char16_t*>(units.data());
    qsizetype carry = 0; // bytes left for the next block, at the front of bytes
    for (;;) {
        const qsizetype got = reader.Read(bytes.data() + carry, blockSize);
        const bool last = got == 0;
        const qsizetype have = carry + got;
        qsizetype consumed = 0;
        qsizetype produced = 0;
        breaks.NextPiece();
        if (!decoder.Decode(QByteArrayView(bytes).first(have), last, u, &consumed, &produced,
                            breaks))
            return false;
        carry = have - consumed;
        if (last && carry > 0)
            return false; // the file ends inside a character
        if (carry > MaxCarry)
            return false; // no encoding of ours leaves this much: these bytes are not in it
        std::memmove(bytes.data(), bytes.constData() + consumed, size_t(carry));
        if (produced > 0)
            sink(QStringView(u, produced), breaks.Piece());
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

} // namespace

std::optional<TextFileFormat> DecodeFile(const QString& path, qsizetype blockSize,
                                         const std::function<void(qint64, qint64)>& progress,
                                         const std::function<void()>& clear, const PieceSink& sink,
                                         const TextFileFormat* only, const Utf8Sink& utf8) {
    FileReader file(path, progress);
    return DecodeAll(file, blockSize, clear, sink, only, utf8);
}
