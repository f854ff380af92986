// The platform rows, registered last.
#include "Code/Code_Variable.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Support/Host/Support_System.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Support.h"

namespace {

// os_type always reads 0.
bool GV_OsType(CInstance*, int, RValue* result) {
    Var_ResultReal(result, 0);
    return true;
}
// This one getter serves both os_device and os_browser, which always read -1.
bool GV_MinusOne(CInstance*, int, RValue* result) {
    Var_ResultReal(result, -1);
    return true;
}
bool GV_OsVersion(CInstance*, int, RValue* result) {
    Var_ResultReal(result, OS_GetVersion());
    return true;
}
// The window's client size is queried on each read rather than cached.
bool GV_BrowserWidth(CInstance*, int, RValue* result) {
    Var_ResultReal(result, GR_Window_GetClientWidth());
    return true;
}
bool GV_BrowserHeight(CInstance*, int, RValue* result) {
    Var_ResultReal(result, GR_Window_GetClientHeight());
    return true;
}

}  // namespace

// Every platform row is registered with a nullptr setter, so all are read-only.
void Variable_BuiltIn_InitPlatform() {
    Variable_BuiltIn_Add("os_type", GV_OsType, nullptr);
    Variable_BuiltIn_Add("os_device", GV_MinusOne, nullptr);
    Variable_BuiltIn_Add("os_version", GV_OsVersion, nullptr);
    Variable_BuiltIn_Add("os_browser", GV_MinusOne, nullptr);
    Variable_BuiltIn_Add("browser_width", GV_BrowserWidth, nullptr);
    Variable_BuiltIn_Add("browser_height", GV_BrowserHeight, nullptr);
}
