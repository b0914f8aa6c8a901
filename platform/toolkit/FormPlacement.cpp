#include "FormPlacement.h"

#include "PlacementMath.h"
#include "QtBridge.h"
#include "WidgetAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>

TFormPlacement::TFormPlacement(TForm& form, const QString& section, const QString& iniFile)
    : m_form(form), m_section(section), m_iniFile(iniFile) {
    m_form.BeforeShow.push_back([this] {
        m_shown = true;
        RestoreFormPlacement();
    });
    m_form.CloseAllowed.push_back([this] { SaveFormPlacement(); });
}

TFormPlacement::~TFormPlacement() {
    // A form that was never shown has no placement of its own to remember.
    if (m_shown && !m_saved && WidgetAccess::Of(m_form))
        SaveFormPlacement();
}

QString TFormPlacement::DefaultIniFile() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return dir + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("placement") : name) +
           QStringLiteral(".ini");
}

void TFormPlacement::SetMinTrackSize(int width, int height) {
    m_minWidth = width;
    m_minHeight = height;
    m_form.SetMinTrackSize(width, height);
}

namespace {

// Far beyond any screen, yet small enough that a position plus a size never overflows.
constexpr qint64 MaxCoordinate = 1 << 20;

int StoredInt(const QSettings& ini, const char* key, qint64 lowest, qint64 highest) {
    return int(std::clamp(ini.value(key).toLongLong(), lowest, highest));
}

} // namespace

void TFormPlacement::RestoreFormPlacement() {
    QSettings ini(m_iniFile, QSettings::IniFormat);
    ini.beginGroup(m_section);
    if (!ini.contains(QStringLiteral("Width")))
        return;
    if (ini.value("Width").toLongLong() <= 0 || ini.value("Height").toLongLong() <= 0)
        return;
    // A hand-edited file may hold anything: positions and sizes are brought within reach of a
    // screen, and a size never below the smallest the user could drag the window to, or the
    // form's designed size where that is smaller (as it may be), which must come back as it was.
    const int left = StoredInt(ini, "Left", -MaxCoordinate, MaxCoordinate);
    const int top = StoredInt(ini, "Top", -MaxCoordinate, MaxCoordinate);
    const int minWidth = std::max(std::min(m_minWidth, m_form.Width()), 1);
    const int minHeight = std::max(std::min(m_minHeight, m_form.Height()), 1);
    const int width = StoredInt(ini, "Width", minWidth, MaxCoordinate);
    const int height = StoredInt(ini, "Height", minHeight, MaxCoordinate);
    QWidget* w = WidgetAccess::Of(m_form);
    if (WindowPositionsAreOurs()) {
        const TRect stored{left, top, left + width, top + height};
        w->setGeometry(bridge::ToQRect(placement::BringOntoScreens(stored, MonitorWorkAreas())));
    } else {
        // The window system places the window; the size is still ours.
        w->resize(width, height);
    }
    if (ini.value("State").toInt() == 2)
        m_form.SetWindowState(TWindowState::wsMaximized);
}

void TFormPlacement::SaveFormPlacement() {
    QWidget* w = WidgetAccess::Of(m_form);
    if (!w)
        return;
    m_saved = true;
    // The normal placement is kept while maximised, so restoring later comes back to it.
    const QRect g = bridge::ToQRect(m_form.NormalBounds());
    QDir().mkpath(QFileInfo(m_iniFile).absolutePath());
    QSettings ini(m_iniFile, QSettings::IniFormat);
    ini.beginGroup(m_section);
    // Where the window system does not say where the window is, the position stored last
    // (on X11, say) is kept for the next start there.
    if (WindowPositionsAreOurs() || !ini.contains(QStringLiteral("Left"))) {
        ini.setValue("Left", g.x());
        ini.setValue("Top", g.y());
    }
    ini.setValue("Width", g.width());
    ini.setValue("Height", g.height());
    ini.setValue("State", m_form.WindowState() == TWindowState::wsMaximized ? 2 : 0);
    ini.endGroup();
    ini.sync();
}
