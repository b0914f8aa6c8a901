#include "JournalWriter.h"
#include "FileIdentity.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A journal grows by appending and is rewritten from the merged edits once what it holds beyond
// them is as large as they are and more than this: at least this much while typing goes on, and
// the smaller figure whenever it pauses. Rewriting then costs no more than the appending did.
constexpr qint64 kSlackWhileTyping = 64 * 1024;
constexpr qint64 kSlackAtPause = 512;

// How long written bytes may wait for the disk.
constexpr auto kSyncDelay = std::chrono::milliseconds(500);

bool WriteAll(int fd, const QByteArray& bytes) {
    return WriteAllTo(fd, bytes.constData(), bytes.size());
}

// A journal is written over whole only by a new file that takes its place, locked from before it
// takes the name, so the journal is never without its owner; it is the user's alone.
SafeFileOptions JournalRewrite() {
    SafeFileOptions options;
    options.newFileMode = 0600;
    options.keepOpen = true;
    return options;
}

// The hash is only worth keeping if it is of the bytes the document was read from.
QByteArray HashOf(const journal::Header& header) {
    const FileIdentity before = IdentityOf(header.path);
    QByteArray hash = journal::HashFile(header.path);
    const FileIdentity after = IdentityOf(header.path);
    if (before == after && after.size == header.size && after.modified == header.modified)
        return hash;
    return {};
}

// A new file of ours, locked before anyone else can see it matter.
int CreateLocked(const QByteArray& name) {
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        ::unlink(name.constData());
        return -1;
    }
    return fd;
}

} // namespace

struct JournalWriter::Command {
    enum Kind { Start, Add, Format, Discard, Flush } kind;
    journal::Header header;
    journal::Edit edit;
    TextFileFormat format = {};
    quint64 ticket = 0;
};

JournalWriter::JournalWriter(QString folder) : m_folder(std::move(folder)) {
    m_thread = std::thread([this] { Run(); });
}

JournalWriter::~JournalWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void JournalWriter::Start(const journal::Header& base) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back({Command::Start, base, {}, {}, ++m_queued});
    m_wake.notify_one();
}

void JournalWriter::Add(journal::Edit edit) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back({Command::Add, {}, std::move(edit), {}, ++m_queued});
    m_wake.notify_one();
}

void JournalWriter::SetFormat(const TextFileFormat& format) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back({Command::Format, {}, {}, format, ++m_queued});
    m_wake.notify_one();
}

void JournalWriter::Discard() {
    std::lock_guard lock(m_mutex);
    m_queue.push_back({Command::Discard, {}, {}, {}, ++m_queued});
    m_wake.notify_one();
}

void JournalWriter::Flush() {
    std::unique_lock lock(m_mutex);
    const quint64 ticket = ++m_queued;
    m_queue.push_back({Command::Flush, {}, {}, {}, ticket});
    m_wake.notify_one();
    m_done.wait(lock, [&] { return m_finished >= ticket; });
}

QString JournalWriter::Path() const {
    std::lock_guard lock(m_mutex);
    return m_path;
}

void JournalWriter::Run() {
    auto syncedAt = std::chrono::steady_clock::now();
    for (;;) {
        std::deque<Command> batch;
        {
            std::unique_lock lock(m_mutex);
            const auto ready = [&] { return m_stop || !m_queue.empty(); };
            if (m_unsynced || m_hash.valid())
                m_wake.wait_for(lock, kSyncDelay, ready);
            else
                m_wake.wait(lock, ready);
            batch.swap(m_queue);
            if (batch.empty() && m_stop && !m_unsynced)
                break;
        }
        bool flush = batch.empty() && m_unsynced; // the typing paused
        for (Command& c : batch) {
            Process(c);
            flush = flush || c.kind == Command::Flush;
        }
        WritePending();
        TakeHash(flush);
        CompactBeyond(flush ? kSlackAtPause : kSlackWhileTyping);
        // Typing comes in bursts: sync once a burst pauses, and at least once a second.
        const auto now = std::chrono::steady_clock::now();
        if (m_unsynced && (flush || now - syncedAt >= std::chrono::seconds(1))) {
            if (m_fd >= 0)
                ::fdatasync(m_fd);
            m_unsynced = false;
            syncedAt = now;
        }
        std::lock_guard lock(m_mutex);
        if (!batch.empty())
            m_finished = batch.back().ticket;
        m_path = m_fd >= 0 ? QFile::decodeName(m_name) : QString();
        m_done.notify_all();
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

void JournalWriter::Process(Command& c) {
    switch (c.kind) {
    case Command::Start:
        Close(true);
        m_hash = {};
        m_header = c.header;
        m_failed = false;
        // Taken now, while the user reads and the file is still in the page cache, and on a
        // thread of its own, so that no edit waits for it.
        if (m_header.fromFile && m_header.hash.isEmpty())
            m_hash = std::async(std::launch::async, [h = m_header] { return HashOf(h); });
        // A save of this file that was cut short may have left its temporary beside it.
        if (m_header.fromFile)
            SafeFile::RemoveTemporaries(QFileInfo(m_header.path).absolutePath());
        break;
    case Command::Add:
        if (m_fd < 0 && !Open())
            return;
        m_pending += journal::EditRecord(c.edit);
        AddMerged(std::move(c.edit));
        break;
    case Command::Format:
        if (m_fd < 0 && !Open())
            return;
        {
            const QByteArray record = journal::FormatRecord(c.format);
            // A rewritten journal holds only the last one.
            if (m_format)
                m_mergedSize -= journal::FormatRecord(*m_format).size();
            m_mergedSize += record.size();
            m_pending += record;
            m_format = c.format;
            break;
        }
    case Command::Discard:
        Close(true);
        break;
    case Command::Flush:
        break;
    }
}

// A journal written before the hash was ready gets it by being rewritten; a flush waits for it.
void JournalWriter::TakeHash(bool wait) {
    if (!m_hash.valid() ||
        (!wait && m_hash.wait_for(std::chrono::seconds(0)) != std::future_status::ready))
        return;
    m_header.hash = m_hash.get();
    if (m_fd >= 0)
        Compact();
}

void JournalWriter::AddMerged(journal::Edit edit) {
    const std::size_t before = m_edits.size();
    const qint64 lastSize = before ? journal::EditRecordSize(m_edits.back()) : 0;
    journal::Append(m_edits, std::move(edit));
    if (m_edits.size() > before)
        m_mergedSize += journal::EditRecordSize(m_edits.back());
    else if (m_edits.size() < before)
        m_mergedSize -= lastSize;
    else if (before)
        m_mergedSize += journal::EditRecordSize(m_edits.back()) - lastSize;
}

bool JournalWriter::Open() {
    if (m_failed)
        return false;
    const QByteArray folder = QFile::encodeName(m_folder);
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_name = folder + "/journal-" +
                 QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".qj";
        m_fd = CreateLocked(m_name);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        Fail(QStringLiteral("Cannot create file %1").arg(QFile::decodeName(m_name)));
        return false;
    }
    m_edits.clear();
    m_format.reset();
    m_pending = journal::Begin(m_header);
    m_size = 0;
    m_mergedSize = m_pending.size();
    return true;
}

void JournalWriter::Close(bool remove) {
    if (m_fd >= 0) {
        if (remove)
            ::unlink(m_name.constData());
        ::close(m_fd);
        m_fd = -1;
    }
    m_edits.clear();
    m_pending.clear();
    m_unsynced = false;
}

void JournalWriter::WritePending() {
    if (m_fd < 0 || m_pending.isEmpty())
        return;
    if (!WriteAll(m_fd, m_pending)) {
        Fail(QStringLiteral("Cannot write file %1").arg(QFile::decodeName(m_name)));
        return;
    }
    m_size += m_pending.size();
    m_pending.clear();
    m_unsynced = true;
}

void JournalWriter::CompactBeyond(qint64 slack) {
    if (m_fd >= 0 && m_size - m_mergedSize > std::max(slack, m_mergedSize))
        Compact();
}

// Writes the merged edits to a new file that takes the journal's place and is appended to from
// then on. When that cannot be done the journal stays as it is.
void JournalWriter::Compact() {
    QByteArray bytes = journal::Begin(m_header);
    if (m_format)
        bytes += journal::FormatRecord(*m_format);
    for (const journal::Edit& e : m_edits)
        bytes += journal::EditRecord(e);
    SafeFile next(m_name, JournalRewrite());
    if (!next.Write(bytes.constData(), bytes.size()) || !next.Commit())
        return;
    ::close(m_fd);
    m_fd = next.TakeFd();
    m_size = m_mergedSize = bytes.size();
    m_unsynced = false;
}

void JournalWriter::Fail(const QString& message) {
    Close(true);
    if (m_failed)
        return;
    m_failed = true;
    if (OnError)
        OnError(message);
}

namespace journal {

bool IsOrphaned(const QString& path) {
    return SafeFile::Unheld(path);
}

std::vector<QString> Orphaned(const QString& folder) {
    std::vector<QString> found;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {QStringLiteral("journal-*.qj")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& f : entries)
        if (IsOrphaned(f.filePath()))
            found.push_back(f.filePath());
    return found;
}

} // namespace journal
