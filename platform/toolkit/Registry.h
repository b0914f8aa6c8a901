#pragma once
// The per-user registry: typed values under backslash-separated keys, kept in one text file in the
// registry export format so that a user can read and edit it. Every write rewrites the file
// atomically and leaves everything it does not write as it was. Errors are ERegistryException.
// BeginUpdate/EndUpdate group many reads and writes into one read and one write of the file.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// A root of the key tree. Only the per-user root is stored; the type holds any root value.
enum HKEY : uint32_t {
    HKEY_CURRENT_USER = 0x80000001u,
};

struct RegistryUpdate;

// Owns no handle: outside an update every call reads the file afresh, so the object only
// remembers the open key. The program names the file.
class TRegistry {
public:
    explicit TRegistry(const QString& fileName);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Changing the root closes the open key.
    void SetRootKey(HKEY root);
    HKEY RootKey() const { return m_root; }

    // A key starting with a backslash is given from the root; otherwise it is relative to the open
    // key (or the root when none is open). Returns false when the key is missing and may not be
    // created, or cannot be created; the open key then stays as it was.
    bool OpenKey(const QString& key, bool canCreate);
    bool KeyExists(const QString& key) const;
    bool ValueExists(const QString& name) const;
    void CloseKey();
    // The open key from the root, without a leading backslash.
    QString CurrentPath() const { return m_currentPath; }

    bool ReadBool(const QString& name) const;
    int32_t ReadInteger(const QString& name) const;
    // "" when the value is missing.
    QString ReadString(const QString& name) const;
    // Copies the value into buffer and returns its size in bytes.
    int ReadBinaryData(const QString& name, void* buffer, int size) const;
    // The value's size in bytes as the platform counts it (strings as UTF-16 with the terminating
    // NUL), -1 when it is missing.
    int GetDataSize(const QString& name) const;

    void WriteBool(const QString& name, bool value);
    void WriteInteger(const QString& name, int32_t value);
    void WriteString(const QString& name, const QString& value);
    void WriteBinaryData(const QString& name, const void* buffer, int size);

    // Between these two the file is read once, under a lock that keeps other writers out until
    // EndUpdate, and every call works on that copy. EndUpdate writes the copy back once if
    // anything changed; a failed write is the first changed value's failure. Lines of the file
    // that could not be read were left out, each value that could is used, and EndUpdate reports
    // them after its work. An object destroyed inside an update drops its changes.
    void BeginUpdate();
    void EndUpdate();

    // The user's settings folder, where a program keeps its registry file: $XDG_CONFIG_HOME, with
    // ~/.config when XDG_CONFIG_HOME is unset (or not an absolute path).
    static QString UserConfigDir();

private:
    QString ResolveKey(const QString& key) const;
    QString OpenKeyFullName() const;
    // type and data as the platform stores them (REG_SZ as UTF-16LE with its NUL, and so on).
    void WriteValue(const QString& name, uint32_t type, const QByteArray& data);

    QString m_fileName;
    HKEY m_root = HKEY_CURRENT_USER;
    bool m_keyOpen = false;
    QString m_currentPath;
    std::unique_ptr<RegistryUpdate> m_update;
};
