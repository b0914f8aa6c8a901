#pragma once
// The six ways of writing a time stamp into the document, in the user's regional settings:
//   1 yyyymmdd hh:nn   2 dd/mm/yyyy hh:nn   3 dd/mmm/yyyy hh:nn   4 dd/mmmm/yyyy hh:nn
//   5 long date, long time   6 short date, short time
// where "/" and ":" stand for the regional date and time separators and mmm/mmmm for the
// abbreviated and full month names. Any other choice gives "error".

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace dates {

QString DateText(int choice, const QDateTime& when, const QLocale& locale);

// The separators of a locale's short date and time formats ("/" and ":" where none is found).
QString DateSeparator(const QLocale& locale);
QString TimeSeparator(const QLocale& locale);

} // namespace dates
