#pragma once
// RegExp objects of the script-object runtime over PCRE2 (8-bit, no UTF mode: patterns and subjects
// are the bytes of their UTF-8 text and every offset is a byte offset).
//
// One match context serves the runtime: match limit 10,000,000, depth limit 1,000,000, heap limit
// 64 MiB and a JIT stack of up to 1 MiB; a search that overflows the JIT stack runs again in the
// interpreter, so the JIT never changes a result. A matcher error (a limit among them) ends the search
// with no match after one line on the debug console.
#include <cstddef>
#include <cstdint>

struct RValue;
class CInstance;
class ZKObjectBase;

extern ZKObjectBase* g_JSRegExpPrototype;

// Capture pairs the searches keep (group 0 and 32 groups).
constexpr int JS_REGEXP_PAIRS = 33;

// One search of a RegExp object's pattern from a byte offset: the PCRE2 result (the pair count, 0
// when the groups overflowed the pairs) or a negative code; no-match is -1. Pairs are written to
// ovector (2 * JS_REGEXP_PAIRS entries, unset groups as -1). An object without a pattern answers
// the null-argument code.
int JS_RegExp_Match(ZKObjectBase* regexp, const char* text, size_t length, size_t start, int64_t* ovector);
// The search of the match loop: from start on, the first match (its result), -1 when there is none,
// another negative code after its console line ("unkown error\n", or "unknown error\n" when
// searchSpelling is set). A no-match ends the search at once unless the pattern uses \G, whose
// anchor moves with the start.
int JS_RegExp_Search(ZKObjectBase* regexp, const char* text, size_t length, int64_t start, int64_t* ovector,
                     bool searchSpelling = false);
// Whether the object is a RegExp object (className "RegExp").
bool JS_IsRegExp(const RValue* value);
// The number of capture groups of the pattern (0 without one).
int JS_RegExp_CaptureCount(ZKObjectBase* regexp);
// Whether a pattern text uses the \G escape (a "G" after an odd number of backslashes).
bool JS_PatternUsesG(const char* pattern);

void JS_RegExp_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RegExp_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RegExp_Exec(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RegExp_Test(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RegExp_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Builds RegExp.prototype, the RegExp function and the global "RegExp".
void JS_RegExp_Init();
// Frees a RegExp object's compiled pattern and its match state (either may be null).
void JS_RegexReleaseData(void* regex, void* study);
