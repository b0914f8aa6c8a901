/*
 * Gives the test process a home, settings, temporary and runtime folder of its own under one root,
 * and offers plain file reading and writing. The folders take effect through environment
 * variables, so IsolateEnvironment has to run before anything reads those.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace testsupport {

namespace {
std::unique_ptr<QTemporaryDir> g_root;
}

void IsolateEnvironment() {
    // A second call keeps the folders already handed out.
    if (g_root)
        return;
    g_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quillon-test-XXXXXX");
    const QString config = g_root->path() + "/config";
    const QString tmp = g_root->path() + "/tmp";
    QDir().mkpath(config);
    QDir().mkpath(tmp);
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("TMPDIR", tmp.toLocal8Bit());
    qputenv("HOME", g_root->path().toLocal8Bit());
    const QString runtime = g_root->path() + "/run";
    QDir().mkpath(runtime);
    // The runtime folder is expected to be open to its owner alone.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    std::atexit([] { g_root.reset(); });
}

QString ConfigHome() {
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure, as does a file that cannot be opened.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace testsupport
