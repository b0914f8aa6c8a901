#pragma once
// Reading and writing documents without ever damaging a file. The encoding is guessed
// (TextDecoder.h), and a guess is accepted only when encoding the result gives back the very same
// bytes. CR LF, LF, lone CR and U+2029 become '\n', each break remembering which it was
// (LineBreaks.h), so an unchanged document saves byte for byte as it was read; text the
// remembered encoding cannot hold is written as UTF-8.
//
// Documents are streamed: the file is read and decoded a block at a time straight into the text
// buffer, and saved by encoding the buffer's pieces a block at a time (TextEncoder.h) into the new
// file, which takes the old one's place only once it is whole (SafeFile.h), so a large file never
// sits in memory as bytes and as text at once.
//
//   TextBuffer buffer;
//   TextFileFormat format = LoadTextFile(path, buffer);        // throws EFOpenError
//   ...
//   bool toUtf8 = false;
//   SaveTextFile(path, buffer, format, &toUtf8);               // throws EFCreateError

#include "TextBuffer.h"
#include "TextFileFormat.h"

#include <QString>

#include <functional>
#include <optional>

// Replaces the buffer's text with the file's (no undo, not modified) and sets its default line
// end to the file's most common one (LF for a file without breaks); the buffer holds the line end
// of every break. Throws EFOpenError("Cannot open file " + path).
// Told how far a long load or save has come, now and then; it may throw to stop the load (the
// buffer is then left empty) or the save (the file is then left as it was).
using TextFileProgress = std::function<void(qint64 done, qint64 total)>;

TextFileFormat LoadTextFile(const QString& path, TextBuffer& buffer,
                            qsizetype blockSize = TextFileBlockSize,
                            const TextFileProgress& progress = {});

// Reads the file as `as` says (its encoding and charset; the rest is read from the file), as a
// user who knows better than the guess asks; without `as`, as LoadTextFile does. Nothing, with the
// buffer left empty, when the bytes are not in that encoding. Throws as LoadTextFile does.
std::optional<TextFileFormat> LoadTextFileAs(const QString& path, TextBuffer& buffer,
                                             const TextFileFormat* as,
                                             qsizetype blockSize = TextFileBlockSize,
                                             const TextFileProgress& progress = {});

// Writes the buffer in the given format, each break with its own line end, through SafeFile (a copy
// of the old content kept in StateFolder() where the file must be written in place). When the
// encoding cannot hold every character the file is written as UTF-8 without a byte-order mark
// instead, format says so from then on and *fellBackToUtf8 is set. Throws EFCreateError("Cannot
// create file " + path).
void SaveTextFile(const QString& path, const TextBuffer& buffer, TextFileFormat& format,
                  bool* fellBackToUtf8 = nullptr, qsizetype blockSize = TextFileBlockSize,
                  const TextFileProgress& progress = {});
