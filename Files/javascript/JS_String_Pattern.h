#pragma once
// String.prototype.match, replace, search and split, and the machinery of their pattern forms. They
// work on the UTF-8 bytes of the text: every position they take or give is a byte offset.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RValue;
class CInstance;
class ZKObjectBase;

void JS_String_Match(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Replace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Search(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Split(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// One search of the RegExp's pattern from a byte offset: the end of the match (its "lastIndex", put
// with the throw flag), or -1 ("lastIndex" put to 0). ovector gets the pairs, count the entry count.
int64_t JS_RegExp_ExecFrom(ZKObjectBase* regexp, const char* text, size_t length, int64_t* ovector, int* count,
                           int64_t start);

// One recorded match of a replace: the groups that took part (entry 0 the whole match), an unset
// group in the middle with offsets -1 and an empty text.
struct ReplaceMatch {
    struct Entry {
        int64_t start;
        int64_t end;
        std::string text;
    };
    std::vector<Entry> entries;
};
// A global replace records at most this many matches; later ones stay as they are.
constexpr size_t JS_REPLACE_MAX_RECORDS = 100;

void JS_String_ReplaceRegExp(RValue& result, CInstance* self, ZKObjectBase* regexp, const RValue* source,
                             const RValue* replaceValue);
// Writes the text with each record's match replaced (by the function's result or the expanded
// replacement text) into out.
void JS_String_BuildReplacement(std::string* out, bool isFunction, const RValue* replaceValue, const RValue* source,
                                size_t from, const std::vector<ReplaceMatch>& records);
// Splits the subject at the pattern's matches (the groups of each match become pieces too), stopping
// at the limit; a matcher error ends the search and the rest of the text is the last piece.
void JS_RegExpSplit(RValue* array, ZKObjectBase* regexp, const char* subject, int32_t limit, size_t length,
                    const RValue* subjectValue);
