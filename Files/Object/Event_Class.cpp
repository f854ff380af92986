/*
 * Loads and runs one event's code. Load or SetHandler builds a code object that the event owns
 * through SetCode, which frees whatever code it replaces. Execute runs the code with the relative
 * flag cleared, then puts the flag back.
 */
#include "Object/Event_Class.h"

#include "Code/Code_CompiledModule.h"
#include "Code/Code_DataView.h"
#include "Code/Code_Main.h"
#include "Code/Code_RValue.h"

bool g_ArgumentRelative = false;

CEvent::~CEvent() { delete m_pCode; }

void CEvent::SetCode(CCode* code) {
    // The text marker is empty while code is held and null once code is dropped. It is set even
    // when the same code is given again.
    m_pText = code ? "" : nullptr;
    if (code == m_pCode) return;
    delete m_pCode;
    m_pCode = code;
}

void CEvent::SetHandler(CompiledEventFn handler) {
    if (handler == nullptr) return SetCode(nullptr);
    m_handler.function = handler;
    // Index -1 names no game code entry. The code object points at the handler record stored in
    // the event itself.
    CCode* code = new CCode(-1, 0);
    code->m_pCompiled = &m_handler;
    SetCode(code);
}

bool CEvent::Load(const DataView& block, size_t record) {
    SetCode(nullptr);
    uint32_t actions;
    if (!block.U32(record, &actions)) return false;
    // The action list must fit the block even though only its first entry is read.
    if (actions > (block.size - record - 4) / 4) return false;
    if (actions == 0 || !(g_GameCode.hasCode || CompiledModule_Active())) return true;
    uint32_t action, codeIndex;
    // The first action's offset is read just past the count, and the code index lies 32 bytes into
    // that action.
    if (!block.U32(record + 4, &action) || !block.U32(static_cast<size_t>(action) + 32, &codeIndex)) return false;
    if (codeIndex >= static_cast<uint32_t>(Code_GameCodeCount())) return false;
    SetCode(new CCode(static_cast<int>(codeIndex), 0));
    return true;
}

bool CEvent::Execute(CInstance* self, CInstance* other) {
    const bool relative = g_ArgumentRelative;
    g_ArgumentRelative = false;
    RValue result = RValue_MakeReal(0.0);
    const bool ok = Code_Execute(self, other, m_pCode, &result, 0);
    if (RValue_NeedsFree(&result)) RValue_Free(&result);
    g_ArgumentRelative = relative;
    return ok;
}
