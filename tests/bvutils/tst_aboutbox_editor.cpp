// The editor with the about box open from its menu (code 43): the box animates on its own thread
// while the editor's window goes on taking keys and clicks, and closing the editor's window still
// ends the program.

#include "AboutBoxUnit.h"
#include "Application.h"
#include "ControlWidgets.h"
#include "DeviceContext.h"
#include "MainFormTest.h"
#include "MainFormUnit.h"
#include "TestSupport.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

using namespace testsupport;

namespace {

// A strip of the box's client area below the band: it changes with every step of the tile.
QList<TColor> Strip(HWND wnd) {
    QList<TColor> pixels;
    HDC dc = GetDC(wnd);
    for (int x = 0; x < 200; ++x)
        pixels << GetPixel(dc, x, 70);
    ReleaseDC(wnd, dc);
    return pixels;
}

} // namespace

class TestAboutBoxInEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;

    void Click(int button) {
        QTest::mouseClick(WidgetOf(form->MenuButton(button)), Qt::LeftButton);
    }
    void OpenFromTheMenu() {
        Click(5); // help
        Click(3); // the maker's about box
        QTRY_VERIFY(AboutBoxWindow());
    }

private slots:
    void init() { StartMainForm(form); }
    void cleanup() {
        if (HWND wnd = AboutBoxWindow())
            DestroyWindow(wnd);
        QTRY_VERIFY(!AboutBoxWindow());
        FinishMainForm(form);
    }

    void editorKeepsWorkingWhileTheBoxAnimates() {
        OpenFromTheMenu();
        const HWND box = AboutBoxWindow();
        QVERIFY(WidgetOf(box)->isVisible());

        // Each key is handled at once, and between two keys the box moves on.
        const QString typed = QStringLiteral("while it scrolls");
        for (const QChar c : typed) {
            const QList<TColor> before = Strip(box);
            QTest::keyClicks(ViewOf(form->AreaTesto), QString(c));
            QCOMPARE(form->AreaTesto.Text().right(1), QString(c));
            QTRY_VERIFY(Strip(box) != before);
        }
        QCOMPARE(form->AreaTesto.Text(), typed);

        // The menu still answers: Back shows the top level again, the box stays open.
        Click(10);
        QCOMPARE(form->MenuButton(1).Caption(), QStringLiteral("文件"));
        QCOMPARE(AboutBoxWindow(), box);
    }

    void programEndsWhenItsWindowClosesWithTheBoxOpen() {
        Application()->RegisterForm(*form); // the program's main window, as at start-up
        OpenFromTheMenu();
        QTimer::singleShot(0, WidgetOf(*form), [this] { form->Close(); });
        // A message loop that does not end fails the test instead of hanging it.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(20000);
        QCOMPARE(Application()->Run(), 0);
        QVERIFY(!form->IsShowing());
    }
};

QUILLON_TEST_MAIN_APP(TestAboutBoxInEditor)
#include "tst_aboutbox_editor.moc"
