/*
 * Builds the runtime's Math object and the number rules behind it. Each native function first
 * converts its arguments through ArgumentNumber, which throws a TypeError on a failed conversion
 * and returns nonzero so the caller stops with its result untouched; it then computes with the C
 * math library and stores the number through JS_SetResultNumber. JS_MathRound and JS_MathPow hold
 * the special cases and are also callable from outside. JS_Math_Init builds the object, then
 * attaches it to the global object when one exists.
 */
#include "javascript/JS_Math.h"

#include <cmath>
#include <cstdint>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Support/Support_Random.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Global.h"
#include "javascript/JS_Object.h"

namespace {
// The number of argument i: 0 done, 1 after the TypeError of a failed conversion, 2 pending.
int ArgumentNumber(RValue* args, int i, double* out) {
    // Starting at NaN means a kind that F_JS_ToNumber passes over (status 0, out untouched) reads
    // as NaN.
    RValue n = RValue_MakeReal(NAN);
    int status = F_JS_ToNumber(&n, &args[i]);
    // Status 2 is returned without a throw; the caller stops on it all the same.
    if (status == 1) JS_ThrowTypeError("NoMessage");
    *out = RValue_Kind(&n) == VALUE_REAL ? n.val : NAN;
    return status;
}

template <double (*F)(double)>
void Unary(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double x = NAN;
    // With no argument x stays NaN, so Math.abs() gives NaN.
    if (argc > 0 && ArgumentNumber(args, 0, &x) != 0) return;
    JS_SetResultNumber(result, F(x));
}

double Abs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Ceil(double x) { return std::ceil(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }

void Atan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double y = NAN, x = NAN;
    if (argc >= 2) {
        // y is converted before x; if y fails, x is never converted. With fewer than two arguments
        // neither is converted and the result is NaN.
        if (ArgumentNumber(args, 0, &y) != 0 || ArgumentNumber(args, 1, &x) != 0) return;
        return JS_SetResultNumber(result, std::atan2(y, x));
    }
    JS_SetResultNumber(result, NAN);
}

template <bool kMax>
void Extreme(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The start value is the result when there are no arguments: max() gives -Infinity and min()
    // gives Infinity.
    double value = kMax ? -INFINITY : INFINITY;
    for (int i = 0; i < argc; ++i) {
        double x;
        if (ArgumentNumber(args, i, &x) != 0) return;
        // A NaN argument sticks: once value is NaN, no later comparison is true. Every argument is
        // still converted, so a later failing one still throws. Example: max(1, NaN, 3) gives NaN.
        if (std::isnan(x) || (kMax ? x > value : x < value)) value = x;
    }
    JS_SetResultNumber(result, value);
}

void Pow(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return JS_SetResultNumber(result, NAN);
    double x, y;
    // The second argument is converted before the first, so its failure stops the call before the
    // base is converted.
    if (ArgumentNumber(args, 1, &y) != 0 || ArgumentNumber(args, 0, &x) != 0) return;
    JS_SetResultNumber(result, JS_MathPow(x, y));
}

// Arguments are ignored and never converted.
void Random(RValue& result, CInstance*, CInstance*, int, RValue*) { JS_SetResultNumber(result, Random_NextReal(32767)); }

void Round(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double x = NAN;
    if (argc > 0 && ArgumentNumber(args, 0, &x) != 0) return;
    JS_SetResultNumber(result, JS_MathRound(x));
}

// Integer and odd integer as the 32-bit conversion sees them: magnitudes of 2^31 and more are neither.
bool IsInt32(double y) { return y >= -2147483648.0 && y <= 2147483647.0 && std::floor(y) == y; }
// Example: 3 is odd; 2^31 fails IsInt32 and so counts as neither integer nor odd.
bool IsOddInteger(double y) { return IsInt32(y) && (static_cast<int32_t>(y) & 1) != 0; }
}  // namespace

double JS_MathRound(double x) {
    double r = std::nearbyint(x);   // the default rounding mode: ties to even
    // Examples: 2.5 gives 2, 3.5 gives 4, -0.5 gives -0; NaN and 3e9 give -2147483648.
    if (std::isnan(r) || r < -2147483648.0 || r > 2147483647.0) return -2147483648.0;
    return r;
}

double JS_MathPow(double x, double y) {
    // The order matters: a NaN exponent wins first, then a zero exponent gives 1 even for a NaN
    // base.
    if (std::isnan(y)) return NAN;
    if (y == 0) return 1;
    if (std::isnan(x)) return NAN;
    const bool yPositive = JS_IsSignPositive(y);
    if (std::isinf(y)) {
        double m = std::fabs(x);
        if (m > 1) return yPositive ? INFINITY : 0.0;
        // An infinite exponent with |x| == 1 gives NaN here rather than the C library's 1.
        if (m == 1) return NAN;
        return yPositive ? 0.0 : INFINITY;
    }
    if (std::isinf(x)) {
        if (JS_IsSignPositive(x)) return y > 0 ? INFINITY : 0.0;
        // Example: x = -Infinity gives -Infinity for y = 3 and Infinity for y = 2; for y = -3 it
        // gives -0.
        if (y > 0) return IsOddInteger(y) ? -INFINITY : INFINITY;
        return IsOddInteger(y) ? -0.0 : 0.0;
    }
    // Both +0 and -0 compare equal to 0; the sign picks the branch.
    if (x == 0) {
        if (JS_IsSignPositive(x)) return y > 0 ? 0.0 : INFINITY;
        if (y > 0) return IsOddInteger(y) ? -0.0 : 0.0;
        return IsOddInteger(y) ? -INFINITY : INFINITY;
    }
    // A negative finite base needs a 32-bit integer exponent: pow(-2, 0.5) is NaN, and so is
    // pow(-2, 4294967296), which IsInt32 rejects.
    if (x < 0 && !IsInt32(y)) return NAN;
    return std::pow(x, y);
}

void JS_Math_Init() {
    RValue mathValue;
    ZKObjectBase* math = JS_NewPlainObject(&mathValue);
    math->className = "Math";
    math->AddRealProperty("E", 2.718281828459045, 0);
    math->AddRealProperty("LN10", 2.302585092994046, 0);
    math->AddRealProperty("LN2", 0.6931471805599453, 0);
    math->AddRealProperty("LOG2E", 1.4426950408889634, 0);
    math->AddRealProperty("LOG10E", 0.4342944819032518, 0);
    math->AddRealProperty("PI", 3.141592653589793, 0);
    math->AddRealProperty("SQRT1_2", 0.7071067811865476, 0);
    math->AddRealProperty("SQRT2", 1.4142135623730951, 0);
    JS_AddMethod(math, "abs", Unary<Abs>, 0, 0);
    JS_AddMethod(math, "acos", Unary<Acos>, 0, 0);
    JS_AddMethod(math, "asin", Unary<Asin>, 0, 0);
    JS_AddMethod(math, "atan", Unary<Atan>, 0, 0);
    JS_AddMethod(math, "atan2", Atan2, 0, 0);
    JS_AddMethod(math, "ceil", Unary<Ceil>, 0, 0);
    JS_AddMethod(math, "cos", Unary<Cos>, 0, 0);
    JS_AddMethod(math, "exp", Unary<Exp>, 0, 0);
    JS_AddMethod(math, "floor", Unary<Floor>, 0, 0);
    JS_AddMethod(math, "log", Unary<Log>, 0, 0);
    JS_AddMethod(math, "max", Extreme<true>, 0, 0);
    JS_AddMethod(math, "min", Extreme<false>, 0, 0);
    JS_AddMethod(math, "pow", Pow, 0, 0);
    JS_AddMethod(math, "random", Random, 0, 0);
    JS_AddMethod(math, "round", Round, 0, 0);
    JS_AddMethod(math, "sin", Unary<Sin>, 0, 0);
    JS_AddMethod(math, "sqrt", Unary<Sqrt>, 0, 0);
    JS_AddMethod(math, "tan", Unary<Tan>, 0, 0);
    // Without a global object the Math object is built but not added by name.
    if (g_pGlobal) g_pGlobal->AddObjectProperty("Math", math, 0);
}
