/*
 * Ties an iconv descriptor to the lifetime of its owner and maps encodings to iconv names and
 * byte-order marks. A text goes through Convert, which tells by its two counters where to resume,
 * and Reset comes after the last piece because it ends the descriptor's shift state.
 */
#include "Charsets.h"

#include <QSysInfo>

#include <cerrno>

const char* HostUtf16() {
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

Iconv::Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}

Iconv::~Iconv() {
    if (Valid())
        iconv_close(m_cd);
}

Iconv::Result Iconv::Convert(const char* in, size_t inSize, char* out, size_t outSize,
                             size_t* inUsed, size_t* outUsed) {
    if (!Valid())
        return Result::Invalid;
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t inLeft = inSize;
    size_t outLeft = outSize;
    const size_t rc = iconv(m_cd, &src, &inLeft, &dst, &outLeft);
    *inUsed = size_t(src - in);
    *outUsed = size_t(dst - out);
    if (rc != size_t(-1))
        return Result::Done;
    // EINVAL means the input stops inside a character, which more bytes can complete. Other errors
    // become Invalid, a full output buffer included, which is why out has to be large enough from
    // the start.
    return errno == EINVAL ? Result::Incomplete : Result::Invalid;
}

bool Iconv::Reset(char* out, size_t outSize, size_t* outUsed) {
    char* dst = out;
    size_t outLeft = outSize;
    const bool ok = Valid() && iconv(m_cd, nullptr, nullptr, &dst, &outLeft) != size_t(-1);
    *outUsed = size_t(dst - out);
    return ok;
}

const char* CharsetOf(TextEncoding encoding, const QByteArray& charset) {
    return encoding == TextEncoding::Gb18030 ? "GB18030" : charset.constData();
}

QByteArray BomOf(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return QByteArrayLiteral("\xEF\xBB\xBF");
    case TextEncoding::Utf16LE:
        return QByteArrayLiteral("\xFF\xFE");
    case TextEncoding::Utf16BE:
        return QByteArrayLiteral("\xFE\xFF");
    case TextEncoding::Gb18030:
    case TextEncoding::Latin1:
    case TextEncoding::Other:
        break;
    }
    return {};
}
