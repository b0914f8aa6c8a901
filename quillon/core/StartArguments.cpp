#include "StartArguments.h"

#include "CaretPlace.h"
#include "FileName.h"

#include <algorithm>

namespace {

QString NotALine(const QString& given, const QString& file) {
    return QStringLiteral("'%1' is not a line number; %2 opens at its first line")
        .arg(FileNameForDisplay(given), FileNameForDisplay(file));
}

// A line, or a line and a column, as a terminal user writes them: ASCII digits with `colons`
// colons between them.
std::optional<LineColumn> Numbers(QStringView text, qsizetype colons) {
    const bool plain = std::all_of(text.begin(), text.end(),
                                   [](QChar c) { return (c >= u'0' && c <= u'9') || c == u':'; });
    if (!plain || text.count(u':') != colons)
        return std::nullopt;
    return ParseLineColumn(text);
}

// FILE, or FILE:N or FILE:N:C for an existing FILE; the shorter suffix is tried first, so the
// longer name wins where both exist.
StartRequest ReadFileSpec(const QString& spec, const std::function<bool(const QString&)>& isFile) {
    if (isFile(spec))
        return {spec, 0, 0, {}};
    qsizetype colon = spec.size();
    for (qsizetype colons = 0; colons < 2; ++colons) {
        colon = colon > 0 ? spec.lastIndexOf(u':', colon - 1) : -1;
        if (colon <= 0)
            break;
        const QString file = spec.first(colon);
        if (!isFile(file))
            continue;
        const QStringView suffix = QStringView(spec).sliced(colon + 1);
        const std::optional<LineColumn> where = Numbers(suffix, colons);
        if (!where)
            return {file, 0, 0, NotALine(suffix.toString(), file)};
        return {file, where->line, colons == 1 ? where->column : 0, {}};
    }
    return {};
}

} // namespace

StartRequest ReadStartArguments(const QStringList& args,
                                const std::function<bool(const QString&)>& isFile) {
    if (args.isEmpty() || args[0].isEmpty())
        return {};
    const QString& first = args[0];
    if (!first.startsWith(u'+') || isFile(first) || args.size() < 2 || args[1].isEmpty())
        return ReadFileSpec(first, isFile);
    StartRequest r = ReadFileSpec(args[1], isFile);
    if (r.file.isEmpty())
        return r;
    const std::optional<LineColumn> where = Numbers(QStringView(first).sliced(1), 0);
    r.line = where ? where->line : 0;
    r.column = 0;
    r.error = where ? QString() : NotALine(first, r.file);
    return r;
}
