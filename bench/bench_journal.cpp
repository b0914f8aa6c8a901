// The recovery journal's cost where it is largest, on the real main window with a 100 MB file:
// a typed key to a painted frame with the journal off and on (the writer's thread takes the
// disk, hashing the file included), how long the first key takes to reach the journal, and the
// journal's size once a whole line is typed.
//
//   build/bin/bench_journal            (QT_QPA_PLATFORM=offscreen unless set)

#include "Application.h"
#include "BenchEditor.h"
#include "InternalProc.h"
#include "MainFormUnit.h"
#include "RecoveryUnit.h"
#include "TextBuffer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using bench::Paint;
using bench::Press;
using bench::Seconds;

struct Typed {
    double medianMs;
    double worstMs;
};

// A line of 60 characters and Enter, typed in the middle of the document.
Typed TypeLine(TMainForm& form) {
    TextBuffer& buffer = form.AreaTesto.Buffer();
    form.AreaTesto.Select(buffer.LineStart(buffer.LineCount() / 2), 0);
    Paint(form);
    std::vector<double> times;
    const QString line =
        QStringLiteral("the quick brown fox jumps over the lazy dog, typed anew 12");
    for (QChar c : line)
        times.push_back(Seconds([&] { Press(form, Qt::Key_A, QString(c)); }) * 1000);
    times.push_back(Seconds([&] { Press(form, Qt::Key_Return, QStringLiteral("\r")); }) * 1000);
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

} // namespace

int main(int argc, char** argv) {
    bench::Session session(argc, argv, QStringLiteral("bench_journal"));
    if (!session.tmp.isValid())
        return 1;
    TMainForm& form = *session.form;
    const QString huge = session.File("100MB.txt");
    if (!bench::Write(huge, bench::Lines(100 << 20)))
        return 1;

    std::printf("| measure, 100 MB file | value | target |\n|---|---:|---|\n");
    LoadDocument(form.Document, huge);
    const Typed off = TypeLine(form);
    std::printf("| key to frame, journal off: median / worst | %.2f / %.2f ms | |\n", off.medianMs,
                off.worstMs);

    StartRecovery(form, form.Document);
    LoadDocument(form.Document, huge);
    TextBuffer& buffer = form.AreaTesto.Buffer();
    form.AreaTesto.Select(buffer.LineStart(buffer.LineCount() / 3), 0);
    const double first = Seconds([&] {
        Press(form, Qt::Key_A, QStringLiteral("a"));
        while (JournalPath().isEmpty())
            QThread::msleep(1);
    });
    std::printf("| first key on disk, right after opening | %.3f s | < 1 s |\n", first);
    const double hashed = Seconds([] { FlushJournal(); });
    std::printf("| then until the file's hash is in the journal | %.3f s | |\n", hashed);
    form.AreaTesto.Undo(); // back to the file: no journal

    const Typed on = TypeLine(form);
    std::printf("| key to frame, journal on: median / worst | %.2f / %.2f ms | < 16.7 ms |\n",
                on.medianMs, on.worstMs);
    const QString journal = FlushJournal();
    std::printf("| journal of one typed line (61 keys) | %lld bytes | a few hundred |\n",
                QFileInfo(journal).size());
    StopRecovery(false);
    form.AreaTesto.SetModified(false);
    return 0;
}
