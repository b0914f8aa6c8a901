#pragma once
// How the editor names a document's file: the part shown in the label and caption, and the
// extension that Save As adds.

#include <QString>

namespace docnames {

// The text after the last '/' (the whole text when there is none).
QString FileNamePart(const QString& path);

// The path with ".txt" appended when it holds no '.' anywhere, folder names included.
QString WithDefaultExtension(const QString& path);

// The main window's caption: "<file name part> - <application title>".
QString Caption(const QString& path, const QString& applicationTitle);

} // namespace docnames
