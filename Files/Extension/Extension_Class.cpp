/*
 * Implements extension packages, which own files, which in turn own functions and constants, each
 * held in a pointer array grown through MemoryManager. Text fields are memory-manager strings that
 * SetText replaces. Each Load reads its record from a DataView through a DataCursor and checks the
 * header and offset count before changing anything. It then follows the offsets down to the child
 * records. FindFunction searches the package's files in order, and each file searches its
 * functions by name.
 */
#include "Extension/Extension_Class.h"

#include <cstdio>
#include <cstring>

#include "Code/Code_DataView.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"

namespace {
void SetText(char** field, const char* text) {
    // The copy is made before the old text is freed, so text may be the field's own current value.
    char* copy = ZKStrDup(text);
    MemoryManager::Free(*field);
    *field = copy;
}

// Resizes an owned array of records to n (a negative n counts as 0): records past n are destroyed,
// new places get default records.
template <typename T>
void SetCount(T**& items, int& count, int& capacity, int n) {
    if (n < 0) n = 0;
    // For example, with count 3 and capacity 5, n = 2 deletes records 2 and up while the array
    // stays at 5 slots.
    for (int i = n; i < count; ++i) {
        delete items[i];
        items[i] = nullptr;
    }
    // Grows to exactly n slots; capacity never shrinks here.
    if (n > capacity) {
        MemoryManager::ReallocRef(&items, sizeof(T*) * static_cast<size_t>(n), __FILE__, __LINE__);
        capacity = n;
    }
    for (int i = count; i < n; ++i) items[i] = new T();
    count = n;
}

template <typename T>
void FreeAll(T**& items, int& count, int& capacity) {
    // Deletes every record, then frees the array, leaving the count, capacity and pointer as in a
    // new object.
    SetCount(items, count, capacity, 0);
    MemoryManager::Free(items);
    items = nullptr;
    capacity = 0;
}

// A list of u32 record offsets at `at`: its count must fit the bytes left in the block.
bool ListFits(const DataView& v, size_t at, uint32_t count) {
    // Checking at <= size first keeps size − at from wrapping, and dividing avoids overflow in
    // count × 4. With size 100 and at 92, two offsets fit and three do not.
    return at <= v.size && count <= (v.size - at) / 4;
}
}  // namespace

CExtensionConstant::~CExtensionConstant() {
    MemoryManager::Free(m_pName);
    MemoryManager::Free(m_pValue);
}
void CExtensionConstant::SetName(const char* text) { SetText(&m_pName, text); }
void CExtensionConstant::SetValue(const char* text) { SetText(&m_pValue, text); }

CExtensionFunction::~CExtensionFunction() {
    MemoryManager::Free(m_pName);
    MemoryManager::Free(m_pExternalName);
    MemoryManager::Free(m_pHelp);
}
void CExtensionFunction::SetName(const char* text) { SetText(&m_pName, text); }
void CExtensionFunction::SetExternalName(const char* text) { SetText(&m_pExternalName, text); }

int CExtensionFunction::GetArgType(int n) const {
    return n >= 0 && n < kExtensionMaxArgs ? m_argTypes[n] : kExtensionTypeDefault;
}

void CExtensionFunction::SetArgType(int n, int type) {
    if (n >= 0 && n < kExtensionMaxArgs) m_argTypes[n] = type;
}

bool CExtensionFunction::Load(const DataView& block, size_t record) {
    DataCursor c(block, record, block.size);
    const char* name = c.String();
    const int32_t id = c.S32();
    const int32_t kind = c.S32();
    const int32_t returnType = c.S32();
    const char* external = c.String();
    int32_t args = c.S32();
    // Nothing is set until all six reads pass the cursor's ok test and the id check, so a bad
    // header leaves the function unchanged.
    if (!c.ok || id < 0 || id > 65535) return false;
    if (args < 0) args = 0;
    // Room is checked for all args words, even though only the first 16 are read.
    if (!ListFits(block, c.pos, static_cast<uint32_t>(args))) return false;
    SetName(name);
    SetId(id);
    SetKind(kind);
    SetReturnType(returnType);
    SetExternalName(external);
    // Keeps the full count, even above 16.
    SetArgCount(args);
    for (int32_t k = 0; k < args && k < kExtensionMaxArgs; ++k) SetArgType(k, c.S32());
    // A type read that fails after the setters gives false with the fields already changed.
    return c.ok;
}

CExtensionFile::~CExtensionFile() {
    MemoryManager::Free(m_pName);
    MemoryManager::Free(m_pInit);
    MemoryManager::Free(m_pFinal);
    FreeAll(m_functions, m_functionCount, m_functionCapacity);
    FreeAll(m_constants, m_constantCount, m_constantCapacity);
}
void CExtensionFile::SetName(const char* text) { SetText(&m_pName, text); }
void CExtensionFile::SetInitFunction(const char* text) { SetText(&m_pInit, text); }
void CExtensionFile::SetFinalFunction(const char* text) { SetText(&m_pFinal, text); }

CExtensionFunction* CExtensionFile::GetFunction(int n) const {
    return n >= 0 && n < m_functionCount ? m_functions[n] : nullptr;
}
void CExtensionFile::SetFunctionCount(int n) { SetCount(m_functions, m_functionCount, m_functionCapacity, n); }

CExtensionConstant* CExtensionFile::GetConstant(int n) const {
    return n >= 0 && n < m_constantCount ? m_constants[n] : nullptr;
}
void CExtensionFile::SetConstantCount(int n) { SetCount(m_constants, m_constantCount, m_constantCapacity, n); }

CExtensionFunction* CExtensionFile::FindFunction(const char* name) const {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < m_functionCount; ++i) {
        const char* own = m_functions[i]->GetName();
        if (own != nullptr && std::strcmp(own, name) == 0) return m_functions[i];
    }
    return nullptr;
}

bool CExtensionFile::Load(const DataView& block, size_t record) {
    DataCursor c(block, record, block.size);
    const char* name = c.String();
    // The finalisation name comes before the initialisation name in the record.
    const char* final = c.String();
    const char* init = c.String();
    const int32_t kind = c.S32();
    const uint32_t functions = c.U32();
    // Checked before SetFunctionCount, so a damaged count cannot allocate that many records.
    if (!c.ok || !ListFits(block, c.pos, functions)) return false;
    SetName(name);
    SetFinalFunction(final);
    SetInitFunction(init);
    SetKind(kind);
    SetFunctionCount(static_cast<int>(functions));
    for (int k = 0; k < m_functionCount; ++k) {
        const uint32_t ref = c.U32();
        // A zero offset fails here, unlike in the package. On a failure, the functions before it
        // stay loaded and those after it keep their defaults.
        if (ref == 0 || !m_functions[k]->Load(block, ref)) return false;
    }
    return true;
}

CExtensionPackage::CExtensionPackage() {
    // The number is a random one from 0 to 998 once the random generator is there.
    char temp[32];
    // With the fixed 0, every new package is "temp0".
    std::snprintf(temp, sizeof temp, "temp%d", 0);
    SetName(temp);
}

CExtensionPackage::~CExtensionPackage() {
    MemoryManager::Free(m_pName);
    MemoryManager::Free(m_pText2);
    MemoryManager::Free(m_pText3);
    FreeAll(m_files, m_fileCount, m_fileCapacity);
}
void CExtensionPackage::SetName(const char* text) { SetText(&m_pName, text); }
void CExtensionPackage::SetText2(const char* text) { SetText(&m_pText2, text); }
void CExtensionPackage::SetText3(const char* text) { SetText(&m_pText3, text); }

CExtensionFile* CExtensionPackage::GetFile(int n) const { return n >= 0 && n < m_fileCount ? m_files[n] : nullptr; }
void CExtensionPackage::SetFileCount(int n) { SetCount(m_files, m_fileCount, m_fileCapacity, n); }

CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const {
    for (int i = 0; i < m_fileCount; ++i)
        if (CExtensionFunction* f = m_files[i]->FindFunction(name)) return f;
    return nullptr;
}

bool CExtensionPackage::Load(const DataView& block, size_t record) {
    DataCursor c(block, record, block.size);
    const char* name = c.String();
    const char* text2 = c.String();
    const char* text3 = c.String();
    const uint32_t files = c.U32();
    // Checked before SetFileCount, so a damaged count allocates nothing. The offsets are then read
    // one by one from the cursor.
    if (!c.ok || !ListFits(block, c.pos, files)) return false;
    SetName(name);
    SetText2(text2);
    SetText3(text3);
    SetFileCount(static_cast<int>(files));
    for (int k = 0; k < m_fileCount; ++k) {
        const uint32_t ref = c.U32();
        if (ref != 0 && !m_files[k]->Load(block, ref)) return false;
    }
    return true;
}
