/*
 * Sends bytes or text through the program's load and save by way of a real file, so tests see what
 * a document would go through. Opening writes the bytes, loads them into a buffer and copies out
 * the result; saving fills a buffer, saves it and reads the file back. Encoded stands apart and
 * asks iconv for a second opinion.
 */
#include "DocumentBytes.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

#include <iconv.h>

namespace testsupport {

namespace {

// A file of its own in a folder that goes with it.
struct ScratchFile {
    ScratchFile() {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
    }
    // Must stay above path: members are initialised in this order, and path is built from dir.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("document"));
};

} // namespace

OpenedBytes OpenBytes(const QByteArray& bytes, qsizetype blockSize) {
    ScratchFile file;
    if (!WriteFileBytes(file.path, bytes))
        throw std::runtime_error("cannot write the bytes to open");
    TextBuffer buffer;
    OpenedBytes opened;
    opened.format = LoadTextFile(file.path, buffer, blockSize);
    opened.text = buffer.Text();
    opened.ends = buffer.LineEnds();
    return opened;
}

QByteArray SaveBytes(QStringView text, const TextFileFormat& format, std::span<const LineEnd> ends,
                     bool* fellBackToUtf8) {
    // One end per break, the format's own first, then overwritten from the front. With "a\nb\nc",
    // ends {Cr} and a CrLf format this gives {Cr, CrLf}; ends beyond the last break are dropped.
    std::vector<LineEnd> all(std::size_t(text.count(u'\n')), format.lineEnd);
    std::copy_n(ends.begin(), std::min(ends.size(), all.size()), all.begin());
    TextBuffer buffer;
    buffer.Append(text, all);
    buffer.SetDefaultLineEnd(format.lineEnd);
    buffer.FinishLoad();
    ScratchFile file;
    TextFileFormat used = format;
    SaveTextFile(file.path, buffer, used, fellBackToUtf8);
    return ReadFileBytes(file.path);
}

QByteArray Encoded(const QString& text, const char* charset) {
    iconv_t cd = iconv_open(charset, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        qFatal("iconv cannot write %s", charset);
    // Eight bytes for each UTF-16 unit and 16 spare for the closing reset; if that were too
    // little, iconv would fail and end the run.
    QByteArray out(text.size() * 8 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.utf16()));
    size_t inLeft = size_t(text.size()) * 2;
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    // The second call, without input, writes the sequence that returns a stateful encoding to its
    // initial state.
    const bool ok = iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1) &&
                    iconv(cd, nullptr, nullptr, &dst, &outLeft) != size_t(-1);
    iconv_close(cd);
    if (!ok)
        qFatal("the text has no form in %s", charset);
    out.truncate(dst - out.data());
    return out;
}

} // namespace testsupport
