// How open, find, typing and save grow with the file: UTF-8 files of about 60-byte lines of words
// with some Chinese among them go through the real window's paths, beside cat, wc -l and sed on
// the same file. Nothing of the file is held by the benchmark itself, so the memory figures are
// the editor's own.
//
//   build/bin/bench_scaling [MB ...]      (default: 10 100 1000; 2048 for a file past 2^31 bytes)

#include "BenchEditor.h"
#include "BenchMemory.h"
#include "InternalProc.h"
#include "Journal.h"

#include <QProcess>

#include <cstdio>
#include <random>

namespace {

using bench::Seconds;

// Writes about mb megabytes of text, a block at a time.
bool MakeFile(const QString& path, qint64 mb) {
    static const char* const words[] = {
        "the",    "editor", "keeps", "one",   "document", "open",     "and",  "saves",
        "it",     "as",     "plain", "text",  "with",     "lines",    "by",   "window",
        "alpha",  "beta",   "gamma", "delta", "river",    "mountain", "文本", "保存",
        "编辑器", "café",   "über",  "1999",  "2024",     "résumé",   "日期", "search"};
    // Seeded with the size, so a given size yields the same text on each run and figures can be
    // compared between runs.
    std::mt19937 rng{quint32(mb)};
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The shift is done in 64 bits: 2048 MB is 2147483648 bytes, one more than an int can hold.
    const qint64 total = mb << 20;
    QByteArray block;
    // The step adds the size of the block just written, so the block is cleared at the top of the
    // body and not at its end. Each block passes 1 MB by less than a line, so 10 MB takes ten
    // blocks and comes out slightly larger than asked.
    for (qint64 written = 0; written < total; written += block.size()) {
        block.clear();
        while (block.size() < (1 << 20)) {
            // A goal of 45 to 72 bytes, not characters: a Chinese character counts as three. The
            // last word may carry the line past it.
            const int width = 45 + int(rng() % 28);
            const qsizetype start = block.size();
            while (block.size() - start < width) {
                // Spaces go between words only, so no line starts or ends with one.
                if (block.size() > start)
                    block += ' ';
                block += words[rng() % std::size(words)];
            }
            block += '\n';
        }
        // A short count, as on a full disk, gives up the file, and main then ends the run.
        if (out.write(block) != block.size())
            return false;
    }
    return true;
}

// Times a program from its start to its exit with the output thrown away. The -1 matters for the
// large files, which could outlast the default limit of 30 seconds.
double Tool(const QString& program, const QStringList& args) {
    return Seconds([&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, args);
        p.waitForFinished(-1);
    });
}

double Mb(long kb) {
    return kb / 1024.0;
}

// Times are in seconds except typeMs. The two flags say whether the work behind the figures was
// right: the saved file matches the original, and the typed characters are where they should be.
struct Row {
    qint64 mb;
    qint64 bytes;
    double cat, wc, sed;
    double open, peakMb, riseMb, afterMb;
    double find, typeMs, save;
    bool same;
    bool typedInPlace;
};

} // namespace

int main(int argc, char** argv) {
    bench::Session session(argc, argv, QStringLiteral("bench_scaling"));
    TMainForm& form = *session.form;
    const std::vector<int> sizes = bench::SizesMb(argc, argv, {10, 100, 1000});

    std::vector<Row> rows;
    for (const int mb : sizes) {
        // One name serves all sizes, since each round removes its file before the next; the disk
        // holds one at a time.
        const QString path = session.File("scaling.txt");
        if (!MakeFile(path, mb)) {
            std::fprintf(stderr, "cannot write %lld MB\n", static_cast<long long>(mb));
            return 1;
        }
        Row r{};
        r.mb = mb;
        // Taken from the disk because MakeFile overshoots; the ratio of peak to file is worked out
        // from this.
        r.bytes = QFileInfo(path).size();
        // A hash stands in for the contents, so checking the save needs no copy of the file that
        // would swell the memory figures.
        const QByteArray hash = journal::HashFile(path);
        r.cat = Tool(QStringLiteral("cat"), {path});
        r.wc = Tool(QStringLiteral("wc"), {QStringLiteral("-l"), path});
        // Prints the last line alone, which makes sed go through the whole file. No shell is
        // involved, so $p needs no quotes.
        r.sed = Tool(QStringLiteral("sed"), {QStringLiteral("-n"), QStringLiteral("$p"), path});

        // The mark is lowered and the base read right before the load, so the rise belongs to the
        // opening and its first frame.
        bench::ResetPeak();
        const long before = bench::StatusKb("VmRSS");
        r.open = Seconds([&] {
            LoadDocument(form.Document, path);
            bench::Paint(form);
        });
        // Read before find, save and typing, which could raise the mark. The resident size taken
        // last shows how much of the peak stayed in use.
        r.peakMb = Mb(bench::StatusKb("VmHWM"));
        r.riseMb = Mb(bench::StatusKb("VmHWM") - before);
        r.afterMb = Mb(bench::StatusKb("VmRSS"));

        TextBuffer& buffer = form.AreaTesto.Buffer();
        // No word in the list has a z, q or j, so nothing can match and the search must cover the
        // whole text.
        r.find = Seconds([&] { buffer.Find(u"zqxjw", 0, buffer.Length()); });
        // Saving comes before typing: the text is still as loaded, so the file must hash to the
        // same value as before.
        r.save = Seconds([&] { SaveDocument(form.Document); });
        r.same = journal::HashFile(path) == hash;
        // At the start of the last line: in a file past 2 GB, beyond what an int can count.
        const qsizetype at = buffer.LineStart(buffer.LineCount() - 1);
        form.AreaTesto.SetSelStart(at);
        // Shared by the key presses and the check below, which must agree on the number. The
        // median is the 11th of the 21 sorted times.
        constexpr int typed = 21;
        r.typeMs = bench::KeyMs(form, Qt::Key_X, QStringLiteral("x"), typed);
        // With at = 1000, the caret must be at 1021 and the 21 characters from 1000 must all be x.
        // Both are tested, as a right caret alone does not prove where the text went.
        r.typedInPlace = form.AreaTesto.CaretPos() == at + typed &&
                         buffer.Read(at, typed) == QString(typed, u'x');
        rows.push_back(r);
        std::fprintf(stderr, "%lld MB done\n", static_cast<long long>(mb));

        // Drops the typed characters unsaved and paints the empty window, so this work is done
        // before the next size takes its base.
        ClearDocument(form.Document);
        form.AreaTesto.SetModified(false);
        bench::Paint(form);
        QFile::remove(path);
    }

    std::printf("Open (LoadDocument and a painted frame), peak resident memory of the process "
                "(VmHWM) and its rise over the start, resident after the open; find next of an "
                "absent word over the whole text; a typed character at the start of the last line "
                "(median of 21, and whether "
                "they landed there); save; cat, wc -l and sed -n '$p' on the same file:\n\n");
    std::printf("| MB | bytes | open s | peak MB | peak / file | rise MB | after MB | find s | "
                "type ms | typed | save s | saved | cat s | wc -l s | sed s |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---|---:|---:|---:|\n");
    // The ratio turns the peak back into bytes: 50 MB for a file of 10485760 bytes gives 5.00.
    for (const Row& r : rows)
        std::printf(
            "| %lld | %lld | %.3f | %.1f | %.2f | %.1f | %.1f | %.3f | %.2f | %s | %.3f | %s | "
            "%.3f | %.3f | %.3f |\n",
            static_cast<long long>(r.mb), static_cast<long long>(r.bytes), r.open, r.peakMb,
            r.peakMb * 1048576.0 / double(r.bytes), r.riseMb, r.afterMb, r.find, r.typeMs,
            r.typedInPlace ? "there" : "ELSEWHERE", r.save, r.same ? "identical" : "DIFFER", r.cat,
            r.wc, r.sed);
    return 0;
}
