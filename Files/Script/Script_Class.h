#pragma once
// A script: a named, callable piece of game code from the data file's script chunk. It runs either as
// a code object built from bytecode or as an entry of the compiled function table.
#include <cstddef>

struct DataView;
struct CompiledFunction;
class CCode;
class CStream;

class CScript {
public:
    explicit CScript(const char* name = "");
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Reads a chunk entry {u32 name reference, u32 code index or source text reference} at
    // `entryOffset` of the block. The name is null for reference 0. With a CODE chunk or compiled
    // code the second word is the code index; otherwise the source text is copied. False when the
    // entry or a string it names lies outside the block.
    bool Load(const DataView& block, size_t entryOffset);

    // With compiled code binds the compiled function of the code index (false when the table has no
    // such entry); without a CODE chunk false; else builds the code object.
    bool Prepare();

    CCode* GetCode() const { return m_pCode; }
    const CompiledFunction* GetCompiled() const { return m_pCompiled; }
    const char* GetName() const { return m_pName; }
    int GetCodeIndex() const { return m_codeIndex; }

    // The script's source text as a new string the caller owns (MemoryManager::Free): the stored
    // text, or "" when the script holds none (always so with compiled code).
    char* GetText() const;

    CStream* m_pStream = nullptr;  // never filled in this runner
    CCode* m_pCode = nullptr;
    const CompiledFunction* m_pCompiled = nullptr;
    int m_codeIndex = -1;
    char* m_pText = nullptr;
    const char* m_pName;
    int m_spare = 0;
};

// Deletes a script through its destructor when it exists.
void Script_Delete(CScript* script);
