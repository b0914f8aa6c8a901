// What a user feels on a large document, measured on the real main window: opening to a painted
// window, a typed character and Enter from key to painted frame (in the middle of a 100 MB
// document and at the end of a 10 MB line), switching word wrap, paging, and the processor time
// an idle window uses. Each figure is printed beside the targets; `cat` reading the same file is
// the floor for opening.
//
//   build/bin/bench_editing            (QT_QPA_PLATFORM=offscreen unless set)

#include "Application.h"
#include "BenchEditor.h"
#include "BenchMemory.h"
#include "InternalProc.h"
#include "MainFormUnit.h"
#include "TextBuffer.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

using bench::KeyMs;
using bench::Lines;
using bench::Paint;
using bench::ResetPeak;
using bench::Seconds;
using bench::StatusKb;
using bench::Write;

// User plus system time of the whole process, its threads included and child processes not. The
// start value means nothing alone: a caller takes it before and after a span and subtracts.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What one opening cost: the time to a painted frame and the highest resident size of the whole
// process meanwhile, not the rise over the start.
struct Opened {
    double seconds;
    double peakMb;
};

// Empties the window and paints it first, outside the clock, so that neither the time nor the peak
// is charged with getting rid of the previous document. ResetPeak has to come after that and
// before the load, or the mark would still show an earlier, larger document.
Opened Open(TMainForm& form, const QString& path) {
    ClearDocument(form.Document);
    Paint(form);
    ResetPeak();
    const double s = Seconds([&] {
        LoadDocument(form.Document, path);
        Paint(form);
    });
    // The field is in kB, so 256000 gives 250 MB. Nothing may run between the timed step and this
    // reading that could push the mark higher.
    return {s, StatusKb("VmHWM") / 1024.0};
}

// The time includes starting the process. Output goes to the null device, so no terminal or pipe
// slows the reading, and -1 lifts the 30-second limit waitForFinished has by default.
double CatSeconds(const QString& path) {
    QProcess cat;
    cat.setStandardOutputFile(QProcess::nullDevice());
    return Seconds([&] {
        cat.start(QStringLiteral("cat"), {path});
        cat.waitForFinished(-1);
    });
}

} // namespace

int main(int argc, char** argv) {
    bench::Session session(argc, argv, QStringLiteral("bench_editing"));
    if (!session.tmp.isValid())
        return 1;
    TMainForm& form = *session.form;

    const QString big = session.File("90MB.txt");
    const QString huge = session.File("100MB.txt");
    const QString line = session.File("10MB-one-line.txt");
    // The shifts give 94371840, 104857600 and 10485760 bytes; Lines may run past its figure by the
    // rest of its last line. The third file is one unbroken run of x.
    if (!Write(big, Lines(90 << 20)) || !Write(huge, Lines(100 << 20)) ||
        !Write(line, QByteArray(10 << 20, 'x')))
        return 1;

    // The three texts are kept as bare pointers, so they must outlive the table; string literals
    // do. The target is only printed, and no code compares it with the value.
    struct Row {
        const char* what;
        double value;
        const char* unit;
        const char* target;
    };
    std::vector<Row> rows;
    // An argument is evaluated before the call, so a measurement is over by the time its row is
    // stored. Progress goes to stderr, leaving stdout to the table alone.
    auto add = [&](const char* what, double value, const char* unit, const char* target) {
        rows.push_back({what, value, unit, target});
        std::fprintf(stderr, "%s: %.3f %s\n", what, value, unit);
    };

    // Opening, to a painted window.
    const Opened o90 = Open(form, big);
    add("open 90 MB, 60-byte lines", o90.seconds, "s", "< 1 s");
    add("  peak resident memory", o90.peakMb, "MB", "< 300 MB");
    add("  cat of the same file", CatSeconds(big), "s", "");
    // Loads the same file with no window involved, to tell reading from layout and painting. The
    // buffer is local to the step, so freeing it is timed too.
    add("  of which reading into a buffer", Seconds([&] {
            TextBuffer apart;
            LoadTextFile(big, apart);
        }),
        "s", "");

    // Word wrap on and off, each to a painted window.
    add("word wrap on, 90 MB", Seconds([&] {
            ToggleWordWrap(form.AreaTesto, form.InfoArea1);
            Paint(form);
        }),
        "s", "< 1 s");
    add("word wrap off, 90 MB", Seconds([&] {
            ToggleWordWrap(form.AreaTesto, form.InfoArea1);
            Paint(form);
        }),
        "s", "< 1 s");

    // Idle: nothing happens for three seconds.
    {
        const double before = CpuSeconds();
        // A running event loop, unlike a sleep, lets the window's own timers fire, so their work
        // is counted. A rise of 0.012 s is shown as 12 ms.
        QEventLoop idle;
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
        add("processor time while idle for 3 s", (CpuSeconds() - before) * 1000, "ms", "about 0");
    }

    const Opened o100 = Open(form, huge);
    add("open 100 MB", o100.seconds, "s", "");
    {
        TextBuffer& buffer = form.AreaTesto.Buffer();
        // Ten characters in is inside the line, not at its edge: even the shortest line Lines
        // makes is longer than that.
        const qsizetype middle = buffer.LineStart(buffer.LineCount() / 2) + 10;
        form.AreaTesto.Select(middle, 0);
        Paint(form);
        // 41 presses leave 41 characters in the text, and the figure is the 21st of the sorted
        // times. Enter and Page Down then go on from where the caret was left.
        add("type a character, middle of 100 MB", KeyMs(form, Qt::Key_X, QStringLiteral("x")), "ms",
            "< 16 ms");
        add("Enter, middle of 100 MB", KeyMs(form, Qt::Key_Return, QStringLiteral("\r")), "ms",
            "< 16 ms");
        add("Page Down, 100 MB", KeyMs(form, Qt::Key_PageDown, {}), "ms", "");
    }
    // What is saved is the edited text, with the typed characters and line ends in it.
    add("save 100 MB", Seconds([&] { SaveDocument(form.Document); }), "s", "< 1 s");

    const Opened oLine = Open(form, line);
    add("open 10 MB without a line break", oLine.seconds, "s", "< 1 s");
    // The caret is moved and painted before the clock runs, so the jump to the far end is not part
    // of the first key's time.
    form.AreaTesto.Select(form.AreaTesto.TextLength(), 0);
    Paint(form);
    add("type a character, end of the 10 MB line", KeyMs(form, Qt::Key_X, QStringLiteral("x")),
        "ms", "< 16 ms");
    // Five presses in place of 41; the median is then times[2], the third smallest.
    add("Enter, end of the 10 MB line", KeyMs(form, Qt::Key_Return, QStringLiteral("\r"), 5), "ms",
        "< 16 ms");
    // Far from both ends of the line, which is over 10 million characters long. The 41 presses
    // move the caret without changing the text.
    form.AreaTesto.Select(5'000'000, 0);
    add("Right arrow, middle of the 10 MB line", KeyMs(form, Qt::Key_Right, {}), "ms", "");
    // Wrap stays on after this step because the Page Down measurement needs it; the untimed toggle
    // below turns it off again.
    add("word wrap on, 10 MB line", Seconds([&] {
            ToggleWordWrap(form.AreaTesto, form.InfoArea1);
            Paint(form);
        }),
        "s", "< 1 s");
    add("Page Down wrapped, 10 MB line", KeyMs(form, Qt::Key_PageDown, {}), "ms", "");
    ToggleWordWrap(form.AreaTesto, form.InfoArea1);
    // The keys typed into this file are dropped, not saved: the mark is cleared before the session
    // takes the window down.
    form.AreaTesto.SetModified(false);

    std::printf("| measure | value | target |\n|---|---:|---|\n");
    for (const Row& r : rows)
        std::printf("| %s | %.3f %s | %s |\n", r.what, r.value, r.unit, r.target);
    // The exit code says only that the run got to its end; a missed target shows in the table
    // alone.
    return 0;
}
