/*
 * Holds one script's name together with its copied source text, its code index, a code object
 * built from that index, or a compiled function bound to it. Load reads the chunk entry and drops
 * whatever an earlier load made. Prepare runs later and turns the stored code index into a
 * runnable form. Each change to what a script holds, including making and destroying one, bumps
 * g_ScriptGeneration, so callers that resolved a code object know to resolve it again.
 */
#include "Script/Script_Class.h"

#include <climits>
#include <cstring>

#include "Code/Code_CompiledModule.h"
#include "Code/Code_DataView.h"
#include "Code/Code_Main.h"
#include "Platform/MemoryManager.h"
#include "Script/Script_Main.h"

CScript::CScript(const char* name) : m_pName(name) { ++g_ScriptGeneration; }

CScript::~CScript() {
    ++g_ScriptGeneration;
    delete m_pCode;
    MemoryManager::Free(m_pText);
}

bool CScript::Load(const DataView& block, size_t entryOffset) {
    uint32_t nameRef, second;
    if (!block.U32(entryOffset, &nameRef) || !block.U32(entryOffset + 4, &second)) return false;
    const char* name = block.String(nameRef);
    if (nameRef != 0 && name == nullptr) return false;
    m_pName = name;
    ++g_ScriptGeneration;
    delete m_pCode;
    m_pCode = nullptr;
    MemoryManager::Free(m_pText);
    m_pText = nullptr;
    if (g_GameCode.hasCode || CompiledModule_Active()) {
        // An index above INT_MAX is stored as -1 rather than wrapping negative. For example,
        // 0x80000000 becomes -1.
        m_codeIndex = second > static_cast<uint32_t>(INT_MAX) ? -1 : static_cast<int>(second);
        return true;
    }
    const char* text = block.String(second);
    if (second != 0 && text == nullptr) return false;
    if (text != nullptr) {
        // The length counts the terminating zero, so the copy is a complete C string.
        size_t len = std::strlen(text) + 1;
        m_pText = static_cast<char*>(MM_Alloc(len));
        if (m_pText == nullptr) return false;
        std::memcpy(m_pText, text, len);
    }
    return true;
}

bool CScript::Prepare() {
    if (CompiledModule_Active()) {
        m_pCompiled = CompiledModule_Function(m_codeIndex);
        return m_pCompiled != nullptr;
    }
    if (!g_GameCode.hasCode) return false;
    ++g_ScriptGeneration;
    // Each Prepare replaces the code object, so a repeated call never keeps two.
    delete m_pCode;
    m_pCode = new CCode(m_codeIndex, 0);
    return true;
}

char* CScript::GetText() const {
    const char* text = m_pText ? m_pText : "";
    size_t len = std::strlen(text) + 1;
    // The copy is made even for an empty text, so the caller always owns and frees the result
    // unless allocation failed.
    auto* copy = static_cast<char*>(MemoryManager::Alloc(len, __FILE__, __LINE__, true));
    if (copy != nullptr) std::memcpy(copy, text, len);
    return copy;
}

void Script_Delete(CScript* script) { delete script; }
