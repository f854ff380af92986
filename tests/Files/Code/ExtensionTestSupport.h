#pragma once
// Extension functions for tests: one package with one file holding functions of the given names,
// with ids counting from 0 in order.
#include <initializer_list>

#include "Extension/Extension_Class.h"
#include "Extension/Extension_Main.h"

inline void AddExtensionFunctions(std::initializer_list<const char*> names) {
    auto* package = new CExtensionPackage();
    package->SetFileCount(1);
    CExtensionFile* file = package->GetFile(0);
    file->SetFunctionCount(static_cast<int>(names.size()));
    int id = 0;
    for (const char* name : names) {
        file->GetFunction(id)->SetName(name);
        file->GetFunction(id)->SetId(id);
        ++id;
    }
    Extension_AddPackage(package);
}
