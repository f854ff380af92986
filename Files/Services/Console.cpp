/*
 * Makes the three console objects once and points the global console pointers at them. The debug
 * console points at the discarding console or at the debug-output one, depending on -debugoutput.
 * Console_Init also sends the memory manager's reports through these consoles. Console_Release
 * removes that route first, so no report reaches a deleted console. TErrStreamConsole appends each
 * formatted line to a buffer that grows as needed.
 */
#include "Services/Console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Services/TextConsole.h"
#include "Platform/MemoryManager.h"
#include "Services/Options.h"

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

void TErrStreamConsole::OutputV(const char* fmt, va_list ap) {
    char scratch[16384];
    // Each call is formatted into 16 KiB of scratch space, so a longer line is truncated.
    vsnprintf(scratch, sizeof scratch, fmt, ap);
    size_t len = strlen(m_text), add = strlen(scratch);
    // The buffer grows by the line's length plus 1024 bytes. For example, a capacity of 102400 and
    // a 20-byte line give 103444.
    if (len + add + 2 >= m_capacity) {
        m_capacity = add + m_capacity + 1024;
        m_text = static_cast<char*>(MM_Realloc(m_text, m_capacity));
    }
    memcpy(m_text + len, scratch, add + 1);
}

namespace {
DummyConsole* g_dummy = nullptr;
TConsole* g_debugOut = nullptr;
TConsole* g_main = nullptr;

// The memory manager's reports: totals to the main console, fatal reports to the debug-output one.
void MemoryReportToConsoles(MemoryReport kind, const char* fmt, va_list ap) {
    tagIConsole* console = kind == MemoryReport::Total ? main_csol : dbg_output_csol;
    // Before Console_Init or after Console_Release, reports go to stderr.
    if (console)
        console->OutputV(fmt, ap);
    else
        std::vfprintf(stderr, fmt, ap);
}
}  // namespace

void Console_Init() {
    // Each object is made only once, so calling Init again reuses the existing consoles.
    if (!g_dummy) g_dummy = new DummyConsole;
    if (!g_debugOut) g_debugOut = new TConsole(true);
    if (!g_main) g_main = new TConsole(false);
    dbg_output_csol = g_debugOut;
    main_csol = g_main;
    Console_ApplyOptions();
    MemoryManager::SetReportSink(MemoryReportToConsoles);
}

void Console_ApplyOptions() {
    if (!g_dummy) return;
    dbg_csol = g_OptDebugOutputFile ? static_cast<tagIConsole*>(g_debugOut) : g_dummy;
}

void Console_Release() {
    MemoryManager::SetReportSink(nullptr);
    dbg_csol = dbg_output_csol = main_csol = nullptr;
    delete g_dummy; g_dummy = nullptr;
    delete g_debugOut; g_debugOut = nullptr;
    delete g_main; g_main = nullptr;
}

void Spine_ErrorHook(const char* text) {
    if (dbg_output_csol) dbg_output_csol->Output("Spine Error:%s\n", text);
}
