#pragma once
// What the benchmarks read of their own memory use: resident figures from /proc/self/status, and
// a fresh start for the high-water mark before a step.

#include <QByteArray>
#include <QFile>

namespace bench {

// A field of /proc/self/status in kB; -1 where it cannot be read.
inline long StatusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a new peak: the high-water mark drops back to what is resident now.
inline void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace bench
