/*
 * Loads shared libraries with dlopen and searches the resource tables they export. LoadLibrary
 * wraps the handle and the table's address in a TModule, which the caller gives back through
 * FreeLibrary. Lookups walk the table in place and copy nothing.
 */
#include "Modules.h"

#include "Exception.h"
#include "ProgramFiles.h"

#include <QFile>

#include <dlfcn.h>

class TModule {
public:
    TModule(void* handle, const TResourceEntry* table) : m_handle(handle), m_table(table) {}
    // Gives back one dlopen reference; loading the same library twice makes two modules, each with
    // its own.
    ~TModule() { dlclose(m_handle); }
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    // Null for a library that carries no resources.
    const TResourceEntry* Table() const { return m_table; }

private:
    void* m_handle;
    const TResourceEntry* m_table;
};

namespace {

void* Open(const QString& file) {
    // RTLD_LOCAL keeps each library's symbols out of global lookup, as resource libraries all
    // export the same table name.
    return dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

HMODULE LoadLibrary(const QString& name) {
    if (name.isEmpty())
        return nullptr;
    void* handle = nullptr;
    if (name.contains(QLatin1Char('/'))) {
        handle = Open(name);
    } else {
        const QString file = QStringLiteral("lib%1.so").arg(name);
        // Our own copy among the program's libraries wins over anything installed elsewhere.
        handle = Open(ProgramFiles::LibraryDir() + QLatin1Char('/') + file);
        if (!handle)
            handle = Open(file);
    }
    if (!handle)
        return nullptr;
    // dlsym gives null when the symbol is absent; the module still loads, and its lookups find
    // nothing.
    const auto* table = static_cast<const TResourceEntry*>(dlsym(handle, "module_resources"));
    return new TModule(handle, table);
}

void FreeLibrary(HMODULE module) {
    delete module;
}

const TResourceEntry* FindResource(HMODULE module, const QString& name, const QString& type) {
    return module ? FindInResourceTable(module->Table(), name, type) : nullptr;
}

const TResourceEntry* FindInResourceTable(const TResourceEntry* table, const QString& name,
                                          const QString& type) {
    // A linear search up to the row with a null type; the first match wins among duplicates.
    for (const TResourceEntry* r = table; r && r->Type; ++r)
        if (type.compare(QString::fromUtf8(r->Type), Qt::CaseInsensitive) == 0 &&
            name.compare(QString::fromUtf8(r->Name), Qt::CaseInsensitive) == 0)
            return r;
    return nullptr;
}

QByteArrayView ResourceBytes(HMODULE module, const QString& name, const QString& type) {
    // A null module also ends in the exception below.
    const TResourceEntry* r = FindResource(module, name, type);
    if (!r)
        throw Exception(QStringLiteral("Resource %1 not found").arg(name));
    return QByteArrayView(r->Data, qsizetype(r->Size));
}
