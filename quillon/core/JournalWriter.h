#pragma once
// Keeps a document's recovery journal on disk from a thread of its own, so that typing never
// waits for the disk. The user-interface thread only queues what happened; the writer appends
// it to the journal at once, syncs it within a second, and now and then rewrites the journal
// from the merged edits so that it stays about the size of what was typed.
//
// Each journal is a file journal-<random>.qj in the state folder (0600), locked (flock) for as
// long as this process keeps it: a journal that nobody holds was left by a program that ended
// without saving, and is what the next start offers to restore.
//
//   JournalWriter writer(StateFolder());
//   writer.Start(header);                   // the document was read, saved or made new
//   writer.Add({pos, removed, inserted});   // an edit; the first one creates the journal
//   writer.Discard();                       // saved or given up: no journal until the next edit

#include "Journal.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class JournalWriter {
public:
    explicit JournalWriter(QString folder);
    // Writes and syncs what is queued; the journal stays on disk unless it was discarded.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // A new base for the edits that follow; drops the journal of the old one. A file's hash is
    // taken at once on a thread of its own, unless the header carries it; a journal written
    // before it is ready gets it when it is.
    void Start(const journal::Header& base);
    void Add(journal::Edit edit);
    // The document's format changed (converted, its line ends changed); like an edit, it makes
    // the journal, as the document now differs from its file.
    void SetFormat(const TextFileFormat& format);
    void Discard();
    // Returns once everything queued is written and synced.
    void Flush();
    // The journal file now, empty while there is none; call Flush first to see the latest.
    QString Path() const;

    // Told of a journal that cannot be written, on the writer's thread, once per journal.
    std::function<void(const QString& message)> OnError;

private:
    struct Command;
    void Run();
    void Process(Command& command);
    void TakeHash(bool wait);
    void AddMerged(journal::Edit edit);
    bool Open();
    void Close(bool remove);
    void WritePending();
    void CompactBeyond(qint64 slack);
    void Compact();
    void Fail(const QString& message);

    const QString m_folder;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Command> m_queue;
    bool m_stop = false;
    quint64 m_queued = 0;
    quint64 m_finished = 0;
    QString m_path;

    // Owned by the writer's thread.
    journal::Header m_header;
    std::future<QByteArray> m_hash;
    std::vector<journal::Edit> m_edits;     // merged
    std::optional<TextFileFormat> m_format; // the last format record
    QByteArray m_pending;
    QByteArray m_name;
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_mergedSize = 0; // what the journal would take rewritten from m_edits
    bool m_failed = false;
    bool m_unsynced = false;
    std::thread m_thread;
};

namespace journal {

// Journals in the folder that no running program holds, oldest first.
std::vector<QString> Orphaned(const QString& folder);
// True when no running program holds the file (its lock can be taken now).
bool IsOrphaned(const QString& path);

} // namespace journal
