#pragma once
// A console that keeps everything written to it, for tests that read what the runner printed.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Services/Console.h"

class CapturedConsole : public tagIConsole {
public:
    void OutputV(const char* fmt, va_list ap) override {
        va_list again;
        va_copy(again, ap);
        const int n = std::vsnprintf(nullptr, 0, fmt, ap);
        if (n > 0) {
            const size_t at = text.size();
            text.resize(at + static_cast<size_t>(n) + 1);
            std::vsnprintf(text.data() + at, static_cast<size_t>(n) + 1, fmt, again);
            text.resize(at + static_cast<size_t>(n));
        }
        va_end(again);
    }
    std::string text;
};
