#pragma once
// What the frame says of a document's file format: its encoding as people write it, the
// byte-order mark, and its line ends, for example "UTF-8 · CRLF", "Big5 · LF",
// "UTF-16 LE BOM · CRLF" or "GB18030 · 混合" for a file that mixes line ends.

#include "TextFile.h"

#include <QString>

// The encoding's name: "UTF-8", "GB18030", "Big5", "Shift_JIS", "windows-1251", ...
QString EncodingName(const TextFileFormat& format);
// The line ends' name: "CRLF", "LF", "CR", or "混合" when the file mixes them.
QString LineEndName(const TextFileFormat& format);
// Both, with the mark: what the frame shows.
QString FormatCaption(const TextFileFormat& format);
