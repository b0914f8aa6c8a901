/*
 * Gives encodings and line ends their readable names and holds the list of encodings to choose
 * from. An EncodingChoice gets its name by filling a temporary TextFileFormat and calling
 * EncodingName, so the list and a file's caption spell an encoding alike. The charset string
 * decides the name only for Other; the encodings with an enum value of their own have an empty one
 * in the list.
 */
#include "FormatNames.h"

#include <QByteArray>

#include <iconv.h>

namespace {

// iconv's upper-case names as their owners write them; the rest read well as they are.
QString Spelled(const QByteArray& charset) {
    // The lookup is case-sensitive, so a key must be written exactly as the charset is in the rows
    // of EncodingChoices.
    static const std::pair<const char*, const char*> names[] = {
        {"BIG5", "Big5"},          {"BIG5-HKSCS", "Big5-HKSCS"}, {"SHIFT_JIS", "Shift_JIS"},
        {"UTF-32LE", "UTF-32 LE"}, {"UTF-32BE", "UTF-32 BE"},    {"MAC-CYRILLIC", "Mac Cyrillic"},
        {"CP949", "UHC"},
    };
    for (const auto& [iconv, shown] : names)
        if (charset == iconv)
            return QString::fromLatin1(shown);
    // Drops the 8 characters of the prefix and puts the lower-case one in front: "WINDOWS-1252"
    // reads "windows-1252".
    if (charset.startsWith("WINDOWS-"))
        return QStringLiteral("windows-") + QString::fromLatin1(charset.mid(8));
    return QString::fromLatin1(charset);
}

} // namespace

QString EncodingName(const TextFileFormat& format) {
    switch (format.encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16LE:
        return QStringLiteral("UTF-16 LE");
    case TextEncoding::Utf16BE:
        return QStringLiteral("UTF-16 BE");
    case TextEncoding::Gb18030:
        return QStringLiteral("GB18030");
    case TextEncoding::Latin1:
        return QStringLiteral("Latin-1");
    case TextEncoding::Other:
        break;
    }
    return Spelled(format.charset);
}

QString LineEndName(const TextFileFormat& format) {
    // Tested first because lineEnd can name just one kind, which would mislead for a text that
    // mixes them.
    if (format.mixedLineEnds)
        return QStringLiteral("混合");
    switch (format.lineEnd) {
    case LineEnd::CrLf:
        return QStringLiteral("CRLF");
    case LineEnd::Cr:
        return QStringLiteral("CR");
    case LineEnd::Lf:
    // Paragraph has no caption of its own and reads as LF.
    case LineEnd::Paragraph:
        break;
    }
    return QStringLiteral("LF");
}

QString FormatCaption(const TextFileFormat& format) {
    // A UTF-8 file with a mark and CRLF line ends gives "UTF-8 BOM · CRLF".
    return EncodingName(format) + (format.bom ? QStringLiteral(" BOM") : QString()) +
           QStringLiteral(" · ") + LineEndName(format);
}

QString EncodingChoice::Name() const {
    TextFileFormat format;
    format.encoding = encoding;
    format.charset = charset;
    return EncodingName(format);
}

bool EncodingChoice::HasBom() const {
    // These are the encodings for which BomOf returns a mark. The two must change together, or a
    // format could claim a mark that BomOf leaves empty.
    return encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf16LE ||
           encoding == TextEncoding::Utf16BE;
}

TextFileFormat EncodingChoice::Applied(TextFileFormat format, bool bom) const {
    format.encoding = encoding;
    format.charset = charset;
    // A mark requested for an encoding without one is dropped. The format came in by value, so its
    // other fields, the line ends among them, pass through unchanged.
    format.bom = bom && HasBom();
    return format;
}

bool EncodingChoice::Matches(const TextFileFormat& format) const {
    // The enum alone is not enough, since the Other rows share one value: GBK and BIG5 differ only
    // in charset.
    return format.encoding == encoding && format.charset == charset;
}

const std::vector<EncodingChoice>& EncodingChoices() {
    // The lambda runs once, at the first call, so iconv is probed a single time and the returned
    // reference stays good for later callers.
    static const std::vector<EncodingChoice> choices = [] {
        struct Row {
            TextEncoding encoding;
            const char* charset;
            const char* script;
        };
        using E = TextEncoding;
        // Row order is the order of the returned list. A row with Other needs a charset name that
        // iconv_open accepts, as it is passed on unchanged.
        static const Row rows[] = {
            {E::Utf8, "", "Unicode"},
            {E::Utf16LE, "", "Unicode"},
            {E::Utf16BE, "", "Unicode"},
            {E::Other, "UTF-32LE", "Unicode"},
            {E::Other, "UTF-32BE", "Unicode"},
            {E::Gb18030, "", "简体中文"},
            {E::Other, "GBK", "简体中文"},
            {E::Other, "HZ-GB-2312", "简体中文"},
            {E::Other, "BIG5", "繁体中文"},
            {E::Other, "BIG5-HKSCS", "繁体中文"},
            {E::Other, "SHIFT_JIS", "日文"},
            {E::Other, "EUC-JP", "日文"},
            {E::Other, "ISO-2022-JP", "日文"},
            {E::Other, "EUC-KR", "韩文"},
            {E::Other, "CP949", "韩文"},
            {E::Other, "ISO-2022-KR", "韩文"},
            {E::Latin1, "", "西欧"},
            {E::Other, "WINDOWS-1252", "西欧"},
            {E::Other, "ISO-8859-15", "西欧"},
            {E::Other, "ISO-8859-2", "中欧"},
            {E::Other, "WINDOWS-1250", "中欧"},
            {E::Other, "ISO-8859-16", "东南欧"},
            {E::Other, "ISO-8859-3", "南欧"},
            {E::Other, "ISO-8859-4", "北欧"},
            {E::Other, "ISO-8859-10", "北欧"},
            {E::Other, "ISO-8859-13", "波罗的海"},
            {E::Other, "WINDOWS-1257", "波罗的海"},
            {E::Other, "ISO-8859-14", "凯尔特"},
            {E::Other, "ISO-8859-5", "西里尔"},
            {E::Other, "WINDOWS-1251", "西里尔"},
            {E::Other, "KOI8-R", "俄文"},
            {E::Other, "KOI8-U", "乌克兰文"},
            {E::Other, "ISO-8859-7", "希腊文"},
            {E::Other, "WINDOWS-1253", "希腊文"},
            {E::Other, "ISO-8859-9", "土耳其文"},
            {E::Other, "WINDOWS-1254", "土耳其文"},
            {E::Other, "ISO-8859-8", "希伯来文"},
            {E::Other, "WINDOWS-1255", "希伯来文"},
            {E::Other, "ISO-8859-6", "阿拉伯文"},
            {E::Other, "WINDOWS-1256", "阿拉伯文"},
            {E::Other, "ISO-8859-11", "泰文"},
            {E::Other, "WINDOWS-1258", "越南文"},
        };
        std::vector<EncodingChoice> known;
        for (const Row& r : rows) {
            if (r.encoding == E::Other) {
                // Opening a conversion to UTF-8 asks whether the installed iconv knows the
                // charset; one it lacks is left out of the list instead of failing when chosen.
                // The descriptor serves only this question and is closed at once. Rows with their
                // own enum value are listed without a probe.
                const iconv_t cd = iconv_open("UTF-8", r.charset);
                if (cd == reinterpret_cast<iconv_t>(-1))
                    continue;
                iconv_close(cd);
            }
            known.push_back({r.encoding, QByteArray(r.charset), QString::fromUtf8(r.script)});
        }
        return known;
    }();
    return choices;
}
