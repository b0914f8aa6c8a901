#include "TextFile.h"

#include "Exception.h"
#include "FileName.h"
#include "SafeFile.h"
#include "StateFolder.h"
#include "TextDecoder.h"
#include "TextEncoder.h"

#include <QStringDecoder>

#include <chrono>
#include <deque>
#include <future>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void CannotCreate(const QString& path) {
    throw EFCreateError("Cannot create file " + path);
}

// A document is written over in place, where it must be, only with a copy of its old bytes in
// the state folder.
SafeFileOptions DocumentWrite() {
    return {.backupFolder = StateFolder};
}

// Throws when the writer cannot write the file, saying why.
void CheckReady(const SafeFile& writer, const QString& path) {
    if (writer.Ready())
        return;
    if (const std::optional<QString> folder = writer.NoBackupIn())
        throw EFCreateError(
            "Cannot create file " + path + ": no copy of its old content could be kept in " +
            (folder->isEmpty() ? QStringLiteral("$XDG_STATE_HOME/quillon") : *folder));
    CannotCreate(path);
}

std::optional<TextFileFormat> Load(const QString& path, TextBuffer& buffer, qsizetype blockSize,
                                   const TextFileProgress& progress, const TextFileFormat* only) {
    const PieceSink append = [&buffer](QStringView text, std::span<const LineEnd> ends) {
        buffer.Append(text, ends);
    };
    // A large block of UTF-8 is cut into chunks on another thread while the reader goes on; the
    // blocks join the text in the order they came.
    std::deque<std::future<TextBuffer::ColdBlock>> cutting;
    const auto joinCut = [&](bool all) {
        using namespace std::chrono_literals;
        while (!cutting.empty() &&
               (all || cutting.front().wait_for(0s) == std::future_status::ready)) {
            buffer.AppendUtf8(cutting.front().get());
            cutting.pop_front();
        }
    };
    const Utf8Sink appendUtf8 = [&](QByteArray text, std::span<const LineEnd> ends) {
        joinCut(false);
        constexpr qsizetype CutAside = qsizetype(1) << 20;
        if (text.size() >= CutAside) {
            try {
                cutting.push_back(
                    std::async(std::launch::async,
                               // A copy (shared, not duplicated): the block stays here should
                               // no thread be had.
                               [text, ends = std::vector<LineEnd>(ends.begin(), ends.end())] {
                                   return TextBuffer::CutUtf8(text, ends);
                               }));
                return;
            } catch (const std::system_error&) { // no thread to be had: cut here
            }
        }
        joinCut(true);
        buffer.AppendUtf8(std::move(text), ends);
    };
    bool cleared = false;
    const auto clear = [&] {
        cleared = true;
        cutting.clear();
        buffer.Clear();
    };
    std::optional<TextFileFormat> format;
    try {
        format = DecodeFile(path, blockSize, progress, clear, append, only, appendUtf8);
        joinCut(true);
    } catch (...) {
        // A read error before the first block leaves the text as it was; one part-way leaves
        // an empty text, never a half-built one.
        if (cleared)
            buffer.Clear();
        throw;
    }
    if (!format) {
        buffer.Clear();
        return format;
    }
    buffer.SetDefaultLineEnd(format->lineEnd);
    buffer.FinishLoad();
    return format;
}

} // namespace

TextFileFormat LoadTextFile(const QString& path, TextBuffer& buffer, qsizetype blockSize,
                            const TextFileProgress& progress) {
    return *Load(path, buffer, blockSize, progress, nullptr);
}

std::optional<TextFileFormat> LoadTextFileAs(const QString& path, TextBuffer& buffer,
                                             const TextFileFormat* as, qsizetype blockSize,
                                             const TextFileProgress& progress) {
    return Load(path, buffer, blockSize, progress, as);
}

void SaveTextFile(const QString& path, const TextBuffer& buffer, TextFileFormat& format,
                  bool* fellBackToUtf8, qsizetype blockSize, const TextFileProgress& progress) {
    SafeFile writer(FileNameBytes(path), DocumentWrite());
    CheckReady(writer, path);
    TextFileFormat used = format;
    bool fellBack = false;
    const bool written = EncodeAll(
        used, &fellBack, blockSize,
        [&writer](const char* bytes, qsizetype n) { return writer.Write(bytes, n); },
        [&] {
            if (!writer.Restart())
                CannotCreate(path);
        },
        [&buffer, &progress](StreamEncoder& encoder) {
            bool ok = true;
            qint64 done = 0;
            qint64 told = 0;
            const auto step = [&](qsizetype units) {
                done += units;
                if (progress && done - told >= (qint64(1) << 20)) {
                    told = done;
                    progress(done, buffer.Length());
                }
            };
            QString scratch;
            // A U+FEFF that begins a piece is text there, not a byte-order mark.
            QStringDecoder decoder(QStringDecoder::Utf8,
                                   QStringDecoder::Flag::Stateless |
                                       QStringDecoder::Flag::ConvertInitialBom);
            buffer.ForEachPiece(
                [&](QStringView text, std::span<const LineEnd> ends) {
                    ok = ok && encoder.Put(text, ends);
                    step(text.size());
                },
                [&](QByteArrayView utf8, qsizetype units, std::span<const LineEnd> ends) {
                    // Text read from UTF-8 and untouched goes back as it is, unless the file
                    // is to be another encoding now.
                    if (encoder.Encoding() == TextEncoding::Utf8) {
                        ok = ok && encoder.PutUtf8(utf8, ends);
                    } else {
                        scratch = decoder.decode(utf8);
                        ok = ok && encoder.Put(scratch, ends);
                    }
                    step(units);
                });
        });
    if (!written || !writer.Commit())
        CannotCreate(path);
    // Only a file that was really written changes what the document is saved as.
    format = std::move(used);
    if (fellBackToUtf8)
        *fellBackToUtf8 = fellBack;
}
