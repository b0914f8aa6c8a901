#pragma once
// Module instance handles as the system's loader gives them (what dlopen returns), their
// resources and their exports by name or by ordinal. This is what crosses the utility library's
// C interface as a module handle; Modules.h is the program's own owning wrapper.
//
// How to use it:
//  - ModuleOfAddress(&someFunction) is the instance handle of the module holding that code (the
//    library takes its own this way). It needs no release while the module stays loaded.
//  - A module's resources are its module_resources table (Modules.h); ModuleResource finds one by
//    name and type (any case). An invalid handle, or a name pointer below 0x10000 (an integer
//    resource id, which our modules do not carry), finds nothing.
//  - A module lists its ordinals in a table `module_exports` of {ordinal, name} rows ended by a
//    row with a null name; GetProcAddress finds an export by either.

#include <QByteArrayView>
#include <QString>

#include <cstdint>

extern "C" {
struct TExportEntry {
    uint16_t Ordinal;
    const char* Name; // null ends the table
};

// Declared here so that the definition in a module gets C linkage and stays exported.
extern __attribute__((visibility("default"))) const TExportEntry module_exports[];
}

using HINSTANCE = struct HINSTANCE__*;

HINSTANCE ModuleOfAddress(const void* address);
// Whether `module` is a module loaded in this process now.
bool IsModuleHandle(HINSTANCE module);

// The resource's bytes in the module's memory (empty view when missing).
QByteArrayView ModuleResource(HINSTANCE module, const QString& name, const QString& type);
// A resource name as a C caller passes it: null or an integer id gives an empty name.
QString ResourceNameFromC(const char* name);

void* GetProcAddress(HINSTANCE module, const char* name);
void* GetProcAddress(HINSTANCE module, uint16_t ordinal);
