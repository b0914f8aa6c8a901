#include "TextBuffer.h"

#include <QChar>
#include <QStringDecoder>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <unordered_map>

namespace {

// Chunks grow to Max units before they split into pieces of Target; loading fills them to Target.
constexpr qsizetype ChunkTarget = 4096;
constexpr qsizetype ChunkMax = 8192;
// A chunk shrunk below this merges with its neighbour when the two fit in one.
constexpr qsizetype ChunkMin = 512;

qsizetype CountBreaks(QStringView text) {
    return std::count(text.utf16(), text.utf16() + text.size(), u'\n');
}

bool IsHigh(char16_t c) {
    return (c & 0xFC00) == 0xD800;
}
bool IsLow(char16_t c) {
    return (c & 0xFC00) == 0xDC00;
}

// The surrogate pairs whose low half lies in text; before is the unit in front of it (0 at the
// start of the text). Loading counts every unit once, so low halves are looked for eight units at a
// time and only they are looked at closer.
qsizetype CountPairs(QStringView text, char16_t before) {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    if (n == 0)
        return 0;
    qsizetype pairs = IsHigh(before) && IsLow(p[0]);
    qsizetype i = 1;
#ifdef __SSE2__
    const __m128i halfMask = _mm_set1_epi16(short(0xFC00));
    const __m128i lowHalf = _mm_set1_epi16(short(0xDC00));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        unsigned lows =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, halfMask), lowHalf)));
        while (lows) {
            const int k = std::countr_zero(lows) / 2;
            pairs += IsHigh(p[i + k - 1]);
            lows &= ~(3u << (2 * k));
        }
    }
#endif
    for (; i < n; ++i)
        pairs += IsHigh(p[i - 1]) & IsLow(p[i]);
    return pairs;
}

// The unit index of the k-th break (0-based) in text; text has more than k breaks.
qsizetype NthBreak(QStringView text, qsizetype k) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    for (;;) {
        p = std::find(p, end, u'\n');
        assert(p != end);
        if (k-- == 0)
            return p - text.utf16();
        ++p;
    }
}

// Case-insensitive search made fast for the usual needle: the code units that fold to the
// needle's first one are few (a letter's two cases, now and then a third such as the Kelvin
// sign), so candidates are found eight units at a time and only they are compared in full.
class FoldedFinder {
public:
    explicit FoldedFinder(QStringView needle) : m_needle(needle) {
        // The units that fold to another than themselves, by what they fold to; made once.
        static const std::unordered_map<char16_t, std::vector<char16_t>> others = [] {
            std::unordered_map<char16_t, std::vector<char16_t>> map;
            for (char32_t u = 0; u < 0x10000; ++u)
                if (!QChar::isSurrogate(u) && QChar::toCaseFolded(char16_t(u)) != u)
                    map[QChar::toCaseFolded(char16_t(u))].push_back(char16_t(u));
            return map;
        }();
        const char16_t first = needle.front().unicode();
        if (QChar::isSurrogate(first))
            return;
        const char16_t folded = QChar::toCaseFolded(first);
        m_firsts[m_count++] = folded;
        if (const auto found = others.find(folded); found != others.end()) {
            if (found->second.size() + 1 > std::size(m_firsts)) {
                m_count = 0; // too many to scan for: Qt's own search does it
                return;
            }
            for (char16_t u : found->second)
                m_firsts[m_count++] = u;
        }
    }

    qsizetype IndexIn(QStringView hay) const {
        if (m_count == 0)
            return hay.indexOf(m_needle, 0, Qt::CaseInsensitive);
        const qsizetype n = m_needle.size();
        const qsizetype last = hay.size() - n; // the last place a match can start
        const char16_t* p = hay.utf16();
        qsizetype i = 0;
        auto matchesAt = [&](qsizetype at) {
            return hay.sliced(at, n).compare(m_needle, Qt::CaseInsensitive) == 0;
        };
#ifdef __SSE2__
        __m128i wanted[4];
        for (std::size_t k = 0; k < m_count; ++k)
            wanted[k] = _mm_set1_epi16(short(m_firsts[k]));
        for (; i + 8 <= last + 1; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i hit = _mm_cmpeq_epi16(v, wanted[0]);
            for (std::size_t k = 1; k < m_count; ++k)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, wanted[k]));
            unsigned mask = unsigned(_mm_movemask_epi8(hit));
            while (mask) {
                const qsizetype at = i + std::countr_zero(mask) / 2;
                if (matchesAt(at))
                    return at;
                mask &= ~(3u << (std::countr_zero(mask) & ~1));
            }
        }
#endif
        for (; i <= last; ++i)
            if (std::find(m_firsts, m_firsts + m_count, p[i]) != m_firsts + m_count && matchesAt(i))
                return i;
        return -1;
    }

private:
    QStringView m_needle;
    char16_t m_firsts[4] = {};
    std::size_t m_count = 0;
};

} // namespace

// A chunk is warm, its units in text, or cold, its text as UTF-8 in cold. A file read from UTF-8
// stays cold, a byte per ASCII character, until an edit touches a chunk: then that chunk alone
// turns warm. Readers that pass over the text decode cold chunks into a scratch string without
// keeping the units. A cold chunk holds whole code points only: no lone surrogates, and never a
// low half of a pair whose high half ends the chunk before.
struct TextBuffer::Chunk {
    QString text;
    // Cold: a piece of a block of UTF-8 as the reader handed it over, shared by the chunks cut
    // from it and freed with the last of them.
    std::shared_ptr<const QByteArray> block;
    QByteArrayView cold;
    qsizetype coldUnits = 0;
    // The units of a cold chunk's lines: before its first break (all of them without one), the
    // longest line that ends in it counted from its start, and after its last break.
    qsizetype coldHead = 0;
    qsizetype coldLongest = 0;
    qsizetype coldTail = 0;
    std::vector<LineEnd> ends; // one per '\n' in the text, in order
    // Surrogate pairs whose low half is here, the high one possibly ending the chunk before.
    qsizetype pairs = 0;

    bool IsCold() const { return !cold.isEmpty(); }
    qsizetype Size() const { return IsCold() ? coldUnits : text.size(); }
    bool Empty() const { return Size() == 0; }
};

namespace {

constexpr std::uint64_t Lanes = 0x0101010101010101ull;
constexpr std::uint64_t HighBits = Lanes * 0x80;

// How many bytes of x have their high bit set, when no other bit is: a multiply instead of a
// popcount instruction, which the baseline processor lacks.
constexpr int HighBitCount(std::uint64_t x) {
    return int(((x >> 7) * Lanes) >> 56);
}

// The high bit of each byte of x that is zero, and of no other.
constexpr std::uint64_t ZeroBytes(std::uint64_t x) {
    return ~(((x & ~HighBits) + ~HighBits) | x | ~HighBits);
}

struct Utf8Counts {
    qsizetype units = 0;
    qsizetype pairs = 0;
    qsizetype breaks = 0;
};

// Units, surrogate pairs and breaks of valid UTF-8, eight bytes at a time.
Utf8Counts CountUtf8(QByteArrayView bytes) {
    Utf8Counts n;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
#ifdef __SSE2__
    // Sixteen bytes at a time: each test gives 1 per byte, summed by psadbw into two lanes.
    const __m128i one = _mm_set1_epi8(1);
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    __m128i units = zero;
    __m128i pairs = zero;
    __m128i breaks = zero;
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        breaks =
            _mm_add_epi64(breaks, _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(v, lf), one), zero));
        if (_mm_movemask_epi8(v) == 0) {
            units = _mm_add_epi64(units, _mm_set1_epi64x(8)); // eight in each lane
            continue;
        }
        // Signed: a continuation byte (0x80-0xBF) is below -64; a four-byte lead (0xF0-0xF4)
        // is at least -16.
        const __m128i starts = _mm_cmpgt_epi8(v, _mm_set1_epi8(-65));
        const __m128i fourByteLeads =
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17)), _mm_cmplt_epi8(v, zero));
        units = _mm_add_epi64(units, _mm_sad_epu8(_mm_and_si128(starts, one), zero));
        const __m128i leads = _mm_sad_epu8(_mm_and_si128(fourByteLeads, one), zero);
        units = _mm_add_epi64(units, leads);
        pairs = _mm_add_epi64(pairs, leads);
    }
    const auto sum = [](__m128i v) {
        return qsizetype(_mm_cvtsi128_si64(v) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
    };
    n.units += sum(units);
    n.pairs += sum(pairs);
    n.breaks += sum(breaks);
#endif
    for (; end - p >= 8; p += 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        n.breaks += HighBitCount(ZeroBytes(v ^ (Lanes * '\n')));
        if ((v & HighBits) == 0) {
            n.units += 8;
            continue;
        }
        const std::uint64_t continuation = v & ~(v << 1) & HighBits;
        const std::uint64_t fourByteLead = v & (v << 1) & (v << 2) & (v << 3) & HighBits;
        n.units += 8 - HighBitCount(continuation) + HighBitCount(fourByteLead);
        n.pairs += HighBitCount(fourByteLead);
    }
    for (; p < end; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        n.breaks += u == '\n';
        n.units += ((u & 0xC0) != 0x80) + (u >= 0xF0);
        n.pairs += u >= 0xF0;
    }
    return n;
}

int BitCount16(unsigned x) {
    x = x - ((x >> 1) & 0x5555);
    x = (x & 0x3333) + ((x >> 2) & 0x3333);
    x = (x + (x >> 4)) & 0x0F0F;
    return int((x + (x >> 8)) & 0x1F);
}

// What a cold chunk records of its valid UTF-8: its counts and the units of its lines.
struct Utf8Lines {
    qsizetype units = 0;
    qsizetype pairs = 0;
    qsizetype breaks = 0;
    qsizetype head = 0;    // before its first break (all of it without one)
    qsizetype longest = 0; // the longest line that ends in it, the first counted from its start
    qsizetype tail = 0;    // after its last break
};

// All of it in one pass, sixteen bytes at a time.
Utf8Lines SummarizeUtf8(QByteArrayView bytes) {
    Utf8Lines n;
    qsizetype run = 0; // units of the line so far
    const auto lineEnds = [&n, &run] {
        if (n.breaks++ == 0)
            n.head = run;
        n.longest = std::max(n.longest, run);
        run = 0;
    };
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
#ifdef __SSE2__
    const __m128i lfs = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)));
        if (_mm_movemask_epi8(v) == 0) { // a unit a byte: the lengths are the distances
            int from = 0;
            for (; lf; lf &= lf - 1) {
                const int at = std::countr_zero(lf);
                run += at - from;
                lineEnds();
                from = at + 1;
            }
            run += 16 - from;
            n.units += 16;
            continue;
        }
        // Bit i: byte i starts a unit (an LF too); a four-byte lead starts two.
        const unsigned starts = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(-65))));
        const unsigned fours = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17)), _mm_cmplt_epi8(v, zero))));
        n.units += BitCount16(starts) + BitCount16(fours);
        n.pairs += BitCount16(fours);
        unsigned from = 0; // bits of the line begun in this block
        for (; lf; lf &= lf - 1) {
            const unsigned upTo = (lf & -lf) - 1; // the bytes before this LF
            const unsigned part = upTo & ~from;
            run += BitCount16(starts & part) + BitCount16(fours & part);
            lineEnds();
            from = upTo | (lf & -lf);
        }
        run += BitCount16(starts & ~from & 0xFFFF) + BitCount16(fours & ~from & 0xFFFF);
    }
#endif
    for (; p < end; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (u == '\n') {
            lineEnds();
            ++n.units;
            continue;
        }
        const int units = ((u & 0xC0) != 0x80) + (u >= 0xF0);
        run += units;
        n.units += units;
        n.pairs += u >= 0xF0;
    }
    n.tail = run;
    if (n.breaks == 0)
        n.head = run;
    return n;
}

// The UTF-16 units of valid UTF-8: one per byte that starts a code point, and one more for each
// that starts a four-byte one (a surrogate pair).
qsizetype Utf8Units(QByteArrayView bytes) {
    return CountUtf8(bytes).units;
}

// Finds a needle of ASCII units in valid UTF-8 on its bytes, without decoding it: each unit of
// a match is then one byte. That holds for a case-insensitive search too unless the text has a
// character outside ASCII that folds to a letter inside it (the Kelvin sign to k, ...): such a
// text is left to be searched as units.
class AsciiFinder {
public:
    static constexpr qsizetype Unfit = -2;

    AsciiFinder(QStringView needle, Qt::CaseSensitivity cs)
        : m_fold(cs == Qt::CaseInsensitive), m_usable(!needle.isEmpty()) {
        for (const QChar u : needle) {
            m_usable = m_usable && u.unicode() < 0x80;
            m_needle += char(m_fold ? Fold(u.unicode()) : u.unicode());
        }
        if (!m_usable)
            return;
        m_first = m_needle.front();
        m_other = m_fold && m_first >= 'a' && m_first <= 'z' ? char(m_first - 32) : m_first;
        if (m_fold) {
            static const std::vector<QByteArray> foldToAscii = [] {
                std::vector<QByteArray> found;
                for (char32_t u = 0x80; u < 0x10000; ++u)
                    if (!QChar::isSurrogate(u) && QChar::toCaseFolded(u) < 0x80)
                        found.push_back(QString(QChar(char16_t(u))).toUtf8());
                return found;
            }();
            m_special = &foldToAscii;
            for (const QByteArray& seq : foldToAscii)
                if (std::find(m_leads.begin(), m_leads.end(), seq.front()) == m_leads.end())
                    m_leads.push_back(seq.front());
        }
    }

    bool Usable() const { return m_usable; }

    // The byte offset of the first match; -1 when none, Unfit when the text must be searched
    // as units.
    qsizetype IndexIn(QByteArrayView hay) const {
        const qsizetype n = m_needle.size();
        const char* const p = hay.data();
        auto matchesAt = [&](qsizetype at) {
            if (at > hay.size() - n)
                return false;
            for (qsizetype k = 1; k < n; ++k)
                if ((m_fold ? Fold(static_cast<unsigned char>(p[at + k])) : p[at + k]) !=
                    m_needle[k])
                    return false;
            return true;
        };
        // A byte that may begin a character folding into ASCII: is it one?
        auto special = [&](qsizetype at) {
            return std::any_of(m_special->begin(), m_special->end(), [&](const QByteArray& seq) {
                return hay.sliced(at).startsWith(seq);
            });
        };
        // Each byte is one of: the needle's first (either case), a lead byte of a character
        // folding into ASCII, or neither.
        auto look = [&](qsizetype at) -> qsizetype {
            if ((p[at] == m_first || p[at] == m_other) && matchesAt(at))
                return at;
            if (std::find(m_leads.begin(), m_leads.end(), p[at]) != m_leads.end() && special(at))
                return Unfit;
            return -1;
        };
        qsizetype i = 0;
#ifdef __SSE2__
        const __m128i a = _mm_set1_epi8(m_first);
        const __m128i b = _mm_set1_epi8(m_other);
        __m128i leads[4];
        const std::size_t leadCount = std::min<std::size_t>(m_leads.size(), std::size(leads));
        for (std::size_t k = 0; k < leadCount; ++k)
            leads[k] = _mm_set1_epi8(m_leads[k]);
        if (m_leads.size() <= std::size(leads)) {
            for (; i + 16 <= hay.size(); i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b));
                for (std::size_t k = 0; k < leadCount; ++k)
                    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, leads[k]));
                for (unsigned mask = unsigned(_mm_movemask_epi8(hit)); mask; mask &= mask - 1)
                    if (const qsizetype found = look(i + std::countr_zero(mask)); found != -1)
                        return found;
            }
        }
#endif
        for (; i < hay.size(); ++i)
            if (const qsizetype found = look(i); found != -1)
                return found;
        return -1;
    }

private:
    static char Fold(unsigned c) {
        return char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }

    QByteArray m_needle;
    bool m_fold;
    bool m_usable;
    char m_first = 0;
    char m_other = 0;
    const std::vector<QByteArray>* m_special = nullptr;
    std::vector<char> m_leads;
};

// The unit at index `unit` of valid UTF-8 that holds more units than that.
char16_t Utf8UnitAt(QByteArrayView bytes, qsizetype unit) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (;;) {
        const unsigned lead = *p;
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const qsizetype width = length == 4 ? 2 : 1;
        if (unit < width) {
            char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
            for (int i = 1; i < length; ++i)
                cp = cp << 6 | (p[i] & 0x3F);
            if (length < 4)
                return char16_t(cp);
            return unit == 0 ? QChar::highSurrogate(cp) : QChar::lowSurrogate(cp);
        }
        unit -= width;
        p += length;
    }
}

// The decoder is stateless, as a chunk holds whole code points, and keeps a U+FEFF at the start
// of a chunk: it is text there, not a byte-order mark.
void DecodeInto(QByteArrayView utf8, qsizetype units, QString& out) {
    out.resize(units);
    static thread_local QStringDecoder decoder(QStringDecoder::Utf8,
                                               QStringDecoder::Flag::Stateless |
                                                   QStringDecoder::Flag::ConvertInitialBom);
    [[maybe_unused]] const QChar* end = decoder.appendToBuffer(out.data(), utf8);
    assert(end == out.constData() + units);
}

// The units of valid UTF-8 from the code point at or after byte `from`: the first `count` of
// them, or all when count is negative.
QString ColdUnits(QByteArrayView utf8, qsizetype from, qsizetype count) {
    while (from < utf8.size() && (static_cast<unsigned char>(utf8[from]) & 0xC0) == 0x80)
        ++from;
    QByteArrayView bytes = utf8.sliced(from);
    if (count >= 0) {
        // Four bytes a unit at most; the cut moves back to the start of a code point.
        qsizetype end = std::min(bytes.size(), 4 * count + 4);
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        bytes = bytes.first(end);
    }
    QString units;
    DecodeInto(bytes, Utf8Units(bytes), units);
    return count >= 0 ? units.first(std::min(count, units.size())) : units;
}

} // namespace

QStringView TextBuffer::CachedUnitsOf(const Chunk& c) const {
    if (!c.IsCold())
        return c.text;
    if (m_decoded.bytes != c.cold.data() || m_decoded.size != c.cold.size() ||
        m_decoded.revision != m_revision) {
        DecodeInto(c.cold, c.coldUnits, m_decoded.units);
        m_decoded.bytes = c.cold.data();
        m_decoded.size = c.cold.size();
        m_decoded.revision = m_revision;
    }
    return m_decoded.units;
}

// The units of a chunk: its own when warm, else decoded into scratch.
QStringView TextBuffer::UnitsOf(const Chunk& c, QString& scratch) {
    if (!c.IsCold())
        return c.text;
    DecodeInto(c.cold, c.coldUnits, scratch);
    return scratch;
}

char16_t TextBuffer::LastUnit(const Chunk& c) {
    if (!c.IsCold())
        return c.text.isEmpty() ? char16_t(0) : c.text.back().unicode();
    // Back to the start of the last code point.
    qsizetype i = c.cold.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(c.cold[i]) & 0xC0) == 0x80)
        --i;
    const QByteArrayView last = QByteArrayView(c.cold).sliced(i);
    return Utf8UnitAt(last, Utf8Units(last) - 1);
}

char16_t TextBuffer::UnitBefore(const std::vector<Chunk>& chunks, std::size_t chunk) {
    return chunk > 0 ? LastUnit(chunks[chunk - 1]) : char16_t(0);
}

void TextBuffer::Warm(Chunk& c) {
    if (!c.IsCold())
        return;
    DecodeInto(c.cold, c.coldUnits, c.text);
    c.cold = {};
    c.block.reset();
    c.coldUnits = 0;
}

// Appends text to the last of chunks, starting a new chunk whenever one reaches the target size.
// Returns the breaks appended.
qsizetype TextBuffer::Fill(std::vector<Chunk>& chunks, QStringView text,
                           std::span<const LineEnd> ends) {
    std::size_t e = 0;
    while (!text.isEmpty()) {
        if (chunks.back().IsCold() || chunks.back().text.size() >= ChunkTarget)
            chunks.emplace_back();
        Chunk& c = chunks.back();
        if (c.text.isEmpty())
            c.text.reserve(ChunkTarget);
        const qsizetype take = std::min(text.size(), ChunkTarget - c.text.size());
        const QStringView piece = text.first(take);
        const std::size_t n = std::size_t(CountBreaks(piece));
        c.pairs += CountPairs(piece, c.text.isEmpty() ? UnitBefore(chunks, chunks.size() - 1)
                                                      : c.text.back().unicode());
        c.text.append(piece);
        c.ends.insert(c.ends.end(), ends.begin() + std::ptrdiff_t(e),
                      ends.begin() + std::ptrdiff_t(e + n));
        e += n;
        text = text.sliced(take);
    }
    return qsizetype(e);
}

// One change as undo sees it: at pos, removed was taken out and inserted put in.
struct TextBuffer::Edit {
    qsizetype pos = 0;
    QString removed;
    std::vector<LineEnd> removedEnds;
    QString inserted;
    std::vector<LineEnd> insertedEnds;
    // Only the line ends changed: the ends of every break of the text, before and after.
    bool lineEndsOnly = false;
    // Edits of one ReplaceMany share a number and are undone and redone together; pos is then
    // the position before any of them.
    int batch = 0;
};

struct TextBuffer::BatchOp {
    qsizetype pos = 0;
    qsizetype length = 0;
    QString text;
    std::span<const LineEnd> ends;
};

struct TextBuffer::Step {
    std::vector<Edit> edits;
};

// Prefix sums over the chunks, updated in O(log n).
class TextBuffer::Fenwick {
public:
    void Build(const std::vector<qsizetype>& values) {
        m_tree.assign(values.size() + 1, 0);
        for (std::size_t i = 1; i <= values.size(); ++i) {
            m_tree[i] += values[i - 1];
            const std::size_t parent = i + (i & -i);
            if (parent <= values.size())
                m_tree[parent] += m_tree[i];
        }
    }
    void Add(std::size_t index, qsizetype delta) {
        for (std::size_t i = index + 1; i < m_tree.size(); i += i & -i)
            m_tree[i] += delta;
    }
    // The sum of the first count values.
    qsizetype Prefix(std::size_t count) const {
        qsizetype sum = 0;
        for (std::size_t i = count; i > 0; i -= i & -i)
            sum += m_tree[i];
        return sum;
    }
    // How many leading values add up to no more than target; target keeps the rest.
    std::size_t Search(qsizetype& target) const {
        const std::size_t n = m_tree.size() - 1;
        std::size_t index = 0;
        for (std::size_t step = std::bit_floor(std::max<std::size_t>(n, 1)); step > 0; step >>= 1) {
            if (index + step <= n && m_tree[index + step] <= target) {
                index += step;
                target -= m_tree[index];
            }
        }
        return index;
    }

private:
    std::vector<qsizetype> m_tree;
};

TextBuffer::TextBuffer()
    : m_units(std::make_unique<Fenwick>()), m_breakTree(std::make_unique<Fenwick>()),
      m_pairTree(std::make_unique<Fenwick>()) {
    m_chunks.emplace_back();
    RebuildTrees();
}

TextBuffer::~TextBuffer() = default;

// --- Chunks ------------------------------------------------------------------------------------

void TextBuffer::RebuildTrees() {
    std::vector<qsizetype> units(m_chunks.size());
    std::vector<qsizetype> breaks(m_chunks.size());
    std::vector<qsizetype> pairs(m_chunks.size());
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
        units[i] = m_chunks[i].Size();
        breaks[i] = qsizetype(m_chunks[i].ends.size());
        pairs[i] = m_chunks[i].pairs;
    }
    m_units->Build(units);
    m_breakTree->Build(breaks);
    m_pairTree->Build(pairs);
}

// Counts the pairs of chunks [from, to] afresh after their text changed, and of the chunk after
// them, whose first unit may pair with a new unit in front of it. The tree follows unless it is
// about to be rebuilt.
void TextBuffer::RecountPairs(std::size_t from, std::size_t to, bool updateTree) {
    to = std::min(to + 1, m_chunks.size() - 1);
    for (std::size_t i = from; i <= to; ++i) {
        Chunk& c = m_chunks[i];
        if (c.IsCold())
            continue; // whole code points: what lies before cannot pair with its first unit
        const qsizetype pairs = CountPairs(c.text, UnitBefore(m_chunks, i));
        if (updateTree)
            m_pairTree->Add(i, pairs - c.pairs);
        c.pairs = pairs;
    }
}

void TextBuffer::ChunkChanged(qsizetype chunk, qsizetype units, qsizetype breaks) {
    m_units->Add(std::size_t(chunk), units);
    m_breakTree->Add(std::size_t(chunk), breaks);
    m_length += units;
    m_breaks += breaks;
}

qsizetype TextBuffer::ChunkAt(qsizetype pos, qsizetype* offset) const {
    qsizetype rest = pos;
    std::size_t chunk = m_units->Search(rest);
    if (chunk >= m_chunks.size()) { // the very end
        chunk = m_chunks.size() - 1;
        rest = m_chunks[chunk].Size();
    }
    *offset = rest;
    return qsizetype(chunk);
}

qsizetype TextBuffer::ChunkOfBreak(qsizetype breakIndex, qsizetype* breaksBefore) const {
    qsizetype rest = breakIndex;
    const std::size_t chunk = m_breakTree->Search(rest);
    *breaksBefore = breakIndex - rest;
    return qsizetype(chunk);
}

qsizetype TextBuffer::ChunkStart(qsizetype chunk) const {
    return m_units->Prefix(std::size_t(chunk));
}

// --- Reading -----------------------------------------------------------------------------------

char16_t TextBuffer::At(qsizetype pos) const {
    if (pos < 0 || pos >= m_length)
        return 0;
    qsizetype offset = 0;
    const Chunk& c = m_chunks[std::size_t(ChunkAt(pos, &offset))];
    if (!c.IsCold())
        return c.text.utf16()[offset];
    if (c.coldUnits == c.cold.size()) // ASCII
        return char16_t(c.cold[offset]);
    return CachedUnitsOf(c)[offset].unicode();
}

// Calls visit(chunk, offset, count) for the pieces of consecutive chunks that cover the range.
template <typename Visit>
void TextBuffer::WalkChunks(qsizetype pos, qsizetype length, Visit visit) const {
    pos = std::clamp<qsizetype>(pos, 0, m_length);
    length = std::clamp<qsizetype>(length, 0, m_length - pos);
    if (length == 0)
        return;
    qsizetype offset = 0;
    std::size_t chunk = std::size_t(ChunkAt(pos, &offset));
    for (; length > 0 && chunk < m_chunks.size(); ++chunk, offset = 0) {
        const Chunk& c = m_chunks[chunk];
        const qsizetype take = std::min(length, c.Size() - offset);
        if (take <= 0)
            continue;
        visit(c, offset, take);
        length -= take;
    }
}

void TextBuffer::ForEachSegment(
    qsizetype pos, qsizetype length,
    const std::function<void(QStringView, std::span<const LineEnd>)>& visit) const {
    QString scratch;
    WalkChunks(pos, length, [&](const Chunk& c, qsizetype offset, qsizetype take) {
        const QStringView units = UnitsOf(c, scratch);
        const QStringView view = units.sliced(offset, take);
        const qsizetype firstEnd = CountBreaks(units.first(offset));
        visit(view, std::span<const LineEnd>(c.ends).subspan(std::size_t(firstEnd),
                                                             std::size_t(CountBreaks(view))));
    });
}

void TextBuffer::ForEachSegment(qsizetype pos, qsizetype length,
                                const std::function<void(QStringView)>& visit) const {
    QString scratch;
    WalkChunks(pos, length, [&](const Chunk& c, qsizetype offset, qsizetype take) {
        visit(UnitsOf(c, scratch).sliced(offset, take));
    });
}

void TextBuffer::ForEachPiece(
    const std::function<void(QStringView, std::span<const LineEnd>)>& units,
    const std::function<void(QByteArrayView, qsizetype, std::span<const LineEnd>)>& utf8) const {
    for (const Chunk& c : m_chunks) {
        if (c.IsCold())
            utf8(c.cold, c.coldUnits, c.ends);
        else if (!c.text.isEmpty())
            units(c.text, c.ends);
    }
}

QString TextBuffer::Read(qsizetype pos, qsizetype length) const {
    QString out;
    pos = std::clamp<qsizetype>(pos, 0, m_length);
    out.reserve(std::clamp<qsizetype>(length, 0, m_length - pos));
    WalkChunks(pos, length, [&](const Chunk& c, qsizetype offset, qsizetype take) {
        out.append(CachedUnitsOf(c).sliced(offset, take));
    });
    return out;
}

qsizetype TextBuffer::LineStart(qsizetype line) const {
    if (line <= 0)
        return 0;
    if (line > m_breaks)
        return m_length;
    qsizetype before = 0;
    const qsizetype chunk = ChunkOfBreak(line - 1, &before);
    return ChunkStart(chunk) +
           NthBreak(CachedUnitsOf(m_chunks[std::size_t(chunk)]), line - 1 - before) + 1;
}

qsizetype TextBuffer::LineLength(qsizetype line) const {
    if (line < 0 || line > m_breaks)
        return 0;
    const qsizetype start = LineStart(line);
    return (line == m_breaks ? m_length : LineStart(line + 1) - 1) - start;
}

qsizetype TextBuffer::LineOfPosition(qsizetype pos) const {
    pos = std::clamp<qsizetype>(pos, 0, m_length);
    qsizetype offset = 0;
    const qsizetype chunk = ChunkAt(pos, &offset);
    return m_breakTree->Prefix(std::size_t(chunk)) +
           CountBreaks(CachedUnitsOf(m_chunks[std::size_t(chunk)]).first(offset));
}

qsizetype TextBuffer::PairsBefore(qsizetype pos) const {
    qsizetype offset = 0;
    const std::size_t chunk = std::size_t(ChunkAt(pos, &offset));
    return m_pairTree->Prefix(chunk) +
           CountPairs(CachedUnitsOf(m_chunks[chunk]).first(offset), UnitBefore(m_chunks, chunk));
}

qsizetype TextBuffer::Characters(qsizetype from, qsizetype to) const {
    from = std::clamp<qsizetype>(from, 0, m_length);
    to = std::clamp<qsizetype>(to, from, m_length);
    return to - from - (PairsBefore(to) - PairsBefore(from));
}

LineEnd TextBuffer::LineEndOf(qsizetype line) const {
    if (line < 0 || line >= m_breaks)
        return m_defaultEnd;
    qsizetype before = 0;
    const qsizetype chunk = ChunkOfBreak(line, &before);
    return m_chunks[std::size_t(chunk)].ends[std::size_t(line - before)];
}

// --- Raw edits (no undo, no notice) ------------------------------------------------------------

void TextBuffer::RawInsert(qsizetype pos, QStringView text, std::span<const LineEnd> ends) {
    if (text.isEmpty())
        return;
    qsizetype offset = 0;
    const qsizetype index = ChunkAt(pos, &offset);
    Chunk& c = m_chunks[std::size_t(index)];
    Warm(c);
    const qsizetype endsBefore = CountBreaks(QStringView(c.text).first(offset));
    c.text.insert(offset, text);
    c.ends.insert(c.ends.begin() + endsBefore, ends.begin(), ends.end());
    ChunkChanged(index, text.size(), qsizetype(ends.size()));
    if (c.text.size() <= ChunkMax) {
        RecountPairs(std::size_t(index), std::size_t(index), true);
        return;
    }

    // Too big: cut it into pieces of the target size.
    std::vector<Chunk> pieces;
    QStringView rest = c.text;
    std::size_t endIndex = 0;
    while (!rest.isEmpty()) {
        const qsizetype take = std::min(rest.size(), ChunkTarget);
        Chunk piece;
        piece.text = rest.first(take).toString();
        const std::size_t n = std::size_t(CountBreaks(piece.text));
        piece.ends.assign(c.ends.begin() + std::ptrdiff_t(endIndex),
                          c.ends.begin() + std::ptrdiff_t(endIndex + n));
        endIndex += n;
        pieces.push_back(std::move(piece));
        rest = rest.sliced(take);
    }
    const std::size_t count = pieces.size();
    m_chunks.erase(m_chunks.begin() + index);
    m_chunks.insert(m_chunks.begin() + index, std::make_move_iterator(pieces.begin()),
                    std::make_move_iterator(pieces.end()));
    RecountPairs(std::size_t(index), std::size_t(index) + count - 1, false);
    RebuildTrees();
}

void TextBuffer::RawRemove(qsizetype pos, qsizetype length, QString* text,
                           std::vector<LineEnd>* ends) {
    if (length <= 0)
        return;
    qsizetype offset = 0;
    const qsizetype first = ChunkAt(pos, &offset);
    std::size_t index = std::size_t(first);
    bool structural = false;
    while (length > 0 && index < m_chunks.size()) {
        Chunk& c = m_chunks[index];
        const qsizetype take = std::min(length, c.Size() - offset);
        if (take > 0) {
            Warm(c);
            const QStringView gone = QStringView(c.text).sliced(offset, take);
            const qsizetype endsBefore = CountBreaks(QStringView(c.text).first(offset));
            const qsizetype endsGone = CountBreaks(gone);
            if (text)
                text->append(gone);
            const auto from = c.ends.begin() + endsBefore;
            if (ends)
                ends->insert(ends->end(), from, from + endsGone);
            c.ends.erase(from, from + endsGone);
            c.text.remove(offset, take);
            ChunkChanged(qsizetype(index), -take, -endsGone);
            length -= take;
            structural = structural || c.text.isEmpty();
        }
        ++index;
        offset = 0;
    }
    // Drop emptied chunks, and let a small leftover merge with its neighbour.
    if (structural) {
        std::erase_if(m_chunks, [](const Chunk& c) { return c.Empty(); });
        if (m_chunks.empty())
            m_chunks.emplace_back();
    }
    const std::size_t at = std::min<std::size_t>(std::size_t(first), m_chunks.size() - 1);
    for (std::size_t i : {at, at > 0 ? at - 1 : at}) {
        if (i + 1 >= m_chunks.size())
            continue;
        Chunk& a = m_chunks[i];
        Chunk& b = m_chunks[i + 1];
        if ((a.Size() < ChunkMin || b.Size() < ChunkMin) && a.Size() + b.Size() <= ChunkMax) {
            Warm(a);
            Warm(b);
            a.text.append(b.text);
            a.ends.insert(a.ends.end(), b.ends.begin(), b.ends.end());
            m_chunks.erase(m_chunks.begin() + std::ptrdiff_t(i + 1));
            structural = true;
            break;
        }
    }
    if (structural) {
        // What is left of the edit lies in the chunks about where it began.
        const std::size_t near = std::min<std::size_t>(std::size_t(first), m_chunks.size() - 1);
        RecountPairs(near > 0 ? near - 1 : 0, near + 1, false);
        RebuildTrees();
    } else {
        RecountPairs(std::size_t(first), index - 1, true);
    }
}

void TextBuffer::Normalize(QStringView text, LineEnd end, QString& out,
                           std::vector<LineEnd>& ends) const {
    out.resize(text.size());
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const char16_t* p = text.utf16();
    const char16_t* const stop = p + text.size();
    while (p < stop) {
        const char16_t c = *p++;
        if (c == u'\r') {
            if (p < stop && *p == u'\n')
                ++p;
            *o++ = u'\n';
            ends.push_back(end);
        } else if (c == u'\n') {
            *o++ = u'\n';
            ends.push_back(end);
        } else if (c == QChar::ParagraphSeparator) {
            *o++ = u'\n';
            ends.push_back(LineEnd::Paragraph);
        } else {
            *o++ = c;
        }
    }
    out.truncate(o - reinterpret_cast<char16_t*>(out.data()));
}

// --- Edits -------------------------------------------------------------------------------------

qsizetype TextBuffer::Insert(qsizetype pos, QStringView text, bool mergeTyping) {
    return Change(pos, 0, text, mergeTyping);
}

qsizetype TextBuffer::Remove(qsizetype pos, qsizetype length) {
    return Change(pos, length, {}, false);
}

qsizetype TextBuffer::Replace(qsizetype pos, qsizetype length, QStringView text) {
    return Change(pos, length, text, false);
}

bool TextBuffer::Replace(qsizetype pos, qsizetype length, QStringView text,
                         std::span<const LineEnd> ends) {
    if (CountBreaks(text) != qsizetype(ends.size()) || text.contains(u'\r') ||
        text.contains(QChar::ParagraphSeparator))
        return false;
    pos = std::clamp<qsizetype>(pos, 0, m_length);
    length = std::clamp<qsizetype>(length, 0, m_length - pos);
    if (length > 0 || !text.isEmpty())
        Apply(pos, length, text, ends, false);
    return true;
}

qsizetype TextBuffer::Change(qsizetype pos, qsizetype length, QStringView text, bool mergeTyping) {
    pos = std::clamp<qsizetype>(pos, 0, m_length);
    length = std::clamp<qsizetype>(length, 0, m_length - pos);
    if (length == 0 && text.isEmpty())
        return pos;
    QString normal;
    std::vector<LineEnd> ends;
    Normalize(text, LineEndOf(LineOfPosition(pos)), normal, ends);
    Apply(pos, length, normal, ends, mergeTyping);
    return pos + normal.size();
}

void TextBuffer::Apply(qsizetype pos, qsizetype removeLength, QStringView text,
                       std::span<const LineEnd> ends, bool mergeTyping) {
    TextChange change;
    change.position = pos;
    change.removed = removeLength;
    change.inserted = text.size();
    change.firstLine = LineOfPosition(pos);
    Edit edit;
    edit.pos = pos;
    RawRemove(pos, removeLength, &edit.removed, &edit.removedEnds);
    change.removedText = edit.removed;
    RawInsert(pos, text, ends);
    edit.inserted = text.toString();
    edit.insertedEnds.assign(ends.begin(), ends.end());
    change.linesAdded = qsizetype(edit.insertedEnds.size()) - qsizetype(edit.removedEnds.size());
    Record(std::move(edit), mergeTyping);
    Notify(change);
}

// Whether the typed unit c may join a typing step whose last unit was previous.
static bool JoinsTyping(char16_t previous, char16_t c) {
    if (c == u'\n')
        return false;
    const bool space = QChar::isSpace(c);
    return space || !QChar::isSpace(previous);
}

void TextBuffer::Record(Edit edit, bool mergeTyping) {
    const bool typed = mergeTyping && edit.removed.isEmpty() && edit.inserted.size() <= 2 &&
                       !edit.inserted.isEmpty();
    if (m_transactionDepth == 0 && typed && m_typingOpen && m_done == m_history.size() &&
        m_savePoint != std::ptrdiff_t(m_done) && !m_history.empty()) {
        Edit& last = m_history.back().edits.back();
        if (last.removed.isEmpty() && last.pos + last.inserted.size() == edit.pos &&
            JoinsTyping(last.inserted.back().unicode(), edit.inserted.front().unicode())) {
            last.inserted += edit.inserted;
            last.insertedEnds.insert(last.insertedEnds.end(), edit.insertedEnds.begin(),
                                     edit.insertedEnds.end());
            return;
        }
    }
    m_typingOpen = typed && m_transactionDepth == 0;
    if (m_transactionDepth > 0 && m_transactionOpened) {
        m_history.back().edits.push_back(std::move(edit));
        return;
    }
    // A new step: whatever could be redone is gone, and the save point with it if it lay there.
    m_history.resize(m_done);
    if (m_savePoint > std::ptrdiff_t(m_done))
        m_savePoint = -1;
    m_history.push_back(Step{});
    m_history.back().edits.push_back(std::move(edit));
    ++m_done;
    if (m_transactionDepth > 0)
        m_transactionOpened = true;
    else
        TrimHistory();
}

void TextBuffer::TrimHistory() {
    const std::size_t limit = std::size_t(std::max(m_undoLimit, 0));
    if (m_history.size() <= limit)
        return;
    const std::size_t drop = m_history.size() - limit;
    m_history.erase(m_history.begin(), m_history.begin() + std::ptrdiff_t(drop));
    m_done -= std::min(drop, m_done);
    if (m_savePoint >= 0)
        m_savePoint = m_savePoint >= std::ptrdiff_t(drop) ? m_savePoint - std::ptrdiff_t(drop) : -1;
}

void TextBuffer::BeginTransaction() {
    if (m_transactionDepth++ == 0) {
        m_transactionOpened = false;
        m_typingOpen = false;
    }
}

void TextBuffer::EndTransaction() {
    if (m_transactionDepth == 0)
        return;
    if (--m_transactionDepth == 0) {
        m_transactionOpened = false;
        TrimHistory();
    }
}

void TextBuffer::Notify(const TextChange& change) {
    ++m_revision;
    // A listener may unsubscribe itself; walk a copy of the ids.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners)
        listener(change);
}

// --- Many edits at once ------------------------------------------------------------------------

// Rebuilds the chunk array in one pass: untouched chunks move over as they are, touched ones are
// copied with their edits into fresh chunks of the target size.
void TextBuffer::RawBatch(std::span<const BatchOp> ops, std::vector<Edit>* record) {
    // The last chunk of out is the one in the making.
    std::vector<Chunk> out;
    out.reserve(m_chunks.size() + 16);
    out.emplace_back();
    auto put = [&](QStringView text, std::span<const LineEnd> ends) { Fill(out, text, ends); };

    std::size_t ci = 0; // the old chunk, the offset in it and the breaks before that offset
    qsizetype co = 0;
    std::size_t eo = 0;
    qsizetype dp = 0;       // position in the old text
    char16_t oldBefore = 0; // the old text's unit before chunk ci
    auto walk = [&](qsizetype target, Edit* capture) {
        while (dp < target && ci < m_chunks.size()) {
            Chunk& c = m_chunks[ci];
            const qsizetype size = c.Size();
            const qsizetype n = std::min(size - co, target - dp);
            const char16_t lastUnit = LastUnit(c);
            if (!capture && co == 0 && n == size) {
                // A whole chunk, warm or cold: moved, or joined to a small piece in the making.
                // Its first unit may pair with another unit in front of it now.
                Chunk& last = out.back();
                const char16_t before =
                    last.Empty() ? UnitBefore(out, out.size() - 1) : LastUnit(last);
                const char16_t first =
                    c.IsCold() ? Utf8UnitAt(c.cold, 0) : c.text.front().unicode();
                c.pairs += qsizetype(IsHigh(before) && IsLow(first)) -
                           qsizetype(IsHigh(oldBefore) && IsLow(first));
                if (last.Empty()) {
                    last = std::move(c);
                } else if (!last.IsCold() && !c.IsCold() && last.text.size() + n <= ChunkMax) {
                    last.text.append(c.text);
                    last.ends.insert(last.ends.end(), c.ends.begin(), c.ends.end());
                    last.pairs += c.pairs;
                } else {
                    out.push_back(std::move(c));
                }
            } else {
                Warm(c); // the pieces around the edit are copied into warm chunks anyway
                const QStringView piece = QStringView(c.text).sliced(co, n);
                const std::size_t k = std::size_t(CountBreaks(piece));
                const std::span<const LineEnd> ends(c.ends.data() + eo, k);
                if (capture) {
                    capture->removed.append(piece);
                    capture->removedEnds.insert(capture->removedEnds.end(), ends.begin(),
                                                ends.end());
                } else {
                    put(piece, ends);
                }
                eo += k;
            }
            co += n;
            dp += n;
            if (co == size) {
                ++ci;
                co = 0;
                eo = 0;
                oldBefore = lastUnit;
            }
        }
    };

    qsizetype delta = 0;
    qsizetype breaks = 0;
    for (const BatchOp& op : ops) {
        walk(op.pos, nullptr);
        Edit* edit = nullptr;
        if (record) {
            record->emplace_back();
            edit = &record->back();
            edit->pos = op.pos;
        }
        Edit scratch;
        walk(op.pos + op.length, edit ? edit : &scratch);
        const Edit& gone = edit ? *edit : scratch;
        breaks += qsizetype(op.ends.size()) - qsizetype(gone.removedEnds.size());
        delta += op.text.size() - op.length;
        put(op.text, op.ends);
        if (edit) {
            edit->inserted = op.text;
            edit->insertedEnds.assign(op.ends.begin(), op.ends.end());
        }
    }
    walk(m_length, nullptr);
    if (out.size() > 1 && out.back().Empty())
        out.pop_back();
    m_chunks = std::move(out);
    m_length += delta;
    m_breaks += breaks;
    RebuildTrees();
}

TextChange TextBuffer::ApplyBatch(std::span<const BatchOp> ops, std::vector<Edit>* record) {
    TextChange change;
    change.position = ops.front().pos;
    change.firstLine = LineOfPosition(change.position);
    const qsizetype oldEnd = ops.back().pos + ops.back().length;
    const qsizetype breaksBefore = m_breaks;
    const qsizetype lengthBefore = m_length;
    RawBatch(ops, record);
    change.removed = oldEnd - change.position;
    change.inserted = change.removed + (m_length - lengthBefore);
    change.linesAdded = m_breaks - breaksBefore;
    return change;
}

void TextBuffer::ReplaceMany(std::span<const Replacement> replacements) {
    if (replacements.empty())
        return;
    // Normalized texts first: each break takes the line end of the line it lands in.
    std::vector<QString> texts(replacements.size());
    std::vector<std::vector<LineEnd>> ends(replacements.size());
    std::vector<BatchOp> ops(replacements.size());
    qsizetype previousEnd = 0;
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        const Replacement& r = replacements[i];
        const qsizetype pos = std::clamp<qsizetype>(r.pos, previousEnd, m_length);
        const qsizetype length = std::clamp<qsizetype>(r.length, 0, m_length - pos);
        if (r.text.contains(u'\n') || r.text.contains(u'\r') ||
            r.text.contains(QChar::ParagraphSeparator))
            Normalize(r.text, LineEndOf(LineOfPosition(pos)), texts[i], ends[i]);
        else
            texts[i] = r.text;
        ops[i] = {pos, length, texts[i], ends[i]};
        previousEnd = pos + length;
    }
    CommitBatch(ops);
}

void TextBuffer::CommitBatch(std::span<const BatchOp> ops) {
    std::vector<Edit> record;
    record.reserve(ops.size());
    const TextChange change = ApplyBatch(ops, &record);
    const int batch = m_nextBatch++;
    for (Edit& e : record)
        e.batch = batch;
    // One step: the first edit opens it (or joins the open transaction), the rest follow.
    BeginTransaction();
    Record(std::move(record.front()), false);
    std::vector<Edit>& step = m_history.back().edits;
    step.insert(step.end(), std::make_move_iterator(record.begin() + 1),
                std::make_move_iterator(record.end()));
    EndTransaction();
    // Told only now, as for a single edit, so that a listener sees the step it belongs to (the
    // text no longer at its save point, an undo to be had).
    Notify(change);
}

std::vector<LineEnd> TextBuffer::LineEnds() const {
    std::vector<LineEnd> ends;
    ends.reserve(std::size_t(m_breaks));
    for (const Chunk& c : m_chunks)
        ends.insert(ends.end(), c.ends.begin(), c.ends.end());
    return ends;
}

void TextBuffer::ApplyLineEnds(std::span<const LineEnd> ends) {
    std::size_t at = 0;
    for (Chunk& c : m_chunks) {
        std::copy_n(ends.begin() + std::ptrdiff_t(at), c.ends.size(), c.ends.begin());
        at += c.ends.size();
    }
    TextChange change;
    change.lineEnds = true;
    Notify(change);
}

qsizetype TextBuffer::SetLineEnds(LineEnd end) {
    m_defaultEnd = end;
    qsizetype changed = 0;
    for (const Chunk& c : m_chunks)
        changed +=
            std::count_if(c.ends.begin(), c.ends.end(), [end](LineEnd e) { return e != end; });
    if (changed > 0)
        SetLineEnds(std::vector<LineEnd>(std::size_t(m_breaks), end));
    return changed;
}

bool TextBuffer::SetLineEnds(std::span<const LineEnd> ends) {
    if (qsizetype(ends.size()) != m_breaks)
        return false;
    // The step keeps the old and the new end of every break, a byte each, not the text.
    Edit edit;
    edit.lineEndsOnly = true;
    edit.removedEnds = LineEnds();
    edit.insertedEnds.assign(ends.begin(), ends.end());
    Record(std::move(edit), false);
    ApplyLineEnds(ends);
    return true;
}

// Undoes (or redoes) the edits of one batch, from..to in the step's order, and returns where the
// walk stopped.
template <typename It> It TextBuffer::ReplayBatch(It from, It to, bool undo, qsizetype* caret) {
    const int batch = from->batch;
    It end = from;
    while (end != to && end->batch == batch)
        ++end;
    // Gather them in text order; undo works in the positions after the batch.
    std::vector<const Edit*> edits;
    for (It it = from; it != end; ++it)
        edits.push_back(&*it);
    if (undo) // undo walks the step backwards
        std::reverse(edits.begin(), edits.end());
    std::vector<BatchOp> ops;
    ops.reserve(edits.size());
    qsizetype shift = 0;
    for (const Edit* e : edits) {
        if (undo) {
            ops.push_back({e->pos + shift, e->inserted.size(), e->removed, e->removedEnds});
            shift += e->inserted.size() - e->removed.size();
        } else {
            ops.push_back({e->pos, e->removed.size(), e->inserted, e->insertedEnds});
        }
    }
    Notify(ApplyBatch(ops, nullptr));
    const BatchOp& last = ops.back();
    *caret = last.pos + last.text.size();
    return end;
}

// --- Undo --------------------------------------------------------------------------------------

bool TextBuffer::CanUndo() const {
    return m_transactionDepth == 0 && m_done > 0;
}

bool TextBuffer::CanRedo() const {
    return m_transactionDepth == 0 && m_done < m_history.size();
}

qsizetype TextBuffer::Undo() {
    if (!CanUndo())
        return -1;
    m_typingOpen = false;
    const Step& step = m_history[--m_done];
    qsizetype caret = -1;
    for (auto it = step.edits.rbegin(); it != step.edits.rend();) {
        if (it->batch != 0) {
            it = ReplayBatch(it, step.edits.rend(), true, &caret);
            continue;
        }
        if (it->lineEndsOnly) {
            ApplyLineEnds((it++)->removedEnds);
            continue;
        }
        TextChange change;
        change.position = it->pos;
        change.removed = it->inserted.size();
        change.inserted = it->removed.size();
        change.firstLine = LineOfPosition(it->pos);
        change.linesAdded = qsizetype(it->removedEnds.size()) - qsizetype(it->insertedEnds.size());
        change.removedText = it->inserted;
        RawRemove(it->pos, it->inserted.size(), nullptr, nullptr);
        RawInsert(it->pos, it->removed, it->removedEnds);
        caret = it->pos + it->removed.size();
        Notify(change);
        ++it;
    }
    return caret;
}

qsizetype TextBuffer::Redo() {
    if (!CanRedo())
        return -1;
    m_typingOpen = false;
    const Step& step = m_history[m_done++];
    qsizetype caret = -1;
    for (auto it = step.edits.begin(); it != step.edits.end();) {
        if (it->batch != 0) {
            it = ReplayBatch(it, step.edits.end(), false, &caret);
            continue;
        }
        if (it->lineEndsOnly) {
            ApplyLineEnds((it++)->insertedEnds);
            continue;
        }
        const Edit& e = *it++;
        TextChange change;
        change.position = e.pos;
        change.removed = e.removed.size();
        change.inserted = e.inserted.size();
        change.firstLine = LineOfPosition(e.pos);
        change.linesAdded = qsizetype(e.insertedEnds.size()) - qsizetype(e.removedEnds.size());
        change.removedText = e.removed;
        RawRemove(e.pos, e.removed.size(), nullptr, nullptr);
        RawInsert(e.pos, e.inserted, e.insertedEnds);
        caret = e.pos + e.inserted.size();
        Notify(change);
    }
    return caret;
}

void TextBuffer::SetUndoLimit(int steps) {
    m_undoLimit = std::max(steps, 0);
    TrimHistory();
}

bool TextBuffer::Modified() const {
    return m_savePoint != std::ptrdiff_t(m_done);
}

void TextBuffer::SetSavePoint() {
    m_savePoint = std::ptrdiff_t(m_done);
    m_typingOpen = false;
}

void TextBuffer::SetModified(bool modified) {
    if (modified)
        m_savePoint = -1;
    else
        SetSavePoint();
}

// --- Loading -----------------------------------------------------------------------------------

// A new text without history: nothing to undo, not modified, and one notice that the whole text
// was replaced.
void TextBuffer::Reset(qsizetype removed, qsizetype linesBefore) {
    m_history.clear();
    m_done = 0;
    m_savePoint = 0;
    m_typingOpen = false;
    TextChange change;
    change.removed = removed;
    change.inserted = m_length;
    change.linesAdded = m_breaks - linesBefore;
    change.reset = true;
    Notify(change);
}

void TextBuffer::Clear() {
    const qsizetype removed = m_length;
    const qsizetype lines = m_breaks;
    m_chunks.clear();
    m_chunks.emplace_back();
    m_length = 0;
    m_breaks = 0;
    RebuildTrees();
    Reset(removed, lines);
}

void TextBuffer::Append(QStringView text, std::span<const LineEnd> ends) {
    // Fills chunks to the target size; the trees are brought up to date by FinishLoad.
    m_length += text.size();
    m_breaks += Fill(m_chunks, text, ends);
}

TextBuffer::ColdBlock::ColdBlock() = default;
TextBuffer::ColdBlock::ColdBlock(ColdBlock&&) noexcept = default;
TextBuffer::ColdBlock& TextBuffer::ColdBlock::operator=(ColdBlock&&) noexcept = default;
TextBuffer::ColdBlock::~ColdBlock() = default;

TextBuffer::ColdBlock TextBuffer::CutUtf8(QByteArray block, std::span<const LineEnd> ends) {
    // Kept as it is: the chunks are pieces of it, not copies.
    const auto shared = std::make_shared<const QByteArray>(std::move(block));
    QByteArrayView utf8 = *shared;
    ColdBlock cut;
    std::size_t e = 0;
    while (!utf8.isEmpty()) {
        // A cut never splits a code point: it moves back over continuation bytes.
        qsizetype take = std::min(utf8.size(), ChunkTarget);
        while (take < utf8.size() && take > 0 &&
               (static_cast<unsigned char>(utf8[take]) & 0xC0) == 0x80)
            --take;
        const QByteArrayView piece = utf8.first(take);
        const Utf8Lines n = SummarizeUtf8(piece);
        Chunk& c = cut.m_chunks.emplace_back();
        c.block = shared;
        c.cold = piece;
        c.coldUnits = n.units;
        c.pairs = n.pairs;
        c.ends.assign(ends.begin() + std::ptrdiff_t(e),
                      ends.begin() + std::ptrdiff_t(e + n.breaks));
        e += std::size_t(n.breaks);
        c.coldHead = n.head;
        c.coldLongest = n.longest;
        c.coldTail = n.tail;
        utf8 = utf8.sliced(take);
    }
    return cut;
}

void TextBuffer::AppendUtf8(ColdBlock block) {
    if (block.m_chunks.empty())
        return;
    if (m_chunks.back().Empty())
        m_chunks.pop_back();
    for (Chunk& c : block.m_chunks) {
        m_length += c.coldUnits;
        m_breaks += qsizetype(c.ends.size());
        m_chunks.push_back(std::move(c));
    }
}

void TextBuffer::AppendUtf8(QByteArray block, std::span<const LineEnd> ends) {
    AppendUtf8(CutUtf8(std::move(block), ends));
}

qsizetype TextBuffer::LongestLine() const {
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const Chunk& c : m_chunks) {
        if (c.IsCold()) {
            if (c.ends.empty()) {
                run += c.coldUnits;
            } else {
                longest = std::max({longest, run + c.coldHead, c.coldLongest});
                run = c.coldTail;
            }
            continue;
        }
        const char16_t* p = reinterpret_cast<const char16_t*>(c.text.utf16());
        const char16_t* const end = p + c.text.size();
        for (;;) {
            const char16_t* lf = std::find(p, end, u'\n');
            run += lf - p;
            if (lf == end)
                break;
            longest = std::max(longest, run);
            run = 0;
            p = lf + 1;
        }
    }
    return std::max(longest, run);
}

void TextBuffer::FinishLoad() {
    RebuildTrees();
    Reset(0, 0);
}

void TextBuffer::Adopt(TextBuffer& other) {
    const qsizetype removed = m_length;
    const qsizetype lines = m_breaks;
    std::swap(m_chunks, other.m_chunks);
    std::swap(m_units, other.m_units);
    std::swap(m_breakTree, other.m_breakTree);
    std::swap(m_pairTree, other.m_pairTree);
    std::swap(m_length, other.m_length);
    std::swap(m_breaks, other.m_breaks);
    m_defaultEnd = other.m_defaultEnd;
    other.Clear();
    Reset(removed, lines);
}

void TextBuffer::SetText(QStringView text) {
    Clear();
    QString normal;
    std::vector<LineEnd> ends;
    Normalize(text, m_defaultEnd, normal, ends);
    Append(normal, ends);
    FinishLoad();
}

// --- Find --------------------------------------------------------------------------------------

qsizetype TextBuffer::Find(QStringView needle, qsizetype from, qsizetype to, Qt::CaseSensitivity cs,
                           bool backward) const {
    from = std::clamp<qsizetype>(from, 0, m_length);
    to = std::clamp<qsizetype>(to, from, m_length);
    const qsizetype n = needle.size();
    if (n == 0 || to - from < n)
        return -1;

    if (!backward)
        return FindForward(needle, from, to, cs);

    // Backwards, from the last segment to the first; a match across an edge is looked for in a
    // small window of n - 1 units either side of it.
    struct Segment {
        qsizetype pos;
        const Chunk* chunk;
        qsizetype offset;
        qsizetype take;
    };
    std::vector<Segment> segments;
    qsizetype pos = from;
    WalkChunks(from, to - from, [&](const Chunk& c, qsizetype offset, qsizetype take) {
        segments.push_back({pos, &c, offset, take});
        pos += take;
    });
    QString scratch;
    for (std::size_t i = segments.size(); i-- > 0;) {
        const Segment& here = segments[i];
        if (i + 1 < segments.size()) {
            const qsizetype edge = segments[i + 1].pos;
            const qsizetype before = std::min(here.take, n - 1);
            const QString window =
                Read(edge - before, std::min(before + n - 1, to - edge + before));
            const qsizetype hit = QStringView(window).lastIndexOf(needle, -1, cs);
            if (hit >= 0 && hit < before)
                return edge - before + hit;
        }
        const QStringView view = CachedUnitsOf(*here.chunk).sliced(here.offset, here.take);
        if (const qsizetype hit = view.lastIndexOf(needle, -1, cs); hit >= 0)
            return here.pos + hit;
    }
    return -1;
}

// Walks the chunks from `from` and stops at the first match: the cost is what lies before it.
// A match across the edge into a chunk is looked for in the last n - 1 units before the edge
// joined to the first n - 1 after it.
qsizetype TextBuffer::FindForward(QStringView needle, qsizetype from, qsizetype to,
                                  Qt::CaseSensitivity cs) const {
    const qsizetype n = needle.size();
    const FoldedFinder folded(needle);
    auto indexIn = [&](QStringView hay) {
        return cs == Qt::CaseInsensitive ? folded.IndexIn(hay) : hay.indexOf(needle);
    };
    const AsciiFinder ascii(needle, cs);
    qsizetype offset = 0;
    std::size_t chunk = std::size_t(ChunkAt(from, &offset));
    qsizetype pos = from;
    QString carry; // the last n - 1 units before pos
    QString window;
    for (; pos < to && chunk < m_chunks.size(); ++chunk, offset = 0) {
        const Chunk& c = m_chunks[chunk];
        const qsizetype take = std::min(c.Size() - offset, to - pos);
        if (take <= 0)
            continue;
        // A whole chunk kept as UTF-8 is searched on its bytes where the needle allows it; only
        // its ends are decoded, for matches across its edges.
        const qsizetype at = c.IsCold() && offset == 0 && take == c.Size() && ascii.Usable()
                                 ? ascii.IndexIn(c.cold)
                                 : AsciiFinder::Unfit;
        if (at != AsciiFinder::Unfit) {
            if (!carry.isEmpty()) {
                window = carry;
                window.append(ColdUnits(c.cold, 0, n - 1));
                const qsizetype hit = indexIn(window);
                if (hit >= 0 && hit < carry.size())
                    return pos - carry.size() + hit;
            }
            if (at >= 0)
                return pos + Utf8Units(QByteArrayView(c.cold).first(at));
            carry.append(ColdUnits(c.cold, std::max<qsizetype>(c.cold.size() - 4 * n, 0), -1));
            carry = carry.right(n - 1);
            pos += take;
            continue;
        }
        const QStringView view = CachedUnitsOf(c).sliced(offset, take);
        if (!carry.isEmpty()) {
            window = carry;
            window.append(view.first(std::min(view.size(), n - 1)));
            const qsizetype hit = indexIn(window);
            if (hit >= 0 && hit < carry.size())
                return pos - carry.size() + hit;
        }
        if (const qsizetype hit = indexIn(view); hit >= 0)
            return pos + hit;
        if (view.size() >= n - 1) {
            carry = view.last(n - 1).toString();
        } else {
            carry.append(view);
            carry = carry.right(n - 1);
        }
        pos += take;
    }
    return -1;
}

// --- Observers ---------------------------------------------------------------------------------

int TextBuffer::Subscribe(Listener listener) {
    const int id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void TextBuffer::Unsubscribe(int id) {
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

bool TextBuffer::CheckInvariants() const {
    qsizetype units = 0;
    qsizetype breaks = 0;
    qsizetype pairs = 0;
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
        const Chunk& c = m_chunks[i];
        if (c.IsCold() &&
            (!c.text.isEmpty() || c.coldUnits != Utf8Units(c.cold) || IsLow(Utf8UnitAt(c.cold, 0))))
            return false;
        QString scratch;
        const QStringView text = UnitsOf(c, scratch);
        if (qsizetype(c.ends.size()) != CountBreaks(text) || text.size() > ChunkMax)
            return false;
        if (c.IsCold()) {
            // The lengths of its lines as recorded, counted again on its units.
            const qsizetype first = text.indexOf(u'\n');
            qsizetype longest = 0;
            for (qsizetype from = 0, at; (at = text.indexOf(u'\n', from)) >= 0; from = at + 1)
                longest = std::max(longest, at - from);
            if (c.coldHead != (first < 0 ? text.size() : first) || c.coldLongest != longest ||
                c.coldTail != text.size() - text.lastIndexOf(u'\n') - 1)
                return false;
        }
        if (text.isEmpty() && m_chunks.size() > 1)
            return false;
        if (c.pairs != CountPairs(text, UnitBefore(m_chunks, i)))
            return false;
        if (m_units->Prefix(i) != units || m_breakTree->Prefix(i) != breaks ||
            m_pairTree->Prefix(i) != pairs)
            return false;
        units += c.Size();
        breaks += qsizetype(c.ends.size());
        pairs += c.pairs;
    }
    return units == m_length && breaks == m_breaks;
}
