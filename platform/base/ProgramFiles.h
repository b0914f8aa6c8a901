#pragma once
// Where the program's own files lie. In a build tree everything sits in one folder with the
// program. Installed, the private libraries (this platform library among them, and the sound
// library) lie in a folder of the program's own under lib and the help page in one under
// share/doc, both found relative to the program's folder, so any installation prefix works and the
// tree can be moved whole. The build names the documents folder (DOCDIR_FROM_BINDIR).
//
// The platform library is one of those private libraries, so the folder the loader took it from
// is the library folder in either layout, and tells which layout this is.

#include <QString>

namespace ProgramFiles {

// The folder of the program's private libraries.
QString LibraryDir();

// The folder of the program's documents (the help page).
QString DocumentDir();

// The folder the running program file lies in.
QString ProgramDir();

} // namespace ProgramFiles
