#pragma once
// Number conversion of the script-object runtime: values to numbers (the ToNumber of its language),
// the integer conversions on top of it, and the text of a double. Built-ins and the argument getters
// use it to read strings and objects as numbers.

#include <string>

struct RValue;

// Makes out a number value from value: numbers and bools as stored, int32 and int64 converted,
// strings parsed (JS_StringToNumber), undefined NaN, null 0, objects through their primitive value
// (number first). Returns 0 when converted, 1 when an object has no primitive value, 2 when a script
// exception is under way (out is then not written); an unset value answers 1. Kinds the runtime does not convert (arrays,
// pointers, vectors, accessors, iterators) answer 0 and leave out as the caller set it. out is
// fresh storage: nothing it held is released.
int F_JS_ToNumber(RValue* out, const RValue* value);

// The string path of F_JS_ToNumber: white space around the number, "0x" hexadecimal read into a
// wrapping 32-bit signed integer, "Infinity" with an optional sign, the longest decimal literal;
// an empty or all-space text is 0, anything left over makes NaN. A null text is 0.
double JS_StringToNumber(const char* text);

// out becomes the number of the value truncated toward zero and wrapped to 32 bits, signed or
// unsigned; NaN, the infinities and magnitudes of 2^63 and more give 0. On a non-zero status of the
// inner F_JS_ToNumber that status is returned and out is not written; kinds it does not convert
// leave out as set too (status 0).
int F_JS_ToInt32(RValue* out, const RValue* value);
int F_JS_ToUint32(RValue* out, const RValue* value);
// The value's number truncated toward zero: NaN and failed conversions give +0, the infinities and
// both zeros stay as they are.
double F_JS_ToInteger(const RValue* value);

// The shortest decimal digits that read back to the finite, non-zero |value|, nearest to it among
// strings of that length: value = 0.d1d2...dn x 10^position.
struct JSDigits {
    char digits[20];   // zero-terminated, no leading or trailing zeros
    int count;
    int position;
};
void JS_ShortestDigits(double value, JSDigits* out);

// Lays the digits out: exponent form ("1.5e-7", "1e+21") when position <= -6 or position > count + 20,
// else fixed ("0.001", "12.5", "1500000000000000000000"). Writes a terminating zero and returns its
// address, or null when the text does not fit (always when bufferSize < count + 6).
char* JS_LayoutDigits(char* buffer, const char* digits, int count, int position, bool negative, int bufferSize);

// The text of a double: "NaN", "Infinity", "-Infinity", "0" or "-0", else the shortest digits laid
// out as above. Returns the terminating zero's address, or null when the text does not fit (always
// with a buffer under 10 bytes).
char* JS_FormatDouble(char* buffer, double value, int bufferSize);

// The digit value of a character in a radix from 2 to 36 (either letter case), or -1.
int JS_DigitValue(int c, int radix);
bool JS_IsRadixDigit(int c, int radix);

class ZKObjectBase;
// Number.prototype: null until the Number constructor is built.
extern ZKObjectBase* g_JSNumberPrototype;
// Makes out a new Number object ("Number", "[[PrimitiveValue]]" the number).
ZKObjectBase* JS_NumberWrap(RValue* out, double value);

// The Number constructor: called, the argument's number (0 without one); constructed, a Number object
// of it.
void JS_Number_Call(RValue& result, class CInstance* self, class CInstance* other, int argc, RValue* args);
void JS_Number_Construct(RValue& result, class CInstance* self, class CInstance* other, int argc, RValue* args);
// Builds Number.prototype, the Number function with its constants and the global "Number".
void JS_Number_Init();
// Radix texts: the digits of a non-negative integral x in radix r (at least one digit), and the
// digits of a fraction 0 < f < 1, at most maxDigits of them (a fraction may never end). Both write a
// terminating zero and answer the number of digits written; buffers hold maxDigits + 1 bytes.
int JS_IntegerToRadixText(double x, int radix, char* buffer, int maxDigits);
int JS_FractionToRadixText(double f, int radix, char* buffer, int maxDigits);
// The text of Number.prototype.toString(radix) for radix 2 to 36 other than 10 (finite values,
// "NaN"), in a 1,280-byte buffer: a fraction that never ends stops where the buffer is full.
void JS_NumberToRadixText(double value, int radix, char* buffer);
constexpr int JS_RADIX_TEXT_SIZE = 1280;
// printf's "%.*f", "%.*e" and "%.*g" texts in the C locale whatever the process locale.
std::string JS_NumberPrintf(char format, int precision, double value);
