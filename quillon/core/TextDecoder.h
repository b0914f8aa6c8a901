#pragma once
// Decoding a file's bytes into text. The encoding is the one asked for, or guessed: byte-order
// mark, else UTF-8, else what a charset detector reads in the file's first bytes, else GB18030,
// else Latin-1; a guess is accepted only when encoding the result gives back the very same bytes.
// The bytes are read and decoded a block at a time, and each piece of text goes to a sink with
// its breaks as '\n' and their line ends beside them (LineBreaks.h).

#include "TextBuffer.h"
#include "TextFileFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <span>

// What a decoded piece goes to: its text, whose breaks are '\n', and one line end per break.
using PieceSink = std::function<void(QStringView, std::span<const LineEnd>)>;
// The same for UTF-8 read as it is: whole code points, breaks '\n'. Where a reader gives one, a
// UTF-8 file goes to it without being turned into units.
// The sink keeps the block it is given.
using Utf8Sink = std::function<void(QByteArray, std::span<const LineEnd>)>;

// Decodes the file (a regular file only) a block at a time into sink, telling progress how far
// it read now and then. Tries the encodings in order of likelihood; Latin-1 takes any bytes, so
// one always fits. With `only`, that encoding alone is tried (its byte-order mark skipped when
// the bytes start with it) and nothing comes back when the bytes are not in it. clear is called
// before each attempt to drop what a failed one handed over. With utf8, a UTF-8 file goes there
// as it is instead of to sink. Throws
// EFOpenError("Cannot open file " + path).
std::optional<TextFileFormat> DecodeFile(const QString& path, qsizetype blockSize,
                                         const std::function<void(qint64, qint64)>& progress,
                                         const std::function<void()>& clear, const PieceSink& sink,
                                         const TextFileFormat* only = nullptr,
                                         const Utf8Sink& utf8 = {});
