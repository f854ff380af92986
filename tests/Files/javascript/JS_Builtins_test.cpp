// Number, Math, the global functions, Date, String objects and methods, RegExp, the pattern methods
// and JSON, called through the objects JS_InitPrototypes builds (method lookup on the prototypes,
// primitives wrapped as the interpreter wraps them).
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Code/Code_GC.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/RunWideTest.h"
#include "Files/Code/VarsTestSupport.h"
#include "Services/Console.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Date.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Global.h"
#include "javascript/JS_Main.h"
#include "javascript/JS_Math.h"
#include "javascript/JS_Number.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_RegExp.h"
#include "javascript/JS_String.h"
#include "javascript/JS_String_Pattern.h"

namespace ZK_UNITY_ID {

namespace {

// Collects what the built-ins write to the debug console.
class CapturingConsole : public tagIConsole {
public:
    // Formats each console line into a 512-byte buffer, so vsnprintf cuts any longer line. Lines
    // are appended, and tests clear text before the call whose output they check.
    void OutputV(const char* fmt, va_list ap) override {
        char line[512];
        std::vsnprintf(line, sizeof line, fmt, ap);
        text += line;
    }
    std::string text;
};

// Each test gets variable names with two instance slots, a global object, fresh prototypes from
// JS_InitPrototypes and a capturing console. TearDown undoes these in reverse order, putting the
// real console back first.
class JSBuiltins : public RunWideTest {
protected:
    void SetUp() override {
        RunWideTest::SetUp();
        g_ScriptObjectsInUse = true;
        VariableNames_Init(0, 2);
        VariableName_Register("firstInstanceVariable", kScopeSelf, 0);
        VariableName_Register("secondInstanceVariable", kScopeSelf, 1);
        // Global() reads the constructors back from this g_pGlobal object.
        GlobalObject_Create(0);
        // Clears any exception left over from an earlier test before new code runs.
        JS_ResetExceptions();
        JS_InitPrototypes();
        savedConsole_ = dbg_csol;
        // The built-ins' console output goes to console_ for the duration of the test.
        dbg_csol = &console_;
    }
    void TearDown() override {
        dbg_csol = savedConsole_;
        JS_ResetExceptions();
        GC_Shutdown();
        g_ScriptObjectsInUse = false;
        JS_ForgetPrototypes();
        RunWideTest::TearDown();
    }

    // A string RValue made from text. The caller releases it; Call, New and Take do this for the
    // values handed to them.
    static RValue Text(const std::string& text) {
        RValue v = RValue_MakeUnset();
        RValue_CreateString(&v, text.c_str());
        return v;
    }
    static RValue Num(double d) { return RValue_MakeReal(d); }
    static RValue Undef() { return RValue_MakeUndefined(); }
    static RValue Global(const char* name) {
        RValue v;
        JS_GetProperty(g_pGlobal, &v, name);
        return v;
    }

    // this.name(args...) with this wrapped into an object first, as a member call does.
    static RValue Call(RValue self, const char* name, std::vector<RValue> args = {}) {
        RValue object = RValue_MakeUnset();
        if (RValue_Kind(&self) == VALUE_OBJECT) object = self;
        else EXPECT_EQ(F_JS_ToObject(&object, &self), 0) << name;
        RValue function;
        JS_GetProperty(object.pObj, &function, name);
        RValue result = RValue_MakeUndefined();
        EXPECT_NE(JS_CallValue(object.pObj, &result, &function, static_cast<int>(args.size()), args.data()), 1) << name;
        for (RValue& a : args) RValue_Free(&a);
        if (RValue_Kind(&self) != VALUE_OBJECT) RValue_Free(&self);
        return result;
    }
    // new Global(args...).
    static RValue New(const char* constructor, std::vector<RValue> args = {}) {
        // Calls the constructor's construct entry directly, with no instances. The arguments are
        // freed afterwards, and the new value belongs to the caller.
        RValue function = Global(constructor);
        RValue result = RValue_MakeUndefined();
        auto* f = static_cast<CScriptRef*>(function.pObj);
        f->construct(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (RValue& a : args) RValue_Free(&a);
        return result;
    }

    // A value as the tables write it: texts as they are, numbers as "#" and their script text, other
    // kinds by name, objects as "[ClassName]".
    static std::string Show(RValue v) {
        switch (RValue_Kind(&v)) {
        case VALUE_STRING: return RValue_GetCString(&v);
        case VALUE_REAL: {
            RValue t = RValue_MakeUnset();
            F_JS_ToString(&t, &v);
            std::string s = std::string("#") + RValue_GetCString(&t);
            RValue_Free(&t);
            return s;
        }
        case VALUE_BOOL: return v.val != 0 ? "true" : "false";
        case VALUE_NULL: return "null";
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_UNSET: return "unset";
        case VALUE_OBJECT: return std::string("[") + (v.pObj->className ? v.pObj->className : "?") + "]";
        default: return "kind" + std::to_string(RValue_Kind(&v));
        }
    }
    // Show of the value, then released.
    static std::string Take(RValue v) {
        std::string s = Show(v);
        RValue_Free(&v);
        return s;
    }
    // The uncaught error f throws ("" when none), e.g. "RangeError: NoMessage".
    static std::string Thrown(const std::function<void()>& f) {
        std::string report = varstest::FatalMessageOf(f);
        JS_ResetExceptions();
        const std::string head = "Unable to find a handler for exception ";
        size_t at = report.find(head);
        if (at == std::string::npos) return report;
        std::string rest = report.substr(at + head.size());
        return rest.substr(0, rest.find('\n'));
    }
    // "none" when JS_GetIndexed finds no element, which tells a missing element apart from an
    // undefined one.
    static std::string Element(const RValue& array, double i) {
        RValue key = RValue_MakeReal(i), out;
        if (!JS_GetIndexed(&array, &key, &out)) return "none";
        return Show(out);
    }
    static std::string Prop(const RValue& object, const char* name) {
        RValue out;
        JS_GetProperty(object.pObj, &out, name);
        return Show(out);
    }
    // The elements of an Array joined by "|".
    static std::string Join(const RValue& array) {
        // A result that is not an object, such as null from a failed match, is shown as it is.
        if (RValue_Kind(&array) != VALUE_OBJECT) return Show(array);
        RValue length;
        JS_GetProperty(array.pObj, &length, "length");
        std::string s;
        // Reads length as a number and shows each element with Element, so a gap shows as "none".
        for (int i = 0; i < static_cast<int>(RValue_GetReal(&length)); ++i) s += (i ? "|" : "") + Element(array, i);
        return s;
    }

    CapturingConsole console_;
    tagIConsole* savedConsole_ = nullptr;
};

// --- Number ---------------------------------------------------------------------------------------

TEST_F(JSBuiltins, NumberTextsAndTheirRangeErrors) {
    struct Row {
        double value;
        const char* method;
        std::vector<double> args;   // NAN stands for undefined
        const char* want;
    } rows[] = {
        {255, "toString", {16}, "ff"},
        {-255, "toString", {2}, "-11111111"},
        {0.5, "toString", {2}, "0.1"},
        {-0.5, "toString", {2}, "-0.1"},
        {-3.5, "toString", {2}, "-11.1"},
        {10, "toString", {10}, "10"},
        {10, "toString", {16, 0}, "10"},   // two arguments: radix 10
        {INFINITY, "toString", {2}, "Infinity"},
        {NAN, "toString", {2}, "NaN"},
        {35, "toString", {36}, "z"},
        {1.5, "toString", {}, "1.5"},
        {5, "toFixed", {0}, "5"},
        {5, "toFixed", {}, "5"},
        {1.005, "toFixed", {2}, "1.00"},
        {1e21, "toFixed", {2}, "1e+21"},
        {-1.5, "toFixed", {3}, "-1.500"},
        {NAN, "toFixed", {2}, "NaN"},
        {5, "toExponential", {}, "5.00000e+00"},
        {123456, "toExponential", {2}, "1.23e+05"},
        {1e-300, "toExponential", {1}, "1.0e-300"},
        {123, "toPrecision", {5}, "123.00"},
        {0.5, "toPrecision", {3}, "0.5"},
        {5, "toPrecision", {}, "5"},
        {5, "toPrecision", {1}, "5"},
        {123456, "toPrecision", {2}, "1.2e+05"},
        {NAN, "toPrecision", {3}, "NaN"},
    };
    // Each row calls value.method(args) on a wrapped Number and compares the script text. 1.005 is
    // stored just below 1.005, hence "1.00"; 1e21 with toFixed falls back to exponent form;
    // toPrecision gives "0.5" for 0.5 with 3 digits but "123.00" for 123 with 5.
    for (const Row& r : rows) {
        std::vector<RValue> args;
        for (double a : r.args) args.push_back(std::isnan(a) ? Undef() : Num(a));
        EXPECT_EQ(Take(Call(Num(r.value), r.method, args)), r.want) << r.value << "." << r.method;
    }
    struct Throw {
        double value;
        const char* method;
        double arg;
        const char* want;
    } throws[] = {
        {1, "toString", 1, "RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {1, "toString", 37, "RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {5, "toFixed", 21, "RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {5, "toFixed", -1, "RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {5, "toExponential", 21, "RangeError: Number.prototype.toExponential fraction digits should be >= 1 and <= 20"},
        {5, "toPrecision", 0, "RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
        {5, "toPrecision", 21, "RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
    };
    // An out-of-range radix or digit count throws a RangeError, and its full text is compared.
    for (const Throw& t : throws)
        EXPECT_EQ(Thrown([&] { Take(Call(Num(t.value), t.method, {Num(t.arg)})); }), t.want)
            << t.method << " " << t.arg;
    // toString checks the class of this; valueOf and toLocaleString too.
    RValue plain;
    // A plain object is not a Number, so Number.prototype.toString with it as this throws a
    // TypeError.
    JS_NewPlainObject(&plain);
    RValue toString;
    // Taken from the prototype rather than through Call, so this stays the plain object instead of
    // a wrapped number.
    JS_GetProperty(g_JSNumberPrototype, &toString, "toString");
    EXPECT_EQ(Thrown([&] {
                  RValue r = Undef();
                  JS_CallValue(plain.pObj, &r, &toString, 0, nullptr);
              }),
              "TypeError: Cannot use Number.prototype.toString on an object which is not of type Number.");
}

TEST_F(JSBuiltins, RadixAndPrintfTextsStayInsideTheirBuffers) {
    // 0.5 in radix 3 never ends: the text stops where the 1,280-byte buffer is full.
    std::string third = Take(Call(Num(0.5), "toString", {Num(3)}));
    EXPECT_LT(third.size(), 1280u);
    EXPECT_GT(third.size(), 1000u);
    // "0." followed only by the digit 1, since 0.5 in radix 3 is 0.111...
    EXPECT_EQ(third.rfind("0.1111", 0), 0u) << third.substr(0, 20);
    EXPECT_EQ(third.find_first_not_of('1', 2), std::string::npos);
    // The largest magnitude in radix 2 still fits whole: 1,024 digits.
    std::string big = Take(Call(Num(-1.7976931348623157e308), "toString", {Num(2)}));
    // A sign and 1,024 binary digits.
    EXPECT_EQ(big.size(), 1025u);
    EXPECT_EQ(big.substr(0, 4), "-111");
    // toFixed of -1e300 with 20 digits is 323 characters (it overran a 256-byte buffer).
    std::string fixed = Take(Call(Num(-1e300), "toFixed", {Num(20)}));
    char want[400];
    // The reference text from the C library's %.20f, which toFixed must match in full.
    std::snprintf(want, sizeof want, "%.20f", -1e300);
    EXPECT_EQ(fixed.size(), 323u);
    EXPECT_EQ(fixed, want);
}

TEST_F(JSBuiltins, NumberConstructorAndConstants) {
    // Number is a function object whose prototype is Object.prototype.
    RValue number = Global("Number");
    ASSERT_EQ(RValue_Kind(&number), VALUE_OBJECT);
    EXPECT_EQ(number.pObj->prototype, g_JSObjectPrototype);
    auto* f = static_cast<CScriptRef*>(number.pObj);
    RValue r = Undef(), arg = Text("12");
    // The call form, through nativeFunction: "12" becomes 12, "x" becomes NaN and no argument
    // gives 0.
    f->nativeFunction(r, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(Show(r), "#12");
    RValue x = Text("x");
    f->nativeFunction(r, nullptr, nullptr, 1, &x);
    EXPECT_EQ(Show(r), "#NaN");
    f->nativeFunction(r, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Show(r), "#0");
    // The construct form returns a Number object holding 3 instead.
    RValue made = New("Number", {Text("3")});
    EXPECT_EQ(Show(made), "[Number]");
    EXPECT_EQ(Take(Call(made, "valueOf")), "#3");
    EXPECT_EQ(Prop(number, "MAX_VALUE"), "#1.7976931348623157e+308");
    EXPECT_EQ(Prop(number, "MIN_VALUE"), "#5e-324");
    EXPECT_EQ(Prop(number, "NEGATIVE_INFINITY"), "#-Infinity");
    RValue_Free(&arg);
    RValue_Free(&x);
}

// --- Math and the global functions ----------------------------------------------------------------

TEST_F(JSBuiltins, MathRoundPowAndExtremes) {
    // Math.round results. Halves go to the even neighbour (0.5 to 0, 2.5 to 2, -2.5 to -2), and
    // out-of-int32 values, NaN and Infinity give -2147483648.
    const double rounds[][2] = {{0.5, 0},   {1.5, 2},   {2.5, 2},           {3.5, 4},          {-2.5, -2},
                                {-0.4, -0}, {1e10, -2147483648.0}, {NAN, -2147483648.0}, {INFINITY, -2147483648.0},
                                {2147483647.4, 2147483647.0}};
    RValue math = Global("Math");
    // Both sides go through Show, so the comparison is made on the script text.
    for (auto& r : rounds) EXPECT_EQ(Take(Call(math, "round", {Num(r[0])})), Take(Num(r[1]))) << r[0];
    // The ordered special cases of pow: [x, y, result]; -0 results are checked by their sign.
    const double pows[][3] = {
        {NAN, 0, 1},          {NAN, -0.0, 1},        {2, NAN, NAN},          {NAN, 1, NAN},
        {2, INFINITY, INFINITY}, {2, -INFINITY, 0},  {1, INFINITY, NAN},     {-1, -INFINITY, NAN},
        {0.5, INFINITY, 0},   {0.5, -INFINITY, INFINITY}, {INFINITY, 1, INFINITY}, {INFINITY, -1, 0},
        {-INFINITY, 3, -INFINITY}, {-INFINITY, 2, INFINITY}, {-INFINITY, -3, -0.0}, {-INFINITY, -2, 0},
        {0, 2, 0},            {0, -2, INFINITY},     {-0.0, 3, -0.0},        {-0.0, 2, 0},
        {-0.0, -3, -INFINITY}, {-0.0, -2, INFINITY}, {-8, 1.0 / 3, NAN},     {-2, 3, -8},
        {-2, 4294967296.0, NAN},   // beyond 32 bits the exponent counts as no integer
        {2, 10, 1024},
    };
    // JS_MathPow is called directly; NaN results are checked with isnan, because NaN compares
    // equal to nothing.
    for (auto& p : pows) {
        double got = JS_MathPow(p[0], p[1]);
        if (std::isnan(p[2])) EXPECT_TRUE(std::isnan(got)) << p[0] << "^" << p[1];
        else {
            EXPECT_EQ(got, p[2]) << p[0] << "^" << p[1];
            // signbit tells -0 from 0, which EXPECT_EQ alone treats as equal.
            EXPECT_EQ(std::signbit(got), std::signbit(p[2])) << p[0] << "^" << p[1];
        }
    }
    // y is converted before x, and through the Math object both are numbers.
    EXPECT_EQ(Take(Call(math, "pow", {Text("2"), Text("3")})), "#8");
    // A missing y is undefined, so the result is NaN.
    EXPECT_EQ(Take(Call(math, "pow", {Num(2)})), "#NaN");
    // With no arguments max is -Infinity and min is Infinity; a NaN argument makes the result NaN,
    // and texts such as "7" are converted.
    EXPECT_EQ(Take(Call(math, "max")), "#-Infinity");
    EXPECT_EQ(Take(Call(math, "min")), "#Infinity");
    EXPECT_EQ(Take(Call(math, "min", {Num(1), Num(NAN)})), "#NaN");
    EXPECT_EQ(Take(Call(math, "max", {Num(1), Text("7"), Num(3)})), "#7");
    EXPECT_EQ(Take(Call(math, "abs", {Num(-2)})), "#2");
    // With no argument, sqrt of undefined is NaN.
    EXPECT_EQ(Take(Call(math, "sqrt")), "#NaN");
    EXPECT_EQ(Take(Call(math, "atan2", {Num(1), Num(1)})), Take(Num(std::atan2(1, 1))));
    EXPECT_EQ(Prop(math, "PI"), "#3.141592653589793");
    // random is checked over 100 draws against the range 0 up to 32767.
    for (int i = 0; i < 100; ++i) {
        RValue v = Call(math, "random");
        double r = RValue_GetReal(&v);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 32767);
    }
}

TEST_F(JSBuiltins, GlobalFunctionWorkers) {
    // f is a native function; every row's arguments are freed after its call.
    struct Row {
        void (*f)(RValue&, CInstance*, CInstance*, int, RValue*);
        std::vector<RValue> args;
        const char* want;
    };
    std::vector<Row> rows;
    // Leading spaces, a sign and the 0x prefix are accepted, so -0x1F is -31.
    rows.push_back({JS_ParseInt, {Text("  -0x1F")}, "#-31"});
    rows.push_back({JS_ParseInt, {Text("12abc")}, "#12"});
    rows.push_back({JS_ParseInt, {Text("abc")}, "#NaN"});
    // Radix 1 is outside the allowed radixes and gives NaN.
    rows.push_back({JS_ParseInt, {Text("10"), Num(1)}, "#NaN"});
    rows.push_back({JS_ParseInt, {Text("z"), Num(36)}, "#35"});
    rows.push_back({JS_ParseInt, {Text("Z"), Num(36)}, "#35"});
    // 4294967297 is 2^32 + 1, and the result 1 is that value modulo 2^32.
    rows.push_back({JS_ParseInt, {Text("4294967297")}, "#1"});
    rows.push_back({JS_ParseInt, {Text("0x10"), Num(16)}, "#16"});
    // With radix 10, "0x10" stops at the x and gives 0; with radix 16 the prefix is skipped.
    rows.push_back({JS_ParseInt, {Text("0x10"), Num(10)}, "#0"});
    rows.push_back({JS_ParseInt, {Text("+7")}, "#7"});
    rows.push_back({JS_ParseInt, {}, "#NaN"});
    rows.push_back({JS_ParseFloat, {Text("3.5kg")}, "#3.5"});
    // A value beyond the double range gives NaN here, not Infinity.
    rows.push_back({JS_ParseFloat, {Text("1e999")}, "#NaN"});
    rows.push_back({JS_ParseFloat, {Text("\t -1.5e3x")}, "#-1500"});
    // An exponent without digits is ignored, so "2e" is 2.
    rows.push_back({JS_ParseFloat, {Text("2e")}, "#2"});
    rows.push_back({JS_ParseFloat, {Text(".5")}, "#0.5"});
    rows.push_back({JS_ParseFloat, {Text("x")}, "#NaN"});
    // isNaN and isFinite convert texts first: "abc" is NaN and "12" is finite.
    rows.push_back({JS_IsNaN, {Text("abc")}, "true"});
    rows.push_back({JS_IsNaN, {Num(1)}, "false"});
    rows.push_back({JS_IsFinite, {Text("12")}, "true"});
    rows.push_back({JS_IsFinite, {Num(INFINITY)}, "false"});
    for (Row& r : rows) {
        RValue result = Undef();
        r.f(result, nullptr, nullptr, static_cast<int>(r.args.size()), r.args.data());
        std::string first = r.args.empty() ? "" : Show(r.args[0]);
        EXPECT_EQ(Take(result), r.want) << first;
        for (RValue& a : r.args) RValue_Free(&a);
    }
    RValue x = Text("x");
    EXPECT_EQ(Thrown([&] {
                  RValue r = Undef();
                  // JS_Unimplemented throws a ReferenceError whatever the arguments.
                  JS_Unimplemented(r, nullptr, nullptr, 1, &x);
              }),
              "ReferenceError: unimplemented function");
    RValue_Free(&x);
}

// --- Date -----------------------------------------------------------------------------------------

TEST_F(JSBuiltins, DateConstructionParseAndISOText) {
    // Formats a Date through its toISOString method.
    auto iso = [&](RValue date) { return Take(Call(date, "toISOString")); };
    EXPECT_EQ(iso(New("Date", {Num(2000), Num(0), Num(1)})), "2000-01-01T00:00:00.000Z");
    EXPECT_EQ(iso(New("Date", {Num(2000), Num(2), Num(1)})), "2000-03-01T00:00:00.000Z");
    EXPECT_EQ(iso(New("Date", {Num(2001), Num(10), Num(1)})), "2001-11-01T00:00:00.000Z");
    // Months roll over: month 12 of 1999 is January 2000, and month -1 of 2000 is December 1999.
    EXPECT_EQ(iso(New("Date", {Num(1999), Num(12), Num(1)})), "2000-01-01T00:00:00.000Z");
    EXPECT_EQ(iso(New("Date", {Num(2000), Num(-1), Num(1)})), "1999-12-01T00:00:00.000Z");
    // A two-digit year counts from 1900, so 5 is 1905.
    EXPECT_EQ(iso(New("Date", {Num(5), Num(0), Num(1)})), "1905-01-01T00:00:00.000Z");
    // A single number is milliseconds since 1970, so -1 is the last millisecond of 1969.
    EXPECT_EQ(iso(New("Date", {Num(-1)})), "1969-12-31T23:59:59.999Z");
    // Year, month counted from 0, day, hours, minutes, seconds and milliseconds.
    EXPECT_EQ(iso(New("Date", {Num(2000), Num(1), Num(29), Num(13), Num(14), Num(15), Num(16)})),
              "2000-02-29T13:14:15.016Z");
    RValue date = Global("Date");
    // Date.UTC with no arguments gives the time of 1900-01-01.
    RValue utc = Call(date, "UTC");
    EXPECT_EQ(iso(New("Date", {utc})), "1900-01-01T00:00:00.000Z");
    // Hour 25 carries into the next day: 2000-01-02 at 01:00.
    EXPECT_EQ(iso(New("Date", {Call(date, "UTC", {Num(2000), Num(0), Num(1), Num(25)})})), "2000-01-02T01:00:00.000Z");
    // Year 275761 is past the largest date, so UTC gives NaN.
    EXPECT_EQ(Take(Call(date, "UTC", {Num(275761), Num(0), Num(1)})), "#NaN");
    // One number is kept as it is, not clipped.
    RValue far = New("Date", {Num(1e16)});
    EXPECT_EQ(Prop(far, "[[PrimitiveValue]]"), "#10000000000000000");
    // Date.parse: the colon before the milliseconds, the offset added by its sign, stops early.
    const double midnight = 946684800000.0;
    // +01:00 adds 3,600,000 ms, and -00:30 subtracts 1,800,000.
    EXPECT_EQ(Take(Call(date, "parse", {Text("2000-01-01T00:00:00:000+01:00")})), Take(Num(midnight + 3600000)));
    EXPECT_EQ(Take(Call(date, "parse", {Text("2000-01-01T00:00:00:000-00:30")})), Take(Num(midnight - 1800000)));
    // 10:20 is 36,000,000 + 1,200,000 ms.
    EXPECT_EQ(Take(Call(date, "parse", {Text("2000-01-01T10:20")})), Take(Num(midnight + 37200000)));
    // Parsing stops before ".500": 10:20:30 gives 37,230,000 ms, with no milliseconds added.
    EXPECT_EQ(Take(Call(date, "parse", {Text("2000-01-01T10:20:30.500")})), Take(Num(midnight + 37230000)));
    // Text that does not parse gives 0.
    EXPECT_EQ(Take(Call(date, "parse", {Text("yesterday")})), "#0");
    // The constructor with a date-only text gives the same time as parse.
    EXPECT_EQ(Prop(New("Date", {Text("2000-01-01")}), "[[PrimitiveValue]]"), Take(Num(midnight)));
    // now and the constructor without arguments: whole seconds.
    RValue nowValue = Call(date, "now");
    double now = RValue_GetReal(&nowValue);
    // No remainder modulo 1000, so the time is a whole number of seconds.
    EXPECT_EQ(std::fmod(now, 1000), 0);
    // Above 1.6e12 ms, so this is the current clock and not 0.
    EXPECT_GT(now, 1.6e12);
    RValue made = New("Date");
    RValue madeTime;
    JS_GetProperty(made.pObj, &madeTime, "[[PrimitiveValue]]");
    EXPECT_EQ(std::fmod(RValue_GetReal(&madeTime), 1000), 0);
    // The stubs and the call form.
    EXPECT_EQ(Thrown([&] { Call(New("Date"), "getTime"); }), "ReferenceError: unimplemented function");
    EXPECT_EQ(Thrown([&] {
                  RValue r = Undef();
                  static_cast<CScriptRef*>(date.pObj)->nativeFunction(r, nullptr, nullptr, 0, nullptr);
              }),
              "ReferenceError: unimplemented function");
}

TEST_F(JSBuiltins, DateYearsFarAwayAreFoundInAFewStepsAndBadOnesThrow) {
    // The year of 1e16 took 300,000 single steps; 1e300 never ended.
    auto started = std::chrono::steady_clock::now();
    // These years must come back within the two-second bound checked below.
    EXPECT_EQ(Date_YearFromTime(1e16), 318857);
    // -8.64e15 and 8.64e15 ms are the ends of the date range, in the years -271821 and 275760.
    EXPECT_EQ(Date_YearFromTime(-8.64e15), -271821);
    EXPECT_EQ(Date_YearFromTime(8.64e15), 275760);
    EXPECT_EQ(Take(Call(New("Date", {Num(1e16)}), "toISOString")), "318857-05-20T17:46:40.000Z");
    // 1e300 lies beyond any representable year, so formatting throws a RangeError.
    EXPECT_EQ(Thrown([&] { Call(New("Date", {Num(1e300)}), "toISOString"); }), "RangeError: NoMessage");
    // "x" makes the time NaN, which toISOString refuses the same way.
    EXPECT_EQ(Thrown([&] { Call(New("Date", {Text("x"), Num(NAN)}), "toISOString"); }), "RangeError: NoMessage");
    // A Date.prototype without a time value.
    EXPECT_EQ(Thrown([&] {
                  RValue r = Undef(), f;
                  JS_GetProperty(g_JSDatePrototype, &f, "toISOString");
                  // Date.prototype as this has no time value.
                  JS_CallValue(g_JSDatePrototype, &r, &f, 0, nullptr);
              }),
              "RangeError: NoMessage");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // Every year boundary in a wide range: the year of its first and last millisecond.
    for (double y = -271820; y < 275760; y += 997.3) {
        double t = Date_TimeFromYear(std::floor(y));
        ASSERT_EQ(Date_YearFromTime(t), std::floor(y));
        ASSERT_EQ(Date_YearFromTime(t - 1), std::floor(y) - 1);
    }
}

// --- String objects and methods -------------------------------------------------------------------

TEST_F(JSBuiltins, StringObjectsAndTheirIndexProperties) {
    const std::string smile = "\xF0\x9F\x98\x80";   // U+1F600
    // A code point outside the BMP counts as two UTF-16 units, so length is 2.
    RValue s = New("String", {Text(smile)});
    EXPECT_EQ(Prop(s, "length"), "#2");
    EXPECT_EQ(Prop(s, "0"), "\xED\xA0\xBD");   // the lone high surrogate, three bytes
    EXPECT_EQ(Prop(s, "1"), "\xED\xB8\x80");
    EXPECT_EQ(Prop(s, "2"), "undefined");
    RValue own;
    // Index properties are own properties that are enumerable only.
    JS_GetOwnProperty(s.pObj, &own, "1");
    EXPECT_EQ(own.flags, JS_ATTR_ENUMERABLE);
    RValue abc = New("String", {Text("abc")});
    EXPECT_EQ(Prop(abc, "1"), "b");
    EXPECT_EQ(Prop(abc, "3"), "undefined");
    // Only canonical index names are indexes, so "01", "-1", "1.0" and "+1" are not own
    // properties.
    for (const char* name : {"01", "-1", "1.0", "+1"}) {
        JS_GetOwnProperty(abc.pObj, &own, name);
        EXPECT_EQ(RValue_Kind(&own), VALUE_UNSET) << name;
    }
    EXPECT_EQ(Take(Call(abc, "toString")), "abc");
    // An index reads as enumerable only, so an assignment to it is refused.
    RValue five = Num(5);
    JS_PutProperty(abc.pObj, &five, "0", false);
    // The assignment of 5 to "0" is refused, so the character stays.
    EXPECT_EQ(Prop(abc, "0"), "a");
    EXPECT_EQ(Prop(abc, "2"), "c");
    RValue empty = New("String");
    EXPECT_EQ(Prop(empty, "length"), "#0");
    // With no argument the object holds an empty string value and length 0.
    EXPECT_EQ(Prop(empty, "[[PrimitiveValue]]"), "");
    RValue string = Global("String");
    RValue r = Undef();
    // String called as a function: no argument gives "" and 1.5 gives "1.5".
    static_cast<CScriptRef*>(string.pObj)->nativeFunction(r, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Take(r), "");
    RValue n = Num(1.5);
    r = Undef();
    static_cast<CScriptRef*>(string.pObj)->nativeFunction(r, nullptr, nullptr, 1, &n);
    EXPECT_EQ(Take(r), "1.5");
    // valueOf of String.prototype itself (class "[[String]]") is refused.
    EXPECT_EQ(Thrown([&] { Call(RValue_MakeObject(g_JSStringPrototype), "valueOf"); }), "TypeError: NoMessage");
    // fromCharCode: pairs, lone halves, a zero unit ending the text, units modulo 2^16.
    struct Row {
        std::vector<double> units;
        std::string want;
    } rows[] = {
        {{0xD83D, 0xDE00}, smile},
        {{0xD83D, 0x41}, "A"},
        {{0xD83D}, "\xED\xA0\xBD"},
        {{0xD83D, 0xD83D, 0xDE00}, smile},
        {{0xDE00, 0x41}, "\xED\xB8\x80" "A"},
        {{0x41, 0, 0x42}, "A"},
        {{0x10041}, "A"},
        {{0x7F}, "\x7F"},
        {{0x7FF}, "\xDF\xBF"},
        {{0xFFFF}, "\xEF\xBF\xBF"},
        {{0xE000, 0x41}, "\xEE\x80\x80" "A"},
        {{}, ""},
    };
    // A high half followed by anything but a low half is dropped (D83D then 41 gives "A"), while a
    // lone high half at the end or a lone low half is kept in its three-byte form. A unit of 0
    // ends the text, and 0x10041 is taken as 0x41.
    for (const Row& row : rows) {
        std::vector<RValue> args;
        for (double u : row.units) args.push_back(Num(u));
        EXPECT_EQ(Take(Call(string, "fromCharCode", args)), row.want) << row.units.size();
    }
}

TEST_F(JSBuiltins, StringMethodsCountUnitsMapCaseAndTrim) {
    const std::string smile = "\xF0\x9F\x98\x80";
    struct Row {
        std::string text;
        const char* method;
        std::vector<RValue> args;
        std::string want;
    };
    // Indexes count UTF-16 units, not bytes: in "a", "é", the smiley and "z", the z is at 1 + 1 +
    // 2 = 4. charCodeAt out of range reads 0, and localeCompare orders by code, so "a" comes after
    // "B" and "é" after "z".
    std::vector<Row> rows = {
        {"abc", "charAt", {Num(5)}, ""},
        {"abc", "charAt", {Num(1)}, "b"},
        {"abc", "charCodeAt", {Num(-1)}, "#0"},
        {smile, "charCodeAt", {Num(0)}, "#55357"},
        {smile, "charCodeAt", {Num(1)}, "#56832"},
        {smile, "charAt", {Num(0)}, "\xED\xA0\xBD"},
        {smile, "slice", {Num(0), Num(1)}, "\xED\xA0\xBD"},
        {smile, "slice", {Num(0), Num(2)}, smile},
        {"a\xC3\xA9" + smile + "z", "indexOf", {Text("z")}, "#4"},
        {"a\xC3\xA9" + smile + "z", "charAt", {Num(4)}, "z"},
        {"abXX", "lastIndexOf", {Text("abcd")}, "#-1"},
        {"aXbXc", "lastIndexOf", {Text("X")}, "#3"},
        {"abc", "lastIndexOf", {Text("a"), Num(-1)}, "#-1"},
        {"abc", "lastIndexOf", {Text("c"), Num(1)}, "#-1"},
        {"abc", "lastIndexOf", {Text("a"), Num(NAN)}, "#0"},
        {"abc", "indexOf", {Text(""), Num(10)}, "#3"},
        {"abc", "indexOf", {Text("c"), Num(-5)}, "#2"},
        {"abc", "indexOf", {Text("bcd")}, "#-1"},
        {"abc", "slice", {Num(-2)}, "bc"},
        {"abc", "slice", {Num(2), Num(1)}, ""},
        {"abc", "substring", {Num(2), Num(0)}, "ab"},
        {"abc", "substring", {Num(-1), Num(99)}, "abc"},
        {"abc", "slice", {Num(0), Num(INFINITY)}, "abc"},
        {"a", "localeCompare", {Text("B")}, "#1"},
        {"ab", "localeCompare", {Text("abc")}, "#-1"},
        {"ab", "localeCompare", {Text("ab")}, "#0"},
        {"\xC3\xA9", "localeCompare", {Text("z")}, "#1"},
        {"x", "concat", {Num(1), RValue{}}, "x1null"},
        {"x", "concat", {}, "x"},
        {"\xC4\xB0", "toLowerCase", {}, "i"},   // U+0130: the simple mapping
        {"\xC3\x9F", "toUpperCase", {}, "\xC3\x9F"},   // U+00DF has no one-to-one upper case
        {"\xCE\xA3\xCE\xA3", "toLowerCase", {}, "\xCF\x83\xCF\x83"},   // Σ lowers to σ everywhere
        {"\xD0\xB4\xD0\xB0", "toUpperCase", {}, "\xD0\x94\xD0\x90"},   // Cyrillic
        {"\xF0\x90\x90\xA8", "toUpperCase", {}, "\xF0\x90\x90\x80"},   // U+10428 (Deseret)
        {"Mixed Case 1", "toUpperCase", {}, "MIXED CASE 1"},
        {"", "toLowerCase", {}, ""},
        {"  a b \xE2\x80\xA8", "trim", {}, "a b"},
        {"\x0B" "a\x0B", "trim", {}, "\x0B" "a\x0B"},
        {"\xEF\xBB\xBF" "a ", "trim", {}, "\xEF\xBB\xBF" "a"},
        {"\xC2\xA0\t\n\f\r a", "trim", {}, "a"},
        {" \t ", "trim", {}, ""},
    };
    // Turns the RValue{} of the concat row (index 27) into null, giving "x1null"; the index must
    // follow the row order above.
    rows[27].args[1].v64 = 0, rows[27].args[1].flags = 0, rows[27].args[1].kind = VALUE_NULL;
    // Each text is wrapped as a String object by Call before the method is looked up. trim removes
    // spaces, tabs, line breaks, NBSP and U+2028, but per the table it keeps a vertical tab and a
    // leading byte-order mark.
    for (Row& r : rows) EXPECT_EQ(Take(Call(Text(r.text), r.method, r.args)), r.want) << r.text << "." << r.method;
    // The locale variants are stubs that throw the unimplemented ReferenceError.
    for (const char* stub : {"toLocaleLowerCase", "toLocaleUpperCase"})
        EXPECT_EQ(Thrown([&] { Call(Text("a"), stub); }), "ReferenceError: unimplemented function") << stub;
}

// --- RegExp ---------------------------------------------------------------------------------------

TEST_F(JSBuiltins, RegExpConstructionExecTestAndToString) {
    // A repeated or unknown flag is a SyntaxError.
    for (const char* bad : {"gg", "x", "gig"})
        EXPECT_EQ(Thrown([&] { New("RegExp", {Text("a"), Text(bad)}); }), "SyntaxError: malformed flags in RegExp") << bad;
    RValue mig = New("RegExp", {Text("a/b"), Text("mig")});
    // The source is shown as given, slash included, with the flags in the order g, i, m.
    EXPECT_EQ(Take(Call(mig, "toString")), "/a/b/gim");
    RValue ag = New("RegExp", {Text("a"), Text("g")});
    // A RegExp passed as the pattern takes no flags argument; without one it is copied with its
    // source and flags.
    EXPECT_EQ(Thrown([&] { New("RegExp", {ag, Text("i")}); }), "TypeError: flags is not undefined at RegExp construction");
    RValue copy = New("RegExp", {ag});
    EXPECT_EQ(Prop(copy, "source"), "a");
    EXPECT_EQ(Prop(copy, "global"), "true");
    EXPECT_EQ(Prop(copy, "ignoreCase"), "false");
    // The compile error is the library's own text.
    int code = 0;
    PCRE2_SIZE offset = 0;
    // The same pattern compiled by PCRE2 directly gives the error code whose message the
    // constructor must throw.
    EXPECT_EQ(pcre2_compile(reinterpret_cast<PCRE2_SPTR>("("), 1, 0, &code, &offset, nullptr), nullptr);
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(code, message, sizeof message);
    EXPECT_EQ(Thrown([&] { New("RegExp", {Text("(")}); }), std::string("SyntaxError: ") + reinterpret_cast<char*>(message));
    EXPECT_EQ(Take(Call(New("RegExp", {Text("]")}), "test", {Text("a]")})), "true");   // a lone "]" is a literal

    RValue b = New("RegExp", {Text("b")});
    // The exec result holds the match as element 0, with index and input properties.
    RValue m = Call(b, "exec", {Text("abc")});
    EXPECT_EQ(Join(m), "b");
    EXPECT_EQ(Prop(m, "index"), "#1");
    EXPECT_EQ(Prop(m, "input"), "abc");
    EXPECT_EQ(Prop(b, "lastIndex"), "#2");   // set although not global
    EXPECT_EQ(Take(Call(b, "exec", {Text("xyz")})), "null");
    // A failed exec sets lastIndex back to 0.
    EXPECT_EQ(Prop(b, "lastIndex"), "#0");

    RValue opt = New("RegExp", {Text("(x)?b")});
    m = Call(opt, "exec", {Text("b")});
    // A group that did not take part reads as undefined, but the array still has an element for
    // it.
    EXPECT_EQ(Prop(m, "length"), "#2");
    EXPECT_EQ(Element(m, 1), "undefined");
    RValue mid = New("RegExp", {Text("(x)?(b)")});
    EXPECT_EQ(Join(Call(mid, "exec", {Text("b")})), "b||b");   // an unset group in the middle is ""

    RValue px = New("RegExp", {Text("(\\d+)px"), Text("g")});
    m = Call(px, "exec", {Text("10px 20px")});
    // Each global exec starts at lastIndex and sets it to the end of the match: 4 after "10px",
    // then a match at 5, then null at the end.
    EXPECT_EQ(Join(m), "10px|10");
    EXPECT_EQ(Prop(px, "lastIndex"), "#4");
    m = Call(px, "exec", {Text("10px 20px")});
    EXPECT_EQ(Join(m), "20px|20");
    EXPECT_EQ(Prop(m, "index"), "#5");
    EXPECT_EQ(Take(Call(px, "exec", {Text("10px 20px")})), "null");
    // test leaves lastIndex alone; a lastIndex past the text matches nothing.
    RValue far = Num(50);
    JS_PutProperty(px.pObj, &far, "lastIndex", false);
    EXPECT_EQ(Take(Call(px, "test", {Text("10px")})), "false");
    EXPECT_EQ(Prop(px, "lastIndex"), "#50");
    RValue i = New("RegExp", {Text("^B"), Text("im")});
    // Case-insensitive and multi-line, so ^B matches the b that starts the second line.
    EXPECT_EQ(Take(Call(i, "test", {Text("a\nb")})), "true");
    // Byte offsets: "é" takes two bytes.
    EXPECT_EQ(Prop(Call(New("RegExp", {Text("x")}), "exec", {Text("\xC3\xA9x")}), "index"), "#2");
    // exec on RegExp.prototype: no compiled pattern.
    console_.text.clear();
    // The prototype has no compiled pattern: exec returns null and prints the PCRE_ERROR_NULL
    // line.
    EXPECT_EQ(Take(Call(RValue_MakeObject(g_JSRegExpPrototype), "exec", {Text("a")})), "null");
    EXPECT_EQ(console_.text, "PCRE_ERROR_NULL error\n");
    // The methods refuse any other this.
    for (const char* name : {"toString", "exec", "test"}) {
        RValue f;
        JS_GetProperty(g_JSRegExpPrototype, &f, name);
        EXPECT_EQ(Thrown([&] {
                      RValue r = Undef();
                      // Each of the three methods refuses Object.prototype as this.
                      JS_CallValue(g_JSObjectPrototype, &r, &f, 0, nullptr);
                  }),
                  "TypeError: NoMessage")
            << name;
    }
}

TEST_F(JSBuiltins, MatchersAreBoundedAndAFailedSearchIsOneSearch) {
    // \G anchors at the start offset: the retry one byte on still finds "b".
    RValue g = New("RegExp", {Text("a|\\Gb")});
    EXPECT_EQ(Prop(Call(g, "exec", {Text("xb")}), "index"), "#1");
    // JS_PatternUsesG counts backslashes: \G is found when an odd run of them precedes the G, so
    // an escaped backslash followed by G is not.
    EXPECT_TRUE(JS_PatternUsesG("\\G"));
    EXPECT_FALSE(JS_PatternUsesG("\\\\G"));
    EXPECT_TRUE(JS_PatternUsesG("a\\\\\\G"));
    // (a|b)*c over 100,000 bytes matches the whole text (the old library ran out of C stack).
    std::string ab;
    for (int i = 0; i < 50000; ++i) ab += "ab";
    ab += "c";
    RValue deep = New("RegExp", {Text("(a|b)*c")});
    RValue m = Call(deep, "exec", {Text(ab)});
    // The match covers all 100,001 bytes.
    EXPECT_EQ(Element(m, 0).size(), ab.size());
    // (a+)+$ over 40 "a" and "!": the match limit ends it with one line and no match.
    const std::string bad = std::string(40, 'a') + "!";
    RValue catastrophic = New("RegExp", {Text("(a+)+$")});
    console_.text.clear();
    auto started = std::chrono::steady_clock::now();
    // The match limit ends exec with null, one console line and lastIndex 0. search then gives -1
    // and split returns the whole text as its only element; the console line of each is compared
    // exactly.
    EXPECT_EQ(Take(Call(catastrophic, "exec", {Text(bad)})), "null");
    EXPECT_EQ(console_.text, "unkown error\n");
    EXPECT_EQ(Prop(catastrophic, "lastIndex"), "#0");
    console_.text.clear();
    EXPECT_EQ(Take(Call(Text(bad), "search", {catastrophic})), "#-1");
    EXPECT_EQ(console_.text, "unknown error\n");
    console_.text.clear();
    EXPECT_EQ(Join(Call(Text(bad), "split", {catastrophic})), bad);
    EXPECT_EQ(console_.text, "unkown error\n");
    // The three calls together must stay under 30 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    // Huge repeat counts are refused by the compiler (a SyntaxError), or run inside the limits.
    for (const char* huge : {"a{99999}", "(?:(?:a{1000}){1000}){1000}"})
        EXPECT_EQ(Thrown([&] { New("RegExp", {Text(huge)}); }).rfind("SyntaxError: ", 0), 0u) << huge;
    console_.text.clear();
    // This pattern compiles but hits the limit, so search gives -1 with one console line.
    EXPECT_EQ(Take(Call(Text(std::string(5000, 'a') + "!"), "search", {New("RegExp", {Text("(?:a{1,3000}){1,3000}$")})})),
              "#-1");
    EXPECT_EQ(console_.text, "unknown error\n");
    // A megabyte without a match is one search, not a million.
    // (The String object of the text is made first: its million index names are not the search's.)
    RValue mb = Text(std::string(1 << 20, 'x')), wrapped = RValue_MakeUnset();
    ASSERT_EQ(F_JS_ToObject(&wrapped, &mb), 0);
    RValue y = New("RegExp", {Text("y")}), found = Undef();
    started = std::chrono::steady_clock::now();
    // Only the search is timed; it is called directly with the wrapper as self.
    JS_String_Search(found, reinterpret_cast<CInstance*>(wrapped.pObj), nullptr, 1, &y);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(Show(found), "#-1");
    RValue_Free(&mb);
}

// --- The pattern methods --------------------------------------------------------------------------

TEST_F(JSBuiltins, MatchReplaceSearchAndSplit) {
    // A RegExp with or without flags.
    auto re = [&](const char* p, const char* f = nullptr) {
        return f ? New("RegExp", {Text(p), Text(f)}) : New("RegExp", {Text(p)});
    };
    std::string twelve;
    // Twelve groups, (a) to (l), so $12 names group 12.
    for (char c = 'a'; c < 'm'; ++c) twelve += std::string("(") + c + ")";
    struct Row {
        std::string text;
        const char* method;
        std::vector<RValue> args;
        std::string want;
    };
    // A text pattern replaces its first match only, and an empty one matches at 0. In the
    // replacement, $& is the match, $` the text before it, $' the text after it and $$ one $. With
    // a text pattern, $1 stays as written and so does a trailing $, so "[$&$`$'$$$1$" gives
    // "[bac$$1$".
    std::vector<Row> rows = {
        {"abc", "replace", {Text("b"), Text("x")}, "axc"},
        {"abc", "replace", {Text(""), Text("x")}, "xabc"},
        {"abc", "replace", {Text("z"), Text("x")}, "abc"},
        {"abc", "replace", {Text("b"), Text("[$&$`$'$$$1$")}, "a[bac$$1$c"},
        {"aaa", "replace", {re("a", "g"), Text("b")}, "bbb"},
        {"aaa", "replace", {re("x", "g"), Text("b")}, "aaa"},
        {"aaa", "replace", {re("(a)(a)"), Text("$2$1$$")}, "aa$a"},
        {"abc", "replace", {re("b"), Text("[$&][$`][$'][$0]$")}, "a[b][a][c][b]$c"},
        {"abcdefghijkl", "replace", {re(twelve.c_str()), Text("$12")}, "l"},
        {"ab", "replace", {re("(a)(b)"), Text("$12")}, "a2"},
        {"ab", "replace", {re("(a)(b)"), Text("$3$x")}, "$x"},
        {"abc", "replace", {re("", "g"), Text("-")}, "-a-b-c-"},
        {"abc", "search", {re("c")}, "#2"},
        {"\xC3\xA9x", "search", {re("x")}, "#2"},
        {"abc", "search", {Text("b")}, "#1"},
        {"abc", "search", {Text("z")}, "#-1"},
        {"abab", "match", {re("a", "g")}, "[Array]"},
        {"abab", "match", {re("z", "g")}, "null"},
        {"a,b,c", "split", {Text(",")}, "[Array]"},
    };
    // With a RegExp, $0 is the match; $12 with only two groups is $1 followed by "2"; a group past
    // the last, such as $3, gives nothing. search reports byte offsets, so the x after "é" is at
    // 2.
    for (Row& r : rows) EXPECT_EQ(Take(Call(Text(r.text), r.method, r.args)), r.want) << r.text << "." << r.method;

    EXPECT_EQ(Join(Call(Text("abab"), "match", {re("a", "g")})), "a|a");
    // An empty global pattern matches at each of the four positions of "abc", giving four empty
    // elements.
    EXPECT_EQ(Join(Call(Text("abc"), "match", {re("", "g")})), "|||");
    // Without g, match returns the exec result, with index and input.
    RValue one = Call(Text("abab"), "match", {re("b")});
    EXPECT_EQ(Join(one), "b");
    EXPECT_EQ(Prop(one, "index"), "#1");
    EXPECT_EQ(Prop(one, "input"), "abab");
    // A global replace records 100 matches; the rest stay.
    const std::string a150(150, 'a');
    EXPECT_EQ(Take(Call(Text(a150), "replace", {re("a", "g"), Text("b")})), std::string(100, 'b') + std::string(50, 'a'));

    struct Split {
        std::string text;
        std::vector<RValue> args;
        std::string want;
    };
    // A limit cuts the result and 0 gives none; no separator, or an undefined one, returns the
    // whole text as the single element, limit or not. An empty separator splits per byte, so "é"
    // becomes its two bytes. A RegExp's groups are added between the parts, and the limit counts
    // them.
    std::vector<Split> splits;
    splits.push_back({"a,b,c", {Text(",")}, "a|b|c"});
    splits.push_back({"a,b,c", {Text(","), Num(2)}, "a|b"});
    splits.push_back({"a,b,c", {Text(","), Num(0)}, ""});
    splits.push_back({"a,b,c", {Text(","), Num(4294967295.0)}, "a|b|c"});   // 2^31 and up never limit
    splits.push_back({"a,b,c", {}, "a,b,c"});
    splits.push_back({"a,b,c", {Undef(), Num(0)}, "a,b,c"});
    splits.push_back({"", {Text(",")}, ""});   // one empty text
    splits.push_back({"", {Text("")}, "<empty>"});
    splits.push_back({"ab", {Text("")}, "a|b"});
    splits.push_back({"\xC3\xA9", {Text("")}, "\xC3|\xA9"});
    splits.push_back({",a,,b,", {Text(",")}, "|a||b|"});
    splits.push_back({"a1b22c", {re("\\d+")}, "a|b|c"});
    splits.push_back({"a1b22c", {re("(\\d)+")}, "a|1|b|2|c"});
    splits.push_back({"a1b22c", {re("(\\d)+"), Num(2)}, "a|1"});
    splits.push_back({"ab", {re("")}, "a|b"});
    splits.push_back({"", {re("")}, "<empty>"});
    splits.push_back({"", {re("x")}, ""});
    for (Split& s : splits) {
        RValue r = Call(Text(s.text), "split", s.args);
        RValue length;
        JS_GetProperty(r.pObj, &length, "length");
        // "<empty>" marks a result without elements, so it differs from a result holding one empty
        // element.
        std::string got = RValue_GetReal(&length) == 0 ? "<empty>" : Join(r);
        // A want of "" accepts both a result with no elements and one with a single empty element.
        if (s.want == "" && RValue_GetReal(&length) == 0) got = "";   // limit 0
        EXPECT_EQ(got, s.want) << s.text;
    }
}

// Native replacer: joins the script texts of its arguments with commas inside angle brackets and
// stores that as the result, freeing whatever the result held before.
void ReturnsSeven(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string seen;
    for (int i = 0; i < argc; ++i) {
        RValue t = RValue_MakeUnset();
        F_JS_ToString(&t, &args[i]);
        seen += std::string(i ? "," : "") + RValue_GetCString(&t);
        RValue_Free(&t);
    }
    RValue_Free(&result);
    result = RValue_MakeUnset();
    RValue_CreateString(&result, ("<" + seen + ">").c_str());
}
// Native replacer that returns the number 1.5.
void ReturnsHalf(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result = RValue_MakeReal(1.5);
}

TEST_F(JSBuiltins, ReplaceWithFunctionsAndLongTexts) {
    RValue f = RValue_MakeObject(JS_CreateNativeFunction(ReturnsSeven, 0, false));
    // A text pattern passes the match, its offset and the whole text: "b", 1, "abc".
    EXPECT_EQ(Take(Call(Text("abc"), "replace", {Text("b"), f})), "a<b,1,abc>c");
    // With a RegExp the groups follow the match, so each global match passes "b", "b", its offset
    // and the text.
    EXPECT_EQ(Take(Call(Text("abcb"), "replace", {New("RegExp", {Text("(b)"), Text("g")}), f})),
              "a<b,b,1,abcb>c<b,b,3,abcb>");
    RValue half = RValue_MakeObject(JS_CreateNativeFunction(ReturnsHalf, 0, false));
    // The returned number is put in as the text "1.50".
    EXPECT_EQ(Take(Call(Text("abc"), "replace", {Text("b"), half})), "a1.50c");
    // A text replace over 100,000 bytes gives the whole result (the old block held 32,768).
    std::string big(100000, 'x');
    // A single y halfway through; its replacement must leave every x on both sides.
    big[50000] = 'y';
    std::string want = big;
    want.replace(50000, 1, "[y]");
    EXPECT_EQ(Take(Call(Text(big), "replace", {Text("y"), Text("[$&]")})), want);
}

// --- JSON -----------------------------------------------------------------------------------------

TEST_F(JSBuiltins, JsonParseAndStringify) {
    RValue json = Global("JSON");
    RValue v = Call(json, "parse", {Text("{\"a\":[1,2],\"b\":\"x\",\"c\":true,\"d\":null}")});
    ASSERT_EQ(RValue_Kind(&v), VALUE_OBJECT);
    RValue a;
    JS_GetProperty(v.pObj, &a, "a");
    EXPECT_EQ(Join(a), "#1|#2");
    EXPECT_EQ(Prop(v, "b"), "x");
    // true is stored as 1 and null as undefined, as the "#1" and "undefined" show.
    EXPECT_EQ(Prop(v, "c"), "#1");
    EXPECT_EQ(Prop(v, "d"), "undefined");
    RValue own;
    JS_GetOwnProperty(v.pObj, &own, "b");
    // Properties of a parsed object get every attribute, and array elements are stored slots.
    EXPECT_EQ(own.flags, JS_ATTR_ALL);
    EXPECT_EQ(JS_ElementsOf(a.pObj)->slots[0].flags, JS_ELEMENT_STORED);
    struct Row {
        const char* text;
        const char* want;
    } rows[] = {
        {"12", "#12"},       {"true", "#1"},  {"false", "#0"},   {"null", "undefined"}, {" 7 ", "#7"},
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"}, {"-1.5e3", "#-1500"}, {"[]", "[Array]"},
    };
    for (const Row& r : rows) EXPECT_EQ(Take(Call(json, "parse", {Text(r.text)})), r.want) << r.text;
    struct Bad {
        const char* text;
        const char* want;
    } bad[] = {
        {"[1] x", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 4 of input"},
        {"[1 2]", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 3 of input"},
        {"[1,]", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 3 of input"},
        {"{\"a\":1,}", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 7 of input"},
        {"{", "SyntaxError: JSON.parse - error parsing input data"},
        {"", "SyntaxError: JSON.parse - error parsing input data"},
    };
    // pos is the offset of the first character that does not fit; in {"a":1,} that is the } at 7.
    for (const Bad& b : bad) EXPECT_EQ(Thrown([&] { Call(json, "parse", {Text(b.text)}); }), b.want) << b.text;
    // Nesting: 64 levels parse, 65 are refused.
    EXPECT_EQ(Take(Call(json, "parse", {Text(std::string(64, '[') + std::string(64, ']'))})), "[Array]");
    EXPECT_NE(Thrown([&] { Call(json, "parse", {Text(std::string(65, '[') + std::string(65, ']'))}); }).find("SyntaxError"),
              std::string::npos);
    // 100,000 unclosed brackets are refused too.
    EXPECT_NE(Thrown([&] { Call(json, "parse", {Text(std::string(100000, '['))}); }).find("SyntaxError"),
              std::string::npos);

    // No argument and undefined both give "null".
    EXPECT_EQ(Take(Call(json, "stringify")), "null");
    EXPECT_EQ(Take(Call(json, "stringify", {Undef()})), "null");
    RValue nul = RValue{};
    // A null RValue set field by field.
    nul.v64 = 0, nul.flags = 0, nul.kind = VALUE_NULL;
    EXPECT_EQ(Take(Call(json, "stringify", {nul})), "null");
    // Numbers print with six decimals, so 0.5 is "0.500000".
    EXPECT_EQ(Take(Call(json, "stringify", {Num(0.5)})), "0.500000");
    // Quotes inside texts are escaped.
    EXPECT_EQ(Take(Call(json, "stringify", {Text("a\"b")})), "\"a\\\"b\"");
    // The parsed object stringifies with its "b" key.
    std::string text = Take(Call(json, "stringify", {v}));
    EXPECT_NE(text.find("\"b\""), std::string::npos) << text;
}

}  // namespace

}  // namespace ZK_UNITY_ID
