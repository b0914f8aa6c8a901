#pragma once
// A named mutex that other processes can see while this one runs. It is created without being
// owned: the creator holds a shared lock on a file named after the mutex in the user's runtime
// folder, so any process can tell whether a holder is alive (an exclusive lock then fails). The
// lock goes with the process, however it ends.

#include <QString>

class TNamedMutex {
public:
    explicit TNamedMutex(const QString& name);
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    QString Path() const { return m_path; }

    // Whether some process holds a mutex of that name now.
    static bool Exists(const QString& name);
    static QString PathFor(const QString& name);

private:
    QString m_path;
    int m_fd = -1;
};
