#pragma once
// What the benchmarks of the main window share: a run with its own folders and window, a clock,
// a document of plain lines, and keys pressed into the text area up to a painted frame.

#include "Application.h"
#include "ControlWidgets.h"
#include "MainFormUnit.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace bench {

// The file sizes in MB named on the command line, or the defaults when none is.
inline std::vector<int> SizesMb(int argc, char** argv, std::vector<int> defaults) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (const int mb = QByteArray(argv[i]).toInt(); mb > 0)
            sizes.push_back(mb);
    return sizes.empty() ? defaults : sizes;
}

using testsupport::ViewOf;

inline double Seconds(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Lines of about 60 bytes of words, LF-ended.
inline QByteArray Lines(qint64 bytes) {
    static const char* const words[] = {"alpha", "beta",  "gamma", "delta", "editor", "text",
                                        "line",  "quick", "brown", "fox",   "jumps",  "文本"};
    std::mt19937 rng(7);
    QByteArray out;
    out.reserve(bytes + 100);
    while (out.size() < bytes) {
        int width = 50 + int(rng() % 20);
        while (width > 0) {
            const char* w = words[rng() % std::size(words)];
            out += w;
            out += ' ';
            width -= int(qstrlen(w)) + 1;
        }
        out += '\n';
    }
    return out;
}

inline bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Everything the window had pending, then a painted frame of the text.
inline void Paint(TMainForm& form) {
    QCoreApplication::processEvents();
    ViewOf(form.AreaTesto)->viewport()->repaint();
}

// A benchmark's run: its own temporary folder, which holds the settings and the state folder,
// the application object (offscreen unless a platform is chosen) and the main window, shown
// with the keyboard in the text.
struct Session {
    QTemporaryDir tmp;
    std::unique_ptr<TApplication> app;
    std::unique_ptr<TMainForm> form;

    Session(int& argc, char** argv, const QString& name)
        : tmp(QDir::tempPath() + QStringLiteral("/") + name + QStringLiteral("-XXXXXX")) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("config"))));
        qputenv("XDG_STATE_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("state"))));
        app = std::make_unique<TApplication>(argc, argv);
        form = std::make_unique<TMainForm>();
        form->ShowForm();
        form->AreaTesto.SetFocus();
        Paint(*form);
    }
    QString File(const char* name) const { return tmp.filePath(QString::fromUtf8(name)); }
};

inline void Press(TMainForm& form, int key, const QString& text) {
    QWidget* view = ViewOf(form.AreaTesto);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(view, &release);
    Paint(form);
}

// The median of n timed keystrokes, in milliseconds.
inline double KeyMs(TMainForm& form, int key, const QString& text, int n = 41) {
    std::vector<double> times;
    for (int i = 0; i < n; ++i)
        times.push_back(Seconds([&] { Press(form, key, text); }) * 1000);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace bench
