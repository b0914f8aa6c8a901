/*
 * Works out the program's folders at run time from where its binaries lie, with symbolic links
 * resolved where possible.
 */
#include "ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

// DOCDIR_FROM_BINDIR, set by the build: the documents folder of the installed layout,
// relative to the programs' folder.

namespace ProgramFiles {

namespace {

QString FolderOf(const QString& file) {
    const QFileInfo info(file);
    // canonicalPath() is empty for a file that does not exist; the absolute path then serves.
    const QString canonical = info.canonicalPath();
    return canonical.isEmpty() ? info.absolutePath() : canonical;
}

} // namespace

QString ProgramDir() {
    if (QCoreApplication::instance())
        return FolderOf(QCoreApplication::applicationFilePath());
    return FolderOf(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
}

QString LibraryDir() {
    Dl_info info{};
    // Looks up this function's own address, which names the binary that contains it.
    if (dladdr(reinterpret_cast<void*>(&LibraryDir), &info) == 0 || !info.dli_fname)
        return ProgramDir();
    return FolderOf(QFile::decodeName(info.dli_fname));
}

QString DocumentDir() {
    const QString program = ProgramDir();
    // Library and program side by side means no installed layout, so documents are taken from that
    // same folder.
    if (LibraryDir() == program)
        return program;
    return QDir::cleanPath(program + QStringLiteral("/" DOCDIR_FROM_BINDIR));
}

} // namespace ProgramFiles
