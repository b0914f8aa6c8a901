#pragma once
// Modules and their resources: loads a library by its bare name the way the program expects (its
// own library folder first, then the system's search) and finds the resources that a data-only
// library carries.
//
// A resource library is a shared library that exports one C table, module_resources: rows of
// {type, name, bytes, size}, ended by a row whose type is null. The bytes are the library's own
// memory, so a view of them stays valid exactly until the library is freed.

#include <QByteArrayView>
#include <QString>

#include <cstddef>

extern "C" {

struct TResourceEntry {
    const char* Type; // null ends the table
    const char* Name;
    const unsigned char* Data;
    size_t Size;
};

// Declared here so that the definition in a resource library gets C linkage and stays exported.
extern __attribute__((visibility("default"))) const TResourceEntry module_resources[];
}

// Owns one reference to a loaded library; opaque to callers.
class TModule;
using HMODULE = TModule*;

// A bare name "Name" is looked for as libName.so in the program's library folder (ProgramFiles.h),
// then through the system's library search; a name with a slash is taken as a path. Null when it
// cannot be loaded.
HMODULE LoadLibrary(const QString& name);
// Drops the reference; views of its resources die with the library. Null does nothing.
void FreeLibrary(HMODULE module);

// Type and name compare without regard to case. Null when the module has no such resource.
const TResourceEntry* FindResource(HMODULE module, const QString& name, const QString& type);
// The same search in a resource table itself (a null table has nothing).
const TResourceEntry* FindInResourceTable(const TResourceEntry* table, const QString& name,
                                          const QString& type);
// The resource's bytes in the library's memory, not copied. Throws Exception("Resource <name> not
// found") with the name as passed.
QByteArrayView ResourceBytes(HMODULE module, const QString& name, const QString& type);
