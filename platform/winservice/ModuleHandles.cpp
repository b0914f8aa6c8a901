#include "ModuleHandles.h"

#include "Modules.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

// The loader's handle of an object already loaded, without keeping a reference of ours.
void* HandleOfLoaded(const char* file) {
    void* h = dlopen(file && *file ? file : nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h;
}

struct Search {
    void* Wanted;
    bool Found;
};

int CompareLoaded(dl_phdr_info* info, size_t, void* data) {
    auto* s = static_cast<Search*>(data);
    if (HandleOfLoaded(info->dlpi_name) == s->Wanted)
        s->Found = true;
    return s->Found ? 1 : 0;
}

// A symbol defined by the module itself; dlsym would also look through what the module loaded.
void* OwnSymbol(HINSTANCE module, const char* name);

} // namespace

HINSTANCE ModuleOfAddress(const void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname)
        return nullptr;
    // The main program's file name is not always one the loader can open again by name.
    if (info.dli_fbase == HandleOfLoaded(nullptr))
        return static_cast<HINSTANCE>(HandleOfLoaded(nullptr));
    return static_cast<HINSTANCE>(HandleOfLoaded(info.dli_fname));
}

bool IsModuleHandle(HINSTANCE module) {
    if (!module)
        return false;
    // A handle is only ever compared, never followed, until it is known to be the loader's.
    Search s{module, false};
    dl_iterate_phdr(CompareLoaded, &s);
    return s.Found;
}

QByteArrayView ModuleResource(HINSTANCE module, const QString& name, const QString& type) {
    if (name.isEmpty() || !IsModuleHandle(module))
        return {};
    const auto* table = static_cast<const TResourceEntry*>(OwnSymbol(module, "module_resources"));
    const TResourceEntry* r = FindInResourceTable(table, name, type);
    return r ? QByteArrayView(r->Data, qsizetype(r->Size)) : QByteArrayView();
}

QString ResourceNameFromC(const char* name) {
    if (reinterpret_cast<uintptr_t>(name) < 0x10000)
        return {};
    return QString::fromUtf8(name);
}

void* GetProcAddress(HINSTANCE module, const char* name) {
    if (!name || !IsModuleHandle(module))
        return nullptr;
    return OwnSymbol(module, name);
}

void* GetProcAddress(HINSTANCE module, uint16_t ordinal) {
    if (!IsModuleHandle(module))
        return nullptr;
    const auto* table = static_cast<const TExportEntry*>(OwnSymbol(module, "module_exports"));
    for (const TExportEntry* e = table; e && e->Name; ++e)
        if (e->Ordinal == ordinal)
            return OwnSymbol(module, e->Name);
    return nullptr;
}

namespace {

void* OwnSymbol(HINSTANCE module, const char* name) {
    void* symbol = dlsym(module, name);
    Dl_info info{};
    if (!symbol || !dladdr(symbol, &info))
        return nullptr;
    return ModuleOfAddress(symbol) == module ? symbol : nullptr;
}

} // namespace
