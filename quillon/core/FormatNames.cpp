#include "FormatNames.h"

#include <QByteArray>

namespace {

// iconv's upper-case names as their owners write them; the rest read well as they are.
QString Spelled(const QByteArray& charset) {
    static const std::pair<const char*, const char*> names[] = {
        {"BIG5", "Big5"},          {"BIG5-HKSCS", "Big5-HKSCS"}, {"SHIFT_JIS", "Shift_JIS"},
        {"UTF-32LE", "UTF-32 LE"}, {"UTF-32BE", "UTF-32 BE"},    {"MAC-CYRILLIC", "Mac Cyrillic"},
    };
    for (const auto& [iconv, shown] : names)
        if (charset == iconv)
            return QString::fromLatin1(shown);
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
    if (format.mixedLineEnds)
        return QStringLiteral("混合");
    switch (format.lineEnd) {
    case LineEnd::CrLf:
        return QStringLiteral("CRLF");
    case LineEnd::Cr:
        return QStringLiteral("CR");
    case LineEnd::Lf:
    case LineEnd::Paragraph:
        break;
    }
    return QStringLiteral("LF");
}

QString FormatCaption(const TextFileFormat& format) {
    return EncodingName(format) + (format.bom ? QStringLiteral(" BOM") : QString()) +
           QStringLiteral(" · ") + LineEndName(format);
}
