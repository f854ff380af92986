// libFuzzer target: JSON.parse of the script-object runtime over arbitrary bytes (cut at the first
// zero byte). A parse that succeeds must stringify to a text that parses again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Code/Code_GC.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Runner/Runner_Globals.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Json.h"
#include "javascript/JS_Main.h"

namespace {
void Start() {
    static bool started = [] {
        RunWide_Init();
        // An uncaught script error is reported and the run goes on, as in a relaunched headless pass.
        g_Relaunched = g_OptHeadless = true;
        Error_Init();
        g_ScriptObjectsInUse = true;
        VariableNames_Init(0, 2);
        VariableName_Register("first", kScopeSelf, 0);
        VariableName_Register("second", kScopeSelf, 1);
        GlobalObject_Create(0);
        JS_InitPrototypes();
        return true;
    }();
    (void)started;
}

bool Parse(const std::string& text, RValue* out) {
    RValue arg = RValue_MakeUnset();
    RValue_CreateString(&arg, text.c_str());
    *out = RValue_MakeUndefined();
    const uint32_t thrown = JS_ThrowCount();
    JS_JSON_Parse(*out, nullptr, nullptr, 1, &arg);
    RValue_Free(&arg);
    const bool ok = JS_ThrowCount() == thrown;
    JS_ResetExceptions();
    return ok;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    RValue parsed;
    if (Parse(text, &parsed)) {
        RValue printed = RValue_MakeUndefined();
        JS_JSON_Stringify(printed, nullptr, nullptr, 1, &parsed);
        RValue again;
        if (!Parse(RValue_GetCString(&printed), &again)) std::abort();
        RValue_Free(&again);
        RValue_Free(&printed);
    }
    RValue_Free(&parsed);
    GC_Collect();
    return 0;
}
