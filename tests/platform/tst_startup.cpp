// What the start rests on, apart from any window: where a stored placement brings the window back
// to, and the named mutex through which a second copy of the program sees the first.

#include "NamedMutex.h"
#include "PlacementMath.h"
#include "TestSupport.h"

#include <QApplication>
#include <QRect>
#include <QTest>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void placementArithmetic_data() {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("expected");
        // One 800 x 600 screen.
        QTest::addRow("on screen") << QRect(10, 10, 500, 400) << QRect(10, 10, 500, 400);
        QTest::addRow("partly off, handle reachable")
            << QRect(700, 500, 500, 400) << QRect(700, 500, 500, 400);
        QTest::addRow("right of it") << QRect(900, 10, 500, 400) << QRect(150, 100, 500, 400);
        QTest::addRow("above it") << QRect(10, -500, 500, 400) << QRect(150, 100, 500, 400);
        QTest::addRow("handle just off") << QRect(790, 10, 500, 400) << QRect(150, 100, 500, 400);
        QTest::addRow("larger than the screen")
            << QRect(-3000, 0, 1000, 700) << QRect(0, 0, 800, 600);
    }
    void placementArithmetic() {
        QFETCH(QRect, stored);
        QFETCH(QRect, expected);
        const TRect s{stored.left(), stored.top(), stored.left() + stored.width(),
                      stored.top() + stored.height()};
        const TRect r = placement::BringOntoScreens(s, {TRect{0, 0, 800, 600}});
        QCOMPARE(QRect(r.Left, r.Top, r.Width(), r.Height()), expected);
    }

    void namedMutexIsVisibleWhileHeld() {
        const QString name = QStringLiteral("QuillonTestMutex");
        QVERIFY(!TNamedMutex::Exists(name));
        {
            TNamedMutex first(name);
            QVERIFY(first.IsValid());
            TNamedMutex second(name); // a second copy runs like the first
            QVERIFY(second.IsValid());
            QVERIFY(TNamedMutex::Exists(name));
        }
        QVERIFY(!TNamedMutex::Exists(name));
    }
};

QUILLON_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
