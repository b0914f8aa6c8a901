#pragma once
// What the decoder and the encoder share about encodings: their names as iconv knows them, their
// byte-order marks, how many bytes a unit may take, and the iconv conversion itself.

#include "TextFileFormat.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>

#include <iconv.h>

// "UTF-16LE" or "UTF-16BE", as QString holds its units here.
const char* HostUtf16();

// One iconv conversion; glibc always ships it, and it reports bad input instead of guessing.
class Iconv {
public:
    Iconv(const char* to, const char* from);
    ~Iconv();
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    enum class Result { Done, Incomplete, Invalid };

    // Converts as much of in as forms whole characters into out, which must be large enough;
    // *inUsed and *outUsed tell how far it got.
    Result Convert(const char* in, size_t inSize, char* out, size_t outSize, size_t* inUsed,
                   size_t* outUsed);

    // Writes what brings a stateful encoding (ISO-2022-JP, ...) back to its initial state, as
    // the end of a text needs; nothing for the others. False when out is too small.
    bool Reset(char* out, size_t outSize, size_t* outUsed);

private:
    iconv_t m_cd;
};

// The name iconv knows an encoding by.
const char* CharsetOf(TextEncoding encoding, const QByteArray& charset);

QByteArray BomOf(TextEncoding encoding);

// The most units a byte can yield in any of our encodings is one, and the most bytes a unit can
// take is four (GB18030 writes some characters of one unit as four bytes), or eight for the
// encodings of iconv, where a unit may bring a shift sequence with it.
constexpr qsizetype MaxBytesPerUnit = 4;
constexpr qsizetype MaxBytesPerUnitOf(TextEncoding encoding) {
    return encoding == TextEncoding::Other ? 2 * MaxBytesPerUnit : MaxBytesPerUnit;
}
