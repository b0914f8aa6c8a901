#include "Links.h"

#include <array>

namespace {

bool IsAsciiAlnum(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// Characters that may stand inside a link.
bool IsLinkChar(QChar c) {
    const char16_t u = c.unicode();
    return u > 0x20 && u < 0x7F && u != '<' && u != '>' && u != '"';
}

// What may stand just before a link: anything that cannot be part of a word or an address, so
// that "xhttp://" or "a.www.b" are not links, while Chinese text right before one is fine.
bool CanPrecede(QChar c) {
    const char16_t u = c.unicode();
    return !IsAsciiAlnum(c) && u != '.' && u != '/' && u != '@' && u != '-' && u != '_' && u != ':';
}

bool IsTrailingPunctuation(QChar c) {
    const char16_t u = c.unicode();
    return u == '.' || u == ',' || u == ';' || u == ':' || u == '!' || u == '?' || u == '\'';
}

struct Form {
    QStringView Prefix;
};
// The prefixes a link begins with; compared without regard to case.
const std::array<Form, 6> Forms = {
    {{u"http://"}, {u"https://"}, {u"ftp://"}, {u"file:"}, {u"mailto:"}, {u"www."}}};

// The length of the form's prefix at `at`, or 0.
qsizetype PrefixAt(QStringView text, qsizetype at) {
    for (const Form& f : Forms)
        if (text.size() - at >= f.Prefix.size() &&
            text.mid(at, f.Prefix.size()).compare(f.Prefix, Qt::CaseInsensitive) == 0)
            return f.Prefix.size();
    return 0;
}

// Drops sentence punctuation and closing brackets without their opening ones from the end.
qsizetype TrimEnd(QStringView link) {
    qsizetype n = link.size();
    for (;;) {
        if (n == 0)
            return 0;
        const QChar last = link[n - 1];
        if (IsTrailingPunctuation(last)) {
            --n;
            continue;
        }
        const char16_t closer = last.unicode();
        const char16_t opener = closer == ')' ? '(' : closer == ']' ? '[' : closer == '}' ? '{' : 0;
        if (!opener)
            return n;
        const QStringView body = link.left(n);
        if (body.count(QChar(opener)) >= body.count(QChar(closer)))
            return n;
        --n;
    }
}

} // namespace

std::vector<LinkSpan> FindLinks(QStringView text) {
    std::vector<LinkSpan> links;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype prefix = (i == 0 || CanPrecede(text[i - 1])) ? PrefixAt(text, i) : 0;
        if (!prefix) {
            ++i;
            continue;
        }
        qsizetype end = i + prefix;
        while (end < text.size() && IsLinkChar(text[end]))
            ++end;
        const qsizetype length = TrimEnd(text.mid(i, end - i));
        // Something of a name must follow the prefix.
        const QStringView rest = text.mid(i + prefix, std::max<qsizetype>(0, length - prefix));
        bool hasName = false;
        for (QChar c : rest)
            hasName = hasName || IsAsciiAlnum(c);
        if (hasName) {
            links.push_back({i, length});
            i += length;
        } else {
            i = end > i ? end : i + 1;
        }
    }
    return links;
}
