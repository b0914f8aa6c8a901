/*
 * Carries a form's position and size from one run to the next in a section of an ini file. Two
 * callbacks do the work: one restores before the form shows, the other saves when its closing is
 * allowed. The destructor saves as well if the form was shown and no save has happened. The
 * callbacks capture this object and the destructor uses the form, so each must still exist at
 * those moments.
 */
#include "Placement.h"

#include "PlacementMath.h"
#include "QtBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

TFormPlacement::TFormPlacement(TForm& form, const QString& section, const QString& iniFile)
    : m_form(form), m_section(section), m_iniFile(iniFile) {
    m_form.BeforeShow.push_back([this] {
        // Set before restoring, which may return early: a first run with nothing stored must still
        // be saved.
        m_shown = true;
        RestoreFormPlacement();
    });
    m_form.CloseAllowed.push_back([this] { SaveFormPlacement(); });
}

TFormPlacement::~TFormPlacement() {
    // A form that was never shown has no placement of its own to remember.
    if (m_shown && !m_saved && m_form.Handle())
        SaveFormPlacement();
}

QString TFormPlacement::DefaultIniFile() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return dir + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("quillon") : name) +
           QStringLiteral(".ini");
}

void TFormPlacement::SetMinTrackSize(int width, int height) {
    m_form.SetMinTrackSize(width, height);
}

void TFormPlacement::RestoreFormPlacement() {
    QSettings ini(m_iniFile, QSettings::IniFormat);
    ini.beginGroup(m_section);
    // Width marks a section that has been written before; without it the form keeps its own
    // geometry.
    if (!ini.contains(QStringLiteral("Width")))
        return;
    const TRect stored{ini.value("Left").toInt(), ini.value("Top").toInt(),
                       ini.value("Left").toInt() + ini.value("Width").toInt(),
                       ini.value("Top").toInt() + ini.value("Height").toInt()};
    // A missing or unreadable number reads as 0, so a damaged width or height is rejected here.
    if (stored.Width() <= 0 || stored.Height() <= 0)
        return;
    const TRect r = placement::BringOntoScreens(stored, MonitorWorkAreas());
    QWidget* w = m_form.Handle();
    // The normal geometry is set before maximising, so that leaving the maximised state has the
    // stored rectangle to return to.
    w->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    if (ini.value("State").toInt() == 2)
        m_form.SetWindowState(TWindowState::wsMaximized);
}

void TFormPlacement::SaveFormPlacement() {
    QWidget* w = m_form.Handle();
    if (!w)
        return;
    m_saved = true;
    // The normal placement is kept while maximised, so restoring later comes back to it.
    const QRect g = (w->isMaximized() || w->isMinimized()) ? w->normalGeometry() : w->geometry();
    QDir().mkpath(QFileInfo(m_iniFile).absolutePath());
    QSettings ini(m_iniFile, QSettings::IniFormat);
    ini.beginGroup(m_section);
    ini.setValue("Left", g.x());
    ini.setValue("Top", g.y());
    ini.setValue("Width", g.width());
    ini.setValue("Height", g.height());
    // A minimised form is stored as 0, so it reopens at its normal size.
    ini.setValue("State", m_form.WindowState() == TWindowState::wsMaximized ? 2 : 0);
    ini.endGroup();
    ini.sync();
}
