#include "Code/Code_Function.h"

namespace {
const char* g_currentName = nullptr;
}

const char* Function_CurrentName() { return g_currentName ? g_currentName : "(null)"; }

FunctionCallScope::FunctionCallScope(const char* name) : m_saved(g_currentName) { g_currentName = name; }
FunctionCallScope::~FunctionCallScope() { g_currentName = m_saved; }
