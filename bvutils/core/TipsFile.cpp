#include "TipsFile.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tips {

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr char CtrlZ = '\x1A';
constexpr qint64 ChunkSize = 64 * 1024;

// Walks the lines of the text a chunk at a time, so that neither the file nor a long line that
// is only being skipped is ever held whole.
class LineReader {
public:
    explicit LineReader(QIODevice& in) : m_in(in) {}

    // Reads the next line into *line (or passes over it when line is null); false at the end of
    // the text, with *line untouched.
    bool Next(QByteArray* line) {
        if (AtEnd())
            return false;
        if (line)
            line->clear();
        for (;;) {
            if (m_pos == m_buf.size() && !Fill())
                return true; // the last line, without a break
            const char* begin = m_buf.constData() + m_pos;
            const char* end = m_buf.constData() + m_buf.size();
            const char* stop =
                std::find_if(begin, end, [](char c) { return c == CR || c == CtrlZ; });
            if (line)
                line->append(begin, std::min<qint64>(stop - begin, MaxTipBytes - line->size()));
            m_pos += stop - begin;
            if (stop == end)
                continue;
            if (*stop == CR) {
                ++m_pos;
                m_afterCr = true;
            }
            return true; // a Ctrl+Z stays where it is, so AtEnd finds it
        }
    }

private:
    bool AtEnd() {
        if (m_ended)
            return true;
        if (m_pos == m_buf.size() && !Fill())
            return m_ended = true;
        if (std::exchange(m_afterCr, false) && m_buf[m_pos] == LF) {
            ++m_pos;
            return AtEnd();
        }
        m_ended = m_buf[m_pos] == CtrlZ;
        return m_ended;
    }

    bool Fill() {
        const qint64 want = std::min(ChunkSize, MaxTextBytes - m_read);
        m_buf.resize(want);
        const qint64 got = want > 0 ? m_in.read(m_buf.data(), want) : 0;
        m_buf.resize(std::max<qint64>(got, 0));
        m_pos = 0;
        m_read += m_buf.size();
        return got > 0; // a read error, or the cap, ends the text like its end does
    }

    QIODevice& m_in;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    bool m_afterCr = false;
    bool m_ended = false;
    qint64 m_read = 0;
};

// A tip cut at MaxTipBytes may end inside a character: that part goes.
void DropCutCharacter(QByteArray& line) {
    if (line.size() < MaxTipBytes)
        return;
    qsizetype lead = line.size() - 1;
    while (lead > 0 && line.size() - lead < 4 && (uchar(line[lead]) & 0xC0) == 0x80)
        --lead;
    const uchar c = uchar(line[lead]);
    const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (line.size() - lead < length)
        line.truncate(lead);
}

// Opens path for reading when it is a regular file, without waiting on a pipe's writer.
bool OpenRegularFile(QFile& file, const QString& path) {
    if (path.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

QString ErrorLoadingTip() {
    return QStringLiteral("Error loading tip");
}

std::uint16_t CountTips(QIODevice& in) {
    LineReader lines(in);
    std::uint16_t count = 0;
    while (count < MaxTipCount && lines.Next(nullptr))
        ++count;
    return count;
}

QString ReadTip(QIODevice& in, std::uint16_t index) {
    LineReader lines(in);
    QByteArray line;
    bool any = false;
    for (std::uint16_t read = 0; read < index && lines.Next(&line); ++read)
        any = true;
    DropCutCharacter(line);
    return any ? QString::fromUtf8(line) : ErrorLoadingTip();
}

std::uint16_t CountTipsInFile(const QString& path) {
    QFile file;
    if (!OpenRegularFile(file, path))
        return 0;
    return CountTips(file);
}

QString ReadTipFromFile(const QString& path, std::uint16_t index) {
    QFile file;
    if (!OpenRegularFile(file, path))
        return ErrorLoadingTip();
    return ReadTip(file, index);
}

std::uint16_t NextTipIndex(std::uint16_t index, std::uint16_t count) {
    return index >= count ? 1 : static_cast<std::uint16_t>(index + 1);
}

std::uint16_t RandomTipIndex(std::uint16_t count) {
    std::mt19937 generator(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> pick(1, std::max<int>(count, 1));
    return static_cast<std::uint16_t>(pick(generator));
}

TipCycle::TipCycle(QString path) : m_path(std::move(path)), m_count(CountTipsInFile(m_path)) {}

void TipCycle::Start(std::uint16_t index) {
    m_index = index;
    m_text = ReadTipFromFile(m_path, index);
}

void TipCycle::Next() {
    Start(NextTipIndex(m_index, m_count));
}

} // namespace tips
