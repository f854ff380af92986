// Answers questions about number texts with the runner's own code, for the peer checks that compare
// it with Python's standard library: <op> <file>. Each input line gives one answer line.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/MemoryManager.h"

#include "Code/Code_GC.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Runner/Runner_Globals.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Array_Proto.h"
#include "javascript/JS_Main.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Date.h"
#include "javascript/JS_Json.h"
#include "javascript/JS_String.h"
#include "javascript/JS_Number.h"
#include "javascript/JS_Sort.h"
#include "javascript/JS_Text.h"

namespace {
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}
double FromBits(const std::string& hex) {
    uint64_t bits = std::stoull(hex, nullptr, 16);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
std::string ToHex(const void* data, size_t size) {
    std::string hex;
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", static_cast<const unsigned char*>(data)[i]);
        hex += two;
    }
    return hex;
}

int CompareRecording(void* context, const RValue* a, const RValue* b) {
    auto* out = static_cast<std::string*>(context);
    *out += std::to_string(static_cast<long long>(a->val)) + " " + std::to_string(static_cast<long long>(b->val)) + "\n";
    return a->val < b->val ? -1 : a->val > b->val ? 1 : 0;
}
// A script comparator: prints the pair it is given and answers their difference.
void PrintingComparator(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    long long a = argc > 0 ? static_cast<long long>(args[0].val) : 0, b = argc > 1 ? static_cast<long long>(args[1].val) : 0;
    std::printf("%lld %lld\n", a, b);
    result = RValue_MakeReal(static_cast<double>(a - b));
}

// Array.prototype.sort of each line's numbers with the printing comparator: its calls, then the
// sorted numbers.
void ArraySorts(std::ifstream& in) {
    RunWide_Init();
    g_ScriptObjectsInUse = true;
    VariableName_GetSlot(false, "firstInstanceVariable");
    VariableName_GetSlot(false, "secondInstanceVariable");
    GlobalObject_Create(0);
    JS_InitPrototypes();
    RValue comparator = RValue_MakeObject(JS_CreateNativeFunction(PrintingComparator, 2, false));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<RValue> values;
        for (size_t at = 0; at < line.size();) {
            size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            values.push_back(RValue_MakeReal(std::stod(line.substr(at, end - at))));
            at = end + 1;
        }
        RValue array, result = RValue_MakeUndefined();
        JS_NewArray(array, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        JS_Array_Sort(result, reinterpret_cast<CInstance*>(array.pObj), nullptr, 1, &comparator);
        ZKObjectBase* elements = JS_ElementsOf(array.pObj);
        std::printf("sorted");
        for (int32_t i = 0; i < elements->slotCount; ++i) std::printf(" %lld", static_cast<long long>(elements->slots[i].val));
        std::printf("\n");
    }
    GC_Shutdown();
    g_ScriptObjectsInUse = false;
    RunWide_Release();
}

// The canonical text of a script value for the built-ins' peer: numbers "%.17g", texts as "s" and
// their hex bytes, undefined "u", Arrays "[" elements "]" and objects "{" hex name "=" value "}",
// each element or member followed by its attribute bits; members sorted by their hex names.
std::string Dump(const RValue* v) {
    char buf[64];
    switch (RValue_Kind(v)) {
    case VALUE_REAL: std::snprintf(buf, sizeof buf, "%.17g", v->val); return buf;
    case VALUE_STRING: return "s" + ToHex(RValue_GetCString(v), std::strlen(RValue_GetCString(v)));
    case VALUE_UNDEFINED: return "u";
    case VALUE_OBJECT: {
        ZKObjectBase* o = v->pObj;
        std::string out;
        if (ZKObjectBase* elements = JS_ElementsOf(o)) {
            out = "[";
            for (int32_t i = 0; i < elements->slotCount; ++i)
                out += Dump(&elements->slots[i]) + "/" + std::to_string(elements->slots[i].flags) + ",";
            return out + "]";
        }
        std::vector<JSMember> members;
        JS_ObjectToJson(o, &members);
        // Members by name: their order is the property enumeration's, not JSON's.
        std::vector<std::string> parts;
        for (const JSMember& m : members) {
            RValue own;
            JS_GetOwnProperty(o, &own, m.name);
            parts.push_back(ToHex(m.name, std::strlen(m.name)) + "=" + Dump(m.value) + "/" + std::to_string(own.flags) + ",");
        }
        std::sort(parts.begin(), parts.end());
        out = "{";
        for (const std::string& p : parts) out += p;
        return out + "}";
    }
    default: return "?";
    }
}

// Calls this.name(args) with the method found on this object's prototypes.
RValue CallMethod(RValue self, const char* name, std::vector<RValue> args) {
    RValue object = RValue_MakeUnset();
    F_JS_ToObject(&object, &self);
    RValue function, result = RValue_MakeUndefined();
    JS_GetProperty(object.pObj, &function, name);
    JS_CallValue(object.pObj, &result, &function, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) RValue_Free(&a);
    return result;
}

std::string TextOf(RValue v) {
    std::string out;
    if (RValue_Kind(&v) == VALUE_STRING) out = "s" + ToHex(RValue_GetCString(&v), std::strlen(RValue_GetCString(&v)));
    else out = Dump(&v);
    RValue_Free(&v);
    return out;
}

RValue TextValue(const std::string& text) {
    RValue v = RValue_MakeUnset();
    RValue_CreateString(&v, text.c_str());
    return v;
}

// The built-ins' questions, one per line: "<question> <words...>".
void Builtins(std::ifstream& in) {
    RunWide_Init();
    g_ScriptObjectsInUse = true;
    VariableName_GetSlot(false, "firstInstanceVariable");
    VariableName_GetSlot(false, "secondInstanceVariable");
    GlobalObject_Create(0);
    JS_InitPrototypes();
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> w;
        for (size_t at = 0; at <= line.size();) {
            size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            w.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        const std::string& q = w[0];
        if (q == "toFixed" || q == "toExponential" || q == "toPrecision") {
            // A number by its bits and a digit count: the method's text.
            std::printf("%s\n", TextOf(CallMethod(RValue_MakeReal(FromBits(w[1])), q.c_str(), {RValue_MakeReal(std::stod(w[2]))})).c_str());
        } else if (q == "makeday") {
            std::printf("%.17g\n", Date_MakeDay(std::stod(w[1]), std::stod(w[2]), std::stod(w[3])));
        } else if (q == "timefromyear") {
            std::printf("%.17g\n", Date_TimeFromYear(std::stod(w[1])));
        } else if (q == "yearfromtime") {
            std::printf("%.17g %d %d\n", Date_YearFromTime(std::stod(w[1])), Date_MonthFromTime(std::stod(w[1])),
                        Date_DateFromTime(std::stod(w[1])));
        } else if (q == "fromcharcode") {
            std::vector<RValue> units;
            for (size_t i = 1; i < w.size(); ++i)
                if (!w[i].empty()) units.push_back(RValue_MakeReal(std::stod(w[i])));
            RValue string, fromCharCode;
            JS_GetProperty(g_pGlobal, &string, "String");
            JS_GetProperty(string.pObj, &fromCharCode, "fromCharCode");
            RValue result = RValue_MakeUndefined();
            JS_CallValue(string.pObj, &result, &fromCharCode, static_cast<int>(units.size()), units.data());
            std::printf("%s\n", TextOf(result).c_str());
        } else if (q == "string") {
            // A text in hex, a method and its arguments (numbers, or "s" and hex for texts).
            std::vector<RValue> args;
            for (size_t i = 3; i < w.size(); ++i)
                args.push_back(w[i][0] == 's' ? TextValue(FromHex(w[i].substr(1))) : RValue_MakeReal(std::stod(w[i])));
            RValue self = TextValue(FromHex(w[1]));
            std::printf("%s\n", TextOf(CallMethod(self, w[2].c_str(), args)).c_str());
            RValue_Free(&self);
        } else if (q == "jsonparse" || q == "jsonstringify") {
            RValue json;
            JS_GetProperty(g_pGlobal, &json, "JSON");
            RValue parsed = CallMethod(json, "parse", {TextValue(FromHex(w[1]))});
            if (q == "jsonparse") {
                std::printf("%s\n", Dump(&parsed).c_str());
                RValue_Free(&parsed);
            } else std::printf("%s\n", TextOf(CallMethod(json, "stringify", {parsed})).c_str());
        } else {
            std::printf("?\n");
        }
        std::fflush(stdout);
    }
    GC_Shutdown();
    g_ScriptObjectsInUse = false;
    RunWide_Release();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string op = argv[1];
    if (op == "space") {
        // One character per code point: 1 for white space.
        for (int32_t c = 0; c <= 0x10FFFF; ++c) std::fputc(JS_IsWhiteSpace(c) ? '1' : '0', stdout);
        return 0;
    }
    if (argc < 3) return 2;
    std::ifstream in(argv[2]);
    if (op == "arraysort") {
        ArraySorts(in);
        return 0;
    }
    if (op == "builtins") {
        Builtins(in);
        return 0;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (op == "digits") {
            // The shortest digits and point position of a double given by its bits.
            JSDigits d;
            JS_ShortestDigits(FromBits(line), &d);
            std::printf("%s %d\n", d.digits, d.position);
        } else if (op == "format") {
            char buf[256];
            const char* end = JS_FormatDouble(buf, FromBits(line), sizeof buf);
            std::printf("%s\n", end ? buf : "<null>");
        } else if (op == "tonumber") {
            // A text given as hex UTF-8 bytes; the number's bits.
            double d = JS_StringToNumber(FromHex(line).c_str());
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            if (d != d) bits = 0x7FF8000000000000ull;   // every NaN alike
            std::printf("%016" PRIx64 "\n", bits);
        } else if (op == "utf16") {
            // UTF-8 bytes in hex: the UTF-16 units, little-endian, in hex.
            C_UTF16String units(FromHex(line).c_str());
            std::printf("%s\n", ToHex(units.units, 2 * static_cast<size_t>(units.length)).c_str());
        } else if (op == "utf16back") {
            // UTF-16 units (little-endian hex): the UTF-8 text of the whole range, in hex.
            std::string bytes = FromHex(line);
            C_UTF16String units("");
            MM_Free(units.units);
            units.length = static_cast<int32_t>(bytes.size() / 2);
            units.units = static_cast<uint16_t*>(MM_Alloc(bytes.size() + 2));
            std::memcpy(units.units, bytes.data(), bytes.size());
            RValue out;
            C_UTF16String_ToValue(&units, &out, 0, units.length);
            const char* text = RValue_GetCString(&out);
            std::printf("%s\n", ToHex(text, std::strlen(text)).c_str());
            RValue_Free(&out);
        } else if (op == "sort") {
            // Numbers separated by spaces: every comparison the sort makes, then the sorted numbers.
            std::vector<RValue> values;
            for (size_t at = 0; at < line.size();) {
                size_t end = line.find(' ', at);
                if (end == std::string::npos) end = line.size();
                values.push_back(RValue_MakeReal(std::stod(line.substr(at, end - at))));
                at = end + 1;
            }
            std::string calls;
            JS_SortValues(values.data(), 0, static_cast<int32_t>(values.size()) - 1, &calls, CompareRecording);
            std::fputs(calls.c_str(), stdout);
            std::printf("sorted");
            for (const RValue& v : values) std::printf(" %lld", static_cast<long long>(v.val));
            std::printf("\n");
        } else {
            return 2;
        }
    }
    return 0;
}
