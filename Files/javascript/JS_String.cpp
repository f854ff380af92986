#include "javascript/JS_String.h"

#include <cstring>
#include <utf8proc.h>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "javascript/JS_Object.h"

ZKObjectBase* g_JSStringPrototype = nullptr;

namespace {
// UTF-16 units of a UTF-8 text; a byte that starts no valid sequence counts as one unit.
int32_t Utf16Length(const char* text) {
    if (!text) return 0;
    auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text);
    auto* end = p + std::strlen(text);
    int32_t units = 0;
    while (p < end) {
        utf8proc_int32_t cp;
        utf8proc_ssize_t n = utf8proc_iterate(p, end - p, &cp);
        if (n <= 0) n = 1, cp = 0;
        units += cp >= 0x10000 ? 2 : 1;
        p += n;
    }
    return units;
}
}  // namespace

ZKObjectBase* JS_StringWrap(RValue* out, const RValue* text) {
    ZKObjectBase* object = JS_NewPlainObject(out);
    object->prototype = g_JSStringPrototype;
    object->className = "String";
    object->AddProperty("[[PrimitiveValue]]", text, 0);
    object->AddIntProperty("length", Utf16Length(RValue_GetCString(text)), 0);
    return object;
}
