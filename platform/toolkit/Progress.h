#pragma once
// The progress of a long operation (reading or saving a very large file, replacing all over it).
// Nothing shows for the first half second; after that a modal bar keeps the user informed, the
// program's windows keep painting, and Cancel stops the operation where it allows stopping.
//
//   TProgress progress(QStringLiteral("正在打开 %1").arg(name), true);
//   LoadTextFile(name, buffer, [&](qint64 done, qint64 total) { progress.Step(done, total); });

#include <QString>

#include <memory>

class TProgress {
public:
    // delay is how long to wait before showing anything, in milliseconds; -1 takes Delay.
    TProgress(const QString& caption, bool cancellable, int delay = -1);
    ~TProgress();
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    // Shows done of total and runs pending events, at most a few dozen times a second. Throws
    // EAbort once the user has cancelled.
    void Step(qint64 done, qint64 total);

    // How long to wait before showing anything, in milliseconds; tests set 0.
    static int Delay;

    // How many operations are running now; what would end the program waits for them.
    static int Running();

private:
    class Impl;
    std::unique_ptr<Impl> m;
};
