#pragma once
// Shared helpers of the variable, with and collector tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Code/RunWideTest.h"
#include "Run/Run_Main.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"

namespace varstest {

using Bytes = std::vector<unsigned char>;

inline Bytes Hex(const char* text) {
    Bytes out;
    for (const char* p = text; *p;) {
        if (*p == ' ' || *p == '|') {
            ++p;
            continue;
        }
        unsigned v = 0;
        std::sscanf(p, "%2x", &v);
        out.push_back(static_cast<unsigned char>(v));
        p += 2;
    }
    return out;
}

inline RValue Str(const char* text) {
    RValue v = RValue_MakeUndefined();
    RValue_CreateString(&v, text);
    return v;
}

inline std::string Text(const RValue* v) {
    const char* s = RValue_GetCString(v);
    return s ? s : "<no text>";
}

// Runs f as a relaunched pass would, where a fatal error ends the game instead of the process, and
// answers the message of the error it reported ("" when none).
template <typename F>
std::string FatalMessageOf(F f) {
    bool relaunched = g_Relaunched, headless = g_OptHeadless;
    g_Relaunched = true;
    g_OptHeadless = true;
    Error_Init();
    f();
    std::string report = g_ErrorOccurred ? Error_LastText() : "";
    g_Relaunched = relaunched;
    g_OptHeadless = headless;
    Error_Init();
    Run_SetPendingRoom(ROOM_PENDING_NONE);
    // The message stands between the report's blank lines and its closing rule.
    size_t start = report.find("\n\n\n");
    if (start == std::string::npos) return report;
    start += 3;
    size_t end = report.find('\n', start);
    return report.substr(start, end - start);
}

}  // namespace varstest
