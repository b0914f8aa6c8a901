#pragma once
// What the frame says of a document's file format: its encoding as people write it, the
// byte-order mark, and its line ends, for example "UTF-8 · CRLF", "Big5 · LF",
// "UTF-16 LE BOM · CRLF" or "GB18030 · 混合" for a file that mixes line ends.

#include "TextFileFormat.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The encoding's name: "UTF-8", "GB18030", "Big5", "Shift_JIS", "windows-1251", ...
QString EncodingName(const TextFileFormat& format);
// The line ends' name: "CRLF", "LF", "CR", or "混合" when the file mixes them.
QString LineEndName(const TextFileFormat& format);
// Both, with the mark: what the frame shows.
QString FormatCaption(const TextFileFormat& format);

// An encoding the user may choose to read a file in or to write it in.
struct EncodingChoice {
    TextEncoding encoding = TextEncoding::Utf8;
    QByteArray charset; // for Other
    QString script;     // what it is for: "繁体中文", "日文", "西欧", ...

    // The encoding's name, as EncodingName gives it.
    QString Name() const;
    // Whether it has a byte-order mark to write.
    bool HasBom() const;
    // The format with this encoding, the mark as asked where there is one, the line ends kept.
    TextFileFormat Applied(TextFileFormat format, bool bom) const;
    bool Matches(const TextFileFormat& format) const;
};

// Every encoding the user may choose, Unicode first, then by script; only those this system's
// converter knows.
const std::vector<EncodingChoice>& EncodingChoices();
