// How long opening and saving a large document takes, and how much memory it needs: text files
// of 1, 10 and 100 MB go through LoadDocument and SaveDocument on a real main window, then the
// bytes alone, the file through a buffer without the window, and the whole text into and out of
// the text area are timed apart to show where the time goes.
//
//   build/bin/bench_document [MB ...]      (default: 1 10 100)

#include "Application.h"
#include "BenchEditor.h"
#include "BenchMemory.h"
#include "FileName.h"
#include "InternalProc.h"
#include "MainFormUnit.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

using bench::ResetPeak;
using bench::Seconds;
using bench::StatusKb;

double Mb(long kb) {
    return kb / 1024.0;
}

// Lines of 60 to 80 characters, words of prose with some Chinese and accented words among them,
// ended by CR LF like the files the editor writes.
QByteArray MakeText(qint64 bytes, quint32 seed) {
    static const char* const words[] = {
        "the",      "editor", "keeps",   "one",  "document", "open",   "and",    "saves",
        "it",       "as",     "plain",   "text", "with",     "lines",  "ended",  "by",
        "carriage", "return", "line",    "feed", "while",    "a",      "window", "shows",
        "its",      "name",   "文本",    "文件", "保存",     "编辑器", "café",   "naïve",
        "über",     "façade", "numbers", "1999", "2024",     "—",      "résumé", "日期"};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, int(std::size(words)) - 1);
    std::uniform_int_distribution<int> width(60, 80);
    QByteArray out;
    out.reserve(bytes + 128);
    QByteArray line;
    while (out.size() < bytes) {
        const int target = width(rng);
        line.clear();
        while (line.size() < target) {
            if (!line.isEmpty())
                line += ' ';
            line += words[pick(rng)];
        }
        out += line;
        out += "\r\n";
    }
    return out;
}

// Layout and painting that the load started run before the clock stops.
void Settle() {
    QCoreApplication::processEvents();
}

struct Memory {
    double peakMb;
    double growthMb;
};

// Runs the step from a fresh peak: the highest resident size and its rise over the start.
Memory Measure(const std::function<void()>& step) {
    ResetPeak();
    const long base = StatusKb("VmRSS");
    step();
    const long peak = StatusKb("VmHWM");
    return {Mb(peak), Mb(peak - base)};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_document-XXXXXX"));
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    // The settings the window reads at start-up come from here, not from the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("config"))));

    TApplication app(argc, argv);
    const std::vector<int> sizes = bench::SizesMb(argc, argv, {1, 10, 100});

    TMainForm form;
    form.ShowForm();
    Settle();

    struct Row {
        int mb;
        qsizetype lines;
        double load, save;
        Memory loadMem, saveMem;
        bool same;
        double read, bufferLoad, bufferSave, set, get;
    };
    std::vector<Row> rows;
    for (const int mb : sizes) {
        const QString path = tmp.filePath(QStringLiteral("doc-%1MB.txt").arg(mb));
        const QByteArray original = MakeText(qint64(mb) << 20, quint32(mb));
        if (!bench::Write(path, original)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        const qsizetype lines = original.count('\n');

        // The real paths, as Open and Save run them.
        double load = 0, save = 0;
        const Memory loadMem = Measure([&] {
            load = Seconds([&] {
                LoadDocument(form.Document, path);
                Settle();
            });
        });
        form.AreaTesto.SetModified(false);
        const Memory saveMem =
            Measure([&] { save = Seconds([&] { SaveDocument(form.Document); }); });
        QFile saved(path);
        const bool same = saved.open(QIODevice::ReadOnly) && saved.readAll() == original;
        saved.close();

        // Apart: the bytes alone, the file through a buffer of its own without the window, and
        // the whole text into the text area and out of it.
        QString text;
        const double read = Seconds([&] { ReadWholeFile(path); });
        TextBuffer buffer;
        TextFileFormat format;
        const double bufferLoad = Seconds([&] { format = LoadTextFile(path, buffer); });
        const double bufferSave = Seconds([&] { SaveTextFile(path, buffer, format); });
        text = buffer.Text();
        buffer.Clear();
        ClearDocument(form.Document);
        Settle();
        const double set = Seconds([&] {
            form.AreaTesto.SetText(text);
            Settle();
        });
        const double get = Seconds([&] { text = form.AreaTesto.Text(); });

        rows.push_back({mb, lines, load, save, loadMem, saveMem, same, read, bufferLoad, bufferSave,
                        set, get});
        std::fprintf(stderr, "%d MB done\n", mb);

        text.clear();
        ClearDocument(form.Document);
        Settle();
        QFile::remove(path);
    }

    std::printf("Open (LoadDocument, then pending events) and Save (SaveDocument), peak resident "
                "memory (VmHWM) and its rise over the start of the step:\n\n");
    std::printf("| size MB | lines | open s | save s | open peak MB | open +MB | save peak MB | "
                "save +MB | saved bytes |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    for (const Row& r : rows)
        std::printf("| %d | %lld | %.3f | %.3f | %.1f | %.1f | %.1f | %.1f | %s |\n", r.mb,
                    static_cast<long long>(r.lines), r.load, r.save, r.loadMem.peakMb,
                    r.loadMem.growthMb, r.saveMem.peakMb, r.saveMem.growthMb,
                    r.same ? "identical" : "DIFFER");
    std::printf("\nApart, in seconds: the bytes alone (ReadWholeFile), the file into and out of a "
                "buffer without the window (LoadTextFile, SaveTextFile), the whole text into and "
                "out of the text area:\n\n");
    std::printf("| size MB | read file | load into a buffer | save the buffer | into text area | "
                "out of text area |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|\n");
    for (const Row& r : rows)
        std::printf("| %d | %.3f | %.3f | %.3f | %.3f | %.3f |\n", r.mb, r.read, r.bufferLoad,
                    r.bufferSave, r.set, r.get);
    return 0;
}
