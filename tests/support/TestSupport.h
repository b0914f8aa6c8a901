#pragma once
// Shared set-up for the test executables: an isolated settings folder and temporary folder for
// the whole run, created before any code under test can look at them.

#include <QByteArray>
#include <QString>

namespace testsupport {

// Points XDG_CONFIG_HOME and TMPDIR at fresh folders that are removed when the process ends.
// Called by QUILLON_TEST_MAIN before the application object exists.
void IsolateEnvironment();

// The isolated settings folder of this run.
QString ConfigHome();

// A file's bytes (empty when it cannot be read); writing makes the missing folders and says
// whether every byte went out.
QByteArray ReadFileBytes(const QString& path);
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

} // namespace testsupport

// Like QTEST_MAIN, with the environment isolated first.
#define QUILLON_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char** argv) {                                                              \
        testsupport::IsolateEnvironment();                                                         \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// With the program's application object, whose general error report guards every event.
// The test file includes Application.h.
#define QUILLON_TEST_MAIN_APP(TestClass)                                                           \
    int main(int argc, char** argv) {                                                              \
        testsupport::IsolateEnvironment();                                                         \
        qputenv("QT_QPA_PLATFORM",                                                                 \
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));  \
        TApplication app(argc, argv);                                                              \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// For tests of code that needs no window system.
#define QUILLON_TEST_MAIN_CORE(TestClass)                                                          \
    int main(int argc, char** argv) {                                                              \
        testsupport::IsolateEnvironment();                                                         \
        QCoreApplication app(argc, argv);                                                          \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
