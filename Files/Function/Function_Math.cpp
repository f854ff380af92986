#include "Function/Function_Math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Code/Code_Array.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Error.h"
#include "Support/Support_Random.h"
#include "Support/Support_Text.h"

namespace {
constexpr double kDefaultEpsilon = 1e-10;
}  // namespace
double g_MathEpsilon = kDefaultEpsilon;

float Math_WrapF(float a, float b) {
    if (!(b > 0.0f)) return a;
    const float q = a / b;
    return (q - std::floor(q)) * b;
}

double Math_GetEpsilon() { return g_MathEpsilon; }

void Math_SetEpsilon(double e) {
    if (std::isnan(e) || e < 0.0 || e >= 1.0) return;
    g_MathEpsilon = e == 0.0 ? 1e-11 : e;
}

void Math_ResetEpsilon() { g_MathEpsilon = kDefaultEpsilon; }

double F_Random(double x) { return Random_NextReal(1.0) * x; }

double F_RandomRange(double a, double b) { return Random_NextReal(1.0) * std::fabs(b - a) + std::min(a, b); }

int64_t F_IRandom(int32_t n) { return Random_IRandom(n); }

void F_Choose(RValue* result, int count, RValue** values) {
    RValue_Free(result);
    if (count <= 0) {
        *result = RValue_MakeReal(0);
        return;
    }
    RValue_Copy(result, values[Random_NextInt(count)]);
}

namespace {
// A string argument's text (never null: a failed read gives "") with its byte length; a string
// value's length comes from its record, so long texts are not measured again on every call.
struct TextArg {
    ZKStringArg holder;
    const char* text = "";
    size_t bytes = 0;
    const RefString* record = nullptr;   // the string record the text belongs to, if any
};

TextArg ReadText(RValue* args, int index) {
    TextArg t;
    t.holder = ZKGetString(args, index);
    if (!t.holder) return t;
    t.text = t.holder.c_str();
    const RValue* v = &args[index];
    if (!t.holder.IsOwned() && RValue_Kind(v) == VALUE_STRING && v->pRefString && v->pRefString->m_Thing == t.text &&
        v->pRefString->m_Size >= 0 && t.text[v->pRefString->m_Size] == '\0')
    {
        t.bytes = static_cast<size_t>(v->pRefString->m_Size);
        t.record = v->pRefString;
    } else
        t.bytes = std::strlen(t.text);
    return t;
}

void SetText(RValue& result, const char* text, size_t bytes) {
    char small[16];
    if (bytes < sizeof small) {
        std::memcpy(small, text, bytes);
        small[bytes] = '\0';
        RValue_SetString(&result, small);
        return;
    }
    std::string copy(text, bytes);
    RValue_SetString(&result, copy.c_str());
}

void SetOwned(RValue& result, char* block) {
    RValue_SetString(&result, block);
    MM_Free(block);
}

void SetReal(RValue& result, double d) {
    RValue_Free(&result);
    result.kind = VALUE_REAL;
    result.flags = 0;
    result.val = d;
}

// Results a built-in would make beyond this size give "" and a console line instead.
bool FitsResult(const char* builtin, long double bytes) {
    if (bytes <= static_cast<long double>(kMaxStringResultBytes)) return true;
    if (dbg_csol) dbg_csol->Output("%s: result of %.0Lf bytes is beyond the %lld-byte limit\n", builtin, bytes,
                                   static_cast<long long>(kMaxStringResultBytes));
    return false;
}

void F_String(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    size_t capacity = 256;
    char* start = static_cast<char*>(MM_Alloc(capacity));
    char* pos = start;
    RValue_AppendText(pos, start, capacity, &args[0]);
    SetOwned(result, start);
}

void F_StringFormat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        RValue_SetString(&result, RValue_GetCString(&args[0]));
        return;
    }
    const double value = ZKGetReal(args, 0);
    const int64_t tot = ZKGetInt32(args, 1), dec = ZKGetInt32(args, 2);
    const int64_t width = (tot > 0 ? tot : 0) + (dec > 0 ? dec : 0);
    const int64_t precision = dec > 0 ? dec : 0;
    // The integral part of a double has at most 309 digits; with sign and point the text is below
    // max(width, 312 + precision) bytes.
    const int64_t longest = std::max<int64_t>(width, 312 + precision);
    if (!FitsResult("string_format", static_cast<long double>(longest))) {
        RValue_SetString(&result, "");
        return;
    }
    const int w = static_cast<int>(width), d = static_cast<int>(precision);
    const int n = std::snprintf(nullptr, 0, "%*.*f", w, d, value);
    if (n < 0) {
        RValue_SetString(&result, "");
        return;
    }
    char* block = static_cast<char*>(MM_Alloc(static_cast<size_t>(n) + 1));
    std::snprintf(block, static_cast<size_t>(n) + 1, "%*.*f", w, d, value);
    SetOwned(result, block);
}

void F_Chr(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t code = ZKGetInt32(args, 0);
    char buf[4] = {};
    if (code < 128) {
        buf[0] = static_cast<char>(code & 0x7F);
    } else if (code < 2048) {
        char* p = buf;
        UTF8_EncodeChar(p, static_cast<uint16_t>(code));
    } else {
        // Codes above 0xFFFF keep their low 16 bits, always in the three-byte form.
        const uint32_t v = static_cast<uint32_t>(code) & 0xFFFF;
        buf[0] = static_cast<char>(0xE0 | ((v >> 12) & 0x0F));
        buf[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (v & 0x3F));
    }
    RValue_SetString(&result, buf);
}

void F_AnsiChar(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    char buf[2] = {static_cast<char>(ZKGetInt32(args, 0) & 0xFF), 0};
    RValue_SetString(&result, buf);
}

void F_Ord(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    const char* p = t.text;
    SetReal(result, *p ? UTF8_DecodeChar(p) : 0);
}

void F_StringLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    SetReal(result, UTF8_Length(t.text));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    SetReal(result, static_cast<double>(t.bytes));
}

void F_StringPos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg needle = ReadText(args, 0);
    TextArg text = ReadText(args, 1);
    SetReal(result, UTF8_IndexOf(needle.text, text.text) + 1);
}

void F_StringCopy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    int64_t index = ZKGetInt32(args, 1), count = ZKGetInt32(args, 2);
    if (index < 1) index = 1;
    if (count < 0) count = 0;
    const size_t from = UTF8_ByteOffsetIn(t.text, t.bytes, index - 1);
    const size_t to = from + UTF8_ByteOffsetIn(t.text + from, t.bytes - from, count);
    SetText(result, t.text + from, to - from);
}

void F_StringCharAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    int64_t index = ZKGetInt32(args, 1);
    if (index < 1) index = 1;
    const size_t from = UTF8_ByteOffsetOf(t.record, t.text, t.bytes, index - 1);
    const char* p = t.text + from;
    if (*p) UTF8_DecodeChar(p);
    SetText(result, t.text + from, static_cast<size_t>(p - (t.text + from)));
}

void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    int64_t index = ZKGetInt32(args, 1);
    if (index < 1) index = 1;
    const char* p = t.text + UTF8_ByteOffsetOf(t.record, t.text, t.bytes, index - 1);
    SetReal(result, *p ? UTF8_DecodeChar(p) : -1);
}

void F_StringByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    const int64_t index = ZKGetInt32(args, 1);
    if (t.bytes == 0) {
        SetReal(result, 0);
        return;
    }
    const size_t at = index < 1 ? 0 : static_cast<size_t>(index) > t.bytes ? t.bytes - 1 : static_cast<size_t>(index - 1);
    SetReal(result, static_cast<unsigned char>(t.text[at]));
}

void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    const int64_t index = ZKGetInt32(args, 1);
    const int32_t byte = ZKGetInt32(args, 2);
    std::string copy(t.text, t.bytes);
    if (index < 1 || static_cast<uint64_t>(index) > t.bytes) Error_Report("string_set_byte_at : index beyond end of string", false);
    else copy[static_cast<size_t>(index - 1)] = static_cast<char>(byte & 0xFF);
    RValue_SetString(&result, copy.c_str());
}

void F_StringDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    const int32_t index = ZKGetInt32(args, 1), count = ZKGetInt32(args, 2);
    std::string copy(t.text, t.bytes);
    UTF8_DeleteChars(copy.data(), index, count);
    RValue_SetString(&result, copy.c_str());
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg piece = ReadText(args, 0);
    TextArg t = ReadText(args, 1);
    const int64_t index = ZKGetInt32(args, 2);
    const size_t at = index <= 1 ? 0 : UTF8_ByteOffsetIn(t.text, t.bytes, index - 1);
    std::string out;
    out.reserve(piece.bytes + t.bytes);
    out.append(t.text, at).append(piece.text, piece.bytes).append(t.text + at, t.bytes - at);
    RValue_SetString(&result, out.c_str());
}

void F_StringLower(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    SetOwned(result, Text_ToLower(t.text));
}

void F_StringUpper(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    SetOwned(result, Text_ToUpper(t.text));
}

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    const int64_t count = ZKGetInt32(args, 1);
    if (count <= 0 || t.bytes == 0 ||
        !FitsResult("string_repeat", static_cast<long double>(count) * static_cast<long double>(t.bytes))) {
        RValue_SetString(&result, "");
        return;
    }
    const size_t total = static_cast<size_t>(count) * t.bytes;
    char* block = static_cast<char*>(MM_Alloc(total + 1));
    for (int64_t i = 0; i < count; ++i) std::memcpy(block + static_cast<size_t>(i) * t.bytes, t.text, t.bytes);
    block[total] = '\0';
    SetOwned(result, block);
}

template <typename Keep>
void Filter(RValue& result, RValue* args, Keep keep) {
    TextArg t = ReadText(args, 0);
    std::string out;
    for (const char* p = t.text; *p;) {
        const uint16_t c = UTF8_DecodeChar(p);
        if (keep(c)) out.push_back(static_cast<char>(c));
    }
    RValue_SetString(&result, out.c_str());
}
bool IsLetter(uint16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

void F_StringLetters(RValue& result, CInstance*, CInstance*, int, RValue* args) { Filter(result, args, IsLetter); }
void F_StringDigits(RValue& result, CInstance*, CInstance*, int, RValue* args) { Filter(result, args, IsDigit); }
void F_StringLettersDigits(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Filter(result, args, [](uint16_t c) { return IsLetter(c) || IsDigit(c); });
}

void Replace(RValue& result, RValue* args, bool all) {
    TextArg t = ReadText(args, 0);
    TextArg needle = ReadText(args, 1);
    TextArg replacement = ReadText(args, 2);
    char* out = nullptr;
    String_Replace(out, t.text, needle.text, replacement.text, all);
    SetOwned(result, out);
}
void F_StringReplace(RValue& result, CInstance*, CInstance*, int, RValue* args) { Replace(result, args, false); }
void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int, RValue* args) { Replace(result, args, true); }

void F_StringCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg needle = ReadText(args, 0);
    TextArg t = ReadText(args, 1);
    SetReal(result, String_Count(needle.text, t.text));
}

void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    char* display = nullptr;
    const char* text;
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        text = RValue_GetCString(&args[0]);
    } else {
        size_t capacity = 256;
        display = static_cast<char*>(MM_Alloc(capacity));
        char* pos = display;
        RValue_AppendText(pos, display, capacity, &args[0]);
        text = display;
    }
    std::string out = String_HashToNewline(text);
    MM_Free(display);
    RValue_SetString(&result, out.c_str());
}

// --- random numbers ---

void F_RandomBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, F_Random(ZKGetReal(args, 0)));
}
void F_RandomRangeBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, F_RandomRange(ZKGetReal(args, 0), ZKGetReal(args, 1)));
}
void F_IRandomBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, static_cast<double>(Random_IRandom(ZKGetInt64(args, 0))));
}
void F_IRandomRange(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, static_cast<double>(Random_IRandomRange(ZKGetInt64(args, 0), ZKGetInt64(args, 1))));
}
void F_RandomUseOldVersion(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Random_SetOldVersion(ZKGetInt32(args, 0) > 0);
    SetReal(result, 0);
}
void F_RandomSetSeed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Random_SetSeed(static_cast<int32_t>(ZKGetUint32(args, 0)));
    SetReal(result, 0);
}
void F_RandomGetSeed(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, static_cast<uint32_t>(g_Random.seed));
}
void F_Randomize(RValue& result, CInstance*, CInstance*, int, RValue*) {
    uint32_t seed = Random_SeedFromClock();
    Random_SetSeed(static_cast<int32_t>(seed));
    SetReal(result, seed);
}
void F_ChooseBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_Free(&result);
    if (argc <= 0) {
        result = RValue_MakeReal(0);
        return;
    }
    RValue_Copy(&result, &args[Random_NextInt(argc)]);
}
}  // namespace

// The family's registration order fixes the built-ins' table indices. The kind tests, array,
// random, math, conversion, geometry and epsilon built-ins take their places around these as they
// arrive.
void Function_Math_Init() {
    // ... is_bool .. array_create, array_copy
    Function_Add("random", F_RandomBuiltin, 1, 0);
    Function_Add("random_range", F_RandomRangeBuiltin, 2, 0);
    Function_Add("irandom", F_IRandomBuiltin, 1, 0);
    Function_Add("irandom_range", F_IRandomRange, 2, 0);
    Function_Add("random_use_old_version", F_RandomUseOldVersion, 1, 0);
    Function_Add("random_set_seed", F_RandomSetSeed, 1, 0);
    Function_Add("random_get_seed", F_RandomGetSeed, 0, 0);
    Function_Add("randomize", F_Randomize, 0, 0);
    Function_Add("randomise", F_Randomize, 0, 0);
    // ... abs .. mean, median
    Function_Add("choose", F_ChooseBuiltin, -1, 0);
    // ... clamp, lerp, real, bool
    Function_Add("string", F_String, 1, 0);
    // ... int64, ptr
    Function_Add("string_format", F_StringFormat, 3, 0);
    Function_Add("chr", F_Chr, 1, 0);
    Function_Add("ansi_char", F_AnsiChar, 1, 0);
    Function_Add("ord", F_Ord, 1, 0);
    Function_Add("string_length", F_StringLength, 1, 0);
    Function_Add("string_pos", F_StringPos, 2, 0);
    Function_Add("string_copy", F_StringCopy, 3, 0);
    Function_Add("string_char_at", F_StringCharAt, 2, 0);
    Function_Add("string_ord_at", F_StringOrdAt, 2, 0);
    Function_Add("string_byte_length", F_StringByteLength, 1, 0);
    Function_Add("string_byte_at", F_StringByteAt, 2, 0);
    Function_Add("string_set_byte_at", F_StringSetByteAt, 3, 0);
    Function_Add("string_delete", F_StringDelete, 3, 0);
    Function_Add("string_insert", F_StringInsert, 3, 0);
    Function_Add("string_lower", F_StringLower, 1, 0);
    Function_Add("string_upper", F_StringUpper, 1, 0);
    Function_Add("string_repeat", F_StringRepeat, 2, 0);
    Function_Add("string_letters", F_StringLetters, 1, 0);
    Function_Add("string_digits", F_StringDigits, 1, 0);
    Function_Add("string_lettersdigits", F_StringLettersDigits, 1, 0);
    Function_Add("string_replace", F_StringReplace, 3, 0);
    Function_Add("string_replace_all", F_StringReplaceAll, 3, 0);
    Function_Add("string_count", F_StringCount, 2, 0);
    Function_Add("string_hash_to_newline", F_StringHashToNewline, 1, 0);
    // ... point_distance .. angle_difference
}
