#pragma once
// Set-up shared by the tests that drive the real main window.

#include "ControlWidgets.h"
#include "MainFormUnit.h"
#include "ModalHelper.h"
#include "Settings.h"

#include <QTest>

#include <memory>

namespace testsupport {

// Forgets queued answers, puts the settings back to their defaults and shows a new main window.
inline void StartMainForm(std::unique_ptr<TMainForm>& form) {
    ResetAnswers();
    ResetSettingsToDefaults();
    form = std::make_unique<TMainForm>();
    form->ShowForm();
    QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(*form)));
}

// Every queued answer found its dialog in time; then the window goes.
inline void FinishMainForm(std::unique_ptr<TMainForm>& form) {
    QCOMPARE(PendingAnswers(), 0);
    QCOMPARE(MissedAnswers(), 0);
    form.reset();
}

} // namespace testsupport
