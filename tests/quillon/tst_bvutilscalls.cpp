// What the editor binds of the utility library: a link clicked in the text, the about form's web
// address, and the menu's "关于 BV2000". The desktop's open operation is captured.

#include "AboutBoxUnit.h"
#include "AboutFormUnit.h"
#include "Application.h"
#include "ControlWidgets.h"
#include "MainFormTest.h"
#include "MainFormUnit.h"
#include "Modules.h"
#include "ProgramFunction.h"
#include "Shell.h"
#include "SoundOut.h"
#include "TestSupport.h"
#include "USEVelaRes.h"
#include "WindowService.h"

#include <QApplication>
#include <QTest>

using namespace testsupport;

class TestBvutilsCalls : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;
    QStringList opened;

private slots:
    void init() {
        opened.clear();
        Shell::SetOpenHandler([this](const QString& target) {
            opened << target;
            return true;
        });
        StartMainForm(form);
        WaitForSoundEnd();
    }
    void cleanup() {
        FinishMainForm(form);
        Shell::SetOpenHandler(nullptr);
    }

    void leftClickOnALinkPlaysExecAndOpensIt_data() {
        QTest::addColumn<QString>("link");
        QTest::addRow("web address") << "http://a.example/path?q=1";
        QTest::addRow("www") << "www.a.example";
        QTest::addRow("quotes, semicolon, $(...), spaces, a dash")
            << "x -x \"a\" 'b'; $(touch pwned) c";
        QTest::addRow("Chinese") << "http://a.example/文档";
    }
    void leftClickOnALinkPlaysExecAndOpensIt() {
        QFETCH(QString, link);
        HMODULE sounds = LoadLibrary(QStringLiteral("VelaRes"));
        QVERIFY(sounds);
        form->AreaTesto.OnURLClick(link, TMouseButton::mbLeft);
        // The address arrives whole, exactly as clicked, through the library's GoURL.
        QCOMPARE(opened, QStringList{link});
        QCOMPARE(PlayingSound(),
                 static_cast<const void*>(
                     ResourceBytes(sounds, QStringLiteral("EXEC"), QStringLiteral("Wave")).data()));
        WaitForSoundEnd();
        FreeLibrary(sounds);
    }

    void aRealClickOnADetectedLinkOpensIt() {
        form->AreaTesto.SetText(QStringLiteral("文档见 http://a.example/x, 谢谢"));
        QWidget* viewport = ViewOf(form->AreaTesto)->viewport();
        const QPoint onLink = CharRectOf(form->AreaTesto, 12).center() + QPoint(3, 0);
        const QPoint beside = CharRectOf(form->AreaTesto, 1).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, beside);
        QVERIFY(opened.isEmpty());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, onLink);
        QCOMPARE(opened, QStringList{QStringLiteral("http://a.example/x")});
        WaitForSoundEnd();
    }

    void otherButtonsDoNothing() {
        form->AreaTesto.OnURLClick(QStringLiteral("http://a.example/"), TMouseButton::mbRight);
        form->AreaTesto.OnURLClick(QStringLiteral("http://a.example/"), TMouseButton::mbMiddle);
        QVERIFY(opened.isEmpty());
        QVERIFY(!SoundPlaying());
    }

    void aboutFormAddressOpensTheMakersSite() {
        TAboutForm about;
        about.ShowForm();
        QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(about)));
        QCOMPARE(about.Label1.Caption(), QStringLiteral("www.brenvik.example"));
        QTest::mouseClick(WidgetOf(about.Label1), Qt::LeftButton);
        QCOMPARE(opened, QStringList{QStringLiteral("http://www.brenvik.example/")});
        // No sound of its own.
        QVERIFY(!SoundPlaying());
        about.HideForm();
    }

    // The maker's about box runs on its own and the call returns at once: the menu is still
    // usable right after, at the level it was run from, while the box opens.
    void makersAboutBoxOpensAndTheEditorGoesOn() {
        EnterMenuLevel(form->Menu, 40);
        form->RunMenuCommand(3);
        QCOMPARE(form->Menu.Level, 40);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QTRY_VERIFY(AboutBoxWindow());
        const HWND box = AboutBoxWindow();
        QCOMPARE(GetWindowText(box), QStringLiteral("About Brenvik Works..."));
        // The editor's menu goes on meanwhile.
        form->RunMenuCommand(0);
        QCOMPARE(form->Menu.Level, 0);
        QVERIFY(IsWindow(box));
        WidgetOf(box)->close();
        QTRY_VERIFY(!AboutBoxWindow());
        QVERIFY(opened.isEmpty());
    }
};

QUILLON_TEST_MAIN_APP(TestBvutilsCalls)
#include "tst_bvutilscalls.moc"
