#pragma once
// Encoding text into a file's bytes: piece by piece, each '\n' as its own line end, into blocks
// handed to a byte sink. Text the format's encoding cannot hold is written as UTF-8 instead.

#include "Charsets.h"
#include "TextBuffer.h"
#include "TextFileFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <functional>
#include <optional>
#include <span>

// Where encoded bytes go; false when they could not be written.
using ByteSink = std::function<bool(const char*, qsizetype)>;

class StreamEncoder {
public:
    StreamEncoder(const TextFileFormat& format, qsizetype blockSize, ByteSink sink);

    // False once a character has no form in the encoding, or the sink failed. ends holds the
    // line end of each '\n' in text, in order; a break past its end is LF.
    bool Put(QStringView text, std::span<const LineEnd> ends);
    // UTF-8 as it was read (whole code points, '\n' for each break), for a UTF-8 file: copied
    // as it is, each break written as its line end. False when the sink failed.
    bool PutUtf8(QByteArrayView utf8, std::span<const LineEnd> ends);
    // Hands over the last block. False as Put is.
    bool Finish();

    bool SinkFailed() const { return m_sinkFailed; }
    TextEncoding Encoding() const { return m_encoding; }

private:
    // A run of units without '\n'. A high surrogate at the very end of a piece waits for the
    // low one that may begin the next.
    void Run(QStringView run, bool endOfPiece);
    void Units(QStringView units);
    void Bytes(QByteArrayView bytes);
    // Makes room for n more bytes, handing the block over when it is full.
    bool Room(qsizetype n);

    TextEncoding m_encoding;
    ByteSink m_sink;
    qsizetype m_block;
    QByteArray m_out;
    qsizetype m_used = 0;
    std::optional<Iconv> m_gb;
    char16_t m_high = 0;
    bool m_ok = true;
    bool m_sinkFailed = false;
};

// Runs feed (which puts every piece into the encoder) in the format, and again as UTF-8 without
// a byte-order mark when the format's encoding cannot hold a character; restart drops what the
// first attempt wrote. False when the sink failed.
bool EncodeAll(TextFileFormat& format, bool* fellBackToUtf8, qsizetype blockSize,
               const ByteSink& sink, const std::function<void()>& restart,
               const std::function<void(StreamEncoder&)>& feed);

// True when the format's encoding can hold every character of the buffer.
bool CanEncode(const TextBuffer& buffer, const TextFileFormat& format);

// The characters of the buffer the format's encoding cannot hold: how many, and where the first
// one is (-1 when none).
struct UnencodableChars {
    qsizetype count = 0;
    qsizetype first = -1;
};
UnencodableChars FindUnencodable(const TextBuffer& buffer, const TextFileFormat& format);
