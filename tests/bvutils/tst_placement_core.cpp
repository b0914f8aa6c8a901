// The placement arithmetic of the library's windows and the platform probe, as tables. No window
// system.

#include "Placement.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QTest>

class TestPlacement : public QObject {
    Q_OBJECT

private slots:
    void placement_data() {
        QTest::addColumn<qint64>("extentWidth");
        QTest::addColumn<qint64>("extentHeight");
        QTest::addColumn<uint>("width");
        QTest::addColumn<uint>("height");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addRow("fits") << 1024ll << 738ll << 100u << 50u << 462 << 344;
        QTest::addRow("odd rest truncates") << 1000ll << 700ll << 101u << 99u << 449 << 300;
        // The rest 800 - 1001 = -201 halves to -100, and 600 - 603 = -3 to -1. A shift or a floor
        // division would give -101 and -2.
        QTest::addRow("larger: toward zero") << 800ll << 600ll << 1001u << 603u << -100 << -1;
        QTest::addRow("exactly the extent") << 640ll << 480ll << 640u << 480u << 0 << 0;
        // 800 - 4294967295 = -4294966495 needs 64 bits, while its half, -2147483247, still fits an
        // int. In 32-bit unsigned arithmetic the rest would wrap to 801 and put the window at 400.
        QTest::addRow("largest unsigned")
            << 800ll << 600ll << 0xFFFFFFFFu << 0xFFFFFFFFu << -2147483247 << -2147483347;
    }
    void placement() {
        QFETCH(qint64, extentWidth);
        QFETCH(qint64, extentHeight);
        QFETCH(uint, width);
        QFETCH(uint, height);
        QFETCH(int, x);
        QFETCH(int, y);
        // Without the outer parentheses the comma inside the braces would split the macro's
        // arguments.
        QCOMPARE(CenteredIn(extentWidth, extentHeight, width, height), (TPoint{x, y}));
    }

    void platformProbe_data() {
        QTest::addColumn<uint>("platformId");
        QTest::addColumn<uint>("major");
        QTest::addColumn<int>("code");
        QTest::addRow("NT 3") << 2u << 3u << 2;
        QTest::addRow("NT 4") << 2u << 4u << 3;
        QTest::addRow("NT 5") << 2u << 5u << 4;
        QTest::addRow("NT 6") << 2u << 6u << 5;
        QTest::addRow("NT 10") << 2u << 10u << 5;
        // Major 5 gives code 4 with platform id 2, but with 1 or 0 it gives 5, the code NT 6 and
        // NT 10 have too. The id therefore has to be looked at along with the major number.
        QTest::addRow("other family, 5") << 1u << 5u << 5;
        QTest::addRow("oldest family, 5") << 0u << 5u << 5;
    }
    void platformProbe() {
        QFETCH(uint, platformId);
        QFETCH(uint, major);
        QFETCH(int, code);
        QCOMPARE(ClassifyPlatform(platformId, major), code);
    }
};

QUILLON_TEST_MAIN_CORE(TestPlacement)
#include "tst_placement_core.moc"
