/*
 * Implements most of String.prototype's non-pattern methods over a script string's UTF-8 text, and
 * registers all of them, the pattern ones included. Each method first fetches this as text through
 * ThisText and returns at once, with result untouched, when that fails. Methods that take indexes
 * then convert the text to a C_UTF16String, so positions count UTF-16 units. Case mapping and
 * trimming walk code points with UTF8Reader and write them back as UTF-8. Results go out through
 * JS_SetResultText, JS_SetResultNumber or C_UTF16String_ToValue.
 */
#include "javascript/JS_String_Proto.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <algorithm>
#include <utf8proc.h>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Platform/MemoryManager.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Global.h"
#include "javascript/JS_Number.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_String.h"
#include "javascript/JS_String_Pattern.h"
#include "javascript/JS_Text.h"

namespace {
// A position argument: its integer, held to the 32-bit range (the infinities at its ends).
int32_t Position(const RValue* value) {
    // The double is clamped before the cast because converting an out-of-range double to int32_t
    // is undefined: 3e9 gives INT32_MAX and -Infinity gives INT32_MIN.
    double d = F_JS_ToInteger(value);
    if (d <= -2147483648.0) return INT32_MIN;
    if (d >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(d);
}

// The text of a value for the methods (undefined as "undefined"); "" when it cannot be made.
std::string TextOf(const RValue* value) {
    RValue text = RValue_MakeUnset();
    std::string out;
    // Only status 0 yields text; any failed conversion leaves out empty, so concat, for example,
    // appends "" for that argument.
    if (F_JS_ToString(&text, value) == 0) {
        const char* t = RValue_GetCString(&text);
        out = t ? t : "";
    }
    RValue_Free(&text);
    return out;
}

// Holds the text of this for one call and frees it.
struct ThisText {
    RValue value = RValue_MakeUnset();
    int status;
    // The status is kept rather than acted on: each method checks it before touching value, and
    // the destructor frees value on every path, the early returns included.
    explicit ThisText(CInstance* self) { status = JS_String_ThisText(self, &value); }
    ~ThisText() { RValue_Free(&value); }
    const char* c_str() const {
        const char* t = RValue_GetCString(&value);
        return t ? t : "";
    }
};

bool IsTrimSpace(uint32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0 || c == 0x2028 || c == 0x2029;
}

template <bool kUpper>
void MapCase(RValue& result, CInstance* self) {
    ThisText text(self);
    if (text.status != 0) return;
    const char* s = text.c_str();
    std::string out;
    out.reserve(std::strlen(s));
    UTF8Reader reader;
    UTF8Reader_Init(&reader, s);
    char bytes[4];
    for (uint32_t c; (c = UTF8Reader_Next(&reader)) != 0;) {
        // Simple one-to-one mappings; code points outside Unicode keep themselves.
        if (c <= 0x10FFFF) {
            // Mapping is per code point, so the output can differ in byte length from the input:
            // U+0131 (two bytes) upper-cases to 'I' (one byte). The reserve above is only a
            // starting size.
            auto mapped = kUpper ? utf8proc_toupper(static_cast<utf8proc_int32_t>(c))
                                 : utf8proc_tolower(static_cast<utf8proc_int32_t>(c));
            // utf8proc upper-cases U+00DF to U+1E9E, which the character database's simple mappings
            // do not: the sharp s stays as it is.
            if (!(kUpper && mapped == 0x1E9E && c == 0xDF)) c = static_cast<uint32_t>(mapped);
        }
        // JS_PutCodePoint returns how many bytes it wrote into bytes, which is sized for the
        // longest four-byte UTF-8 sequence.
        out.append(bytes, static_cast<size_t>(JS_PutCodePoint(bytes, c)));
    }
    JS_SetResultText(result, out.c_str());
}
}  // namespace

int JS_String_ThisText(CInstance* self, RValue* text) {
    *text = RValue_MakeUnset();
    // self is wrapped as an object value so that F_JS_ToString sees the receiver. A null self
    // skips the conversion and takes status 1, which becomes a TypeError here; status 2 is passed
    // back untouched for the caller to return on.
    RValue thisValue = RValue_MakeObject(reinterpret_cast<ZKObjectBase*>(self));
    int status = self ? F_JS_ToString(text, &thisValue) : 1;
    if (status == 1) JS_ThrowTypeError("NoMessage");
    return status;
}

void JS_String_CharAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ThisText text(self);
    if (text.status != 0) return;
    // The index counts UTF-16 units, so for "a😀" index 1 is the high surrogate 0xD83D and index 2
    // the low surrogate 0xDE00. A negative or too-large index yields unit 0.
    uint16_t unit = JS_UTF8CodeUnitAt(&text.value, Position(JS_Arg(argc, args, 0)));
    char* out = UTF16_ToUTF8(&unit, 1);
    JS_SetResultText(result, out);
    MM_Free(out);
}

void JS_String_CharCodeAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ThisText text(self);
    if (text.status != 0) return;
    // This uses the same unit lookup as charAt, so an index outside the text gives 0.
    JS_SetResultNumber(result, JS_UTF8CodeUnitAt(&text.value, Position(JS_Arg(argc, args, 0))));
}

void JS_String_Concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ThisText text(self);
    if (text.status != 0) return;
    std::string out = text.c_str();
    // Arguments are converted and appended in order; one whose conversion fails adds nothing.
    for (int i = 0; i < argc; ++i) out += TextOf(&args[i]);
    JS_SetResultText(result, out.c_str());
}

void JS_String_IndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ThisText text(self);
    if (text.status != 0) return;
    C_UTF16String s(text.c_str());
    C_UTF16String t(TextOf(JS_Arg(argc, args, 0)).c_str());
    // A missing position means 0. The clamp to [0, length] lets C_UTF16String_IndexOf start inside
    // the text: "abc".indexOf("c", 99) searches from 3 and gives -1.
    int32_t start = argc > 1 ? Position(&args[1]) : 0;
    if (start < 0) start = 0;
    if (start > s.length) start = s.length;
    JS_SetResultNumber(result, C_UTF16String_IndexOf(&s, &t, start));
}

void JS_String_LastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ThisText text(self);
    if (text.status != 0) return;
    C_UTF16String s(text.c_str());
    C_UTF16String t(TextOf(JS_Arg(argc, args, 0)).c_str());
    // Without a position the search starts at the last unit. The cap to length minus needle length
    // keeps memcmp inside s. A needle longer than s makes i negative, so the loop never runs and
    // the result is -1. "abcabc".lastIndexOf("bc") starts at i = 4 and finds it there.
    int64_t i = argc > 1 ? Position(&args[1]) : s.length;
    if (i > s.length - t.length) i = s.length - t.length;
    int32_t found = -1;
    for (; i >= 0 && found < 0; --i)
        if (std::memcmp(s.units + i, t.units, 2 * static_cast<size_t>(t.length)) == 0) found = static_cast<int32_t>(i);
    JS_SetResultNumber(result, found);
}

void JS_String_LocaleCompare(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ThisText text(self);
    if (text.status != 0) return;
    std::string that = TextOf(JS_Arg(argc, args, 0));
    int c = std::strcmp(text.c_str(), that.c_str());   // unsigned bytes: code point order
    // strcmp promises only a sign, so its result is folded to -1, 0 or 1.
    JS_SetResultNumber(result, c < 0 ? -1 : c > 0 ? 1 : 0);
}

void JS_String_Slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ThisText text(self);
    if (text.status != 0) return;
    C_UTF16String s(text.c_str());
    const int32_t n = s.length;
    int64_t start = Position(JS_Arg(argc, args, 0));
    // An end given as undefined means the rest of the text, the same as leaving it out.
    int64_t end = argc < 2 || RValue_Kind(&args[1]) == VALUE_UNDEFINED ? n : Position(&args[1]);
    // Negative arguments count back from the end, and both ends are clamped to [0, n]. For
    // "hello".slice(-3), start -3 becomes 2 and end is 5, giving "llo".
    auto relative = [n](int64_t v) { return v < 0 ? std::max<int64_t>(n + v, 0) : std::min<int64_t>(v, n); };
    start = relative(start);
    end = relative(end);
    // result is freed first because C_UTF16String_ToValue overwrites it without releasing its old
    // content.
    RValue_Free(&result);
    // An end before start gives count 0 through the max, so the result is "".
    C_UTF16String_ToValue(&s, &result, static_cast<int32_t>(start), static_cast<int32_t>(std::max<int64_t>(end - start, 0)));
}

void JS_String_Substring(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ThisText text(self);
    if (text.status != 0) return;
    C_UTF16String s(text.c_str());
    const int32_t n = s.length;
    int32_t start = Position(JS_Arg(argc, args, 0));
    int32_t end = argc < 2 || RValue_Kind(&args[1]) == VALUE_UNDEFINED ? n : Position(&args[1]);
    // Unlike slice, negative values clamp to 0, and reversed bounds are swapped:
    // "hello".substring(4, 1) takes units 1 to 3, giving "ell".
    start = std::min(std::max(start, 0), n);
    end = std::min(std::max(end, 0), n);
    if (start > end) std::swap(start, end);
    RValue_Free(&result);
    C_UTF16String_ToValue(&s, &result, start, end - start);
}

void JS_String_ToLowerCase(RValue& result, CInstance* self, CInstance*, int, RValue*) { MapCase<false>(result, self); }
void JS_String_ToUpperCase(RValue& result, CInstance* self, CInstance*, int, RValue*) { MapCase<true>(result, self); }

void JS_String_Trim(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ThisText text(self);
    if (text.status != 0) return;
    UTF8Reader reader;
    UTF8Reader_Init(&reader, text.c_str());
    std::string out;
    size_t keep = 0;   // the length up to the last code point that is not white space
    char bytes[4];
    for (uint32_t c; (c = UTF8Reader_Next(&reader)) != 0;) {
        // Leading white space is dropped while nothing has been kept yet. Trailing white space is
        // appended for now and cut off by the resize below.
        if (out.empty() && IsTrimSpace(c)) continue;
        out.append(bytes, static_cast<size_t>(JS_PutCodePoint(bytes, c)));
        if (!IsTrimSpace(c)) keep = out.size();
    }
    // "  a b  " leaves out as "a b  " with keep at 3, so the result is "a b". A text of white
    // space only leaves keep at 0 and gives "".
    out.resize(keep);
    JS_SetResultText(result, out.c_str());
}

void JS_String_AddMethods(ZKObjectBase* p) {
    // Every method gets the same attributes, configurable and writable only. toLocaleLowerCase and
    // toLocaleUpperCase are bound to JS_Unimplemented rather than to the case mappers, and
    // toString shares valueOf's function.
    constexpr unsigned kFlags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
    JS_AddMethod(p, "toString", JS_String_ValueOf, 0, kFlags);
    JS_AddMethod(p, "valueOf", JS_String_ValueOf, 0, kFlags);
    JS_AddMethod(p, "charAt", JS_String_CharAt, 1, kFlags);
    JS_AddMethod(p, "charCodeAt", JS_String_CharCodeAt, 1, kFlags);
    JS_AddMethod(p, "concat", JS_String_Concat, 1, kFlags);
    JS_AddMethod(p, "indexOf", JS_String_IndexOf, 1, kFlags);
    JS_AddMethod(p, "lastIndexOf", JS_String_LastIndexOf, 1, kFlags);
    JS_AddMethod(p, "localeCompare", JS_String_LocaleCompare, 1, kFlags);
    JS_AddMethod(p, "match", JS_String_Match, 1, kFlags);
    JS_AddMethod(p, "replace", JS_String_Replace, 2, kFlags);
    JS_AddMethod(p, "search", JS_String_Search, 1, kFlags);
    JS_AddMethod(p, "slice", JS_String_Slice, 2, kFlags);
    JS_AddMethod(p, "split", JS_String_Split, 2, kFlags);
    JS_AddMethod(p, "substring", JS_String_Substring, 2, kFlags);
    JS_AddMethod(p, "toLowerCase", JS_String_ToLowerCase, 0, kFlags);
    JS_AddMethod(p, "toLocaleLowerCase", JS_Unimplemented, 0, kFlags);
    JS_AddMethod(p, "toUpperCase", JS_String_ToUpperCase, 0, kFlags);
    JS_AddMethod(p, "toLocaleUpperCase", JS_Unimplemented, 0, kFlags);
    JS_AddMethod(p, "trim", JS_String_Trim, 0, kFlags);
}
