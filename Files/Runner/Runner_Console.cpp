/*
 * Console objects that the runner writes through the global pointers dbg_csol, dbg_output_csol and
 * main_csol. Console_Init points them at one DummyConsole and two consoles that print to standard
 * output. Console_Release clears the pointers before it deletes the objects. TErrStreamConsole
 * instead gathers everything written to it in one growing buffer.
 */
#include "Runner/Runner_Console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/MemoryManager.h"

tagIConsole* dbg_csol = nullptr;
tagIConsole* dbg_output_csol = nullptr;
tagIConsole* main_csol = nullptr;

void tagIConsole::Output(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    OutputV(fmt, ap);
    va_end(ap);
}

TErrStreamConsole::TErrStreamConsole() : m_capacity(102400) {
    m_text = static_cast<char*>(MM_Alloc(m_capacity));
}

TErrStreamConsole::~TErrStreamConsole() { MM_Free(m_text); }

// Each call is first formatted into a 16 KB scratch buffer, so one call adds at most 16383
// characters. Growth keeps two spare bytes. At capacity 102400 with 102000 used, adding 500 gives
// 102502 >= 102400, so the capacity becomes 500 + 102400 + 1024 = 103924.
void TErrStreamConsole::OutputV(const char* fmt, va_list ap) {
    char scratch[16384];
    vsnprintf(scratch, sizeof scratch, fmt, ap);
    size_t len = strlen(m_text), add = strlen(scratch);
    if (len + add + 2 >= m_capacity) {
        m_capacity = add + m_capacity + 1024;
        m_text = static_cast<char*>(MM_Realloc(m_text, m_capacity));
    }
    memcpy(m_text + len, scratch, add + 1);
}

namespace {
// First working form of the standard-output console; log files come with the console change.
class StdoutConsole : public tagIConsole {
public:
    void OutputV(const char* fmt, va_list ap) override { vfprintf(stdout, fmt, ap); }
};
DummyConsole* g_dummy = nullptr;
StdoutConsole* g_debugOut = nullptr;
StdoutConsole* g_main = nullptr;
}

void Console_Init() {
    if (!g_dummy) g_dummy = new DummyConsole;
    if (!g_debugOut) g_debugOut = new StdoutConsole;
    if (!g_main) g_main = new StdoutConsole;
    dbg_csol = g_dummy;
    dbg_output_csol = g_debugOut;
    main_csol = g_main;
}

void Console_Release() {
    // The pointers are cleared first, so nothing writes through them to a deleted console.
    dbg_csol = dbg_output_csol = main_csol = nullptr;
    delete g_dummy; g_dummy = nullptr;
    delete g_debugOut; g_debugOut = nullptr;
    delete g_main; g_main = nullptr;
}
