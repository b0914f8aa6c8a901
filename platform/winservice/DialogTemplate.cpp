/*
 * Reads dialog templates from JSON, converts dialog units to pixels and runs dialogs modally.
 * DialogBoxParam parses a resource and hands it to DialogBoxIndirectParam, which creates the
 * window, sends WM_INITDIALOG, shows it and waits in RunModal. EndDialog stores the result, sets
 * Ended and wakes that wait, by quitting a Qt loop or posting a message. The window is only hidden
 * then; the waiting call reads the result and destroys it.
 */
#include "DialogTemplate.h"

#include "QtBridge.h"
#include "WindowRecord.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A number written plainly or as "0x..." text.
bool ReadNumber(const QJsonValue& v, uint32_t& out) {
    // Going through int64_t lets a negative number wrap to its 32-bit pattern: -1 becomes
    // 0xFFFFFFFF. A missing value reads as empty text below and fails.
    if (v.isDouble()) {
        out = static_cast<uint32_t>(static_cast<int64_t>(v.toDouble()));
        return true;
    }
    bool ok = false;
    out = v.toString().toUInt(&ok, 0);
    return ok;
}

bool ReadInt(const QJsonObject& o, const char* key, int& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    // Only plain JSON numbers pass here; the "0x..." text that styles may use is refused.
    if (!v.isDouble())
        return false;
    out = v.toInt();
    return true;
}

bool ReadBox(const QJsonObject& o, int& x, int& y, int& cx, int& cy) {
    return ReadInt(o, "x", x) && ReadInt(o, "y", y) && ReadInt(o, "cx", cx) && ReadInt(o, "cy", cy);
}

int Scale(int v, int base, int div) {
    // Multiplies in 64 bits and rounds halves away from zero, so that negative positions mirror
    // positive ones: 7 * 6 / 4 gives 11, and -7 gives -11.
    const long long n = static_cast<long long>(v) * base;
    return static_cast<int>(n >= 0 ? (n + div / 2) / div : -((-n + div / 2) / div));
}

} // namespace

std::optional<TDialogTemplate> ParseDialogTemplate(QByteArrayView json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    TDialogTemplate d;
    d.Caption = o.value(QLatin1String("caption")).toString();
    const QJsonObject font = o.value(QLatin1String("font")).toObject();
    // A missing font, or a missing part of it, falls back to these defaults; box and style have
    // none and must be there.
    d.FontFace = font.value(QLatin1String("face")).toString(QStringLiteral("MS Sans Serif"));
    d.FontPoints = font.value(QLatin1String("points")).toInt(8);
    if (!ReadBox(o, d.X, d.Y, d.Cx, d.Cy) || !ReadNumber(o.value(QLatin1String("style")), d.Style))
        return std::nullopt;
    // May be left out, but when present it must be readable.
    if (o.contains(QLatin1String("exStyle")) &&
        !ReadNumber(o.value(QLatin1String("exStyle")), d.ExStyle))
        return std::nullopt;
    for (const QJsonValue& v : o.value(QLatin1String("items")).toArray()) {
        const QJsonObject i = v.toObject();
        TDialogItem item;
        item.Class = i.value(QLatin1String("class")).toString();
        item.Text = i.value(QLatin1String("text")).toString();
        // One bad item rejects the whole template, so no dialog appears with controls missing.
        if (!ReadInt(i, "id", item.Id) || !ReadBox(i, item.X, item.Y, item.Cx, item.Cy) ||
            !ReadNumber(i.value(QLatin1String("style")), item.Style) || item.Class.isEmpty())
            return std::nullopt;
        d.Items.push_back(item);
    }
    return d;
}

TRect TDialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    // Horizontal units are quarters of BaseX, vertical ones eighths of BaseY. Sizes are scaled
    // apart from positions, so equal controls stay equal wherever they sit: with BaseX 6, x 7 and
    // cx 50 give left 11 and right 11 + 75 = 86.
    const int l = Scale(x, BaseX, 4), t = Scale(y, BaseY, 8);
    return {l, t, l + Scale(cx, BaseX, 4), t + Scale(cy, BaseY, 8)};
}

TDialogUnits DialogUnitsOf(const QString& face, int points) {
    TFont font;
    font.Name = face;
    font.SetSize(points);
    const QFontMetrics fm(bridge::ToQFont(font));
    // The classic average: the width of the 52 Latin letters over 52, rounded.
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halving after adding 1 rounds to the nearest: a width of 338 gives 13, then 14 / 2 = 7 for
    // an average of 6.5. Neither unit falls below 1.
    return {std::max(1, (letters / 26 + 1) / 2), std::max(1, fm.height())};
}

intptr_t DialogBoxParam(HINSTANCE module, const QString& templateName, HWND owner, DLGPROC proc,
                        LPARAM initParam) {
    const auto dialog =
        ParseDialogTemplate(ModuleResource(module, templateName, QStringLiteral("DIALOG")));
    return dialog ? DialogBoxIndirectParam(*dialog, owner, proc, initParam) : -1;
}

namespace {

// Runs the caller's side of the modal loop until the dialog ends.
void RunModal(const std::shared_ptr<winservice::Window>& w) {
    if (IsGuiThread()) {
        QEventLoop loop;
        // Set before Ended is tested, so EndDialog has a loop to quit. A dialog already ended, say
        // during WM_INITDIALOG, must not enter exec(), as nothing would be left to stop it.
        w->ModalLoop = &loop;
        if (!w->Ended)
            loop.exec();
        w->ModalLoop = nullptr;
        return;
    }
    TMsg msg;
    // Ended is looked at only between messages, which is why EndDialog posts WM_NULL to wake a
    // waiting GetMessage.
    while (!w->Ended) {
        const int r = GetMessage(msg, nullptr);
        if (r == 0) {
            // Not ours to take: the thread's own loop must still see it.
            PostQuitMessage(static_cast<int>(msg.WParam));
            return;
        }
        if (r < 0)
            return;
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
}

} // namespace

intptr_t DialogBoxIndirectParam(const TDialogTemplate& dialog, HWND owner, DLGPROC proc,
                                LPARAM initParam) {
    const HWND wnd = winservice::CreateDialogWindow(dialog, owner, proc);
    const auto w = winservice::Find(wnd);
    if (!w)
        return -1;
    // The first item in template order with WS_TABSTOP whose control is found. It goes to the
    // dialog procedure, and gets the focus only if WM_INITDIALOG returns nonzero.
    HWND first = nullptr;
    for (const TDialogItem& item : dialog.Items)
        if (!first && (item.Style & WS_TABSTOP))
            first = GetDlgItem(wnd, item.Id);
    if (SendMessage(wnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && first)
        SetFocus(first);
    // Shown after WM_INITDIALOG, so the procedure can fill the controls unseen, and not at all if
    // it has already ended the dialog.
    if (!w->Ended && (dialog.Style & WS_VISIBLE))
        ShowWindow(wnd, SW_SHOW);
    RunModal(w);
    // A wait that stopped without EndDialog, through a quit message or a GetMessage error, gives
    // -1.
    const intptr_t result = w->Ended ? w->Result.load() : -1;
    DestroyWindow(wnd);
    return result;
}

bool EndDialog(HWND dialog, intptr_t result) {
    const auto w = winservice::Find(dialog);
    if (!w || w->Type != winservice::Kind::Dialog)
        return false;
    // Stored before Ended, since a waiting thread may read the result as soon as it sees Ended
    // set.
    w->Result = result;
    w->Ended = true;
    ShowWindow(dialog, SW_HIDE);
    if (w->OwnerIsGui)
        RunOnGuiThread([w] {
            // Null when the dialog ends before RunModal has started its loop; Ended alone is
            // enough then.
            if (w->ModalLoop)
                w->ModalLoop->quit();
        });
    else
        PostMessage(dialog, WM_NULL, 0, 0);
    return true;
}
