// Maximising and restoring a form with a frame of its own: the window takes its screen's work area
// and comes back to its normal placement by itself, whether or not a window manager is there to
// ask; the state it records and reports follows, and the placement keeper stores the normal
// placement of a maximised window.

#include "ControlWidgets.h"
#include "FormPlacement.h"
#include "Forms.h"
#include "TestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

using testsupport::WidgetOf;

class TestForms : public QObject {
    Q_OBJECT

    static QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static QRect ToQRect(const TRect& r) { return {r.Left, r.Top, r.Width(), r.Height()}; }

    static std::unique_ptr<TForm> NewForm(const QRect& normal) {
        auto form = std::make_unique<TForm>();
        form->SetThemedFrame();
        WidgetOf(*form)->setGeometry(normal);
        return form;
    }
    static void Show(TForm& form) {
        form.ShowForm();
        QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(form)));
    }

private slots:
    void maximiseTakesTheWorkAreaAndRestoreComesBack() {
        const QRect normal(60, 40, 420, 390);
        auto form = NewForm(normal);
        std::vector<int32_t> sizeTypes;
        TWindowHook hook(*form);
        hook.OnAfterMessage = [&](TObject*, TMessage& msg) {
            if (msg.Msg == WM_SIZE)
                sizeTypes.push_back(msg.WParam);
        };
        Show(*form);
        QWidget* w = WidgetOf(*form);

        form->SetWindowState(TWindowState::wsMaximized);
        QTRY_COMPARE(w->geometry(), WorkArea());
        QCOMPARE(form->WindowState(), TWindowState::wsMaximized);
        // Ours, not the window system's: nothing waits on a window manager to do it.
        QVERIFY(!(w->windowState() & Qt::WindowMaximized));
        QCOMPARE(ToQRect(form->NormalBounds()), normal);
        QVERIFY(!sizeTypes.empty());
        QCOMPARE(sizeTypes.back(), SIZE_MAXIMIZED);

        form->SetWindowState(TWindowState::wsNormal);
        QTRY_COMPARE(w->geometry(), normal);
        QCOMPARE(form->WindowState(), TWindowState::wsNormal);
        QCOMPARE(sizeTypes.back(), SIZE_RESTORED);
    }

    void minimisedWhileMaximisedComesBackMaximised() {
        const QRect normal(80, 50, 400, 385);
        auto form = NewForm(normal);
        Show(*form);
        QWidget* w = WidgetOf(*form);
        form->SetWindowState(TWindowState::wsMaximized);
        QTRY_COMPARE(w->geometry(), WorkArea());

        // Minimised through the window system and restored from outside, as from a task bar.
        form->SetWindowState(TWindowState::wsMinimized);
        QTRY_COMPARE(form->WindowState(), TWindowState::wsMinimized);
        w->showNormal();
        QTRY_COMPARE(form->WindowState(), TWindowState::wsMaximized);
        QCOMPARE(w->geometry(), WorkArea());

        form->SetWindowState(TWindowState::wsNormal);
        QTRY_COMPARE(w->geometry(), normal);
    }

    void aMaximisedWindowIsNeitherSizedNorMovedByTheMouse() {
        auto form = NewForm(QRect(70, 60, 420, 390));
        Show(*form);
        QWidget* w = WidgetOf(*form);
        form->SetWindowState(TWindowState::wsMaximized);
        QTRY_COMPARE(w->geometry(), WorkArea());

        const QPoint corner(w->width() - 2, w->height() - 2);
        QTest::mousePress(w, Qt::LeftButton, {}, corner);
        QTest::mouseMove(w, corner - QPoint(200, 150));
        QTest::mouseRelease(w, Qt::LeftButton, {}, corner - QPoint(200, 150));
        form->BeginMoveDrag();
        QTest::mouseMove(w, QPoint(300, 300));
        QCOMPARE(w->geometry(), WorkArea());
    }

    // The keeper stores the normal placement with the maximised state; the next run starts
    // maximised on the work area and restores to that placement.
    void placementOfAMaximisedWindowKeepsItsNormalPlacement() {
        const QString ini = testsupport::ConfigHome() + QStringLiteral("/forms.ini");
        const QRect normal(90, 70, 430, 395);
        {
            auto form = NewForm(normal);
            TFormPlacement keeper(*form, QStringLiteral("TForm"), ini);
            Show(*form);
            form->SetWindowState(TWindowState::wsMaximized);
            QTRY_COMPARE(WidgetOf(*form)->geometry(), WorkArea());
            keeper.SaveFormPlacement();
        }
        QSettings stored(ini, QSettings::IniFormat);
        QCOMPARE(stored.value("TForm/Width").toInt(), normal.width());
        QCOMPARE(stored.value("TForm/State").toInt(), 2);

        auto form = NewForm(QRect(0, 0, 400, 385));
        TFormPlacement keeper(*form, QStringLiteral("TForm"), ini);
        Show(*form);
        QCOMPARE(form->WindowState(), TWindowState::wsMaximized);
        QTRY_COMPARE(WidgetOf(*form)->geometry(), WorkArea());
        form->SetWindowState(TWindowState::wsNormal);
        QTRY_COMPARE(WidgetOf(*form)->geometry(), normal);
    }
};

QUILLON_TEST_MAIN(TestForms)
#include "tst_forms.moc"
