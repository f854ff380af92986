#pragma once
// Text helpers of the script-object runtime: UTF-16 strings over UTF-8 text, the UTF-8 reader, the
// split matcher of a text separator, a growing text buffer and the pair list of property
// definitions. Text stays UTF-8 everywhere; UTF-16 units are made only where unit indexes matter.
#include <cstddef>
#include <cstdint>

#include "Code/Code_RValue.h"

// UTF-16 code units of a text (not zero-terminated), owned through a pointer value when needed.
class C_UTF16String : public COwnedObject {
public:
    explicit C_UTF16String(const char* text);
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    uint16_t* units = nullptr;
    int32_t length = 0;
};

// Decodes UTF-8 without validating: continuation bytes give their low six bits whatever their top
// bits are. The reader never passes the text's length: a sequence cut short by the end ends the text.
struct UTF8Reader {
    const char* start;
    const char* cursor;
    size_t length;
};
void UTF8Reader_Init(UTF8Reader* reader, const char* text);
// The next code point, 0 at the end of the text.
uint32_t UTF8Reader_Next(UTF8Reader* reader);

// out becomes a new string value of units first to first + count - 1 in UTF-8. A surrogate pair
// gives its code point; a lone high surrogate at the end of the range and a lone low surrogate are
// kept; a high surrogate followed by anything else is dropped. out's old content is not released.
void C_UTF16String_ToValue(const C_UTF16String* string, RValue* out, int32_t first, int32_t count);
// The first unit index at or after from where the needle's units occur, or -1; an empty needle gives
// the smaller of from and the length.
int32_t C_UTF16String_IndexOf(const C_UTF16String* string, const C_UTF16String* needle, int32_t from);
// The UTF-16 unit at index of a string value's text, 0 past its end.
uint16_t JS_UTF8CodeUnitAt(const RValue* value, int32_t index);

// A separator match: its end index and capture count (0 for a text separator).
struct JSSplitMatch {
    int32_t end;
    int32_t captureCount;
};
// The match of the separator at byte q of the text (the caller deletes it), or null. Lengths are
// those of the zero-terminated texts.
JSSplitMatch* JS_SplitMatch(const char* text, int32_t q, const char* separator);

// Zero-terminated text that grows as it is appended to (through the memory manager).
struct JS_TextBuffer {
    char* text = nullptr;
    size_t length = 0;     // bytes of text, the terminating zero not counted
    size_t capacity = 0;   // bytes allocated
};
void JS_TextBuffer_Init(JS_TextBuffer* buffer);
void JS_TextBuffer_Free(JS_TextBuffer* buffer);
// Both return the bytes written, the terminating zero included.
size_t JS_TextBuffer_Append(JS_TextBuffer* buffer, const char* text);
size_t JS_TextBuffer_AppendChar(JS_TextBuffer* buffer, char c);

// A list of (name, descriptor) pairs. Clearing modes: 1 releases both values and deletes each node,
// 2 frees the nodes without touching the values, 3 releases the values and frees the nodes, any
// other only forgets the nodes. Clearing with the list's own mode disposes of it.
struct JSPairNode {
    RValue first;
    RValue second;
    JSPairNode* next;
};
struct JS_PairList {
    JSPairNode* head = nullptr;
    int32_t count = 0;
    int32_t mode = 3;
};
// Appends copies of both values.
void JS_PairList_Add(JS_PairList* list, const RValue* first, const RValue* second);
void JS_PairList_Clear(JS_PairList* list, int mode);
