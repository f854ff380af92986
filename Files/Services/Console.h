#pragma once
// Console sinks: every line of runner output goes through one printf-style operation, so a line can be
// discarded, appended to a log file, printed or collected into a text.
#include <cstdarg>
#include <cstddef>

class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    virtual bool Open(const char* a, const char* b) { return true; }
    void Output(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    virtual void OutputV(const char* fmt, va_list ap) = 0;
};

class DummyConsole : public tagIConsole {
public:
    void OutputV(const char*, va_list) override {}
};

// Collects everything written into one growing text.
class TErrStreamConsole : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    void OutputV(const char* fmt, va_list ap) override;
    const char* Text() const { return m_text; }
    size_t Capacity() const { return m_capacity; }

private:
    char* m_text;
    size_t m_capacity;
};

// The three console pointers: debug (progress and loading lines), debug output (warnings, load
// failures) and main ("ERROR!!! :: %s", memory totals). Set by Console_Init, never null after it
// until Console_Release. The debug console discards everything unless -debugoutput was given; then
// it is the debug-output console.
extern tagIConsole* dbg_csol;
extern tagIConsole* dbg_output_csol;
extern tagIConsole* main_csol;

void Console_Init();
void Console_Release();
// Points the debug console again after the command line of a pass has been read.
void Console_ApplyOptions();

// Error callback of the skeleton-animation runtime: "Spine Error:%s\n" to the debug-output console.
void Spine_ErrorHook(const char* text);
