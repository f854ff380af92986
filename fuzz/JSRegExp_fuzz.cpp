// libFuzzer target: RegExp construction and exec of the script-object runtime over arbitrary bytes:
// the first byte splits the rest into a pattern and a subject. The matcher's limits bound every
// search; a compile error is a SyntaxError and nothing more.
#include <cstddef>
#include <cstdint>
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
#include "javascript/JS_Main.h"
#include "javascript/JS_RegExp.h"
#include "javascript/JS_String_Pattern.h"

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

std::string UpToZero(const uint8_t* data, size_t size) {
    std::string t(reinterpret_cast<const char*>(data), size);
    return t.substr(0, t.find('\0'));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    Start();
    const size_t split = 1 + data[0] % (size - 1);
    RValue args[2] = {RValue_MakeUnset(), RValue_MakeUnset()};
    RValue_CreateString(&args[0], UpToZero(data + 1, split - 1).c_str());
    RValue_CreateString(&args[1], (data[0] & 1) ? "g" : "im");
    RValue regexp = RValue_MakeUndefined();
    JS_RegExp_Construct(regexp, nullptr, nullptr, 2, args);
    RValue subject = RValue_MakeUnset();
    RValue_CreateString(&subject, UpToZero(data + split, size - split).c_str());
    if (RValue_Kind(&regexp) == VALUE_OBJECT && regexp.pObj->regex) {
        auto* self = reinterpret_cast<CInstance*>(regexp.pObj);
        RValue result = RValue_MakeUndefined();
        JS_RegExp_Exec(result, self, nullptr, 1, &subject);
        JS_RegExp_Test(result, self, nullptr, 1, &subject);
        RValue_Free(&result);
    }
    JS_ResetExceptions();
    RValue_Free(&subject);
    RValue_Free(&args[0]);
    RValue_Free(&args[1]);
    GC_Collect();
    return 0;
}
