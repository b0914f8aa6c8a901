// What guessing a file's encoding costs when it is opened: a 90 MB file in each of several
// encodings, opened as the program opens it (byte-order mark, UTF-8, the charset detector on the
// first bytes, then the candidates) and opened in its encoding as a user who chose it would,
// best of five each; the difference is what the guess adds. Then what turning every line end of
// such a file into another kind takes, in time and memory.
//
//   bench_encodings [MB]

#include "BenchMemory.h"
#include "FormatNames.h"
#include "TextBuffer.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <ctime>
#include <iconv.h>

namespace {

// The processor time of this process, all its threads (a large UTF-8 file is read on several):
// the file is in the page cache, so this is the work itself, and other programs running on the
// machine meanwhile do not count.
double Seconds(const std::function<void()>& step) {
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const double start = now();
    step();
    return now() - start;
}

QByteArray Encoded(const QString& text, const char* charset) {
    iconv_t cd = iconv_open(charset, "UTF-16LE");
    QByteArray out(text.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.utf16()));
    size_t inLeft = size_t(text.size()) * 2;
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.truncate(dst - out.data());
    return out;
}

// A file of about mb megabytes: the paragraph again and again.
QByteArray Repeated(const QByteArray& paragraph, qint64 mb) {
    QByteArray bytes;
    bytes.reserve(mb << 20);
    while (bytes.size() < (mb << 20))
        bytes += paragraph;
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 mb = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 90;
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_encodings-XXXXXX"));
    const QString path = tmp.filePath(QStringLiteral("file.txt"));

    struct Case {
        const char* name;
        const char* charset;
        TextEncoding encoding;
        QString paragraph;
    };
    const QString chinese =
        QStringLiteral("繁體中文的檔案能夠正確地開啟，存檔後與原來完全相同。\r\n");
    const Case cases[] = {
        {"UTF-8", "UTF-8", TextEncoding::Utf8, chinese},
        {"Big5", "BIG5", TextEncoding::Other, chinese},
        {"GB18030", "GB18030", TextEncoding::Gb18030, chinese},
        {"Shift_JIS", "SHIFT_JIS", TextEncoding::Other,
         QStringLiteral("日本語のテキストファイルを正しく開くことができます。\r\n")},
        {"windows-1251", "WINDOWS-1251", TextEncoding::Other,
         QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю.\r\n")},
    };
    std::printf(
        "Opening a %lld MB file, best of 5 taken in turns, in seconds of processor time:\n\n",
        static_cast<long long>(mb));
    std::printf("| encoding | guessed as | open, guessed | open, chosen | the guess adds |\n");
    std::printf("|---|---|---:|---:|---:|\n");
    for (const Case& c : cases) {
        if (!QFile(path).remove() && QFile::exists(path))
            return 1;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(Repeated(Encoded(c.paragraph, c.charset), mb)) < 0)
            return 1;
        file.close();
        TextFileFormat chosen;
        chosen.encoding = c.encoding;
        if (c.encoding == TextEncoding::Other)
            chosen.charset = c.charset;
        // Taken in turns, so that whatever else the machine does falls on both alike.
        TextFileFormat guessed;
        double detected = 1e9, known = 1e9;
        for (int round = 0; round < 5; ++round) {
            detected = std::min(detected, Seconds([&] {
                                    TextBuffer buffer;
                                    guessed = LoadTextFile(path, buffer);
                                }));
            known = std::min(known, Seconds([&] {
                                 TextBuffer buffer;
                                 LoadTextFileAs(path, buffer, &chosen);
                             }));
        }
        const QByteArray name = EncodingName(guessed).toUtf8();
        std::printf("| %s | %s | %.3f | %.3f | %+.1f %% |\n", c.name, name.constData(), detected,
                    known, (detected - known) / known * 100);
    }

    // Every CR LF of a file turned into LF, as one undo step, and undone.
    TextBuffer buffer;
    LoadTextFile(path, buffer);
    const qsizetype lines = buffer.LineCount();
    bench::ResetPeak();
    const long before = bench::StatusKb("VmRSS");
    qsizetype changed = 0;
    const double turn = Seconds([&] { changed = buffer.SetLineEnds(LineEnd::Lf); });
    const long peak = bench::StatusKb("VmHWM");
    const double undo = Seconds([&] { buffer.Undo(); });
    std::printf("\nLine ends of the last file (%lld lines) turned into LF: %lld changed in %.3f s, "
                "undone in %.3f s; memory rose by %.1f MB at most.\n",
                static_cast<long long>(lines), static_cast<long long>(changed), turn, undo,
                double(peak - before) / 1024);
    return 0;
}
