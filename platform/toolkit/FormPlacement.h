#pragma once
// The placement keeper: remembers a form's position, size and state (normal or maximised) in an
// .ini file named after the program under $XDG_CONFIG_HOME, restores them before the form's own
// show handler runs, stores them once a close has been allowed (and when it is destroyed, if not
// yet), and keeps the form at least a minimum size while the user resizes it.

#include "Forms.h"

#include <QString>

class TFormPlacement {
public:
    // `section` names the form in the file (the form's class name).
    TFormPlacement(TForm& form, const QString& section, const QString& iniFile = DefaultIniFile());
    ~TFormPlacement();
    TFormPlacement(const TFormPlacement&) = delete;
    TFormPlacement& operator=(const TFormPlacement&) = delete;

    void SetMinTrackSize(int width, int height);

    void RestoreFormPlacement();
    void SaveFormPlacement();

    static QString DefaultIniFile();

private:
    TForm& m_form;
    QString m_section;
    QString m_iniFile;
    int m_minWidth = 0;
    int m_minHeight = 0;
    bool m_saved = false;
    bool m_shown = false;
};
