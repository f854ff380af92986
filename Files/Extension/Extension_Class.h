#pragma once
// The records of an extension package: the package, its files, their functions and constants.
// Every text setter keeps its own copy and frees the text it replaces.
#include <cstddef>
#include <cstdint>

struct DataView;
class CExtensionPackage;

// Argument and result types: 1 is a string, anything else a number.
constexpr int kExtensionTypeDefault = 2;
constexpr int kExtensionMaxArgs = 16;

class CExtensionConstant {
public:
    CExtensionConstant() = default;
    virtual ~CExtensionConstant();
    CExtensionConstant(const CExtensionConstant&) = delete;
    CExtensionConstant& operator=(const CExtensionConstant&) = delete;

    const char* GetName() const { return m_pName; }
    const char* GetValue() const { return m_pValue; }
    void SetName(const char* text);
    void SetValue(const char* text);

private:
    char* m_pName = nullptr;
    char* m_pValue = nullptr;
};

class CExtensionFunction {
public:
    CExtensionFunction() = default;
    virtual ~CExtensionFunction();
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;

    // Reads a function record {name, s32 id, s32 kind, s32 return type, external name, s32 A, A types}.
    // False when the record or a text lies outside the block or the id is outside 0 .. 65535 (the
    // call tables are sized by the highest id). A below 0 counts as 0; types past 16 are skipped.
    bool Load(const DataView& block, size_t record);

    const char* GetName() const { return m_pName; }
    void SetName(const char* text);
    const char* GetExternalName() const { return m_pExternalName; }
    void SetExternalName(const char* text);
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    int GetArgCount() const { return m_argCount; }
    void SetArgCount(int count) { m_argCount = count; }
    int GetReturnType() const { return m_returnType; }
    void SetReturnType(int type) { m_returnType = type; }
    // 2 for n outside 0 .. 15.
    int GetArgType(int n) const;
    // Ignores n outside 0 .. 15.
    void SetArgType(int n, int type);
    const char* GetHelp() const { return m_pHelp; }
    CExtensionPackage* GetPackage() const { return m_pPackage; }
    void SetPackage(CExtensionPackage* package) { m_pPackage = package; }

private:
    char* m_pName = nullptr;
    char* m_pExternalName = nullptr;
    int m_kind = 0;
    int m_id = 0;
    int m_argCount = -1;
    int m_argTypes[kExtensionMaxArgs] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    int m_returnType = kExtensionTypeDefault;
    char* m_pHelp = nullptr;
    CExtensionPackage* m_pPackage = nullptr;
};

class CExtensionFile {
public:
    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;

    // Reads a file record {file name, finalisation name, initialisation name, kind, G, G function
    // offsets}. The record carries no constants. False when it or a function is damaged.
    bool Load(const DataView& block, size_t record);

    const char* GetName() const { return m_pName; }
    void SetName(const char* text);
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    const char* GetInitFunction() const { return m_pInit; }
    void SetInitFunction(const char* text);
    const char* GetFinalFunction() const { return m_pFinal; }
    void SetFinalFunction(const char* text);

    int GetFunctionCount() const { return m_functionCount; }
    CExtensionFunction* GetFunction(int n) const;  // null out of range
    // Destroys the functions from n on, or adds default ones up to n; a negative n counts as 0.
    void SetFunctionCount(int n);
    int GetConstantCount() const { return m_constantCount; }
    CExtensionConstant* GetConstant(int n) const;  // null out of range
    void SetConstantCount(int n);
    // The first function in array order with exactly this name, or null.
    CExtensionFunction* FindFunction(const char* name) const;

private:
    char* m_pName = nullptr;
    int m_kind = 0;
    char* m_pInit = nullptr;
    char* m_pFinal = nullptr;
    CExtensionFunction** m_functions = nullptr;
    int m_functionCount = 0;
    int m_functionCapacity = 0;
    CExtensionConstant** m_constants = nullptr;
    int m_constantCount = 0;
    int m_constantCapacity = 0;
};

class CExtensionPackage {
public:
    // Named "temp%d" with a number from 0 to 998 until a name is set.
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;

    // Reads a package record {name, second text, third text, F, F file offsets}; a file offset of 0
    // leaves that file with its defaults. False when it or a file is damaged.
    bool Load(const DataView& block, size_t record);

    const char* GetName() const { return m_pName; }
    void SetName(const char* text);
    const char* GetText2() const { return m_pText2; }
    void SetText2(const char* text);
    const char* GetText3() const { return m_pText3; }
    void SetText3(const char* text);

    int GetFileCount() const { return m_fileCount; }
    CExtensionFile* GetFile(int n) const;  // null out of range
    void SetFileCount(int n);
    // Asks the files in order; the first hit.
    CExtensionFunction* FindFunction(const char* name) const;

private:
    char* m_pName = nullptr;
    char* m_pText2 = nullptr;
    char* m_pText3 = nullptr;
    CExtensionFile** m_files = nullptr;
    int m_fileCount = 0;
    int m_fileCapacity = 0;
};
