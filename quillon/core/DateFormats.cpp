/*
 * Builds a time stamp from a moment and a locale. Choices 1 to 4 are put together here from
 * zero-padded numbers and separators cut out of the locale's short formats, while 5 and 6 leave
 * the layout to QLocale.
 */
#include "DateFormats.h"

namespace dates {

namespace {

// The first run of characters between two fields of a format such as "dd.MM.yyyy".
QString SeparatorIn(const QString& format, const QString& fallback) {
    // Skips the first field's letters, then takes everything up to the next letter or quote: "d.
    // M. yyyy" yields ". ", trimmed to ".". A format that opens with a quoted literal yields an
    // empty run and gets the fallback.
    qsizetype i = 0;
    while (i < format.size() && format[i].isLetter())
        ++i;
    qsizetype j = i;
    while (j < format.size() && !format[j].isLetter() && format[j] != QLatin1Char('\''))
        ++j;
    const QString sep = format.mid(i, j - i).trimmed();
    return sep.isEmpty() ? fallback : sep;
}

// A time format without the time-zone fields that Qt's long formats carry.
QString WithoutZone(QString format) {
    // Taking the zone out of "HH:mm:ss t" leaves a blank at the end, which the trim removes.
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString Two(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

QString DateSeparator(const QLocale& locale) {
    return SeparatorIn(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
}

QString TimeSeparator(const QLocale& locale) {
    return SeparatorIn(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
}

QString DateText(int choice, const QDateTime& when, const QLocale& locale) {
    const QDate d = when.date();
    const QTime t = when.time();
    const QString ds = DateSeparator(locale);
    // The hour runs from 0 to 23 here even where the locale writes AM and PM; only its separator
    // is regional.
    const QString hm = Two(t.hour()) + TimeSeparator(locale) + Two(t.minute());
    const QString dd = Two(d.day());
    const QString yyyy = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    // Day, month and year with the regional date separator between them.
    const auto dmy = [&](const QString& month) {
        return dd + ds + month + ds + yyyy + QLatin1Char(' ') + hm;
    };
    switch (choice) {
    case 1:
        return yyyy + Two(d.month()) + dd + QLatin1Char(' ') + hm;
    case 2:
        return dmy(Two(d.month()));
    case 3:
        return dmy(locale.monthName(d.month(), QLocale::ShortFormat));
    case 4:
        return dmy(locale.monthName(d.month(), QLocale::LongFormat));
    case 5:
        return locale.toString(d, QLocale::LongFormat) + QLatin1Char(' ') +
               locale.toString(t, WithoutZone(locale.timeFormat(QLocale::LongFormat)));
    case 6:
        return locale.toString(d, QLocale::ShortFormat) + QLatin1Char(' ') +
               locale.toString(t, QLocale::ShortFormat);
    default:
        return QStringLiteral("error");
    }
}

} // namespace dates
