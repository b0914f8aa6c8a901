#include "Registry.h"

#include "Exception.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <cstring>
#include <optional>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Value types as the platform numbers them. The file spells REG_SZ, REG_DWORD and REG_BINARY in
// their own notations and every other type as hex(n), which we keep without interpreting.
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

constexpr QLatin1String FileHeader("Windows Registry Editor Version 5.00");
constexpr QLatin1String OldFileHeader("REGEDIT4");
constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF");
// Hex data is wrapped like the export tool does, so that long values stay readable.
constexpr qsizetype MaxLineLength = 79;

[[noreturn]] void FailGet(const QString& name) {
    throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
}
[[noreturn]] void FailType(const QString& name) {
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}
[[noreturn]] void FailSet(const QString& name) {
    throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
}

struct RegValue {
    QString name;
    uint32_t type = 0;
    QByteArray data;      // as the platform stores it
    bool deleted = false; // a "name"=- line: kept in the file, but the value does not exist
};

// One logical line of the file. raw is the text as read, line breaks and continuation lines
// included, so that whatever we do not write goes back byte for byte.
struct Line {
    enum Kind { Other, Section, Value } kind = Other;
    QString raw;
    QString key; // Section: the full key name; empty for a "[-...]" deletion, which matches nothing
    RegValue value;
};

struct Document {
    std::vector<Line> lines;
    QString newline = QStringLiteral("\n");
    bool bom = false;
};

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString NormalizeKey(const QString& key) {
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

QString FullKeyName(HKEY root, const QString& path) {
    if (root != HKEY_CURRENT_USER)
        return {};
    const QString rootName = QStringLiteral("HKEY_CURRENT_USER");
    return path.isEmpty() ? rootName : rootName + QLatin1Char('\\') + path;
}

QByteArray Utf16Data(const QString& text) {
    QByteArray data((text.size() + 1) * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), data.data() + 2 * i);
    return data;
}

QString Utf16Text(const QByteArray& data) {
    QString text;
    text.reserve(data.size() / 2);
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        text += QChar(qFromLittleEndian<quint16>(data.constData() + i));
    return text;
}

QByteArray DwordData(uint32_t value) {
    QByteArray data(4, '\0');
    qToLittleEndian(value, data.data());
    return data;
}

// --- Reading the file ---------------------------------------------------------------------------

QString Content(const QString& raw) {
    qsizetype n = raw.size();
    if (n > 0 && raw[n - 1] == QLatin1Char('\n'))
        --n;
    if (n > 0 && raw[n - 1] == QLatin1Char('\r'))
        --n;
    return raw.left(n);
}

QString Terminator(const QString& raw) {
    return raw.mid(Content(raw).size());
}

bool IsBlank(const Line& line) {
    return line.kind == Line::Other && line.raw.trimmed().isEmpty();
}

QStringList PhysicalLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype newline = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype end = newline < 0 ? text.size() : newline + 1;
        lines.append(text.mid(start, end - start));
        start = end;
    }
    return lines;
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

std::optional<uint32_t> HexNumber(QStringView text, qsizetype maxDigits) {
    text = text.trimmed();
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    uint32_t value = 0;
    for (const QChar c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

std::optional<QByteArray> HexBytes(QStringView text) {
    QByteArray bytes;
    if (text.trimmed().isEmpty())
        return bytes;
    for (const QStringView part : text.split(QLatin1Char(','))) {
        const auto byte = HexNumber(part, 2);
        if (!byte)
            return std::nullopt;
        bytes.append(static_cast<char>(*byte));
    }
    return bytes;
}

// A quoted string starting at text[pos]; \\ and \" are escapes, any other backslash stands for
// itself. Returns the position after the closing quote.
std::optional<qsizetype> ReadQuoted(const QString& text, qsizetype pos, QString& out) {
    out.clear();
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('"'))
            return i + 1;
        if (c == QLatin1Char('\\') && i + 1 < text.size() &&
            (text[i + 1] == QLatin1Char('\\') || text[i + 1] == QLatin1Char('"')))
            c = text[++i];
        out += c;
    }
    return std::nullopt;
}

// One value, its continuation lines already joined.
bool ParseValue(const QString& text, RegValue& value, QString& error) {
    qsizetype pos = 1;
    if (text.startsWith(QLatin1Char('"'))) {
        const auto end = ReadQuoted(text, 0, value.name);
        if (!end) {
            error = QStringLiteral("unterminated value name");
            return false;
        }
        pos = *end;
    }
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    if (pos >= text.size() || text[pos] != QLatin1Char('=')) {
        error = QStringLiteral("'=' expected after the value name");
        return false;
    }
    const QString data = text.mid(pos + 1).trimmed();
    if (data == QLatin1String("-")) {
        value.deleted = true;
        return true;
    }
    if (data.startsWith(QLatin1Char('"'))) {
        QString string;
        const auto end = ReadQuoted(data, 0, string);
        if (!end || *end != data.size()) {
            error = QStringLiteral("malformed string");
            return false;
        }
        value.type = REG_SZ;
        value.data = Utf16Data(string);
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const auto number = HexNumber(QStringView(data).mid(6), 8);
        if (!number) {
            error = QStringLiteral("malformed dword");
            return false;
        }
        value.type = REG_DWORD;
        value.data = DwordData(*number);
        return true;
    }
    const qsizetype colon = data.indexOf(QLatin1Char(':'));
    if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive) && colon > 0) {
        const QStringView tag = QStringView(data).mid(3, colon - 3);
        std::optional<uint32_t> type = REG_BINARY;
        if (!tag.isEmpty())
            type = tag.startsWith(QLatin1Char('(')) && tag.endsWith(QLatin1Char(')'))
                       ? HexNumber(tag.mid(1, tag.size() - 2), 8)
                       : std::nullopt;
        const auto bytes = HexBytes(QStringView(data).mid(colon + 1));
        if (!type || !bytes) {
            error = QStringLiteral("malformed hex data");
            return false;
        }
        value.type = *type;
        value.data = *bytes;
        return true;
    }
    error = QStringLiteral("unknown value type");
    return false;
}

// Reads the file into doc. False, with error saying why, when it is not a registry file at all
// (not UTF-8, no header); a line that does not parse is left out of doc and said in skipped, and
// so are the values of a key whose line does not parse.
bool ParseDocument(const QByteArray& bytes, Document& doc, QString& error, QStringList& skipped) {
    QByteArrayView body(bytes);
    if (body.startsWith(Utf8Bom)) {
        doc.bom = true;
        body = body.sliced(Utf8Bom.size());
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError()) {
        error = QStringLiteral("not UTF-8 text");
        return false;
    }
    if (text.trimmed().isEmpty())
        return true; // an empty file stores nothing yet
    const QStringList physical = PhysicalLines(text);
    doc.newline = Terminator(physical.first()) == QLatin1String("\r\n") ? QStringLiteral("\r\n")
                                                                        : QStringLiteral("\n");
    bool headerSeen = false;
    bool inSection = false;
    for (qsizetype i = 0; i < physical.size(); ++i) {
        const qsizetype lineNumber = i + 1;
        auto fail = [&](const QString& why) {
            error = QStringLiteral("line %1: %2").arg(lineNumber).arg(why);
            return false;
        };
        auto skip = [&](const QString& why) {
            skipped << QStringLiteral("line %1: %2").arg(lineNumber).arg(why);
        };
        Line line;
        line.raw = physical[i];
        QString content = Content(line.raw).trimmed();
        if (!headerSeen) {
            if (!content.isEmpty() && content != FileHeader && content != OldFileHeader)
                return fail(QStringLiteral("registry file header expected"));
            headerSeen = !content.isEmpty();
        } else if (content.isEmpty() || content.startsWith(QLatin1Char(';'))) {
            // blank line or comment
        } else if (content.startsWith(QLatin1Char('['))) {
            if (!content.endsWith(QLatin1Char(']')) || content.size() < 3) {
                skip(QStringLiteral("malformed key name"));
                inSection = false; // its values belong to no key we know
                continue;
            }
            const QString key = content.mid(1, content.size() - 2);
            line.kind = Line::Section;
            line.key = key.startsWith(QLatin1Char('-')) ? QString() : NormalizeKey(key);
            inSection = true;
        } else if (content.startsWith(QLatin1Char('"')) || content.startsWith(QLatin1Char('@'))) {
            // Hex data may run on over lines that end in a backslash.
            while (content.endsWith(QLatin1Char('\\')) && i + 1 < physical.size()) {
                content.chop(1);
                line.raw += physical[++i];
                content += Content(physical[i]).trimmed();
            }
            QString why;
            if (!inSection) {
                skip(QStringLiteral("value outside a key"));
                continue;
            }
            if (!ParseValue(content, line.value, why)) {
                skip(why);
                continue;
            }
            line.kind = Line::Value;
        } else {
            skip(QStringLiteral("unexpected text"));
            continue;
        }
        doc.lines.push_back(std::move(line));
    }
    return true;
}

bool SaveDocument(const QString& fileName, const Document& doc);

// A free name beside the file for a damaged copy of it.
QString AsideName(const QString& fileName) {
    return SafeFile::AsideName(fileName, "corrupt");
}

// A damaged file is never overwritten: it is moved aside for the user and reported, and the store
// starts empty.
[[noreturn]] void SetAside(const QString& fileName, const QString& error) {
    const QString aside = AsideName(fileName);
    if (!QFile::rename(fileName, aside))
        throw ERegistryException(
            QStringLiteral("The registry file %1 is damaged (%2) and could not be moved aside. It "
                           "is left as it is, and no setting can be stored until it is repaired or "
                           "removed.")
                .arg(fileName, error));
    throw ERegistryException(QStringLiteral("The registry file %1 is damaged (%2). It has been "
                                            "kept as %3 and the settings start afresh.")
                                 .arg(fileName, error, aside));
}

// Lines that do not parse are left out and every other value kept: a copy of the file as it was
// is kept beside it, the file is written again without them (so they are reported once), and
// what happened is returned for the caller to report. When no copy can be kept, the file is left
// as it is.
QString SkipDamagedLines(const QString& fileName, const Document& doc, const QStringList& skipped) {
    const QString why = skipped.join(QStringLiteral("; "));
    const QString aside = AsideName(fileName);
    if (!QFile::copy(fileName, aside) || !SaveDocument(fileName, doc))
        return QStringLiteral("The registry file %1 has lines that cannot be read (%2); they are "
                              "ignored, and the file is left as it is.")
            .arg(fileName, why);
    return QStringLiteral("The registry file %1 had lines that cannot be read (%2). They have been "
                          "left out, every other setting is kept, and the file as it was is kept "
                          "as %3.")
        .arg(fileName, why, aside);
}

// A missing file is only what open() says is missing: asking first would race with another
// writer renaming its new file over this one. Anything but a regular file (a pipe, a device, a
// folder) is refused before a byte is read: it could block the start for ever. Damaged lines
// are said in damage when it is given, and thrown otherwise, after the file is mended.
Document LoadDocument(const QString& fileName, QString* damage = nullptr) {
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return {};
    auto cannotRead = [&](int error) {
        return ERegistryException(QStringLiteral("The registry file %1 cannot be read: %2")
                                      .arg(fileName, QString::fromLocal8Bit(std::strerror(error))));
    };
    if (fd < 0)
        throw cannotRead(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ERegistryException(
            QStringLiteral("The registry file %1 is not a regular file.").arg(fileName));
    }
    QByteArray bytes;
    char block[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw cannotRead(error);
        }
        if (n == 0)
            break;
        bytes.append(block, n);
    }
    ::close(fd);
    Document doc;
    QString error;
    QStringList skipped;
    if (!ParseDocument(bytes, doc, error, skipped))
        SetAside(fileName, error);
    if (!skipped.isEmpty()) {
        QString told = SkipDamagedLines(fileName, doc, skipped);
        if (!damage)
            throw ERegistryException(told);
        *damage = std::move(told);
    }
    return doc;
}

// The line that defines value name of key, the last one when it is repeated (as an import would
// leave it); -1 when there is none.
int FindValueLine(const Document& doc, const QString& key, const QString& name) {
    int found = -1;
    bool inKey = false;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const Line& line = doc.lines[i];
        if (line.kind == Line::Section)
            inKey = !line.key.isEmpty() && SameName(line.key, key);
        else if (line.kind == Line::Value && inKey && SameName(line.value.name, name))
            found = static_cast<int>(i);
    }
    return found;
}

// Parents of a key need no section of their own.
bool HasKey(const Document& doc, const QString& key) {
    const QString prefix = key + QLatin1Char('\\');
    for (const Line& line : doc.lines)
        if (line.kind == Line::Section && !line.key.isEmpty() &&
            (SameName(line.key, key) || line.key.startsWith(prefix, Qt::CaseInsensitive)))
            return true;
    return false;
}

std::optional<RegValue> FindValue(const Document& doc, const QString& key, const QString& name) {
    if (key.isEmpty())
        return std::nullopt;
    const int index = FindValueLine(doc, key, name);
    if (index < 0 || doc.lines[index].value.deleted)
        return std::nullopt;
    return doc.lines[index].value;
}

// --- Writing the file ---------------------------------------------------------------------------

QString Quote(QString text) {
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString FormatHex(QString line, const QByteArray& data, const QString& newline) {
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        QString byte =
            QStringLiteral("%1").arg(static_cast<uchar>(data[i]), 2, 16, QLatin1Char('0'));
        if (i + 1 < data.size())
            byte += QLatin1Char(',');
        if (line.size() - lineStart + byte.size() >= MaxLineLength) {
            line += QLatin1Char('\\') + newline;
            lineStart = line.size();
            line += QLatin1String("  ");
        }
        line += byte;
    }
    return line;
}

// The text of a string the quoted notation can hold; line breaks and NULs need hex(1).
std::optional<QString> QuotableString(const QByteArray& data) {
    QString text = Utf16Text(data);
    if (data.size() % 2 != 0 || !text.endsWith(QChar(0)))
        return std::nullopt;
    text.chop(1);
    if (text.contains(QChar(0)) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r')))
        return std::nullopt;
    return text;
}

QString FormatValue(const RegValue& value, const QString& newline) {
    const QString prefix =
        (value.name.isEmpty() ? QStringLiteral("@") : Quote(value.name)) + QLatin1Char('=');
    if (value.type == REG_SZ)
        if (const auto text = QuotableString(value.data))
            return prefix + Quote(*text);
    if (value.type == REG_DWORD && value.data.size() == 4)
        return prefix +
               QStringLiteral("dword:%1")
                   .arg(qFromLittleEndian<quint32>(value.data.data()), 8, 16, QLatin1Char('0'));
    if (value.type == REG_BINARY)
        return FormatHex(prefix + QLatin1String("hex:"), value.data, newline);
    return FormatHex(prefix + QStringLiteral("hex(%1):").arg(value.type, 0, 16), value.data,
                     newline);
}

void EnsureLineBreak(Document& doc, size_t index) {
    QString& raw = doc.lines[index].raw;
    if (Terminator(raw).isEmpty())
        raw += doc.newline;
}

// A new key goes at the end, set off by blank lines as in an export.
size_t AppendSection(Document& doc, const QString& key) {
    auto add = [&doc](Line::Kind kind, const QString& text) {
        Line line;
        line.kind = kind;
        line.raw = text + doc.newline;
        doc.lines.push_back(line);
    };
    if (doc.lines.empty()) {
        add(Line::Other, FileHeader);
        add(Line::Other, QString());
    } else {
        EnsureLineBreak(doc, doc.lines.size() - 1);
        if (!IsBlank(doc.lines.back()))
            add(Line::Other, QString());
    }
    add(Line::Section, QLatin1Char('[') + key + QLatin1Char(']'));
    const size_t section = doc.lines.size() - 1;
    doc.lines[section].key = key;
    add(Line::Other, QString());
    return section;
}

// Just after the last value of the key's last section, so that blank lines and comments that
// close the section stay after it.
size_t InsertionPoint(Document& doc, const QString& key) {
    std::optional<size_t> section;
    for (size_t i = 0; i < doc.lines.size(); ++i)
        if (doc.lines[i].kind == Line::Section && !doc.lines[i].key.isEmpty() &&
            SameName(doc.lines[i].key, key))
            section = i;
    if (!section)
        section = AppendSection(doc, key);
    size_t at = *section + 1;
    for (size_t i = at; i < doc.lines.size() && doc.lines[i].kind != Line::Section; ++i)
        if (doc.lines[i].kind == Line::Value)
            at = i + 1;
    return at;
}

void PutValue(Document& doc, const QString& key, RegValue value) {
    const int found = FindValueLine(doc, key, value.name);
    if (found >= 0) {
        Line& line = doc.lines[found];
        value.name = line.value.name; // the stored spelling stays
        line.raw = FormatValue(value, doc.newline) + Terminator(line.raw);
        line.value = value;
        return;
    }
    const size_t at = InsertionPoint(doc, key);
    EnsureLineBreak(doc, at - 1);
    Line line;
    line.kind = Line::Value;
    line.raw = FormatValue(value, doc.newline) + doc.newline;
    line.value = value;
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at), line);
}

// Replaced by a new file only once that is whole and on disk (SafeFile): a full disk leaves the
// old file whole. The store is never written in place, so a folder that may not be written
// refuses every change; a new store is the user's alone.
bool SaveDocument(const QString& fileName, const Document& doc) {
    // A symbolic link stays a link; its target is what gets replaced, in a folder made if missing.
    const QFileInfo info(fileName);
    const QString target = info.isSymLink() ? info.symLinkTarget() : fileName;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QString text;
    for (const Line& line : doc.lines)
        text += line.raw;
    QByteArray bytes = doc.bom ? Utf8Bom.toByteArray() : QByteArray();
    bytes += text.toUtf8();
    SafeFileOptions options;
    options.newFileMode = 0600;
    SafeFile file(QFile::encodeName(fileName), options);
    return file.Write(bytes.constData(), bytes.size()) && file.Commit();
}

// An advisory lock on a file beside the store, held across each read-modify-write so that a
// second writer (another copy of the program) cannot slip its save in between. Where the lock
// file cannot be made the folder is not writable either, and the save will say so.
class FileLock {
public:
    explicit FileLock(const QString& fileName) {
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        m_fd = ::open(QFile::encodeName(fileName + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FileLock() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace

struct RegistryUpdate {
    explicit RegistryUpdate(const QString& fileName)
        : lock(fileName), doc(LoadDocument(fileName, &damage)) {}
    void Changed(const QString& name) {
        if (firstChanged.isEmpty())
            firstChanged = name;
        changed = true;
    }
    FileLock lock;
    QString damage; // lines left out of doc, told at the end of the update
    Document doc;
    bool changed = false;
    QString firstChanged;
};

namespace {

// What reads look at: the update's copy, or the file read afresh into fresh.
const Document& ReadView(const RegistryUpdate* update, const QString& fileName, Document& fresh) {
    if (update)
        return update->doc;
    fresh = LoadDocument(fileName);
    return fresh;
}

} // namespace

TRegistry::TRegistry(const QString& fileName) : m_fileName(fileName) {}

TRegistry::~TRegistry() = default;

void TRegistry::BeginUpdate() {
    if (!m_update)
        m_update = std::make_unique<RegistryUpdate>(m_fileName);
}

void TRegistry::EndUpdate() {
    const std::unique_ptr<RegistryUpdate> update = std::move(m_update);
    if (update && update->changed && !SaveDocument(m_fileName, update->doc))
        FailSet(update->firstChanged.isEmpty() ? m_currentPath : update->firstChanged);
    if (update && !update->damage.isEmpty())
        throw ERegistryException(update->damage);
}

void TRegistry::SetRootKey(HKEY root) {
    if (root == m_root)
        return;
    CloseKey();
    m_root = root;
}

QString TRegistry::ResolveKey(const QString& key) const {
    const bool fromRoot = key.startsWith(QLatin1Char('\\')) || !m_keyOpen;
    const QString path = fromRoot ? key : m_currentPath + QLatin1Char('\\') + key;
    return NormalizeKey(path);
}

QString TRegistry::OpenKeyFullName() const {
    return m_keyOpen ? FullKeyName(m_root, m_currentPath) : QString();
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    const QString path = ResolveKey(key);
    const QString fullName = FullKeyName(m_root, path);
    if (fullName.isEmpty())
        return false;
    if (!path.isEmpty() && m_update) { // the root itself always exists
        if (!HasKey(m_update->doc, fullName)) {
            if (!canCreate)
                return false;
            AppendSection(m_update->doc, fullName);
            m_update->Changed(QString());
        }
    } else if (!path.isEmpty()) {
        Document doc = LoadDocument(m_fileName);
        if (!HasKey(doc, fullName)) {
            if (!canCreate)
                return false;
            const FileLock lock(m_fileName);
            doc = LoadDocument(m_fileName);
            if (!HasKey(doc, fullName)) {
                AppendSection(doc, fullName);
                if (!SaveDocument(m_fileName, doc))
                    return false;
            }
        }
    }
    m_keyOpen = true;
    m_currentPath = path;
    return true;
}

bool TRegistry::KeyExists(const QString& key) const {
    const QString path = ResolveKey(key);
    const QString fullName = FullKeyName(m_root, path);
    if (fullName.isEmpty())
        return false;
    Document fresh;
    return path.isEmpty() || HasKey(ReadView(m_update.get(), m_fileName, fresh), fullName);
}

bool TRegistry::ValueExists(const QString& name) const {
    Document fresh;
    return FindValue(ReadView(m_update.get(), m_fileName, fresh), OpenKeyFullName(), name)
        .has_value();
}

void TRegistry::CloseKey() {
    m_keyOpen = false;
    m_currentPath.clear();
}

bool TRegistry::ReadBool(const QString& name) const {
    return ReadInteger(name) != 0;
}

int32_t TRegistry::ReadInteger(const QString& name) const {
    Document fresh;
    const auto value =
        FindValue(ReadView(m_update.get(), m_fileName, fresh), OpenKeyFullName(), name);
    if (!value)
        FailGet(name);
    if (value->type != REG_DWORD || value->data.size() != 4)
        FailType(name);
    return qFromLittleEndian<int32_t>(value->data.constData());
}

QString TRegistry::ReadString(const QString& name) const {
    Document fresh;
    const auto value =
        FindValue(ReadView(m_update.get(), m_fileName, fresh), OpenKeyFullName(), name);
    if (!value)
        return {};
    if (value->type != REG_SZ && value->type != REG_EXPAND_SZ)
        FailType(name);
    const QString text = Utf16Text(value->data);
    return text.left(text.indexOf(QChar(0))); // ends at the first NUL, as a C string would
}

int TRegistry::ReadBinaryData(const QString& name, void* buffer, int size) const {
    Document fresh;
    const auto value =
        FindValue(ReadView(m_update.get(), m_fileName, fresh), OpenKeyFullName(), name);
    if (!value)
        FailGet(name);
    if (value->type != REG_BINARY || value->data.size() > size)
        FailType(name);
    if (!value->data.isEmpty())
        std::memcpy(buffer, value->data.constData(), static_cast<size_t>(value->data.size()));
    return static_cast<int>(value->data.size());
}

int TRegistry::GetDataSize(const QString& name) const {
    Document fresh;
    const auto value =
        FindValue(ReadView(m_update.get(), m_fileName, fresh), OpenKeyFullName(), name);
    return value ? static_cast<int>(value->data.size()) : -1;
}

void TRegistry::WriteValue(const QString& name, uint32_t type, const QByteArray& data) {
    const QString key = OpenKeyFullName();
    // A line break in a name would end its line in the file.
    if (key.isEmpty() || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        FailSet(name);
    if (m_update) {
        PutValue(m_update->doc, key, RegValue{name, type, data});
        m_update->Changed(name);
        return;
    }
    const FileLock lock(m_fileName);
    Document doc = LoadDocument(m_fileName);
    PutValue(doc, key, RegValue{name, type, data});
    if (!SaveDocument(m_fileName, doc))
        FailSet(name);
}

void TRegistry::WriteBool(const QString& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteInteger(const QString& name, int32_t value) {
    WriteValue(name, REG_DWORD, DwordData(static_cast<uint32_t>(value)));
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    WriteValue(name, REG_SZ, Utf16Data(value));
}

void TRegistry::WriteBinaryData(const QString& name, const void* buffer, int size) {
    if (size < 0)
        FailSet(name);
    WriteValue(name, REG_BINARY, QByteArray(static_cast<const char*>(buffer), size));
}

QString TRegistry::UserConfigDir() {
    const QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is invalid and ignored, as other programs do.
    if (base.isEmpty() || QDir::isRelativePath(base))
        return QDir::homePath() + QStringLiteral("/.config");
    return base;
}
