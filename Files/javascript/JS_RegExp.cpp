// Implements JavaScript RegExp objects on PCRE2 with 8-bit code units, a width that must be
// defined before pcre2.h is included. Construction compiles the source with options taken from the
// g, i and m flags, tries JIT compilation, and stores the compiled code and a RegexState in the
// object's regex and regexStudy fields. Every match goes through JS_RegExp_Match, which uses one
// shared, limited match context and reruns without JIT when the JIT stack runs out;
// JS_RegExp_Search adds start-offset retries for \G patterns and logs errors. exec and test read
// lastIndex only for global regexps, and JS_RegexReleaseData frees what construction allocated.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "javascript/JS_RegExp.h"

#include <pcre2.h>

#include <cstring>
#include <string>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Services/Console.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Global.h"
#include "javascript/JS_Object.h"

// Set by JS_RegExp_Init; every constructed RegExp uses it as its prototype, and it is null before
// then.
ZKObjectBase* g_JSRegExpPrototype = nullptr;

namespace {
constexpr uint32_t kMethodFlags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;

// What a RegExp object keeps beside its compiled pattern (in the object's study field).
struct RegexState {
    // Sized for JS_REGEXP_PAIRS pairs and reused by every match on this object, so offsets must be
    // copied out before the next match.
    pcre2_match_data* matchData;
    // Set when the source contains an unescaped \G, which turns on JS_RegExp_Search's retry loop.
    bool usesG;
};

// The runtime's one match context with its limits, made on first use and kept for the process.
pcre2_match_context* MatchContext() {
    static pcre2_match_context* context = [] {
        pcre2_match_context* c = pcre2_match_context_create(nullptr);
        // Caps backtracking work so that a runaway pattern fails with an error instead of running
        // without bound.
        pcre2_set_match_limit(c, 10000000);
        pcre2_set_depth_limit(c, 1000000);
        // 64 * 1024 KiB is a 64 MiB heap limit.
        pcre2_set_heap_limit(c, 64 * 1024);   // in KiB
        // A JIT stack that starts at 32 KiB and may grow to 1 MiB; if it cannot be made, the JIT
        // keeps its small default stack.
        pcre2_jit_stack* stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
        if (stack) pcre2_jit_stack_assign(c, nullptr, stack);
        return c;
    }();
    return context;
}

// Maps a PCRE2 error code to the line written to the debug console; searchSpelling chooses between
// the two default texts.
const char* ErrorLine(int rc, bool searchSpelling) {
    switch (rc) {
    case PCRE2_ERROR_NOMEMORY: return "PCRE_ERROR_NOMEMORY error\n";
    case PCRE2_ERROR_INTERNAL: return "PCRE_ERROR_UNKNOWN_NODE error\n";
    case PCRE2_ERROR_BADMAGIC: return "PCRE_ERROR_BADMAGIC error\n";
    case PCRE2_ERROR_BADOPTION: return "PCRE_ERROR_BADOPTION error\n";
    case PCRE2_ERROR_NULL: return "PCRE_ERROR_NULL error\n";
    default: return searchSpelling ? "unknown error\n" : "unkown error\n";
    }
}

// A missing property reads as false.
bool Truth(ZKObjectBase* object, const char* name) {
    RValue v;
    JS_GetProperty(object, &v, name);
    bool b = RValue_Kind(&v) != VALUE_UNSET && ZKGetBool(&v, 0);
    return b;
}

// A property that is not text gives an empty source.
std::string SourceOf(ZKObjectBase* object) {
    RValue v;
    JS_GetProperty(object, &v, "source");
    const char* t = RValue_GetCString(&v);
    return t ? t : "";
}

ZKObjectBase* AsObject(CInstance* self) { return reinterpret_cast<ZKObjectBase*>(self); }

// The prototype also carries this className, so methods called on it pass this check; lacking
// regex data, matching then returns PCRE2_ERROR_NULL.
bool IsRegExpObject(const ZKObjectBase* o) { return o && o->className && std::strcmp(o->className, "RegExp") == 0; }

// A text argument of the match loop: 0 done, else the status (the TypeError thrown for 1).
int SubjectText(int argc, RValue* args, RValue* text) {
    *text = RValue_MakeUnset();
    // Status 2 is returned without a new throw.
    int status = F_JS_ToString(text, JS_Arg(argc, args, 0));
    if (status == 1) JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
    return status;
}
}  // namespace

bool JS_PatternUsesG(const char* pattern) {
    int backslashes = 0;
    for (const char* p = pattern; *p; ++p) {
        // An odd run of backslashes before G escapes it: in \G one backslash makes the count 1 and
        // this returns true, while in \\G the count 2 is even and the G is literal.
        if (*p == 'G' && (backslashes & 1)) return true;
        backslashes = *p == '\\' ? backslashes + 1 : 0;
    }
    return false;
}

bool JS_IsRegExp(const RValue* value) { return RValue_Kind(value) == VALUE_OBJECT && IsRegExpObject(value->pObj); }

// Gives 0 for an object with no compiled code.
int JS_RegExp_CaptureCount(ZKObjectBase* regexp) {
    uint32_t count = 0;
    if (regexp && regexp->regex)
        pcre2_pattern_info(static_cast<pcre2_code*>(regexp->regex), PCRE2_INFO_CAPTURECOUNT, &count);
    return static_cast<int>(count);
}

int JS_RegExp_Match(ZKObjectBase* regexp, const char* text, size_t length, size_t start, int64_t* ovector) {
    auto* code = regexp ? static_cast<pcre2_code*>(regexp->regex) : nullptr;
    auto* state = regexp ? static_cast<RegexState*>(regexp->regexStudy) : nullptr;
    if (!code || !state) return PCRE2_ERROR_NULL;
    auto subject = reinterpret_cast<PCRE2_SPTR>(text);
    // With options 0 the JIT code is used when JIT compilation succeeded.
    int rc = pcre2_match(code, subject, length, start, 0, state->matchData, MatchContext());
    // Only JIT stack exhaustion triggers the rerun through the interpreter; other errors are
    // returned as they are.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
        rc = pcre2_match(code, subject, length, start, PCRE2_NO_JIT, state->matchData, MatchContext());
    // A return of 0 also counts as a match: PCRE2 uses it when the match data has too few pairs.
    if (rc >= 0) {
        const PCRE2_SIZE* pairs = pcre2_get_ovector_pointer(state->matchData);
        // Copies exactly JS_REGEXP_PAIRS pairs, so ovector must hold 2 * JS_REGEXP_PAIRS entries;
        // unset offsets become -1.
        for (int i = 0; i < 2 * JS_REGEXP_PAIRS; ++i)
            ovector[i] = pairs[i] == PCRE2_UNSET ? -1 : static_cast<int64_t>(pairs[i]);
    }
    return rc;
}

int JS_RegExp_Search(ZKObjectBase* regexp, const char* text, size_t length, int64_t start, int64_t* ovector,
                     bool searchSpelling) {
    auto* state = regexp ? static_cast<RegexState*>(regexp->regexStudy) : nullptr;
    // PCRE2 itself tries every later start, so one no-match covers them all; only \G, which anchors
    // at the start offset, needs the byte-by-byte retry.
    const bool retry = state && state->usesG;
    // A negative start or one past length runs no attempt and gives no-match; start == length is
    // tried, so an empty match at the end can be found.
    for (; start >= 0 && static_cast<size_t>(start) <= length; ++start) {
        int rc = JS_RegExp_Match(regexp, text, length, static_cast<size_t>(start), ovector);
        if (rc >= 0) return rc;
        // Errors other than no-match end the search at once and are written to the console when
        // one exists.
        if (rc != PCRE2_ERROR_NOMATCH) {
            if (dbg_csol) dbg_csol->Output("%s", ErrorLine(rc, searchSpelling));
            return rc;
        }
        if (!retry) break;
    }
    return PCRE2_ERROR_NOMATCH;
}

void JS_RegExp_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_Free(&result);
    ZKObjectBase* object = JS_NewPlainObject(&result);
    object->className = "RegExp";
    object->prototype = g_JSRegExpPrototype;
    const RValue* pattern = JS_Arg(argc, args, 0);
    const RValue* flagsArg = JS_Arg(argc, args, 1);
    std::string source, flags;
    // Copying an existing RegExp takes its source and flags from its properties, not from its
    // compiled code.
    if (JS_IsRegExp(pattern)) {
        if (RValue_Kind(flagsArg) != VALUE_UNDEFINED)
            return JS_ThrowTypeError("flags is not undefined at RegExp construction");
        source = SourceOf(pattern->pObj);
        if (Truth(pattern->pObj, "global")) flags += 'g';
        if (Truth(pattern->pObj, "ignoreCase")) flags += 'i';
        if (Truth(pattern->pObj, "multiline")) flags += 'm';
    } else {
        RValue text = RValue_MakeUnset();
        // An undefined pattern leaves the source empty.
        if (RValue_Kind(pattern) != VALUE_UNDEFINED) {
            int status = F_JS_ToString(&text, pattern);
            if (status == 2) return;
            if (status == 1) return JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
            source = RValue_GetCString(&text) ? RValue_GetCString(&text) : "";
            RValue_Free(&text);
        }
        if (RValue_Kind(flagsArg) != VALUE_UNDEFINED) {
            int status = F_JS_ToString(&text, flagsArg);
            if (status == 2) return;
            if (status == 1) return JS_ThrowTypeError("Could not convert flags argument to a string in new RegExp");
            flags = RValue_GetCString(&text) ? RValue_GetCString(&text) : "";
            RValue_Free(&text);
        }
    }
    bool global = false, ignoreCase = false, multiline = false, malformed = false;
    for (char c : flags) {
        // Each flag may appear once: "gim" sets all three, while "gg" (second g already set) and
        // "gx" (x unknown) are malformed.
        bool* flag = c == 'g' ? &global : c == 'i' ? &ignoreCase : c == 'm' ? &multiline : nullptr;
        if (!flag || *flag) malformed = true;
        else *flag = true;
    }
    // Construction goes on with the flags read.
    if (malformed) JS_ThrowSyntaxError("malformed flags in RegExp");
    // The same base options apply to every pattern; i and m add caseless and multiline matching.
    uint32_t options = PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
    if (ignoreCase) options |= PCRE2_CASELESS;
    if (multiline) options |= PCRE2_MULTILINE;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &errorCode,
                                     &errorOffset, nullptr);
    // On a compile error the object is already in result but has no compiled code, and PCRE2's
    // message becomes the SyntaxError text.
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        return JS_ThrowSyntaxError("%s", reinterpret_cast<const char*>(message));
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);   // without JIT the interpreter runs
    // The match data is sized to JS_REGEXP_PAIRS, the count that JS_RegExp_Match copies out.
    auto* state = new RegexState{pcre2_match_data_create(JS_REGEXP_PAIRS, nullptr), JS_PatternUsesG(source.c_str())};
    object->regex = code;
    object->regexStudy = state;
    // source and the flag properties get no attributes; only lastIndex is writable.
    object->AddStringProperty("source", source.c_str(), 0);
    object->AddBoolProperty("global", global, 0);
    object->AddBoolProperty("ignoreCase", ignoreCase, 0);
    object->AddBoolProperty("multiline", multiline, 0);
    object->AddRealProperty("lastIndex", 0, JS_ATTR_WRITABLE);
}

void JS_RegExp_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // RegExp(x) without new also builds a new object.
    JS_RegExp_Construct(result, self, other, argc, args);
}

void JS_RegExp_Exec(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* regexp = AsObject(self);
    if (!IsRegExpObject(regexp)) return JS_ThrowTypeError("NoMessage");
    RValue subject;
    if (SubjectText(argc, args, &subject) != 0) return;
    const char* text = RValue_GetCString(&subject);
    if (!text) text = "";
    const size_t length = std::strlen(text);
    int64_t start = 0;
    // lastIndex is read only for global regexps; other regexps always search from 0.
    if (Truth(regexp, "global")) {
        RValue last;
        JS_GetProperty(regexp, &last, "lastIndex");
        start = ZKGetInt32(&last, 0);
    }
    int64_t ovector[2 * JS_REGEXP_PAIRS];
    int rc = JS_RegExp_Search(regexp, text, length, start, ovector);
    // No match and errors alike reset lastIndex to 0 and give null.
    if (rc < 0) {
        RValue zero = RValue_MakeReal(0);
        JS_PutProperty(regexp, &zero, "lastIndex", false);
        RValue_Free(&subject);
        RValue_Free(&result);
        result.v64 = 0;
        result.flags = 0;
        result.kind = VALUE_NULL;
        return;
    }
    // A return of 0 means every pair was filled, so all JS_REGEXP_PAIRS are treated as set.
    int pairs = rc == 0 ? JS_REGEXP_PAIRS : rc;
    // lastIndex becomes the end offset of the whole match, e.g. 2 after matching /b/ against
    // "abc".
    RValue end = RValue_MakeReal(static_cast<double>(ovector[1]));
    JS_PutProperty(regexp, &end, "lastIndex", true);
    const int groups = JS_RegExp_CaptureCount(regexp);
    RValue array = RValue_MakeUnset();
    // Element 0 holds the whole match, followed by one element per capture group.
    ZKObjectBase* a = JS_CreateArray(&array, static_cast<uint32_t>(groups + 1));
    OwnerStack_Push(a);
    a->AddRealProperty("index", static_cast<double>(ovector[0]), JS_ATTR_ALL);
    a->AddProperty("input", &subject, JS_ATTR_ALL);
    RValue count = RValue_MakeReal(groups + 1);
    JS_PutProperty(a, &count, "length", false);
    for (int j = 0; j <= groups; ++j) {
        RValue element = RValue_MakeUndefined();
        // Groups beyond the reported pairs or beyond JS_REGEXP_PAIRS stay undefined.
        if (j < pairs && j < JS_REGEXP_PAIRS) {
            element = RValue_MakeUnset();
            // A group that took no part in the match (offset -1) gives the empty string.
            if (ovector[2 * j] < 0) RValue_CreateString(&element, "");
            else RValue_CreateString(&element, std::string(text + ovector[2 * j], text + ovector[2 * j + 1]).c_str());
        }
        element.flags = JS_ATTR_ALL;
        RValue key = RValue_MakeReal(j);
        JS_ArraySetIndexed(&array, &key, &element);
        RValue_Free(&element);
    }
    OwnerStack_Pop();
    RValue_Free(&subject);
    RValue_Free(&result);
    result = array;
}

void JS_RegExp_Test(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* regexp = AsObject(self);
    if (!IsRegExpObject(regexp)) return JS_ThrowTypeError("NoMessage");
    RValue subject;
    if (SubjectText(argc, args, &subject) != 0) return;
    const char* text = RValue_GetCString(&subject);
    if (!text) text = "";
    int64_t start = 0;
    if (Truth(regexp, "global")) {
        RValue last;
        JS_GetProperty(regexp, &last, "lastIndex");
        start = ZKGetInt32(&last, 0);
    }
    int64_t ovector[2 * JS_REGEXP_PAIRS];
    // Runs the same search as exec and reports only whether it matched.
    int rc = JS_RegExp_Search(regexp, text, std::strlen(text), start, ovector);
    RValue_Free(&subject);
    JS_SetResultBool(result, rc >= 0);
}

void JS_RegExp_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* regexp = AsObject(self);
    if (!IsRegExpObject(regexp)) return JS_ThrowTypeError("NoMessage");
    // Flags follow in g, i, m order, e.g. source a+ with global and multiline gives "/a+/gm".
    std::string text = "/" + SourceOf(regexp) + "/";
    if (Truth(regexp, "global")) text += 'g';
    if (Truth(regexp, "ignoreCase")) text += 'i';
    if (Truth(regexp, "multiline")) text += 'm';
    JS_SetResultText(result, text.c_str());
}

void JS_RegExp_Init() {
    RValue prototypeValue;
    ZKObjectBase* prototype = JS_NewPlainObject(&prototypeValue);
    prototype->className = "RegExp";
    g_JSRegExpPrototype = prototype;
    JS_AddMethod(prototype, "toString", JS_RegExp_ToString, 0, kMethodFlags);
    JS_AddMethod(prototype, "exec", JS_RegExp_Exec, 1, kMethodFlags);
    JS_AddMethod(prototype, "test", JS_RegExp_Test, 1, kMethodFlags);
    // The constructor's declared length is 2, and new goes to JS_RegExp_Construct.
    CScriptRef* constructor = JS_CreateNativeFunction(JS_RegExp_Call, 2, false);
    constructor->construct = JS_RegExp_Construct;
    if (RValue* link = constructor->GetSlot(JS_SLOT_LINK)) {
        *link = RValue_MakeObject(prototype);
        link->flags = kMethodFlags;
    }
    // The prototype's constructor property gets no attributes.
    prototype->AddObjectProperty("constructor", constructor, 0);
    if (g_pGlobal) g_pGlobal->AddObjectProperty("RegExp", constructor, 0);
}

// Frees the RegexState and its match data first, then the compiled code; a null state skips the
// first part.
void JS_RegexReleaseData(void* regex, void* study) {
    if (auto* state = static_cast<RegexState*>(study)) {
        pcre2_match_data_free(state->matchData);
        delete state;
    }
    pcre2_code_free(static_cast<pcre2_code*>(regex));
}
