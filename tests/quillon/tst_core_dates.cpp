// The six time-stamp formats against fixed times and several regional settings.

#include "DateFormats.h"
#include "TestSupport.h"

#include <QTest>

class TestDates : public QObject {
    Q_OBJECT

    const QDateTime when{QDate(2026, 3, 5), QTime(9, 5, 30)};

private slots:
    void formats_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("expected");
        QTest::addRow("run together") << "en_GB" << 1 << "20260305 09:05";
        // Day 5 and month 3 differ, so a swapped order would show, and with the hour 9 they also
        // prove the leading zeros.
        QTest::addRow("numbers") << "en_GB" << 2 << "05/03/2026 09:05";
        QTest::addRow("short month") << "en_GB" << 3 << "05/Mar/2026 09:05";
        QTest::addRow("full month") << "en_GB" << 4 << "05/March/2026 09:05";
        // The region supplies the separator, a dot here and a hyphen below, while the order stays
        // day, month, year.
        QTest::addRow("dotted dates") << "de_DE" << 2 << "05.03.2026 09:05";
        QTest::addRow("hyphenated dates") << "nl_NL" << 2 << "05-03-2026 09:05";
        QTest::addRow("no date separators in the first") << "de_DE" << 1 << "20260305 09:05";
        QTest::addRow("regional month names") << "de_DE" << 4 << "05.März.2026 09:05";
        // Even for a region that writes the year first, only the month's name and the separator
        // are regional.
        QTest::addRow("chinese month names") << "zh_CN" << 4 << "05/三月/2026 09:05";
        // Choices run from 1 to 6; a number on either side gives the text "error".
        QTest::addRow("zero is no choice") << "en_GB" << 0 << "error";
        QTest::addRow("seven is no choice") << "en_GB" << 7 << "error";
    }
    void formats() {
        QFETCH(QString, locale);
        QFETCH(int, choice);
        QFETCH(QString, expected);
        QCOMPARE(dates::DateText(choice, when, QLocale(locale)), expected);
    }

    void regionalFormsFollowTheLocale() {
        const QLocale gb("en_GB");
        // The expected text is asked of QLocale, because its regional forms can change with the Qt
        // version.
        QCOMPARE(dates::DateText(6, when, gb), gb.toString(when.date(), QLocale::ShortFormat) +
                                                   " " +
                                                   gb.toString(when.time(), QLocale::ShortFormat));
        const QString longForm = dates::DateText(5, when, gb);
        // Only both ends are pinned, which leaves the joint between date and time open.
        QVERIFY2(longForm.startsWith(gb.toString(when.date(), QLocale::LongFormat)),
                 qPrintable(longForm));
        QVERIFY2(longForm.endsWith("09:05:30"), qPrintable(longForm)); // seconds, and no time zone
    }
};

QUILLON_TEST_MAIN_CORE(TestDates)
#include "tst_core_dates.moc"
