#include "Shell.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Shell {

namespace {

std::function<bool(const QString&)> g_handler;

// Starts `program` (a path) on its own, as a grandchild that the system adopts, so that nothing
// waits for it or is left behind; true when it was started. It makes no Qt object, as a thread
// of a host that calls the utility library must not become Qt's main thread on the way (the
// library's own GUI thread is to be that).
bool StartDetached(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    // The grandchild writes errno here when it cannot run the program; the pipe closes unwritten
    // when it can.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        // Only what is safe between fork and exec in a process with threads.
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild > 0)
            _exit(0);
        if (grandchild == 0)
            execv(argv[0], argv.data());
        // Here only when the second fork or the program failed.
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    if (child == -1) {
        close(report[0]);
        return false;
    }
    while (waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do
        got = read(report[0], &error, sizeof error);
    while (got == -1 && errno == EINTR);
    close(report[0]);
    return got == 0;
}

} // namespace

bool IsOpenable(const QString& target) {
    return !target.trimmed().isEmpty() &&
           (!target.startsWith(QLatin1Char('-')) || QFileInfo::exists(target));
}

bool Open(const QString& target) {
    if (!IsOpenable(target))
        return false;
    if (g_handler)
        return g_handler(target);
    // The desktop's opener gets the target as one argument of its own, never through a shell:
    // quotes, semicolons or $(...) in it are only characters. A path on this machine goes as an
    // absolute path, so that a name beginning with '-' is not read as an option.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    const QString argument =
        QFileInfo::exists(target) ? QFileInfo(target).absoluteFilePath() : target;
    return StartDetached(opener, {argument});
}

void SetOpenHandler(std::function<bool(const QString&)> handler) {
    g_handler = std::move(handler);
}

} // namespace Shell
