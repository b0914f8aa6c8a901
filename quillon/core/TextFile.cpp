#include "TextFile.h"

#include "Exception.h"

#include <QChar>
#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tallies line breaks and keeps a per-break record only once a second style turns up, so the
// usual single-style file costs nothing per line.
class BreakLog {
public:
    void Add(LineEnd end) {
        if (m_total == 0)
            m_first = end;
        else if (end != m_first && m_ends.empty())
            m_ends.assign(size_t(m_total), m_first);
        if (!m_ends.empty())
            m_ends.push_back(end);
        ++m_counts[int(end)];
        ++m_total;
    }

    void Into(TextFileFormat& format) {
        format.lineEnds = std::move(m_ends);
        format.lineEnd = LineEnd::Lf; // the native style, for files without any break
        for (LineEnd end : {LineEnd::CrLf, LineEnd::Cr})
            if (m_counts[int(end)] > m_counts[int(format.lineEnd)])
                format.lineEnd = end;
    }

private:
    qsizetype m_counts[4] = {};
    qsizetype m_total = 0;
    LineEnd m_first = LineEnd::Lf;
    std::vector<LineEnd> m_ends;
};

// Consumes the line break at p, if there is one.
template <typename Unit> bool TakeLineBreak(const Unit*& p, const Unit* end, BreakLog& log) {
    if (*p == Unit('\n')) {
        ++p;
        log.Add(LineEnd::Lf);
        return true;
    }
    if (*p != Unit('\r'))
        return false;
    if (++p < end && *p == Unit('\n')) {
        ++p;
        log.Add(LineEnd::CrLf);
    } else {
        log.Add(LineEnd::Cr);
    }
    return true;
}

LineEnd StyleOf(const TextFileFormat& format, size_t breakIndex) {
    return breakIndex < format.lineEnds.size() ? format.lineEnds[breakIndex] : format.lineEnd;
}

// A paragraph separator ends a line as a line break does, and the text area knows it only as a
// break: it becomes '\n', and its place in the break record brings it back on saving.
void FoldParagraphSeparators(DecodedText& doc) {
    std::vector<LineEnd> ends;
    size_t k = 0;
    QString& t = doc.text;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == u'\n') {
            ends.push_back(StyleOf(doc.format, k++));
        } else if (t[i] == QChar::ParagraphSeparator) {
            t[i] = u'\n';
            ends.push_back(LineEnd::Paragraph);
        }
    }
    doc.format.lineEnds = std::move(ends);
}

std::pair<QString, TextFileFormat> UnfoldParagraphSeparators(QStringView text,
                                                             const TextFileFormat& format) {
    QString t = text.toString();
    TextFileFormat f = format;
    f.lineEnds.clear();
    size_t k = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != u'\n')
            continue;
        const LineEnd end = StyleOf(format, k++);
        if (end == LineEnd::Paragraph)
            t[i] = QChar::ParagraphSeparator;
        else
            f.lineEnds.push_back(end);
    }
    return {std::move(t), std::move(f)};
}

template <typename Unit> Unit* WriteLineBreak(LineEnd style, Unit* out) {
    if (style != LineEnd::Lf)
        *out++ = Unit('\r');
    if (style != LineEnd::Cr)
        *out++ = Unit('\n');
    return out;
}

bool OnlyLf(const TextFileFormat& format) {
    return format.lineEnd == LineEnd::Lf &&
           std::all_of(format.lineEnds.begin(), format.lineEnds.end(),
                       [](LineEnd end) { return end == LineEnd::Lf; });
}

// Turns every CR LF and lone CR into '\n', in place.
void SplitLineEnds(QString& text, BreakLog& log) {
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data()); // ours alone: no copy
    const char16_t* const end = begin + text.size();
    const char16_t* p = begin;
    char16_t* w = begin;
    while (p < end) {
        if (TakeLineBreak(p, end, log))
            *w++ = u'\n';
        else
            *w++ = *p++;
    }
    text.truncate(w - begin);
}

// Copies in to out with each '\n' written in its remembered style; returns the units written.
// out must have room for one more unit per '\n'.
template <typename Unit>
qsizetype JoinLineEnds(const Unit* in, qsizetype n, const TextFileFormat& format, Unit* out) {
    const Unit* end = in + n;
    Unit* o = out;
    size_t breakIndex = 0;
    for (;;) {
        const Unit* lf = std::find(in, end, Unit('\n'));
        o = std::copy(in, lf, o);
        if (lf == end)
            return o - out;
        o = WriteLineBreak(StyleOf(format, breakIndex++), o);
        in = lf + 1;
    }
}

// UTF-8 is the common case and gets one pass each way, with line breaks handled on the fly.

constexpr std::uint64_t EachByte = 0x0101010101010101;
constexpr std::uint64_t EachUnit = 0x0001000100010001;

// Whether any lane of v equals value (lanes of 8 or 16 bits, chosen by one).
constexpr bool AnyLaneIs(std::uint64_t v, std::uint64_t one, unsigned value) {
    const std::uint64_t x = v ^ (one * value);
    return ((x - one) & ~x & (one << (one == EachByte ? 7 : 15))) != 0;
}

// Strict: overlong forms, surrogates, code points past U+10FFFF and cut-off sequences are
// refused, so whatever is accepted encodes back to exactly these bytes.
std::optional<QString> DecodeUtf8(QByteArrayView bytes, BreakLog& log) {
    QString text(bytes.size(), Qt::Uninitialized); // never more units than bytes
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* o = begin;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII without line breaks go eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            if ((v & (EachByte << 7)) || AnyLaneIs(v, EachByte, '\n') ||
                AnyLaneIs(v, EachByte, '\r'))
                break;
            for (int i = 0; i < 8; ++i)
                o[i] = p[i];
            p += 8;
            o += 8;
        }
        if (p == end)
            break;
        const unsigned lead = *p;
        if (lead < 0x80) {
            *o++ = TakeLineBreak(p, end, log) ? u'\n' : char16_t(*p++);
            continue;
        }
        static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
        const int length = lead < 0xC2   ? 0
                           : lead < 0xE0 ? 2
                           : lead < 0xF0 ? 3
                           : lead < 0xF5 ? 4
                                         : 0;
        if (length == 0 || end - p < length)
            return std::nullopt;
        char32_t cp = lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return std::nullopt;
            cp = cp << 6 | (p[i] & 0x3F);
        }
        if (cp < Least[length] || QChar::isSurrogate(cp) || cp > 0x10FFFF)
            return std::nullopt;
        p += length;
        if (QChar::requiresSurrogates(cp)) {
            *o++ = QChar::highSurrogate(cp);
            *o++ = QChar::lowSurrogate(cp);
        } else {
            *o++ = char16_t(cp);
        }
    }
    text.truncate(o - begin);
    if (text.capacity() - text.size() > text.size() / 4)
        text.squeeze(); // text in a large script takes far fewer units than bytes
    return text;
}

QByteArray EncodeUtf8(QStringView text, const TextFileFormat& format, bool bom) {
    QByteArray bytes(3 + text.size() * 3, Qt::Uninitialized); // at most three bytes a unit
    auto* const begin = reinterpret_cast<unsigned char*>(bytes.data());
    auto* o = begin;
    if (bom)
        o = std::copy_n("\xEF\xBB\xBF", 3, o);
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    size_t breakIndex = 0;
    while (p < end) {
        while (end - p >= 4) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            if ((v & (EachUnit * 0xFF80)) || AnyLaneIs(v, EachUnit, '\n'))
                break;
            for (int i = 0; i < 4; ++i)
                o[i] = static_cast<unsigned char>(p[i]);
            p += 4;
            o += 4;
        }
        if (p == end)
            break;
        char32_t c = *p++;
        if (c == '\n') {
            o = WriteLineBreak(StyleOf(format, breakIndex++), o);
        } else if (c < 0x80) {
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
    bytes.truncate(o - begin);
    bytes.squeeze(); // hand back the room kept for wide characters
    return bytes;
}

// The other encodings convert characters first and line breaks in a second step.

// GB18030 needs a re-encoding check; this many characters at a time keep it from needing a
// second full-size copy of a large file.
constexpr qsizetype CheckChunk = qsizetype(1) << 20;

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

    // Converts all of in into out, growing it as needed; false on anything it cannot convert.
    bool Convert(const char* in, size_t inLeft, QByteArray& out) {
        if (!Valid())
            return false;
        char* src = const_cast<char*>(in);
        qsizetype used = 0;
        for (;;) {
            char* dst = out.data() + used;
            size_t outLeft = size_t(out.size() - used);
            const size_t rc = src ? iconv(m_cd, &src, &inLeft, &dst, &outLeft)
                                  : iconv(m_cd, nullptr, nullptr, &dst, &outLeft);
            used = dst - out.data();
            if (rc != size_t(-1)) {
                if (!src) {
                    out.truncate(used);
                    return true;
                }
                src = nullptr; // all input taken; flush any pending state next
                continue;
            }
            if (errno != E2BIG)
                return false;
            out.resize(out.size() + std::max<qsizetype>(out.size() / 2, 64));
        }
    }

private:
    iconv_t m_cd;
};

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
        break;
    }
    return {};
}

bool IsUtf16(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

void WriteUtf16(QStringView text, bool bigEndian, char* out) {
    const char16_t* in = text.utf16();
    const int high = bigEndian ? 0 : 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        out[2 * i + high] = char(in[i] >> 8);
        out[2 * i + 1 - high] = char(in[i] & 0xFF);
    }
}

// Lone surrogates are kept as they are: a UTF-16 file is a sequence of code units, and copying
// them is what keeps a damaged file intact.
std::optional<QString> DecodeUtf16(QByteArrayView bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const int high = bigEndian ? 0 : 1;
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char16_t(in[2 * i + high] << 8 | in[2 * i + 1 - high]);
    return text;
}

// The characters alone, line breaks untouched; nothing when one of them has no GB18030 form.
std::optional<QByteArray> EncodeGb18030(QStringView text) {
    // Chinese text takes two bytes a character; Convert grows the buffer for the rest.
    QByteArray bytes(text.size() * 2 + 16, Qt::Uninitialized);
    if (!Iconv("GB18030", HostUtf16())
             .Convert(reinterpret_cast<const char*>(text.utf16()), size_t(text.size()) * 2, bytes))
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> EncodeLatin1(QStringView text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    const char16_t* in = text.utf16();
    char* out = bytes.data();
    char16_t seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        seen |= in[i];
        out[i] = char(in[i]);
    }
    if (seen > 0xFF)
        return std::nullopt;
    return bytes;
}

// True when encoding text gives exactly bytes.
bool EncodesBackToGb18030(QStringView text, QByteArrayView bytes) {
    qsizetype done = 0;
    while (!text.isEmpty()) {
        qsizetype take = std::min(text.size(), CheckChunk);
        if (take < text.size() && text[take - 1].isHighSurrogate())
            --take; // keep surrogate pairs whole
        const std::optional<QByteArray> chunk = EncodeGb18030(text.first(take));
        if (!chunk || chunk->size() > bytes.size() - done ||
            std::memcmp(chunk->constData(), bytes.data() + done, size_t(chunk->size())) != 0)
            return false;
        done += chunk->size();
        text = text.sliced(take);
    }
    return done == bytes.size();
}

// A decoding is accepted only if the text encodes back to the very same bytes, which is what
// makes every open and save of an unchanged file byte-identical. UTF-8 is decoded strictly and
// the UTF-16 and Latin-1 decodings copy units, so those hold by construction; GB18030 goes
// through iconv and is checked.
std::optional<QString> DecodeChars(QByteArrayView bytes, TextEncoding encoding, BreakLog& log) {
    std::optional<QString> text;
    switch (encoding) {
    case TextEncoding::Utf8:
        return DecodeUtf8(bytes, log);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        text = DecodeUtf16(bytes, encoding == TextEncoding::Utf16BE);
        break;
    case TextEncoding::Gb18030: {
        // Every GB18030 sequence yields at most one UTF-16 unit per byte.
        QByteArray units(bytes.size() * 2, Qt::Uninitialized);
        if (Iconv(HostUtf16(), "GB18030").Convert(bytes.data(), size_t(bytes.size()), units))
            text = QString(reinterpret_cast<const QChar*>(units.constData()), units.size() / 2);
        if (text && !EncodesBackToGb18030(*text, bytes))
            text.reset();
        break;
    }
    case TextEncoding::Latin1:
        text = QString::fromLatin1(bytes);
        break;
    }
    if (text)
        SplitLineEnds(*text, log);
    return text;
}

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

// The temporary file beside the target; removed again unless it became the target.
class TempFile {
public:
    explicit TempFile(const QByteArray& folder) {
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_name = folder + "/.quillon-save-" +
                     QByteArray::number(QRandomGenerator::global()->generate64(), 16);
            // Mode 0666 so that a brand-new file gets the user's umask like any other.
            m_fd = ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        m_created = m_fd >= 0;
    }
    ~TempFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_created && !m_committed)
            ::unlink(m_name.constData());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Fd() const { return m_fd; }

    bool WriteAll(const QByteArray& bytes) {
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, size_t(std::min<qsizetype>(left, 1 << 30)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            left -= n;
        }
        return true;
    }

    // Makes the bytes durable first, so a crash leaves the old file or the new one, never half.
    bool Replace(const QByteArray& target) {
        const int fd = std::exchange(m_fd, -1);
        const bool flushed = ::fsync(fd) == 0;
        if (::close(fd) != 0 || !flushed || ::rename(m_name.constData(), target.constData()) != 0)
            return false;
        m_committed = true;
        return true;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_created = false;
    bool m_committed = false;
};

// The new file should belong to whoever owned the old one. Only root may give a file away, but
// anyone may pass it to another of their own groups; failing that, it simply stays ours.
void KeepOwner(int fd, const struct stat& old) {
    if (old.st_uid == geteuid() && old.st_gid == getegid())
        return;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return;
    [[maybe_unused]] const int groupOnly = ::fchown(fd, uid_t(-1), old.st_gid);
}

} // namespace

DecodedText DecodeText(const QByteArray& bytes) {
    struct Candidate {
        TextEncoding encoding;
        qsizetype bomSize;
    };
    std::vector<Candidate> candidates;
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE})
        if (const QByteArray bom = BomOf(encoding); bytes.startsWith(bom))
            candidates.push_back({encoding, bom.size()});
    candidates.insert(
        candidates.end(),
        {{TextEncoding::Utf8, 0}, {TextEncoding::Gb18030, 0}, {TextEncoding::Latin1, 0}});

    for (const Candidate& candidate : candidates) {
        BreakLog log;
        std::optional<QString> text =
            DecodeChars(QByteArrayView(bytes).sliced(candidate.bomSize), candidate.encoding, log);
        if (!text)
            continue;
        DecodedText result{std::move(*text), {}};
        result.format.encoding = candidate.encoding;
        result.format.bom = candidate.bomSize > 0;
        log.Into(result.format);
        if (result.text.contains(QChar::ParagraphSeparator))
            FoldParagraphSeparators(result);
        return result;
    }
    Q_UNREACHABLE(); // Latin-1 takes any bytes
    return {};
}

QByteArray EncodeText(QStringView text, const TextFileFormat& format, bool* fellBackToUtf8) {
    if (std::find(format.lineEnds.begin(), format.lineEnds.end(), LineEnd::Paragraph) !=
        format.lineEnds.end()) {
        const auto [unfolded, rest] = UnfoldParagraphSeparators(text, format);
        return EncodeText(unfolded, rest, fellBackToUtf8);
    }
    if (fellBackToUtf8)
        *fellBackToUtf8 = false;

    if (format.encoding == TextEncoding::Utf8)
        return EncodeUtf8(text, format, format.bom);

    if (IsUtf16(format.encoding)) {
        // Line breaks go in as code units first, then everything is laid out in byte order.
        QString joined;
        QStringView units = text;
        if (!OnlyLf(format)) {
            joined.resize(text.size() + text.count(u'\n'));
            auto* out = reinterpret_cast<char16_t*>(joined.data());
            joined.truncate(JoinLineEnds(text.utf16(), text.size(), format, out));
            units = joined;
        }
        const QByteArray bom = format.bom ? BomOf(format.encoding) : QByteArray();
        QByteArray bytes(bom.size() + units.size() * 2, Qt::Uninitialized);
        std::memcpy(bytes.data(), bom.constData(), size_t(bom.size()));
        WriteUtf16(units, format.encoding == TextEncoding::Utf16BE, bytes.data() + bom.size());
        return bytes;
    }

    // GB18030 and Latin-1 write '\n' as the single byte 0x0A and never use that byte inside a
    // character, so line breaks are put in afterwards, on bytes.
    const std::optional<QByteArray> body =
        format.encoding == TextEncoding::Gb18030 ? EncodeGb18030(text) : EncodeLatin1(text);
    if (!body) {
        if (fellBackToUtf8)
            *fellBackToUtf8 = true;
        return EncodeUtf8(text, format, false);
    }
    if (OnlyLf(format))
        return *body;
    QByteArray bytes(body->size() + body->count('\n'), Qt::Uninitialized);
    bytes.truncate(JoinLineEnds(body->constData(), body->size(), format, bytes.data()));
    return bytes;
}

QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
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
    const std::optional<QByteArray> target = ResolveLinks(QFile::encodeName(path));
    if (!target || target->isEmpty() || target->endsWith('/'))
        CannotCreate(path);

    struct stat old;
    const bool exists = ::stat(target->constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        CannotCreate(path);
    // Renaming over a folder, a device or a pipe would destroy it rather than write into it, and
    // a file we may not write must not be replaced behind its owner's back either.
    if (exists && (!S_ISREG(old.st_mode) ||
                   ::faccessat(AT_FDCWD, target->constData(), W_OK, AT_EACCESS) != 0))
        CannotCreate(path);

    const qsizetype slash = target->lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : target->left(std::max<qsizetype>(slash, 1));
    TempFile temp(folder);
    if (temp.Fd() < 0)
        CannotCreate(path);
    if (exists) {
        KeepOwner(temp.Fd(), old);
        if (::fchmod(temp.Fd(), old.st_mode & 07777) != 0)
            CannotCreate(path);
    }
    if (!temp.WriteAll(bytes) || !temp.Replace(*target))
        CannotCreate(path);

    // The rename itself reaches the disk with the folder; losing it only loses the new version.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}
