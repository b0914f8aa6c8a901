// The window service of the utility library: classes, windows owned by other threads with their
// own message loops, messages across threads, modal dialogs from templates on the GUI thread and
// on another thread, device contexts with their raster operations, and handles that are none.

#include "DeviceContext.h"
#include "DialogTemplate.h"
#include "ModalHelper.h"
#include "TestSupport.h"
#include "WindowService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace testsupport;

namespace {

// What window procedures saw, from any thread.
struct Seen {
    // These are the bare values the procedure was given; a test can compare them, for instance
    // with a handle.
    uint32_t Message;
    WPARAM WParam;
    LPARAM LParam;
    // The thread that ran the procedure, which the tests compare with the thread that made the
    // window.
    std::thread::id Thread;
};
// Guards g_seen, because procedures append to it on worker threads while the GUI thread reads it.
std::mutex g_seenLock;
std::vector<Seen> g_seen;

// Both named procedures call this before acting on a message, so messages they leave to the
// default are recorded as well.
void Record(uint32_t msg, WPARAM wp, LPARAM lp) {
    std::lock_guard guard(g_seenLock);
    g_seen.push_back({msg, wp, lp, std::this_thread::get_id()});
}

// Returns a copy, so the caller can look through it while other threads go on recording. It is
// empty if the message never came, so wait for it or check before calling front().
std::vector<Seen> SeenOf(uint32_t msg) {
    std::lock_guard guard(g_seenLock);
    std::vector<Seen> out;
    for (const Seen& s : g_seen)
        if (s.Message == msg)
            out.push_back(s);
    return out;
}

// Lies in the range from 0x8000 that Win32 leaves to applications, so it collides with no system
// message.
constexpr uint32_t WM_ASK = 0x8001;

// Answers WM_ASK with 42, which can't be mistaken for the 0 that a failed send gives. The rest
// goes to the default procedure, which windowOfAnotherThread() needs for WM_CLOSE to destroy the
// window.
LRESULT RecordingProc(HWND wnd, uint32_t msg, WPARAM wp, LPARAM lp) {
    Record(msg, wp, lp);
    if (msg == WM_ASK)
        return 42;
    return DefWindowProc(wnd, msg, wp, lp);
}

TWndClass RecordingClass(const QString& name) {
    TWndClass cls;
    cls.Name = name;
    cls.WndProc = RecordingProc;
    return cls;
}

// A tip-like dialog: a check box, a default button that ends the dialog with the box's state, a
// button without effect and an owner-drawn panel.
const char* const TemplateJson = R"json({
    "caption": "测试窗口", "x": 0, "y": 0, "cx": 160, "cy": 80,
    "style": "0x90C800C0", "exStyle": "0x80", "font": {"face": "宋体", "points": 9},
    "items": [
        {"id": 600, "class": "button", "text": "显示(&S)", "x": 5, "y": 60, "cx": 60, "cy": 14,
         "style": "0x50010003"},
        {"id": 300, "class": "button", "text": "关闭(&C)", "x": 105, "y": 60, "cx": 50, "cy": 14,
         "style": "0x50010001"},
        {"id": 700, "class": "button", "text": "下一个", "x": 70, "y": 60, "cx": 30, "cy": 14,
         "style": "0x50010000"},
        {"id": 400, "class": "button", "text": "", "x": 5, "y": 5, "cx": 150, "cy": 50,
         "style": "0x5000000B"}
    ]})json";

// A dialog procedure returns 1 for what it handled and 0 to leave a message to the default. The
// result of the dialog is the state of check box 600 at the moment button 300 is pressed.
LRESULT TipLikeProc(HWND dlg, uint32_t msg, WPARAM wp, LPARAM lp) {
    Record(msg, wp, lp);
    switch (msg) {
    case WM_INITDIALOG:
        // lp is the last argument of the call that opened the dialog, so the caller chooses
        // whether the box starts ticked.
        SendMessage(GetDlgItem(dlg, 600), BM_SETCHECK, static_cast<WPARAM>(lp), 0);
        return 1;
    case WM_COMMAND:
        // The low word of wp is the id of the item. Other ids, IDCANCEL from Esc among them, count
        // as handled too, so they leave the dialog open.
        if (LoWord(wp) == 300)
            EndDialog(dlg, SendMessage(GetDlgItem(dlg, 600), BM_GETCHECK, 0, 0));
        return 1;
    case WM_DRAWITEM: {
        const HWND panel = GetDlgItem(dlg, 400);
        // Draws through a context of the panel itself, which has to be given back with the same
        // window below.
        HDC dc = GetWindowDC(panel);
        dc->Brush = {RGBColor(255, 255, 204), TBrushStyle::bsSolid};
        TRect r;
        GetClientRect(panel, r);
        dc->FillRect(r);
        ReleaseDC(panel, dc);
        return 1;
    }
    default:
        return 0;
    }
}

// Compares the whole text, including the "&" of the shortcut, and returns null if no button
// matches.
QWidget* ItemWidget(QWidget* dialog, const QString& text) {
    for (auto* b : dialog->findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// Makes windows and dialogs through the service, acts on the Qt widgets beneath them from the GUI
// thread and reads in g_seen what their procedures were sent and on which thread. Where another
// thread is involved, the tests wait with the QTRY macros, which keep the GUI thread's events
// running; a plain wait would stall both sides.
class TestWindowService : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so counts such as "one WM_DESTROY" refer to that
    // run alone.
    void init() {
        std::lock_guard guard(g_seenLock);
        g_seen.clear();
    }
    // Checks that each answer queued for a modal dialog was used, so that none is left over for a
    // later test.
    void cleanup() {
        QCOMPARE(PendingAnswers(), 0);
        QCOMPARE(MissedAnswers(), 0);
    }

    // Class names are compared without regard to case: "ONCE" is refused as a duplicate, and
    // "once" finds the class.
    void classIsRegisteredOnce() {
        QVERIFY(RegisterClass(RecordingClass(QStringLiteral("Once"))));
        TWndClass other = RecordingClass(QStringLiteral("ONCE"));
        other.WndProc = [](HWND, uint32_t, WPARAM, LPARAM) -> LRESULT { return 7; };
        QVERIFY(!RegisterClass(other));
        const HWND wnd =
            CreateWindowEx(0, QStringLiteral("once"), {}, WS_POPUP, 0, 0, 10, 10, nullptr);
        // 42 rather than 7 shows that the refused registration did not replace the first
        // procedure.
        QCOMPARE(SendMessage(wnd, WM_ASK, 0, 0), 42);
        QVERIFY(!CreateWindowEx(0, QStringLiteral("NeverRegistered"), {}, WS_POPUP, 0, 0, 5, 5,
                                nullptr));
        QVERIFY(DestroyWindow(wnd));
    }

    // A window made by a thread of its own runs its procedure there, from that thread's loop,
    // until it is destroyed.
    void windowOfAnotherThread() {
        // Registered on the GUI thread and used by the worker, so classes are shared between
        // threads.
        RegisterClass(RecordingClass(QStringLiteral("Worker")));
        std::atomic<HWND> wnd{nullptr}, button{nullptr};
        // The loop below ends only with a result of 0 or less, so 1 means that it is still
        // running.
        std::atomic<int> loopEnd{1};
        std::thread worker([&] {
            const HWND w = CreateWindowEx(
                WS_EX_TOOLWINDOW, QStringLiteral("Worker"), QStringLiteral("worker"),
                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 10, 10, 200, 120, nullptr);
            // For a child window the last argument is its id, which comes back in WM_COMMAND.
            button = CreateWindowEx(0, QStringLiteral("Button"), QStringLiteral("OK"),
                                    WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 5, 5, 60, 24, w, 77);
            wnd = w;
            TMsg msg;
            int r;
            // The result is 0 for a quit message and -1 once the window is gone. Testing for "not
            // 0" would loop forever on the -1 that this test ends with.
            while ((r = GetMessage(msg, w)) > 0) {
                TranslateMessage(msg);
                DispatchMessage(msg);
            }
            loopEnd = r;
        });
        // The worker needs the GUI thread for its widgets, so the wait has to keep events going.
        QTRY_VERIFY(wnd.load() && button.load());
        // Taken before join(), after which the thread object no longer has the id.
        const std::thread::id workerId = worker.get_id();
        QTRY_VERIFY(!SeenOf(WM_PAINT).empty());
        QCOMPARE(SeenOf(WM_PAINT).front().Thread, workerId);

        QTest::mouseClick(WidgetOf(button), Qt::LeftButton);
        // The click happens on the GUI thread and the message is handled on the worker, so it may
        // arrive later.
        QTRY_COMPARE(SeenOf(WM_COMMAND).size(), size_t(1));
        const Seen command = SeenOf(WM_COMMAND).front();
        // wp holds the id in its low word and the notification code in its high word; lp is the
        // handle of the button.
        QCOMPARE(LoWord(command.WParam), 77);
        QCOMPARE(HiWord(command.WParam), BN_CLICKED);
        QCOMPARE(command.LParam, reinterpret_cast<LPARAM>(button.load()));
        QCOMPARE(command.Thread, workerId);

        // The close box: WM_CLOSE, whose default destroys the window on its own thread.
        WidgetOf(wnd)->close();
        // -1 and not 0: the loop ended because its window was destroyed, not through a quit
        // message.
        QTRY_COMPARE(loopEnd.load(), -1);
        // Once the worker has ended it can record nothing more, so the counts below are final.
        worker.join();
        QCOMPARE(SeenOf(WM_CLOSE).size(), size_t(1));
        QCOMPARE(SeenOf(WM_DESTROY).size(), size_t(1));
        QCOMPARE(SeenOf(WM_DESTROY).front().Thread, workerId);
        // The button was never destroyed by name; it goes with its parent.
        QVERIFY(!IsWindow(wnd) && !IsWindow(button));
    }

    void sentAcrossThreadsWaitsForTheAnswer() {
        RegisterClass(RecordingClass(QStringLiteral("Gui")));
        const HWND wnd =
            CreateWindowEx(0, QStringLiteral("Gui"), {}, WS_POPUP, 0, 0, 10, 10, nullptr);
        std::atomic<LRESULT> answer{0};
        // Starts as true, so the check below holds only if DestroyWindow() really returned false.
        std::atomic<bool> destroyed{true};
        std::thread asker([&] {
            // Blocks the asking thread until the GUI thread has run the procedure and given its
            // answer.
            answer = SendMessage(wnd, WM_ASK, 1, 2);
            // Only the owner may destroy a window.
            destroyed = DestroyWindow(wnd);
        });
        // Must come before join(): the answer is produced while this wait handles events, and
        // joining first would leave both threads waiting for each other.
        QTRY_COMPARE(answer.load(), 42);
        // The answer can be seen before the other thread has tried to destroy the window, so its
        // result is read only after the join. The refusal itself can't need the GUI thread, which
        // handles no events here.
        asker.join();
        QVERIFY(!destroyed);
        QCOMPARE(SeenOf(WM_ASK).front().Thread, std::this_thread::get_id());
        QVERIFY(DestroyWindow(wnd));
    }

    void quitEndsAThreadsLoop() {
        std::atomic<int> result{1};
        std::atomic<WPARAM> code{0};
        std::thread t([&] {
            // The quit message belongs to the calling thread, which needs no window for it.
            // GetMessage() then returns 0 at once and hands over the exit code in WParam.
            PostQuitMessage(3);
            TMsg msg;
            result = GetMessage(msg, nullptr);
            code = msg.WParam;
        });
        // A plain join will do, as this thread has no window that needs the GUI thread.
        t.join();
        QCOMPARE(result.load(), 0);
        QCOMPARE(code.load(), WPARAM(3));
    }

    void handlesThatAreNoneFailQuietly() {
        // A made-up address. The service has to recognise it as none of its handles without
        // reading through it.
        const HWND bogus = reinterpret_cast<HWND>(0x1235);
        TRect r;
        QVERIFY(!IsWindow(bogus) && !IsWindow(nullptr));
        QVERIFY(!DestroyWindow(bogus));
        QVERIFY(!GetDC(bogus));
        QVERIFY(!GetWindowRect(bogus, r));
        // A failed send gives 0, the same as a procedure that answers 0, so the result alone
        // doesn't tell the two apart.
        QCOMPARE(SendMessage(bogus, WM_ASK, 0, 0), 0);
        QVERIFY(!PostMessage(bogus, WM_ASK, 0, 0));
        QVERIFY(!ShowWindow(bogus, SW_SHOW));
        QVERIFY(!ReleaseDC(bogus, reinterpret_cast<HDC>(0x99)));
        QVERIFY(!IsHeldDC(reinterpret_cast<HDC>(0x99)));
        QVERIFY(!EndDialog(bogus, 1));
        // The class exists, so it is the parent that makes this fail.
        QVERIFY(!CreateWindowEx(0, QStringLiteral("Button"), {}, WS_CHILD, 0, 0, 5, 5, bogus));
    }

    void templateIsParsed() {
        const auto t = ParseDialogTemplate(QByteArrayView(TemplateJson));
        QVERIFY(t);
        QCOMPARE(t->Caption, QStringLiteral("测试窗口"));
        // Styles are hexadecimal strings in the template and become numbers here.
        QCOMPARE(t->Style, 0x90C800C0u);
        QCOMPARE(t->ExStyle, 0x80u);
        QCOMPARE(t->FontFace, QStringLiteral("宋体"));
        QCOMPARE(t->FontPoints, 9);
        QCOMPARE(t->Items.size(), size_t(4));
        QCOMPARE(t->Items[0].Id, 600);
        QCOMPARE(t->Items[0].Style, 0x50010003u);
        // Valid JSON with a caption of the wrong type is refused as a whole, just like text that
        // is no JSON.
        QVERIFY(!ParseDialogTemplate(QByteArrayView("{\"caption\": 1}")));
        QVERIFY(!ParseDialogTemplate(QByteArrayView("not json")));
    }

    // On the GUI thread, as in a Qt host: the dialog is sized in its font's dialog units, Esc
    // sends IDCANCEL (no effect here), Enter presses the default button, which ends the dialog.
    void modalDialogOnTheGuiThread_data() {
        // The box starts ticked in both rows; unticking it changes the result from 1 to 0.
        QTest::addColumn<bool>("untick");
        QTest::addColumn<int>("result");
        QTest::addRow("box left ticked") << false << 1;
        QTest::addRow("box unticked") << true << 0;
    }
    void modalDialogOnTheGuiThread() {
        QFETCH(bool, untick);
        QFETCH(int, result);
        const auto t = ParseDialogTemplate(QByteArrayView(TemplateJson));
        // Queued beforehand, because the call that opens the dialog doesn't return until it is
        // closed. The lambda runs while the dialog is open.
        AnswerNextModal([&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("测试窗口"));
            // Pixel sizes depend on the font's metrics, so the expected size is computed from the
            // units 160 by 80 instead of being written down.
            const TDialogUnits du = DialogUnitsOf(QStringLiteral("宋体"), 9);
            const TRect client = du.ToPixels(0, 0, 160, 80);
            QCOMPARE(dialog->size(), QSize(client.Width(), client.Height()));
            // The owner-drawn panel was drawn through WM_DRAWITEM.
            const QWidget* panel = nullptr;
            // The panel has no text to find it by: it is the child that is no button and is wider
            // than half the dialog, at 150 of 160 units.
            for (QWidget* w : dialog->findChildren<QWidget*>())
                if (!qobject_cast<QAbstractButton*>(w) && w->geometry().top() > 0 &&
                    w->width() > dialog->width() / 2)
                    panel = w;
            QVERIFY(panel);
            // Drawing goes through the dialog procedure and may come late, so the picture is
            // grabbed again on each try.
            QTRY_COMPARE(const_cast<QWidget*>(panel)->grab().toImage().pixelColor(3, 3),
                         QColor(255, 255, 204));
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTRY_VERIFY(!SeenOf(WM_COMMAND).empty());
            // Nothing else has been pressed yet, so the first command recorded is the one from
            // Esc.
            QCOMPARE(LoWord(SeenOf(WM_COMMAND).front().WParam), IDCANCEL);
            QVERIFY(dialog->isVisible());
            if (untick)
                QTest::mouseClick(ItemWidget(dialog, QStringLiteral("显示(&S)")), Qt::LeftButton);
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        // Returns what the procedure gave to EndDialog(), the check state of the box: 1 if ticked,
        // 0 if not.
        QCOMPARE(DialogBoxIndirectParam(*t, nullptr, TipLikeProc, BST_CHECKED), result);
        QCOMPARE(SeenOf(WM_INITDIALOG).size(), size_t(1));
        QCOMPARE(SeenOf(WM_DESTROY).size(), size_t(1));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // On a thread of its own, as in a plain C host: the call blocks that thread, and the dialog
    // procedure runs on it.
    void modalDialogOnAnotherThread() {
        const auto t = ParseDialogTemplate(QByteArrayView(TemplateJson));
        // Neither a state of the box (0 or 1) nor the -1 of a failed call, so it shows that the
        // call has not returned.
        std::atomic<intptr_t> result{-5};
        std::thread caller([&] { result = DialogBoxIndirectParam(*t, nullptr, TipLikeProc, 0); });
        // Waiting with events running lets the GUI thread build the dialog for the blocked caller.
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* dialog = QApplication::activeModalWidget();
        QTRY_VERIFY(!SeenOf(WM_DRAWITEM).empty());
        // The dialog is already drawing itself, yet the calling thread is still held in the call.
        QCOMPARE(result.load(), intptr_t(-5));
        auto* box = qobject_cast<QCheckBox*>(ItemWidget(dialog, QStringLiteral("显示(&S)")));
        QVERIFY(box && !box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::mouseClick(ItemWidget(dialog, QStringLiteral("关闭(&C)")), Qt::LeftButton);
        // The box started unticked, as the parameter was 0, and the click ticked it, so the result
        // is 1.
        QTRY_COMPARE(result.load(), intptr_t(1));
        caller.join();
        const std::thread::id callerId = SeenOf(WM_INITDIALOG).front().Thread;
        // The widgets are clicked on this thread, but the procedure runs on the one that opened
        // the dialog; the loop below checks this for further messages.
        QVERIFY(callerId != std::this_thread::get_id());
        for (uint32_t m : {uint32_t(WM_COMMAND), uint32_t(WM_DRAWITEM), uint32_t(WM_DESTROY)})
            QCOMPARE(SeenOf(m).front().Thread, callerId);
    }

    void missingTemplateGivesMinusOne() {
        // -1 can be told from 0, which is a valid result of a dialog.
        QCOMPARE(DialogBoxParam(nullptr, QStringLiteral("DLG_0100"), nullptr, TipLikeProc, 0), -1);
    }

    void rasterOperations_data() {
        QTest::addColumn<uint>("rop");
        QTest::addColumn<int>("expected"); // from destination 0x00F0F0F0 (pale), source / brush
                                           // 0x00FF00CC
        QTest::addRow("SRCCOPY") << uint(SRCCOPY) << 0x00FF00CC;
        // By bytes: F0 & FF = F0, F0 & 00 = 00 and F0 & CC = C0, so 0x00F000C0.
        QTest::addRow("SRCAND") << uint(SRCAND) << (0x00F0F0F0 & 0x00FF00CC);
        // By bytes: F0 ^ FF = 0F, F0 ^ 00 = F0 and F0 ^ CC = 3C, so 0x000FF03C.
        QTest::addRow("SRCINVERT") << uint(SRCINVERT) << (0x00F0F0F0 ^ 0x00FF00CC);
        QTest::addRow("PATCOPY") << uint(PATCOPY) << 0x00FF00CC;
        QTest::addRow("PATINVERT") << uint(PATINVERT) << (0x00F0F0F0 ^ 0x00FF00CC);
        // This operation and the next use neither the source nor the brush.
        QTest::addRow("WHITENESS") << uint(WHITENESS) << 0x00FFFFFF;
        QTest::addRow("BLACKNESS") << uint(BLACKNESS) << 0;
    }
    void rasterOperations() {
        QFETCH(uint, rop);
        QFETCH(int, expected);
        TBitmap dst(8, 8, TPixelFormat::pf32bit), src(8, 8, TPixelFormat::pf32bit);
        dst.Canvas().Brush.Color = 0x00F0F0F0;
        dst.Canvas().FillRect({0, 0, 8, 8});
        src.Canvas().Brush.Color = 0x00FF00CC;
        src.Canvas().FillRect({0, 0, 8, 8});
        HDC d = &dst.Canvas();
        // Changed after the fill to the colour of the source, so the rows that use the brush and
        // those that use the source share one expected value.
        d->Brush.Color = 0x00FF00CC;
        // Clipped where it starts outside: columns and rows 0..1 are combined, the rest stays.
        QVERIFY(BitBlt(d, -2, -2, 4, 4, &src.Canvas(), 0, 0, rop));
        QCOMPARE(d->Pixel(0, 0), expected);
        QCOMPARE(d->Pixel(1, 1), expected);
        // The 4 by 4 block starts at -2 and so covers -2 to 1; column and row 2 are the first it
        // must leave alone.
        QCOMPARE(d->Pixel(2, 2), 0x00F0F0F0);
        // Twice XOR is the start again.
        if (rop == SRCINVERT || rop == PATINVERT) {
            BitBlt(d, 0, 0, 8, 8, &src.Canvas(), 0, 0, rop);
            BitBlt(d, 0, 0, 8, 8, &src.Canvas(), 0, 0, rop);
            // The clipped call never reached this pixel, so it saw exactly two XORs: 0xF0F0F0 ^
            // 0xFF00CC ^ 0xFF00CC gives 0xF0F0F0 again.
            QCOMPARE(d->Pixel(5, 5), 0x00F0F0F0);
        }
    }

    void copyWithinOneCanvasOverlaps() {
        TBitmap b(6, 1, TPixelFormat::pf32bit);
        for (int x = 0; x < 6; ++x) {
            b.Canvas().Brush.Color = RGBColor(x * 10, 0, 0);
            b.Canvas().FillRect({x, 0, x + 1, 1});
        }
        // Moves the reds 0, 10, 20, 30, 40 one pixel to the right. Copying in place from left to
        // right would read pixels already overwritten and spread the 0 over the whole row.
        BitBlt(&b.Canvas(), 1, 0, 5, 1, &b.Canvas(), 0, 0, SRCCOPY);
        for (int x = 1; x < 6; ++x)
            QCOMPARE(b.Canvas().Pixel(x, 0), RGBColor((x - 1) * 10, 0, 0));
    }

    // Lines break between words inside the rectangle, and nothing outside it changes.
    void drawTextBreaksLinesAndStaysInside() {
        TBitmap b(200, 100, TPixelFormat::pf32bit);
        HDC dc = &b.Canvas();
        dc->Font.Name = QStringLiteral("DejaVu Sans");
        dc->Font.SetHeight(11);
        dc->Brush = {clWhite, TBrushStyle::bsSolid};
        const QString text = QStringLiteral("one two three four five six seven eight nine ten");
        // 60 wide and 30 high; the right and bottom edges are outside, as in the check of the
        // pixels below.
        const TRect rect{10, 10, 70, 40};
        const int lineHeight = dc->TextHeight(text);
        // As many lines as begin inside the rectangle, the last one cut.
        const int lines = (rect.Height() + lineHeight - 1) / lineHeight;
        // With a line height of 13, for instance, (30 + 12) / 13 gives 3 lines and a result of 39:
        // the full height of the lines, although the last is cut at 30.
        QCOMPARE(DrawText(dc, text, rect, DT_WORDBREAK), lines * lineHeight);
        // Without DT_WORDBREAK the text stays on one line, so this also tests that the part too
        // wide for the rectangle is cut off.
        QCOMPARE(DrawText(dc, text, rect, 0), lineHeight);
        // Without this the test would pass if nothing were drawn.
        bool inked = false;
        // Relies on a new bitmap being white, as nothing above fills it.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool inside = x >= 10 && x < 70 && y >= 10 && y < 40;
                if (dc->Pixel(x, y) != clWhite) {
                    QVERIFY2(inside, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
                    inked = true;
                }
            }
        QVERIFY(inked);
    }
};

QUILLON_TEST_MAIN(TestWindowService)
#include "tst_windowservice.moc"
