/*
 * Turns the text buffer's UTF-16 units, or UTF-8 kept from loading, into a file's bytes. Text is
 * split at each '\n', the recorded line end is put in its place, and runs are encoded into one
 * reusable block that goes to the sink whenever the next bytes would not fit. A failed character
 * or sink clears a shared flag that turns later calls into no-ops, so Finish must be called last
 * to settle the result. On top of this sit a save loop that can start again in UTF-8, a dry run
 * that writes nowhere, and a scan that counts and locates the characters an encoding lacks.
 */
#include "TextEncoder.h"

#include "LineBreaks.h"

#include <QChar>

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A 1 in each 16-bit lane: multiplying by a 16-bit mask copies it into all four lanes without a
// carry.
constexpr std::uint64_t EachUnit = 0x0001000100010001;

// Writes the low bytes of the four UTF-16 units in v, as they lay in memory, as four bytes.
inline void Narrow(std::uint64_t v, unsigned char* out) {
    // Two folds squeeze out the zero high bytes: "ABCD" loads as 0x0044004300420041, becomes
    // 0x0000444300004241, then 0x44434241, stored as 41 42 43 44. A unit above 0xFF spoils its own
    // byte and later ones, but not those before it.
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

qsizetype EncodeUtf8(QStringView text, unsigned char* const begin) {
    unsigned char* o = begin;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        // ASCII goes four units at a time, up to the first unit that is not.
        while (end - p >= 4) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            // Keeps the bits that make a unit 0x80 or more. In a little-endian load the first unit
            // is lowest, so the trailing zeros give the count of leading ASCII units: for "ab"
            // then U+00E9 the lowest set bit is 39, and 39 / 16 = 2.
            const std::uint64_t wide = v & (EachUnit * 0xFF80);
            // Four bytes are written even when fewer are ASCII; o advances only past the good
            // ones, so the rest are overwritten.
            Narrow(v, o); // room for four bytes a unit was made
            const int ascii = wide ? std::countr_zero(wide) / 16 : 4;
            p += ascii;
            o += ascii;
            if (wide)
                break;
        }
        if (p == end)
            break;
        // Reached with the unit that stopped the fast loop, or with a tail of under four units;
        // afterwards the outer loop tries the fast path again.
        char32_t c = *p++;
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | c >> 6);
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            // Both halves are consumed here: D83D DE00 becomes U+1F600, written as F0 9F 98 80.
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

QByteArrayView Utf8Of(LineEnd end) {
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

void EncodeUtf16(QStringView text, bool bigEndian, char* out) {
    const char16_t* in = text.utf16();
    // Offset of the high byte within each pair: U+0041 becomes 00 41 in big-endian and 41 00 in
    // little-endian. Surrogates pass through as plain units, so even a lone one survives.
    const int high = bigEndian ? 0 : 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        out[2 * i + high] = char(in[i] >> 8);
        out[2 * i + 1 - high] = char(in[i] & 0xFF);
    }
}

} // namespace

StreamEncoder::StreamEncoder(const TextFileFormat& format, qsizetype blockSize, ByteSink sink)
    : m_encoding(format.encoding), m_sink(std::move(sink)),
      m_block(std::max<qsizetype>(blockSize, 64)), m_out(m_block, Qt::Uninitialized) {
    // Only these two encodings go through the converter; m_gb stays empty for the others, and
    // Units relies on the same split.
    if (m_encoding == TextEncoding::Gb18030 || m_encoding == TextEncoding::Other)
        m_gb.emplace(CharsetOf(m_encoding, format.charset), HostUtf16());
    // The mark waits in the block like other bytes, so an empty text still yields it when Finish
    // hands the block over.
    if (format.bom)
        Bytes(BomOf(m_encoding));
}

// "a\nb" with a CrLf end becomes three runs: "a", "\r\n" and "b". Only the last may hold back a
// high surrogate, since a break follows the others. The line end goes through Run too, so it is
// written in the file's own encoding.
bool StreamEncoder::Put(QStringView text, std::span<const LineEnd> ends) {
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

// The bytes are copied without conversion, so the caller must first check that Encoding() is
// UTF-8, as SaveTextFile does.
bool StreamEncoder::PutUtf8(QByteArrayView utf8, std::span<const LineEnd> ends) {
    if (m_high) // a lone high half before it: nothing here can be its other half
        Run({}, false);
    std::size_t breakIndex = 0;
    while (m_ok) {
        const auto* lf =
            static_cast<const char*>(std::memchr(utf8.data(), '\n', size_t(utf8.size())));
        const QByteArrayView run = lf ? utf8.first(lf - utf8.data()) : utf8;
        // Portions of at most m_block bytes keep Room from growing the block to the size of a
        // large run.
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

bool StreamEncoder::Finish() {
    if (m_high) {
        // With nothing left to pair with, the half is encoded alone: UTF-8 writes U+FFFD, UTF-16
        // keeps it, and Latin-1 fails on it.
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

void StreamEncoder::Run(QStringView run, bool endOfPiece) {
    if (m_high) {
        // Settles the half held from the previous piece before anything new. If this run starts
        // with a low surrogate, the two go out together and that unit is dropped from the run;
        // otherwise, or when a break came first and the run is empty, the high one goes alone.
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

void StreamEncoder::Units(QStringView units) {
    if (!m_ok || !Room(units.size() * MaxBytesPerUnitOf(m_encoding)))
        return;
    // Taken only after Room, which may empty the block or reallocate it.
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
        m_ok = m_gb->Convert(reinterpret_cast<const char*>(units.utf16()), size_t(units.size()) * 2,
                             out, size_t(m_out.size() - m_used), &used,
                             &written) == Iconv::Result::Done;
        m_used += qsizetype(written);
        return;
    }
    case TextEncoding::Latin1: {
        // All units are OR-ed together, so one comparison after the loop finds any high byte:
        // 0x0041 | 0x20AC is 0x20ED, above 0xFF. The cut-off bytes already stored do not matter,
        // because a cleared m_ok keeps Finish from handing them over.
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

void StreamEncoder::Bytes(QByteArrayView bytes) {
    if (Room(bytes.size())) {
        std::memcpy(m_out.data() + m_used, bytes.data(), size_t(bytes.size()));
        m_used += bytes.size();
    }
}

// With a 64-byte block holding 60 bytes, a request for 8 hands over the 60 and starts again at 0.
// A request larger than the whole block grows it, after the old content has gone out.
bool StreamEncoder::Room(qsizetype n) {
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

bool EncodeAll(TextFileFormat& format, bool* fellBackToUtf8, qsizetype blockSize,
               const ByteSink& sink, const std::function<void()>& restart,
               const std::function<void(StreamEncoder&)>& feed) {
    if (fellBackToUtf8)
        *fellBackToUtf8 = false;
    for (;;) {
        // Each attempt gets a fresh encoder, so no held surrogate, converter state or failure
        // carries over. feed therefore runs from the start again and must supply the whole text
        // each time.
        StreamEncoder encoder(format, blockSize, sink);
        feed(encoder);
        if (encoder.Finish())
            return true;
        // UTF-8 is the last resort, so the loop runs at most twice.
        if (encoder.SinkFailed() || format.encoding == TextEncoding::Utf8)
            return false;
        // The caller's format changes before the second attempt has succeeded; SaveTextFile passes
        // a copy and adopts it only after the commit.
        format.encoding = TextEncoding::Utf8;
        format.bom = false;
        format.charset.clear();
        if (fellBackToUtf8)
            *fellBackToUtf8 = true;
        restart();
    }
}

bool CanEncode(const TextBuffer& buffer, const TextFileFormat& format) {
    // UTF-8 and UTF-16 hold every character; the others are tried, writing nowhere.
    if (format.encoding != TextEncoding::Latin1 && format.encoding != TextEncoding::Gb18030 &&
        format.encoding != TextEncoding::Other)
        return true;
    // This sink accepts everything, so a false result can come only from the encoding.
    StreamEncoder encoder(format, TextFileBlockSize, [](const char*, qsizetype) { return true; });
    bool ok = true;
    buffer.ForEachSegment(0, buffer.Length(), [&](QStringView text, std::span<const LineEnd> ends) {
        if (ok)
            ok = encoder.Put(text, ends);
    });
    // Finish is part of the test: a high surrogate ending the text is still held until then.
    return ok && encoder.Finish();
}

// Positions and the count differ in kind: first is an offset in UTF-16 units, while a surrogate
// pair counts as one character, placed at its high half.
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
    // One slot for each 16-bit unit value, so a repeated character costs a lookup instead of a
    // conversion; characters made of pairs are kept in the map.
    std::vector<std::uint8_t> bmp(0x10000, Unknown);
    std::unordered_map<char32_t, bool> astral;
    const auto encodes = [&](const char16_t* units, qsizetype n) {
        char out[64];
        size_t used = 0;
        size_t written = 0;
        // Clears whatever state the previous trial left, including a failed one; the bytes it
        // writes are overwritten by the conversion.
        iconv.Reset(out, sizeof out, &written);
        return iconv.Convert(reinterpret_cast<const char*>(units), size_t(n) * 2, out, sizeof out,
                             &used, &written) == Iconv::Result::Done &&
               used == size_t(n) * 2;
    };
    // Runs on across segments, unlike i, which restarts in each.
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
                // The current unit is not part of that failure and is still judged below: D83D at
                // 5 followed by 'A' at 6 notes only 5.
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
    // The text ended on a high surrogate; pos is already one past it.
    if (high)
        note(false, pos - 1);
    return found;
}
