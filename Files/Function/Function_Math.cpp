/*
 * Implements the runner's kind-test, conversion, string, array, math, geometry and random
 * built-ins, and registers them by name in Function_Math_Init, whose call order fixes their table
 * slots. Each built-in takes the result value and the argument array, reads arguments through the
 * ZKGet helpers, and writes its answer through SetReal, SetText, SetOwned, CopyInto or the RValue
 * setters. SetReal and CopyInto free what the result held first. String built-ins read text
 * through ReadText, which keeps the text alive for the call and takes its byte length from the
 * string record when that record is shown to match. Angle and distance code computes in double but
 * rounds to float at fixed steps, snapping tiny trigonometric results and near-integer lengthdir
 * values. Array built-ins split one packed index into row and column, or take the two separately,
 * and store in the array's own record.
 */
#include "Function/Function_Math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Random.h"
#include "Support/Support_Text.h"

namespace {
// The single-precision pi that angles are converted with.
constexpr double kPi = 3.1415927410125732;
// Trigonometric results smaller than this are 0; lengthdir fractions smaller than the other snap.
constexpr float kTrigZero = 0.00001f;
constexpr float kLengthDirSnap = 0.0001f;

// Multiplies in double with the single-precision pi and rounds to float, so every degree-taking
// function sees the same radians: 90 gives about 1.5707964.
float ToRadiansF(float degrees) { return static_cast<float>(degrees * kPi / 180.0); }

// Widens a float trig result to double, with any magnitude below kTrigZero made exactly 0; cos of
// that 90-degree value is about -4.4e-8 before this and 0 after.
double TrigResult(float r) { return std::fabs(r) < kTrigZero ? 0.0 : static_cast<double>(r); }

// A float whose fraction (towards zero) is below the snap becomes its integer part.
float SnapNearInteger(float r) {
    // trunc moves towards zero, so 3.00005 becomes 3 and -3.00005 becomes -3, while 2.99995 is
    // kept because its fraction from 2 is 0.99995.
    const float whole = std::trunc(r);
    return std::fabs(r - whole) < kLengthDirSnap ? whole : r;
}
}  // namespace

// Gives the signed turn from b to a in [-180, 180), rounding to float after each step. a=10,
// b=350: d=-340, fmod keeps -340, +540 gives 200, fmod 200, result 20. Swapped: d=340, +540 gives
// 880, fmod 160, result -20. The first fmod leaves (-360, 360), so adding 540 always makes the
// second fmod work on a positive number.
double Math_AngleDifference(float a, float b) {
    const float d = static_cast<float>(static_cast<double>(a) - b);
    float m = static_cast<float>(std::fmod(static_cast<double>(d), 360.0));
    m = static_cast<float>(static_cast<double>(m) + 540.0);
    m = static_cast<float>(std::fmod(static_cast<double>(m), 360.0));
    return static_cast<double>(m) - 180.0;
}

double F_Abs(double x) { return std::fabs(x); }
double F_Sign(double x) { return x > 0.0 ? 1.0 : x == 0.0 ? 0.0 : -1.0; }
// Unlike the cos built-in, works in double throughout and only snaps magnitudes below kTrigZero to
// 0.
double F_Cos(double x) {
    const double c = std::cos(x);
    return std::fabs(c) < kTrigZero ? 0.0 : c;
}
double Math_DegToRad(double x) { return x * kPi / 180.0; }
float Math_FloorF(float x) { return std::floor(x); }
float Math_FloorFRender(float x) { return std::floor(x); }

// Gives the angle from the first point to the second in degrees, in [0, 360), with a negative dy
// turning towards 90. The differences are rounded to float before atan2.
float F_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = static_cast<float>(static_cast<double>(x2) - x1);
    const float dy = static_cast<float>(static_cast<double>(y2) - y1);
    // A vertical vector is answered without atan2: dy > 0 gives 270 and dy < 0 gives 90. Two equal
    // points give 0.
    if (dx == 0.0f) return dy > 0.0f ? 270.0f : dy < 0.0f ? 90.0f : 0.0f;
    const float a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    const float d = static_cast<float>(a * 180.0 / kPi);
    // atan2's (-180, 180] is folded into [0, 360) with the sign flipped. (0,0) to (1,-1) has d=-45
    // and gives 45; (0,0) to (1,1) has d=45 and gives 315.
    return d <= 0.0f ? -d : static_cast<float>(360.0 - d);
}

// The horizontal part of a vector given its length and its direction in degrees. cos in double of
// the float radians is multiplied by the length, rounded to float and snapped. lengthdir_x(10, 90)
// gives a zero rather than about -4.4e-7.
float F_LengthDirX(float length, float direction) {
    const float c = static_cast<float>(std::cos(static_cast<double>(ToRadiansF(direction))));
    return SnapNearInteger(static_cast<float>(static_cast<double>(c) * length));
}

// The sine part is negated, to match F_PointDirection, where 90 degrees points to negative y:
// lengthdir_y(10, 90) gives -10.
float F_LengthDirY(float length, float direction) {
    const float s = static_cast<float>(std::sin(static_cast<double>(ToRadiansF(direction))));
    return SnapNearInteger(static_cast<float>(-(static_cast<double>(s) * length)));
}

double Math_Round(double x) {
    // Beyond 2^53 every double is whole already; converting those (or NaN) to int64 is undefined.
    if (!(std::fabs(x) < 9007199254740992.0)) return x;
    // Under the default rounding mode nearbyint sends halves to the even neighbour, so 2.5 gives 2
    // and 3.5 gives 4. The int64 round trip also turns the -0 from -0.5 into 0.
    return static_cast<double>(static_cast<int64_t>(std::nearbyint(x)));
}

namespace {
// The winner keeps its kind: a copy is taken only when the running extreme changes.
template <typename At>
void PickExtreme(RValue* result, int count, At at, bool largest) {
    // Frees the result first, and no values gives the number 0. Values are compared by their
    // ZKGetReal reading with a strict test, so among equal values the first one wins.
    RValue_Free(result);
    if (count <= 0) {
        *result = RValue_MakeReal(0);
        return;
    }
    int best = 0;
    double bestValue = ZKGetReal(at(0), 0);
    for (int i = 1; i < count; ++i) {
        const double v = ZKGetReal(at(i), 0);
        if (largest ? v > bestValue : v < bestValue) {
            best = i;
            bestValue = v;
        }
    }
    RValue_Copy(result, at(best));
}
}  // namespace

// Plain entry points that take an array of value pointers. The min and max built-ins further down
// pass the argument array itself.
void F_Min(RValue* result, int count, RValue** values) {
    PickExtreme(result, count, [values](int i) { return values[i]; }, false);
}
void F_Max(RValue* result, int count, RValue** values) {
    PickExtreme(result, count, [values](int i) { return values[i]; }, true);
}

double F_Random(double x) { return Random_NextReal(1.0) * x; }

// The draw is scaled by the span and moved to the smaller bound, so random_range(5, 2) and
// random_range(2, 5) draw from the same interval.
double F_RandomRange(double a, double b) { return Random_NextReal(1.0) * std::fabs(b - a) + std::min(a, b); }

int64_t F_IRandom(int32_t n) { return Random_IRandom(n); }

// Converts a value to text through RValue_ToText, passing 256 as the size. Returns the pointer
// that call filled in, or null if it filled in nothing.
char* RValue_ToNewText(const RValue* value) {
    char* text = nullptr;
    RValue_ToText(value, 256, &text);
    return text;
}

// Frees the result, and gives the number 0 for no values. Otherwise copies the value at the index
// from Random_NextInt(count), with its kind.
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
    // Holds what ZKGetString read; text points into it, so text is valid only while this TextArg
    // lives.
    ZKStringArg holder;
    const char* text = "";
    // Byte count, not counting the terminator.
    size_t bytes = 0;
    const RefString* record = nullptr;   // the string record the text belongs to, if any
};

TextArg ReadText(RValue* args, int index) {
    TextArg t;
    t.holder = ZKGetString(args, index);
    // A failed read returns the defaults, so callers see an empty text of 0 bytes.
    if (!t.holder) return t;
    t.text = t.holder.c_str();
    const RValue* v = &args[index];
    // The recorded size is used only when the holder borrows the argument's own record text and
    // the byte at that size is the terminator. Anything else, such as a number converted to text,
    // is measured with strlen.
    if (!t.holder.IsOwned() && RValue_Kind(v) == VALUE_STRING && v->pRefString && v->pRefString->m_Thing == t.text &&
        v->pRefString->m_Size >= 0 && t.text[v->pRefString->m_Size] == '\0')
    {
        t.bytes = static_cast<size_t>(v->pRefString->m_Size);
        t.record = v->pRefString;
    } else
        t.bytes = std::strlen(t.text);
    return t;
}

// The span may point into the middle of another string with no terminator after it. It is
// therefore copied into a terminated buffer first: a 16-byte stack buffer for up to 15 bytes, a
// std::string beyond that.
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
    // Takes an MM_Alloc block and releases it right after setting the result, so the caller must
    // not touch the block afterwards.
    RValue_SetString(&result, block);
    MM_Free(block);
}

void SetReal(RValue& result, double d) {
    // Frees whatever the result held, such as a string or array, before making it a plain real
    // with cleared flags.
    RValue_Free(&result);
    result.kind = VALUE_REAL;
    result.flags = 0;
    result.val = d;
}

// Results a built-in would make beyond this size give "" and a console line instead.
bool FitsResult(const char* builtin, long double bytes) {
    // bytes is a long double, so a product such as count times length is compared without
    // wrapping. The console line is written only when dbg_csol exists.
    if (bytes <= static_cast<long double>(kMaxStringResultBytes)) return true;
    if (dbg_csol) dbg_csol->Output("%s: result of %.0Lf bytes is beyond the %lld-byte limit\n", builtin, bytes,
                                   static_cast<long long>(kMaxStringResultBytes));
    return false;
}

void F_String(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Writes the display text of any value into a 256-byte MM_Alloc block through
    // RValue_AppendText, then hands the block to SetOwned.
    size_t capacity = 256;
    char* start = static_cast<char*>(MM_Alloc(capacity));
    char* pos = start;
    RValue_AppendText(pos, start, capacity, &args[0]);
    SetOwned(result, start);
}

void F_StringFormat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // A string argument is returned as it is, and the width and decimals are not read.
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        RValue_SetString(&result, RValue_GetCString(&args[0]));
        return;
    }
    const double value = ZKGetReal(args, 0);
    const int64_t tot = ZKGetInt32(args, 1), dec = ZKGetInt32(args, 2);
    // The width is total plus decimals, each clamped at 0. string_format(3.14159, 5, 2) formats
    // with "%7.2f" and gives "   3.14".
    const int64_t width = (tot > 0 ? tot : 0) + (dec > 0 ? dec : 0);
    const int64_t precision = dec > 0 ? dec : 0;
    // The integral part of a double has at most 309 digits; with sign and point the text is below
    // max(width, 312 + precision) bytes.
    const int64_t longest = std::max<int64_t>(width, 312 + precision);
    // Checked before formatting, so a width beyond the limit never reaches snprintf.
    if (!FitsResult("string_format", static_cast<long double>(longest))) {
        RValue_SetString(&result, "");
        return;
    }
    const int w = static_cast<int>(width), d = static_cast<int>(precision);
    // The first snprintf only measures. The block then holds exactly n characters and the
    // terminator.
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
    // Codes below 128, negative ones included, keep their low seven bits as one byte, so -1 gives
    // byte 127 and 0 gives the empty string.
    if (code < 128) {
        buf[0] = static_cast<char>(code & 0x7F);
    } else if (code < 2048) {
        char* p = buf;
        UTF8_EncodeChar(p, static_cast<uint16_t>(code));
    } else {
        // Codes above 0xFFFF keep their low 16 bits, always in the three-byte form.
        const uint32_t v = static_cast<uint32_t>(code) & 0xFFFF;
        // chr(0x20AC) gives 0xE0|2, 0x80|0x02 and 0x80|0x2C, which are the bytes E2 82 AC. buf's
        // fourth byte stays the terminator.
        buf[0] = static_cast<char>(0xE0 | ((v >> 12) & 0x0F));
        buf[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (v & 0x3F));
    }
    RValue_SetString(&result, buf);
}

void F_AnsiChar(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Keeps the low eight bits as one byte. 0 gives the empty string, because that byte is then
    // the terminator.
    char buf[2] = {static_cast<char>(ZKGetInt32(args, 0) & 0xFF), 0};
    RValue_SetString(&result, buf);
}

void F_Ord(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    const char* p = t.text;
    // Decodes only the first character; an empty text gives 0.
    SetReal(result, *p ? UTF8_DecodeChar(p) : 0);
}

void F_StringLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    // Counts characters with UTF8_Length, not bytes; string_byte_length gives the byte count from
    // the TextArg.
    SetReal(result, UTF8_Length(t.text));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    SetReal(result, static_cast<double>(t.bytes));
}

void F_StringPos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg needle = ReadText(args, 0);
    TextArg text = ReadText(args, 1);
    // The needle comes first and the searched text second. The index from UTF8_IndexOf is raised
    // by one to give the one-based position.
    SetReal(result, UTF8_IndexOf(needle.text, text.text) + 1);
}

void F_StringCopy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    int64_t index = ZKGetInt32(args, 1), count = ZKGetInt32(args, 2);
    // An index below 1 is treated as 1, and a negative count as 0.
    if (index < 1) index = 1;
    if (count < 0) count = 0;
    // Both ends are byte offsets found by walking characters: the start from the beginning of the
    // text, the end from the start. string_copy("héllo", 2, 3) starts at byte 1, and three
    // characters of "éllo" take 4 bytes, giving "éll".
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
    // Decoding moves p past one character, so the span is that character's bytes. If the offset
    // lands on the terminator nothing is decoded, and the result is the empty string.
    if (*p) UTF8_DecodeChar(p);
    SetText(result, t.text + from, static_cast<size_t>(p - (t.text + from)));
}

void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    int64_t index = ZKGetInt32(args, 1);
    if (index < 1) index = 1;
    const char* p = t.text + UTF8_ByteOffsetOf(t.record, t.text, t.bytes, index - 1);
    // Past the end gives -1, unlike ord, which gives 0 for an empty text.
    SetReal(result, *p ? UTF8_DecodeChar(p) : -1);
}

void F_StringByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    const int64_t index = ZKGetInt32(args, 1);
    // An empty text gives 0 for any index.
    if (t.bytes == 0) {
        SetReal(result, 0);
        return;
    }
    // An index out of range clamps to the first or last byte: for "abc", index 0 reads 'a' and
    // index 9 reads 'c' (99). The byte is read unsigned, so the result runs 0..255.
    const size_t at = index < 1 ? 0 : static_cast<size_t>(index) > t.bytes ? t.bytes - 1 : static_cast<size_t>(index - 1);
    SetReal(result, static_cast<unsigned char>(t.text[at]));
}

void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    const int64_t index = ZKGetInt32(args, 1);
    const int32_t byte = ZKGetInt32(args, 2);
    // Works on a copy, so the argument string is never changed. An index outside 1..bytes reports
    // through Error_Report and returns the copy unchanged. The new byte keeps its low eight bits.
    std::string copy(t.text, t.bytes);
    if (index < 1 || static_cast<uint64_t>(index) > t.bytes) Error_Report("string_set_byte_at : index beyond end of string", false);
    else copy[static_cast<size_t>(index - 1)] = static_cast<char>(byte & 0xFF);
    RValue_SetString(&result, copy.c_str());
}

void F_StringDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    const int32_t index = ZKGetInt32(args, 1), count = ZKGetInt32(args, 2);
    std::string copy(t.text, t.bytes);
    // UTF8_DeleteChars edits the copy in place through data(), leaving the argument as it was.
    UTF8_DeleteChars(copy.data(), index, count);
    RValue_SetString(&result, copy.c_str());
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg piece = ReadText(args, 0);
    TextArg t = ReadText(args, 1);
    const int64_t index = ZKGetInt32(args, 2);
    // An index of 1 or less inserts at the front; otherwise the piece goes before character index.
    // string_insert("X", "abc", 3) splits after two characters and gives "abXc". The output is
    // reserved at its exact final size.
    const size_t at = index <= 1 ? 0 : UTF8_ByteOffsetIn(t.text, t.bytes, index - 1);
    std::string out;
    out.reserve(piece.bytes + t.bytes);
    out.append(t.text, at).append(piece.text, piece.bytes).append(t.text + at, t.bytes - at);
    RValue_SetString(&result, out.c_str());
}

void F_StringLower(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    // The block from Text_ToLower, and from Text_ToUpper below, is handed straight to SetOwned.
    SetOwned(result, Text_ToLower(t.text));
}

void F_StringUpper(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    SetOwned(result, Text_ToUpper(t.text));
}

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg t = ReadText(args, 0);
    const int64_t count = ZKGetInt32(args, 1);
    // A non-positive count or an empty text gives the empty string with no console line. Otherwise
    // the size is checked before the size_t product is formed.
    if (count <= 0 || t.bytes == 0 ||
        !FitsResult("string_repeat", static_cast<long double>(count) * static_cast<long double>(t.bytes))) {
        RValue_SetString(&result, "");
        return;
    }
    const size_t total = static_cast<size_t>(count) * t.bytes;
    char* block = static_cast<char*>(MM_Alloc(total + 1));
    // Each copy is placed at i times the byte length, and the terminator is written once at the
    // end.
    for (int64_t i = 0; i < count; ++i) std::memcpy(block + static_cast<size_t>(i) * t.bytes, t.text, t.bytes);
    block[total] = '\0';
    SetOwned(result, block);
}

template <typename Keep>
void Filter(RValue& result, RValue* args, Keep keep) {
    // Decodes each character to a 16-bit code and appends the kept ones as single bytes. The tests
    // below pass only ASCII letters and digits, so every other character, multibyte ones included,
    // is dropped.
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
    // String_Replace builds a new block in out from the text, needle and replacement; all selects
    // every match or only the first.
    String_Replace(out, t.text, needle.text, replacement.text, all);
    SetOwned(result, out);
}
void F_StringReplace(RValue& result, CInstance*, CInstance*, int, RValue* args) { Replace(result, args, false); }
void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int, RValue* args) { Replace(result, args, true); }

void F_StringCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextArg needle = ReadText(args, 0);
    // Needle first, text second, as in string_pos.
    TextArg t = ReadText(args, 1);
    SetReal(result, String_Count(needle.text, t.text));
}

void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    char* display = nullptr;
    const char* text;
    // A string argument is read in place. Any other value is first turned into display text in a
    // temporary 256-byte block.
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        text = RValue_GetCString(&args[0]);
    } else {
        size_t capacity = 256;
        display = static_cast<char*>(MM_Alloc(capacity));
        char* pos = display;
        RValue_AppendText(pos, display, capacity, &args[0]);
        text = display;
    }
    // The conversion finishes before the block is freed, because text may point into it.
    std::string out = String_HashToNewline(text);
    MM_Free(display);
    RValue_SetString(&result, out.c_str());
}

// --- kind tests and conversions ---

// The whole kind word is compared, so a value carrying flag bits in it is of no plain kind.
template <uint32_t Kind>
void F_IsKind(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Answers with the number 1 or 0, not a bool value.
    SetReal(result, args[0].kind == Kind ? 1.0 : 0.0);
}

void F_Typeof(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetString(&result, RValue_KindName(&args[0]));
}

void F_Real(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // A real passes through as stored; other kinds go through RValue_GetReal.
    SetReal(result, RValue_Kind(&args[0]) == VALUE_REAL ? args[0].val : RValue_GetReal(&args[0]));
}

void F_Bool(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Each conversion reads the argument before freeing the result, then builds a fresh value of
    // the target kind.
    const bool b = RValue_GetBool(&args[0]);
    RValue_Free(&result);
    result = RValue_MakeBool(b);
}

void F_Int64(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int64_t n = RValue_GetInt64(&args[0]);
    RValue_Free(&result);
    result = RValue_MakeInt64(n);
}

// A pointer value only carries the address; nothing in the runner dereferences it.
void F_Ptr(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const intptr_t p = RValue_GetPtr(&args[0]);
    RValue_Free(&result);
    result = RValue_MakePtr(reinterpret_cast<void*>(p));
}

// --- arrays ---

RefDynamicArray* ArrayOf(const RValue* v) { return RValue_Kind(v) == VALUE_ARRAY ? v->pRefArray : nullptr; }

// The element at a row and column, null outside the array (negative indices included).
const RValue* ElementAt(const RValue* v, int32_t row, int32_t col) {
    // Rows can differ in length, so the column is checked against its own row's length.
    const RefDynamicArray* a = ArrayOf(v);
    if (!a || row < 0 || row >= a->rowCount) return nullptr;
    const ArrayRow& r = a->pArray[row];
    return col >= 0 && col < r.length ? &r.pArray[col] : nullptr;
}

void CopyInto(RValue& result, const RValue* v) {
    // Frees the result's old contents before copying, so a string or array it held is released.
    RValue_Free(&result);
    RValue_Copy(&result, v);
}

// A copy of the element, or the number 0 outside the array.
void ElementOrZero(RValue& result, const RValue* array, int32_t row, int32_t col) {
    if (const RValue* e = ElementAt(array, row, col)) CopyInto(result, e);
    else SetReal(result, 0);
}

// Stores in the array's own record (no copy for a shared one); negative rows or columns store nothing.
void StoreAt(RValue* array, int32_t row, int32_t col, const RValue* value) {
    if (row < 0 || col < 0) return;
    // The row and column are packed back into one index for RValue_ArraySetInPlace.
    RValue_ArraySetInPlace(array, value, ArrayIndex_Pack(row, col));
}

void F_ArrayLength1D(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const RefDynamicArray* a = ArrayOf(&args[0]);
    // Gives the length of row 0. A non-array, or an array with no rows, gives 0.
    SetReal(result, a && a->rowCount > 0 ? a->pArray[0].length : 0);
}

void F_ArrayLength2D(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const RefDynamicArray* a = ArrayOf(&args[0]);
    const int32_t row = ZKGetInt32(args, 1);
    // A row outside the array gives 0.
    SetReal(result, a && row >= 0 && row < a->rowCount ? a->pArray[row].length : 0);
}

void F_ArrayHeight2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Only a one-argument call is measured; any other count gives 0.
    const RefDynamicArray* a = argc == 1 ? ArrayOf(&args[0]) : nullptr;
    SetReal(result, a ? a->rowCount : 0);
}

void F_ArrayGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // A non-array first argument leaves the result untouched and reports nothing.
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) return;
    const int32_t index = ZKGetInt32(args, 1);
    // One packed index names both row and column.
    const int32_t row = ArrayIndex_Row(index), col = ArrayIndex_Col(index);
    if (const RValue* e = ElementAt(&args[0], row, col)) {
        CopyInto(result, e);
        return;
    }
    const RefDynamicArray* a = ArrayOf(&args[0]);
    const int32_t rows = a ? a->rowCount : 0;
    // The error shows the row count and that row's length, with -1 when the row itself does not
    // exist.
    const int32_t length = a && row >= 0 && row < rows ? a->pArray[row].length : -1;
    ZKError("array_get :: Index [%d,%d] out of range [%d,%d]", row, col, rows, length);
}

// array_set and its pre form; answers whether the value was stored.
bool ArraySet(int argc, RValue* args) {
    // Returns true even when StoreAt drops a negative row or column.
    if (argc != 3) {
        ZKError("array_set :: takes 3 arguments");
        return false;
    }
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        ZKError("array_set :: argument 0 is not an array");
        return false;
    }
    const int32_t index = ZKGetInt32(args, 1);
    StoreAt(&args[0], ArrayIndex_Row(index), ArrayIndex_Col(index), &args[2]);
    return true;
}

void F_ArraySet(RValue&, CInstance*, CInstance*, int argc, RValue* args) { ArraySet(argc, args); }

void F_ArraySetPre(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The result is a copy of the value just stored.
    if (ArraySet(argc, args)) CopyInto(result, &args[2]);
}

void F_ArraySetPost(RValue& result, CInstance*, CInstance* , int argc, RValue* args) {
    if (argc == 3 && RValue_Kind(&args[0]) != VALUE_ARRAY) {
        ZKError("trying to index a variable which is not an array");
        return;
    }
    // The old element, or 0 where there was none, is copied before ArraySet stores, so the result
    // is the value that was replaced. With the wrong count nothing is read, and ArraySet reports
    // the count.
    const int32_t index = argc == 3 ? ZKGetInt32(args, 1) : 0;
    if (argc == 3) ElementOrZero(result, &args[0], ArrayIndex_Row(index), ArrayIndex_Col(index));
    ArraySet(argc, args);
}

void F_ArrayGet2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A wrong count or a non-array leaves the result untouched. Row and column come here as two
    // separate arguments, not packed.
    if (argc != 3 || RValue_Kind(&args[0]) != VALUE_ARRAY) return;
    ElementOrZero(result, &args[0], ZKGetInt32(args, 1), ZKGetInt32(args, 2));
}

enum class SetForm { Plain, Pre, Post };

void ArraySet2D(RValue& result, int argc, RValue* args, SetForm form) {
    if (argc != 4) {
        ZKError("array_set_2d :: takes 4 arguments");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        ZKError("array_set_2d :: argument 0 is not an array");
        return;
    }
    const int32_t row = ZKGetInt32(args, 1), col = ZKGetInt32(args, 2);
    // The post form takes the old element before the store; the pre form copies the new value
    // after it.
    if (form == SetForm::Post) ElementOrZero(result, &args[0], row, col);
    StoreAt(&args[0], row, col, &args[3]);
    if (form == SetForm::Pre) CopyInto(result, &args[3]);
}

void F_ArraySet2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ArraySet2D(result, argc, args, SetForm::Plain);
}
void F_ArraySet2DPre(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ArraySet2D(result, argc, args, SetForm::Pre);
}
void F_ArraySet2DPost(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ArraySet2D(result, argc, args, SetForm::Post);
}

void F_ArrayEquals(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 2) {
        ZKError("array_equals :: takes 2 arguments");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        ZKError("array_equals :: argument 0 is not an array");
        return;
    }
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
        ZKError("array_equals :: argument 1 is not an array");
        return;
    }
    const RefDynamicArray* a = args[0].pRefArray;
    const RefDynamicArray* b = args[1].pRefArray;
    // A null record counts as zero rows. Arrays are equal when they have the same row count, each
    // pair of rows has the same length, and every pair of elements compares equal within the
    // epsilon set by math_set_epsilon.
    const int32_t rows = a ? a->rowCount : 0;
    bool equal = rows == (b ? b->rowCount : 0);
    // The loops stop at the first difference.
    for (int32_t r = 0; equal && r < rows; ++r) {
        const ArrayRow& x = a->pArray[r];
        const ArrayRow& y = b->pArray[r];
        equal = x.length == y.length;
        for (int32_t c = 0; equal && c < x.length; ++c)
            equal = RValue_Compare(&x.pArray[c], &y.pArray[c], Math_GetEpsilon()) == 0;
    }
    RValue_Free(&result);
    result = RValue_MakeBool(equal);
}

// Larger requests give an empty array and a console line instead of an allocation that would fail.
constexpr int64_t kArrayCreateMax = int64_t{1} << 26;

void F_ArrayCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A missing size counts as 0. The result is always a new array record, empty when the size is
    // not positive or over the limit.
    const int64_t size = argc > 0 ? ZKGetInt64(args, 0) : 0;
    RValue_Free(&result);
    result.kind = VALUE_ARRAY;
    result.flags = 0;
    result.pRefArray = RefDynamicArray_New(nullptr);
    // kArrayCreateMax is 2^26, that is 67,108,864 elements.
    if (size > kArrayCreateMax) {
        if (dbg_csol) dbg_csol->Output("array_create: %lld elements is beyond the limit of %lld\n",
                                       static_cast<long long>(size), static_cast<long long>(kArrayCreateMax));
        return;
    }
    const RValue zero = RValue_MakeReal(0);
    // A second argument fills every element; otherwise each element is the number 0.
    const RValue* fill = argc > 1 ? &args[1] : &zero;
    // From the last element down, so each row grows once.
    for (int64_t i = size - 1; i >= 0; --i) {
        // Sizes up to the limit fit the int32 packed index.
        const int32_t index = static_cast<int32_t>(i);
        StoreAt(&result, ArrayIndex_Row(index), ArrayIndex_Col(index), fill);
    }
}

void F_ArrayCopy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 5) {
        ZKError("array_copy :: takes 5 arguments");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        ZKError("array_copy :: argument 0 is not an array");
        return;
    }
    if (RValue_Kind(&args[2]) != VALUE_ARRAY) {
        ZKError("array_copy :: argument 2 is not an array");
        return;
    }
    // The arguments are destination, destination index, source, source index and count, with both
    // indices in packed form.
    const int32_t destIndex = ZKGetInt32(args, 1), srcIndex = ZKGetInt32(args, 3), length = ZKGetInt32(args, 4);
    // A count of 0 or less copies nothing.
    if (length <= 0) return;
    // The source elements are copied out first, so a copy within one array never reads what it has
    // already written.
    std::vector<RValue> taken(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        const int32_t from = static_cast<int32_t>(static_cast<int64_t>(srcIndex) + i);
        const RValue* e = ElementAt(&args[2], ArrayIndex_Row(from), ArrayIndex_Col(from));
        // Elements missing from the source are marked unset and skipped below, so the destination
        // keeps what it had there.
        if (e) RValue_Copy(&taken[static_cast<size_t>(i)], e);
        else taken[static_cast<size_t>(i)] = RValue_MakeUnset();
    }
    // Stores run from the last destination index down, so each destination row grows once. Each
    // taken copy is freed once stored.
    for (int32_t i = length - 1; i >= 0; --i) {
        RValue& v = taken[static_cast<size_t>(i)];
        if (v.kind == VALUE_UNSET) continue;
        const int32_t to = static_cast<int32_t>(static_cast<int64_t>(destIndex) + i);
        StoreAt(&args[0], ArrayIndex_Row(to), ArrayIndex_Col(to), &v);
        RValue_Free(&v);
    }
}

// --- math ---

void F_AbsBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetReal(result, std::fabs(ZKGetReal(args, 0))); }
// Goes through Math_Round, so halves go to the even neighbour.
void F_Round(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetReal(result, Math_Round(ZKGetReal(args, 0))); }
void F_Floor(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetReal(result, std::floor(ZKGetReal(args, 0))); }
void F_Ceil(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetReal(result, std::ceil(ZKGetReal(args, 0))); }
void F_SignBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetReal(result, F_Sign(ZKGetReal(args, 0))); }
void F_Frac(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double x = ZKGetReal(args, 0);
    // trunc keeps the sign: frac(-2.75) is -0.75.
    SetReal(result, x - std::trunc(x));
}
void F_Sqrt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double x = ZKGetReal(args, 0);
    // A negative argument reports through Error_Report and gives 0 instead of NaN.
    if (x < 0.0) {
        Error_Report("Cannot apply sqrt to negative number.", false);
        SetReal(result, 0);
        return;
    }
    SetReal(result, std::sqrt(x));
}
void F_Sqr(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double x = ZKGetReal(args, 0);
    SetReal(result, x * x);
}
void F_Exp(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetReal(result, std::exp(ZKGetReal(args, 0))); }
void F_Ln(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetReal(result, std::log(ZKGetReal(args, 0))); }
// Computed as ln x over ln 2: log2(8) is 3.
void F_Log2(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetReal(result, std::log(ZKGetReal(args, 0)) / std::log(2.0)); }
void F_Log10(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetReal(result, std::log10(ZKGetReal(args, 0))); }
void F_Logn(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The first argument is the base: logn(2, 8) is ln 8 / ln 2, which is 3.
    SetReal(result, std::log(ZKGetReal(args, 1)) / std::log(ZKGetReal(args, 0)));
}
void F_Power(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, std::pow(ZKGetReal(args, 0), ZKGetReal(args, 1)));
}

// Plain functions over the std ones, so the templates below can take them as non-type arguments
// and F_ArcTrig can tell arcsin from arccos by address.
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }

// Trigonometry in single precision: the library function in double, rounded to a float.
template <double (*Fn)(double), bool Degrees>
void F_Trig(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The argument is read as a float. The degree forms convert with ToRadiansF, and TrigResult
    // snaps the rounded result, so dsin(180) gives 0 rather than about -8.7e-8.
    float x = ZKGetFloat(args, 0);
    if (Degrees) x = ToRadiansF(x);
    SetReal(result, TrigResult(static_cast<float>(Fn(static_cast<double>(x)))));
}

// The inverse forms; the degree forms convert the angle back in single precision.
float InverseResult(double radians, bool degrees) {
    // For asin(1) in degree form, the float 1.5707964 times 180 over kPi gives 90.
    const float r = static_cast<float>(radians);
    return degrees ? static_cast<float>(r * 180.0 / kPi) : r;
}

// arcsin and arccos outside -1 .. 1 report; arccos then gives 0, and arcsin leaves the number 0 too.
template <double (*Fn)(double), bool Degrees>
void F_ArcTrig(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float x = ZKGetFloat(args, 0);
    // The negated test also sends NaN to the error branch.
    if (!(x >= -1.0f && x <= 1.0f)) {
        // Fn is compared with Asin's address to choose the message.
        Error_Report(Fn == &Asin ? "Error in function arcsin()." : "Error in function arccos().", false);
        SetReal(result, 0);
        return;
    }
    SetReal(result, TrigResult(InverseResult(Fn(static_cast<double>(x)), Degrees)));
}

template <bool Degrees>
void F_ArcTan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // No range check, since every real has an arctangent.
    SetReal(result, TrigResult(InverseResult(Atan(static_cast<double>(ZKGetFloat(args, 0))), Degrees)));
}

template <bool Degrees>
void F_ArcTan2(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The arguments are y then x, each read as a float and widened; darctan2(1, 1) gives 45.
    const double y = ZKGetFloat(args, 0), x = ZKGetFloat(args, 1);
    SetReal(result, TrigResult(InverseResult(std::atan2(y, x), Degrees)));
}

void F_DegToRad(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetReal(result, Math_DegToRad(ZKGetReal(args, 0))); }
// Uses the same single-precision pi as degtorad, so the two undo each other up to rounding.
void F_RadToDeg(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetReal(result, ZKGetReal(args, 0) * 180.0 / kPi); }

void F_MinBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Reads the arguments in place, keeping the winner's kind.
    PickExtreme(&result, argc, [args](int i) { return &args[i]; }, false);
}
void F_MaxBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PickExtreme(&result, argc, [args](int i) { return &args[i]; }, true);
}

void F_Mean(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double sum = 0.0;
    // No arguments gives 0 rather than a division by zero.
    for (int i = 0; i < argc; ++i) sum += ZKGetReal(args, i);
    SetReal(result, argc > 0 ? sum / argc : 0.0);
}

// Returns -1, 0 or 1 for qsort.
int CompareDoubles(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    return x == y ? 0 : x < y ? -1 : 1;
}

void F_Median(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc <= 0) {
        SetReal(result, 0);
        return;
    }
    // On the heap: a call may pass any number of arguments.
    std::vector<double> values(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) values[static_cast<size_t>(i)] = ZKGetReal(args, i);
    std::qsort(values.data(), values.size(), sizeof(double), CompareDoubles);
    // For an even count, argc / 2 picks the upper of the two middle values, so 1, 2, 3, 4 gives 3.
    // For an odd count it picks the middle value.
    SetReal(result, values[static_cast<size_t>(argc / 2)]);
}

void F_Clamp(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double v = ZKGetReal(args, 0), lo = ZKGetReal(args, 1), hi = ZKGetReal(args, 2);
    // The lower bound is applied first, so when lo exceeds hi the result is hi: clamp(5, 10, 0)
    // gives 0.
    SetReal(result, std::min(std::max(v, lo), hi));
}

void F_Lerp(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double a = ZKGetReal(args, 0), b = ZKGetReal(args, 1), t = ZKGetReal(args, 2);
    // t is not limited to 0..1, so lerp(0, 10, 1.5) gives 15.
    SetReal(result, a + t * (b - a));
}

// --- plane and space geometry ---

// float(sqrt(float(sum of squares))) of float differences or components.
float LengthF(double squares) { return static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(squares)))); }

void F_PointDistance(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The arguments are x1, y1, x2, y2. Each difference is rounded to float, the squares are
    // summed in double, and LengthF rounds the sum to float before the root: (0,0) to (3,4) gives
    // 5.
    const float dx = static_cast<float>(static_cast<double>(ZKGetFloat(args, 2)) - ZKGetFloat(args, 0));
    const float dy = static_cast<float>(static_cast<double>(ZKGetFloat(args, 3)) - ZKGetFloat(args, 1));
    SetReal(result, LengthF(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

void F_PointDistance3D(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    double sum = 0.0;
    // The arguments are x1, y1, z1, x2, y2, z2, so each axis pairs with 3 + axis.
    for (int axis = 0; axis < 3; ++axis) {
        const float d = static_cast<float>(static_cast<double>(ZKGetFloat(args, 3 + axis)) - ZKGetFloat(args, axis));
        sum += static_cast<double>(d) * d;
    }
    SetReal(result, LengthF(sum));
}

void F_PointDirectionBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, F_PointDirection(ZKGetFloat(args, 0), ZKGetFloat(args, 1), ZKGetFloat(args, 2), ZKGetFloat(args, 3)));
}
void F_LengthDirXBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, F_LengthDirX(ZKGetFloat(args, 0), ZKGetFloat(args, 1)));
}
void F_LengthDirYBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, F_LengthDirY(ZKGetFloat(args, 0), ZKGetFloat(args, 1)));
}

template <int Axes>
void F_DotProduct(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    double sum = 0.0;
    // The first Axes arguments are one vector and the next Axes are the other: dot_product(1, 2,
    // 3, 4) is 1*3 + 2*4 = 11.
    for (int axis = 0; axis < Axes; ++axis) sum += ZKGetReal(args, axis) * ZKGetReal(args, Axes + axis);
    SetReal(result, sum);
}

template <int Axes>
void F_DotProductNormalised(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    double a[Axes], b[Axes];
    for (int axis = 0; axis < Axes; ++axis) {
        // Components are read as floats, and each length goes through LengthF as in
        // point_distance.
        a[axis] = ZKGetFloat(args, axis);
        b[axis] = ZKGetFloat(args, Axes + axis);
    }
    double dot = 0.0, aa = 0.0, bb = 0.0;
    for (int axis = 0; axis < Axes; ++axis) {
        dot += a[axis] * b[axis];
        aa += a[axis] * a[axis];
        bb += b[axis] * b[axis];
    }
    // The dot product over the product of the lengths is the cosine between the vectors: (1,0) and
    // (0,2) give 0.
    SetReal(result, dot / (static_cast<double>(LengthF(aa)) * LengthF(bb)));
}

// The epsilon set here is the one array_equals passes to RValue_Compare.
void F_MathSetEpsilon(RValue&, CInstance*, CInstance*, int, RValue* args) { Math_SetEpsilon(ZKGetReal(args, 0)); }
void F_MathGetEpsilon(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, Math_GetEpsilon()); }

// Registered with one argument and reads two.
void F_AngleDifference(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> in(argc, args);
    SetReal(result, Math_AngleDifference(ZKGetFloat(in.v, 0), ZKGetFloat(in.v, 1)));
}

// --- random numbers ---

void F_RandomBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, F_Random(ZKGetReal(args, 0)));
}
void F_RandomRangeBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, F_RandomRange(ZKGetReal(args, 0), ZKGetReal(args, 1)));
}
void F_IRandomBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Reads its bound as int64, while F_IRandom above takes an int32.
    SetReal(result, static_cast<double>(Random_IRandom(ZKGetInt64(args, 0))));
}
void F_IRandomRange(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, static_cast<double>(Random_IRandomRange(ZKGetInt64(args, 0), ZKGetInt64(args, 1))));
}
void F_RandomUseOldVersion(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Any argument above 0 selects the old version.
    Random_SetOldVersion(ZKGetInt32(args, 0) > 0);
    SetReal(result, 0);
}
void F_RandomSetSeed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The seed is read as uint32 and passed bit for bit as int32. random_get_seed reads
    // g_Random.seed back as uint32.
    Random_SetSeed(static_cast<int32_t>(ZKGetUint32(args, 0)));
    SetReal(result, 0);
}
void F_RandomGetSeed(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, static_cast<uint32_t>(g_Random.seed));
}
void F_Randomize(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Seeds from Random_SeedFromClock and returns that seed as a number.
    uint32_t seed = Random_SeedFromClock();
    Random_SetSeed(static_cast<int32_t>(seed));
    SetReal(result, seed);
}
void F_ChooseBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The same as F_Choose, reading the arguments in place.
    RValue_Free(&result);
    if (argc <= 0) {
        result = RValue_MakeReal(0);
        return;
    }
    RValue_Copy(&result, &args[Random_NextInt(argc)]);
}
}  // namespace

// The family's registration order fixes the built-ins' table indices.
void Function_Math_Init() {
    // A count of -1 goes with the built-ins that read argc and take any number of arguments.
    // randomize and randomise share one function, and min3 and max3 reuse min and max with a fixed
    // three.
    Function_Add("is_bool", F_IsKind<VALUE_BOOL>, 1, 0);
    Function_Add("is_real", F_IsKind<VALUE_REAL>, 1, 0);
    Function_Add("is_string", F_IsKind<VALUE_STRING>, 1, 0);
    Function_Add("is_array", F_IsKind<VALUE_ARRAY>, 1, 0);
    Function_Add("is_undefined", F_IsKind<VALUE_UNDEFINED>, 1, 0);
    Function_Add("is_int32", F_IsKind<VALUE_INT32>, 1, 0);
    Function_Add("is_int64", F_IsKind<VALUE_INT64>, 1, 0);
    Function_Add("is_ptr", F_IsKind<VALUE_PTR>, 1, 0);
    Function_Add("is_vec3", F_IsKind<VALUE_VEC3>, 1, 0);
    Function_Add("is_vec4", F_IsKind<VALUE_VEC4>, 1, 0);
    Function_Add("is_matrix", F_IsKind<VALUE_VEC44>, 1, 0);
    Function_Add("typeof", F_Typeof, 1, 0);
    Function_Add("array_length_1d", F_ArrayLength1D, 1, 0);
    Function_Add("array_length_2d", F_ArrayLength2D, 2, 0);
    Function_Add("array_height_2d", F_ArrayHeight2D, 1, 0);
    Function_Add("array_get", F_ArrayGet, 2, 0);
    Function_Add("array_set", F_ArraySet, 3, 0);
    Function_Add("array_set_pre", F_ArraySetPre, 3, 0);
    Function_Add("array_set_post", F_ArraySetPost, 3, 0);
    // The 2D forms are registered one argument short and act on the call's count.
    Function_Add("array_get_2D", F_ArrayGet2D, 2, 0);
    Function_Add("array_set_2D", F_ArraySet2D, 3, 0);
    Function_Add("array_set_2D_pre", F_ArraySet2DPre, 3, 0);
    Function_Add("array_set_2D_post", F_ArraySet2DPost, 3, 0);
    Function_Add("array_equals", F_ArrayEquals, 2, 0);
    Function_Add("array_create", F_ArrayCreate, -1, 0);
    Function_Add("array_copy", F_ArrayCopy, 5, 0);
    Function_Add("random", F_RandomBuiltin, 1, 0);
    Function_Add("random_range", F_RandomRangeBuiltin, 2, 0);
    Function_Add("irandom", F_IRandomBuiltin, 1, 0);
    Function_Add("irandom_range", F_IRandomRange, 2, 0);
    Function_Add("random_use_old_version", F_RandomUseOldVersion, 1, 0);
    Function_Add("random_set_seed", F_RandomSetSeed, 1, 0);
    Function_Add("random_get_seed", F_RandomGetSeed, 0, 0);
    Function_Add("randomize", F_Randomize, 0, 0);
    Function_Add("randomise", F_Randomize, 0, 0);
    Function_Add("abs", F_AbsBuiltin, 1, 0);
    Function_Add("round", F_Round, 1, 0);
    Function_Add("floor", F_Floor, 1, 0);
    Function_Add("ceil", F_Ceil, 1, 0);
    Function_Add("sign", F_SignBuiltin, 1, 0);
    Function_Add("frac", F_Frac, 1, 0);
    Function_Add("sqrt", F_Sqrt, 1, 0);
    Function_Add("sqr", F_Sqr, 1, 0);
    Function_Add("exp", F_Exp, 1, 0);
    Function_Add("ln", F_Ln, 1, 0);
    Function_Add("log2", F_Log2, 1, 0);
    Function_Add("log10", F_Log10, 1, 0);
    Function_Add("sin", F_Trig<Sin, false>, 1, 0);
    Function_Add("cos", F_Trig<Cos, false>, 1, 0);
    Function_Add("tan", F_Trig<Tan, false>, 1, 0);
    Function_Add("arcsin", F_ArcTrig<Asin, false>, 1, 0);
    Function_Add("arccos", F_ArcTrig<Acos, false>, 1, 0);
    Function_Add("arctan", F_ArcTan<false>, 1, 0);
    Function_Add("arctan2", F_ArcTan2<false>, 2, 0);
    Function_Add("dsin", F_Trig<Sin, true>, 1, 0);
    Function_Add("dcos", F_Trig<Cos, true>, 1, 0);
    Function_Add("dtan", F_Trig<Tan, true>, 1, 0);
    Function_Add("darcsin", F_ArcTrig<Asin, true>, 1, 0);
    Function_Add("darccos", F_ArcTrig<Acos, true>, 1, 0);
    Function_Add("darctan", F_ArcTan<true>, 1, 0);
    Function_Add("darctan2", F_ArcTan2<true>, 2, 0);
    Function_Add("degtorad", F_DegToRad, 1, 0);
    Function_Add("radtodeg", F_RadToDeg, 1, 0);
    Function_Add("power", F_Power, 2, 0);
    Function_Add("logn", F_Logn, 2, 0);
    Function_Add("min", F_MinBuiltin, -1, 0);
    Function_Add("max", F_MaxBuiltin, -1, 0);
    Function_Add("min3", F_MinBuiltin, 3, 0);
    Function_Add("max3", F_MaxBuiltin, 3, 0);
    Function_Add("mean", F_Mean, -1, 0);
    Function_Add("median", F_Median, -1, 0);
    Function_Add("choose", F_ChooseBuiltin, -1, 0);
    Function_Add("clamp", F_Clamp, 3, 1);
    Function_Add("lerp", F_Lerp, 3, 1);
    Function_Add("real", F_Real, 1, 0);
    Function_Add("bool", F_Bool, 1, 0);
    Function_Add("string", F_String, 1, 0);
    Function_Add("int64", F_Int64, 1, 0);
    Function_Add("ptr", F_Ptr, 1, 0);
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
    Function_Add("point_distance", F_PointDistance, 4, 0);
    Function_Add("point_direction", F_PointDirectionBuiltin, 4, 0);
    Function_Add("lengthdir_x", F_LengthDirXBuiltin, 2, 0);
    Function_Add("lengthdir_y", F_LengthDirYBuiltin, 2, 0);
    Function_Add("point_distance_3d", F_PointDistance3D, 6, 0);
    // Both spellings of each normalised dot product map to one function.
    Function_Add("dot_product", F_DotProduct<2>, 4, 0);
    Function_Add("dot_product_normalised", F_DotProductNormalised<2>, 4, 0);
    Function_Add("dot_product_normalized", F_DotProductNormalised<2>, 4, 0);
    Function_Add("dot_product_3d", F_DotProduct<3>, 6, 0);
    Function_Add("dot_product_3d_normalised", F_DotProductNormalised<3>, 6, 0);
    Function_Add("dot_product_3d_normalized", F_DotProductNormalised<3>, 6, 0);
    Function_Add("math_set_epsilon", F_MathSetEpsilon, 1, 0);
    Function_Add("math_get_epsilon", F_MathGetEpsilon, 0, 0);
    // Registered with one argument and reads two.
    Function_Add("angle_difference", F_AngleDifference, 1, 0);
}
