/*
 * Implements String.prototype.search, match, replace and split over RegExp objects or plain text,
 * working on byte offsets into the UTF-8 text. A pattern argument becomes a RegExp through
 * RegExpOf. For replacement, JS_RegExp_ExecFrom runs one search and sets the RegExp's "lastIndex"
 * to the match end, or to 0 when nothing is left, so that property is state shared with the RegExp
 * methods. Each match is kept as a ReplaceMatch, and JS_String_BuildReplacement expands "$" forms
 * or calls the replace function over them. Every OwnerStack_Push here has a matching pop before
 * its function returns.
 */
#include "javascript/JS_String_Pattern.h"

#include <cstring>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Platform/MemoryManager.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Global.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_RegExp.h"
#include "javascript/JS_String_Proto.h"
#include "javascript/JS_Text.h"

namespace {
const char* TextOrEmpty(const RValue* v) {
    const char* t = RValue_GetCString(v);
    return t ? t : "";
}

// Appends the display text of a value (integral numbers without decimals, others with two).
void AppendDisplay(std::string* out, const RValue* value) {
    // The text is the bytes from start up to where RValue_AppendText leaves pos.
    size_t capacity = 64;
    char* start = static_cast<char*>(MM_Alloc(capacity));
    char* pos = start;
    *pos = '\0';
    RValue_AppendText(pos, start, capacity, value);
    out->append(start, static_cast<size_t>(pos - start));
    MM_Free(start);
}

void SetNull(RValue& result) {
    RValue_Free(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_NULL;
}

// The RegExp of a pattern argument: the argument's own object, or a new one made from it. Null when
// none could be made; holder keeps the new object's value.
ZKObjectBase* RegExpOf(int argc, RValue* args, RValue* holder) {
    const RValue* pattern = JS_Arg(argc, args, 0);
    // A RegExp argument is used as that very object, so searches move its own lastIndex.
    if (JS_IsRegExp(pattern)) return pattern->pObj;
    *holder = RValue_MakeUndefined();
    RValue arg = *pattern;
    JS_RegExp_Construct(*holder, nullptr, nullptr, 1, &arg);
    // A pending exception, or a result that is not an object, leaves the caller without a RegExp.
    if (g_JSExceptionPending || RValue_Kind(holder) != VALUE_OBJECT) return nullptr;
    return holder->pObj;
}

void PutLastIndex(ZKObjectBase* regexp, double value, bool throwFlag) {
    RValue v = RValue_MakeReal(value);
    JS_PutProperty(regexp, &v, "lastIndex", throwFlag);
}

bool Global(ZKObjectBase* regexp) {
    RValue v;
    JS_GetProperty(regexp, &v, "global");
    return RValue_Kind(&v) == VALUE_BOOL ? v.val != 0 : JS_ToBoolean(&v);
}

void AppendPiece(RValue* array, uint32_t index, const char* from, size_t count) {
    RValue piece = RValue_MakeUnset();
    // The piece is built through a std::string so that it ends after count bytes.
    RValue_CreateString(&piece, std::string(from, count).c_str());
    RValue key = RValue_MakeReal(index);
    JS_ArraySetIndexed(array, &key, &piece);
    RValue_Free(&piece);
}

void AppendValue(RValue* array, uint32_t index, const RValue* value) {
    RValue key = RValue_MakeReal(index);
    JS_ArraySetIndexed(array, &key, value);
}

// Holds the text of this for one call.
struct ThisText {
    // A nonzero status means this could not give its text; each caller returns at once, and the
    // destructor frees the text on every path.
    RValue value = RValue_MakeUnset();
    int status;
    explicit ThisText(CInstance* self) { status = JS_String_ThisText(self, &value); }
    ~ThisText() { RValue_Free(&value); }
};

ReplaceMatch RecordOf(const char* text, const int64_t* ovector, int count) {
    ReplaceMatch record;
    for (int i = 0; i < count; ++i) {
        ReplaceMatch::Entry e{ovector[2 * i], ovector[2 * i + 1], std::string()};
        // An unset group keeps start -1 and an empty text, and a replace function later receives
        // it as an empty string.
        if (e.start >= 0) e.text.assign(text + e.start, text + e.end);
        record.entries.push_back(std::move(e));
    }
    return record;
}
}  // namespace

int64_t JS_RegExp_ExecFrom(ZKObjectBase* regexp, const char* text, size_t length, int64_t* ovector, int* count,
                           int64_t start) {
    int rc = JS_RegExp_Search(regexp, text, length, start, ovector);
    // Any negative answer, whether no match or a matcher error, resets lastIndex to 0 without
    // throwing; a success stores the match end with the throw flag set.
    if (rc < 0) {
        PutLastIndex(regexp, 0, false);
        return -1;
    }
    *count = rc == 0 ? JS_REGEXP_PAIRS : rc;
    // An answer of 0 (groups past the pairs) counts as all 33 pairs; the returned end is a byte
    // offset.
    PutLastIndex(regexp, static_cast<double>(ovector[1]), true);
    return ovector[1];
}

void JS_String_Search(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ThisText s(self);
    if (s.status != 0) return;
    RValue holder = RValue_MakeUndefined();
    ZKObjectBase* regexp = RegExpOf(argc, args, &holder);
    double answer = -1;
    if (regexp) {
        const char* text = TextOrEmpty(&s.value);
        int64_t ovector[2 * JS_REGEXP_PAIRS];
        // Search always starts at byte 0, ignoring lastIndex and the global flag, and asks for the
        // "unknown error" spelling; the answer is the match's start byte.
        if (JS_RegExp_Search(regexp, text, std::strlen(text), 0, ovector, true) >= 0) answer = static_cast<double>(ovector[0]);
    }
    JS_SetResultNumber(result, answer);
}

void JS_String_Match(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ThisText s(self);
    if (s.status != 0) return;
    RValue holder = RValue_MakeUndefined();
    ZKObjectBase* regexp = RegExpOf(argc, args, &holder);
    if (!regexp) return;
    OwnerStack_Push(regexp);
    auto* r = reinterpret_cast<CInstance*>(regexp);
    // Without the global flag, the answer is exactly what exec gives.
    if (!Global(regexp)) {
        JS_RegExp_Exec(result, r, nullptr, 1, &s.value);
        OwnerStack_Pop();
        return;
    }
    PutLastIndex(regexp, 0, false);
    RValue array = RValue_MakeUnset();
    ZKObjectBase* a = JS_CreateArray(&array, 0);
    OwnerStack_Push(a);
    int32_t previous = 0;
    uint32_t n = 0;
    for (;;) {
        RValue match = RValue_MakeUndefined();
        JS_RegExp_Exec(match, r, nullptr, 1, &s.value);
        if (RValue_Kind(&match) != VALUE_OBJECT) break;
        RValue last;
        JS_GetProperty(regexp, &last, "lastIndex");
        int32_t thisIndex = RValue_GetInt32(&last);
        if (thisIndex == previous) {
            // An empty match: step on, or the same match comes back for ever.
            PutLastIndex(regexp, thisIndex + 1.0, false);
            previous = thisIndex + 1;
        } else {
            previous = thisIndex;
        }
        RValue zero = RValue_MakeReal(0), element;
        // Element 0, the whole match, is stored with all attributes.
        if (JS_GetIndexed(&match, &zero, &element)) {
            RValue stored = element;
            stored.flags = JS_ATTR_ALL;
            AppendValue(&array, n++, &stored);
        }
    }
    OwnerStack_Pop();
    OwnerStack_Pop();
    // No match gives null rather than an empty array.
    if (n == 0) return SetNull(result);
    RValue_Free(&result);
    result = array;
}

void JS_String_BuildReplacement(std::string* out, bool isFunction, const RValue* replaceValue, const RValue* source,
                                size_t from, const std::vector<ReplaceMatch>& records) {
    // The output is the text from byte from up to the first match, then each match's replacement
    // followed by the text up to the next match or to the end, so records must be in text order.
    const char* text = TextOrEmpty(source);
    const size_t n = std::strlen(text);
    const char* replacement = isFunction ? "" : TextOrEmpty(replaceValue);
    for (size_t i = 0; i < records.size(); ++i) {
        const ReplaceMatch& record = records[i];
        const size_t start = static_cast<size_t>(record.entries[0].start);
        const size_t end = static_cast<size_t>(record.entries[0].end);
        const size_t next = i + 1 < records.size() ? static_cast<size_t>(records[i + 1].entries[0].start) : n;
        if (i == 0) out->append(text + from, text + start);
        if (isFunction) {
            // A replace function gets each entry's text, then the match's start byte, then the
            // whole text; its answer is appended in display form.
            std::vector<RValue> args;
            for (const auto& e : record.entries) {
                RValue v = RValue_MakeUnset();
                RValue_CreateString(&v, e.text.c_str());
                args.push_back(v);
            }
            args.push_back(RValue_MakeReal(static_cast<double>(start)));
            args.push_back(RValue_MakeUnset());
            RValue_Copy(&args.back(), source);
            RValue answer = RValue_MakeReal(0);
            JS_CallValue(g_pGlobal, &answer, replaceValue, static_cast<int>(args.size()), args.data());
            for (RValue& a : args) RValue_Free(&a);
            AppendDisplay(out, &answer);
            RValue_Free(&answer);
        } else {
            const size_t count = record.entries.size();
            for (const char* p = replacement; *p; ++p) {
                if (*p != '$') {
                    out->push_back(*p);
                    continue;
                }
                const char c = p[1];
                if (c == '$') {
                    out->push_back('$');
                } else if (c == '&') {
                    out->append(record.entries[0].text);
                } else if (c == '`') {
                    // For every record, "$`" is the text from byte from up to this match, earlier
                    // matches included.
                    out->append(text + from, text + start);
                } else if (c == '\'') {
                    out->append(text + end, text + n);
                } else if (c >= '0' && c <= '9') {
                    size_t group = static_cast<size_t>(c - '0');
                    // Two digits only when the record has ten entries or more.
                    if (count >= 10 && p[2] >= '0' && p[2] <= '9') {
                        group = 10 * group + static_cast<size_t>(p[2] - '0');
                        ++p;
                    }
                    // A group number at or past the entry count appends nothing. With fewer than
                    // ten entries, "$12" is group 1 followed by a literal "2".
                    if (group < count) out->append(record.entries[group].text);
                } else if (c == '\0') {
                    out->push_back('$');
                    break;
                } else {
                    // Any other character after "$" keeps both, so "$x" stays "$x".
                    out->push_back('$');
                    out->push_back(c);
                }
                ++p;
            }
        }
        out->append(text + end, text + next);
    }
}

void JS_String_ReplaceRegExp(RValue& result, CInstance*, ZKObjectBase* regexp, const RValue* source,
                             const RValue* replaceValue) {
    const bool global = Global(regexp);
    const bool isFunction = JS_IsCallable(replaceValue);
    RValue replacement = RValue_MakeUnset();
    if (!isFunction) {
        // The replacement is converted once, before any search; status 1 throws, and any failure
        // returns with result untouched.
        int status = F_JS_ToString(&replacement, replaceValue);
        if (status == 1) JS_ThrowTypeError("NoMessage");
        if (status != 0) return;
    }
    const char* text = TextOrEmpty(source);
    const size_t n = std::strlen(text);
    std::vector<ReplaceMatch> records;
    int64_t ovector[2 * JS_REGEXP_PAIRS];
    int count = 0;
    if (!global) {
        // Without the global flag, the search starts at byte 0 whatever lastIndex holds, and still
        // sets lastIndex.
        if (JS_RegExp_ExecFrom(regexp, text, n, ovector, &count, 0) >= 0) records.push_back(RecordOf(text, ovector, count));
    } else {
        PutLastIndex(regexp, 0, false);
        int64_t start = 0;
        for (int64_t end; (end = JS_RegExp_ExecFrom(regexp, text, n, ovector, &count, start)) >= 0;) {
            // Past JS_REPLACE_MAX_RECORDS the loop still runs to the end, where the failing search
            // resets lastIndex to 0, but matches past the cap stay unreplaced in the text.
            if (records.size() < JS_REPLACE_MAX_RECORDS) records.push_back(RecordOf(text, ovector, count));
            // After an empty match the next search starts one byte on; otherwise the same empty
            // match would repeat without end.
            start = end == start ? end + 1 : end;
        }
    }
    std::string out;
    if (records.empty()) out = text;
    else JS_String_BuildReplacement(&out, isFunction, isFunction ? replaceValue : &replacement, source, 0, records);
    RValue_Free(&replacement);
    JS_SetResultText(result, out.c_str());
}

void JS_String_Replace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ThisText s(self);
    if (s.status != 0) return;
    const RValue* searchValue = JS_Arg(argc, args, 0);
    const RValue* replaceValue = JS_Arg(argc, args, 1);
    if (JS_IsRegExp(searchValue)) {
        OwnerStack_Push(searchValue->pObj);
        JS_String_ReplaceRegExp(result, self, searchValue->pObj, &s.value, replaceValue);
        OwnerStack_Pop();
        return;
    }
    (void)other;
    RValue searchText = RValue_MakeUnset();
    int status = F_JS_ToString(&searchText, searchValue);
    if (status == 1) JS_ThrowTypeError("NoMessage");
    if (status != 0) return;
    const std::string text = TextOrEmpty(&s.value);
    const std::string search = TextOrEmpty(&searchText);
    RValue_Free(&searchText);
    // A plain search replaces only the first occurrence, found as bytes; an empty search is found
    // at 0, so the replacement goes in front.
    const size_t pos = text.find(search);
    if (pos == std::string::npos) return JS_SetResultText(result, text.c_str());
    const size_t after = pos + search.size();
    // The result grows as it needs: no fixed block caps it.
    std::string out = text.substr(0, pos);
    if (JS_IsCallable(replaceValue)) {
        // The replace function gets the matched text, its start byte and the whole text.
        RValue callArgs[3] = {RValue_MakeUnset(), RValue_MakeReal(static_cast<double>(pos)), RValue_MakeUnset()};
        RValue_CreateString(&callArgs[0], search.c_str());
        RValue_Copy(&callArgs[2], &s.value);
        RValue answer = RValue_MakeUndefined();
        int called = JS_CallValue(g_pGlobal, &answer, replaceValue, 3, callArgs);
        RValue_Free(&callArgs[0]);
        RValue_Free(&callArgs[2]);
        // A call answering 2 returns with result untouched.
        if (called == 2) {
            RValue_Free(&answer);
            return;
        }
        AppendDisplay(&out, &answer);
        RValue_Free(&answer);
    } else {
        RValue replacement = RValue_MakeUnset();
        status = F_JS_ToString(&replacement, replaceValue);
        if (status == 1) JS_ThrowTypeError("NoMessage");
        if (status != 0) return;
        // Plain-text replacement knows only "$$", "$&", "$`" and "$'"; "$1" and other forms stay
        // literal.
        for (const char* p = TextOrEmpty(&replacement); *p; ++p) {
            if (*p != '$') {
                out.push_back(*p);
                continue;
            }
            const char c = p[1];
            if (c == '\0') {
                out.push_back('$');
                break;
            }
            if (c == '$') out.push_back('$');
            else if (c == '&') out += search;
            else if (c == '`') out += text.substr(0, pos);
            else if (c == '\'') out += text.substr(after);
            else {
                out.push_back('$');
                out.push_back(c);
            }
            ++p;
        }
        RValue_Free(&replacement);
    }
    out += text.substr(after);
    JS_SetResultText(result, out.c_str());
}

void JS_RegExpSplit(RValue* array, ZKObjectBase* regexp, const char* subject, int32_t limit, size_t length,
                    const RValue* subjectValue) {
    int64_t ovector[2 * JS_REGEXP_PAIRS];
    // An empty subject gives [subject] when the pattern cannot match it, and an empty array when
    // it can.
    if (length == 0) {
        if (JS_RegExp_Match(regexp, subject, 0, 0, ovector) < 0) AppendValue(array, 0, subjectValue);
        return;
    }
    // p starts the piece being built and q is where the next search starts; both are byte offsets.
    size_t p = 0, q = 0;
    uint32_t n = 0;
    while (q != length) {
        int rc = JS_RegExp_Search(regexp, subject, length, static_cast<int64_t>(q), ovector);
        if (rc < 0) break;   // no later match, or a matcher error: the rest is the last piece
        // When the match ends at p (an empty match at the piece's start), nothing is added and q
        // has only moved on by one byte.
        ++q;
        const size_t e = static_cast<size_t>(ovector[1]);
        if (e != p) {
            // Worked case, "a1b2c" split on one digit: the match at 1..2 gives "a" with p = q = 2,
            // the match at 3..4 gives "b" with p = q = 4, and with no later match "c" is the final
            // piece.
            AppendPiece(array, n++, subject + p, static_cast<size_t>(ovector[0]) - p);
            if (static_cast<int32_t>(n) == limit) return;
            p = e;
            const int pairs = rc == 0 ? JS_REGEXP_PAIRS : rc;
            for (int g = 1; g < pairs; ++g) {
                // An unset group adds an empty string, not undefined, and counts toward the limit.
                if (ovector[2 * g] < 0) AppendPiece(array, n++, "", 0);
                else AppendPiece(array, n++, subject + ovector[2 * g], static_cast<size_t>(ovector[2 * g + 1] - ovector[2 * g]));
                if (static_cast<int32_t>(n) == limit) return;
            }
            q = e;
        }
    }
    AppendPiece(array, n, subject + p, length - p);
}

void JS_String_Split(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ThisText s(self);
    if (s.status != 0) return;
    RValue array = RValue_MakeUnset();
    ZKObjectBase* a = JS_CreateArray(&array, 0);
    OwnerStack_Push(a);
    int32_t limit = -1;
    if (argc >= 2 && RValue_Kind(&args[1]) != VALUE_UNDEFINED) {
        RValue l = RValue_MakeReal(0);
        // A limit of 4294967295 casts to -1, the same as no limit; a failed conversion also keeps
        // -1.
        if (F_JS_ToUint32(&l, &args[1]) == 0 && RValue_Kind(&l) == VALUE_REAL)
            limit = static_cast<int32_t>(static_cast<uint32_t>(l.val));
    }
    const char* text = TextOrEmpty(&s.value);
    const size_t n = std::strlen(text);
    const RValue* separator = JS_Arg(argc, args, 0);
    // An undefined separator gives [text] even with limit 0, since it is tested first; a limit of
    // 0 otherwise leaves the array empty without converting the separator.
    if (RValue_Kind(separator) == VALUE_UNDEFINED) {
        AppendValue(&array, 0, &s.value);
    } else if (limit == 0) {
    } else if (JS_IsRegExp(separator)) {
        JS_RegExpSplit(&array, separator->pObj, text, limit, n, &s.value);
    } else {
        RValue sepValue = RValue_MakeUnset();
        int status = F_JS_ToString(&sepValue, separator);
        if (status == 1) JS_ThrowTypeError("NoMessage");
        // A failed conversion pops the array and returns with result untouched.
        if (status != 0) {
            OwnerStack_Pop();
            return;
        }
        const char* sep = TextOrEmpty(&sepValue);
        uint32_t count = 0;
        if (n == 0) {
            // An empty text gives [text] only when the separator does not match at 0.
            JSSplitMatch* m = JS_SplitMatch(text, 0, sep);
            if (!m) AppendValue(&array, 0, &s.value);
            delete m;
        } else {
            size_t p = 0, q = 0;
            bool limited = false;
            while (q != n && !limited) {
                JSSplitMatch* m = JS_SplitMatch(text, static_cast<int32_t>(q), sep);
                // No match at q, or one ending at p, only moves q on; otherwise the piece runs
                // from p up to q, where the separator's match starts, and the search resumes at
                // the match's end.
                if (!m || static_cast<size_t>(m->end) == p) {
                    ++q;
                } else {
                    AppendPiece(&array, count++, text + p, q - p);
                    limited = static_cast<int32_t>(count) == limit;
                    p = q = static_cast<size_t>(m->end);
                }
                delete m;
            }
            // When the limit was reached, the rest of the text is dropped and no final piece is
            // added.
            if (!limited) AppendPiece(&array, count, text + p, n - p);
        }
        RValue_Free(&sepValue);
    }
    OwnerStack_Pop();
    RValue_Free(&result);
    result = array;
}
