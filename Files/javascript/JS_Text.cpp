/*
 * Decodes UTF-8 without validation, builds UTF-16 unit arrays from it and converts them back, and
 * looks up single units by index. It also provides the byte-level split matcher, a growing text
 * buffer and the pair list. Every walk over text goes through UTF8Reader_Next, whose 0 result ends
 * the loop, so unit counts, unit lookups and conversions all agree on where a text ends. Memory
 * for units, buffers and pair nodes comes from the memory manager and goes back to it.
 */
#include "javascript/JS_Text.h"

#include <cstring>

#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"
#include "javascript/JS_String.h"

namespace {

// Bytes a lead byte announces, itself included.
int SequenceLength(unsigned char lead) {
    // For example, 0xE2 matches 1110xxxx and announces a three-byte sequence.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;   // a stray continuation or an invalid lead stands for itself
}

}  // namespace

void UTF8Reader_Init(UTF8Reader* reader, const char* text) {
    reader->start = text ? text : "";
    reader->cursor = reader->start;
    reader->length = std::strlen(reader->start);
}

uint32_t UTF8Reader_Next(UTF8Reader* reader) {
    const char* end = reader->start + reader->length;
    if (reader->cursor >= end) return 0;
    auto lead = static_cast<unsigned char>(*reader->cursor);
    int n = SequenceLength(lead);
    if (end - reader->cursor < n) {
        // Cut short by the end of the text: nothing more to read.
        reader->cursor = end;
        return 0;
    }
    // kLeadMask is indexed by sequence length and keeps the lead's payload bits. For "é", 0xC3 &
    // 0x1F = 3 and the continuation 0xA9 adds 0x29, giving (3 << 6) | 0x29 = 0xE9.
    static const unsigned char kLeadMask[5] = {0, 0xFF, 0x1F, 0x0F, 0x07};
    uint32_t c = lead & kLeadMask[n];
    for (int i = 1; i < n; ++i) c = (c << 6) | (static_cast<unsigned char>(reader->cursor[i]) & 0x3F);
    reader->cursor += n;
    // A sequence that decodes to 0 cannot be told apart from the end, so every loop over the
    // reader stops there too.
    return c;
}

C_UTF16String::C_UTF16String(const char* text) {
    UTF8Reader r;
    UTF8Reader_Init(&r, text);
    int32_t count = 0;
    // The first pass only counts units, two for a code point above 0xFFFF, so the block can be
    // allocated once; the second pass fills it.
    for (uint32_t c; (c = UTF8Reader_Next(&r)) != 0;) count += c > 0xFFFF ? 2 : 1;
    length = count;
    // At least one unit is allocated, so an empty text still owns a block for the destructor to
    // free.
    units = static_cast<uint16_t*>(MM_Alloc(2 * static_cast<size_t>(count > 0 ? count : 1)));
    std::memset(units, 0, 2 * static_cast<size_t>(count > 0 ? count : 1));
    UTF8Reader_Init(&r, text);
    int32_t at = 0;
    for (uint32_t c; (c = UTF8Reader_Next(&r)) != 0;) {
        if (c > 0xFFFF) {
            // For U+1F600: 0x1F600 - 0x10000 = 0xF600, whose top ten bits 0x3D give 0xD83D. Its
            // low ten bits 0x200 give 0xDC00 + 0x200 = 0xDE00.
            units[at++] = static_cast<uint16_t>(0xD800 + (((c - 0x10000) >> 10) & 0x3FF));
            units[at++] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
        } else {
            units[at++] = static_cast<uint16_t>(c);
        }
    }
}

C_UTF16String::~C_UTF16String() { MM_Free(units); }

void C_UTF16String_ToValue(const C_UTF16String* string, RValue* out, int32_t first, int32_t count) {
    // Bounds are clamped rather than rejected: with length 5, first 3 and count 10 give count 2.
    if (first < 0) first = 0;
    if (count < 0 || first > string->length) count = 0;
    if (count > string->length - first) count = string->length - first;
    char* text = UTF16_ToUTF8(string->units + first, count);
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNSET;
    RValue_CreateString(out, text);
    MM_Free(text);
}

int32_t C_UTF16String_IndexOf(const C_UTF16String* string, const C_UTF16String* needle, int32_t from) {
    if (from < 0) from = 0;
    // An empty needle is answered before the from check, so it matches even at the very end of the
    // text.
    if (needle->length == 0) return from < string->length ? from : string->length;
    if (from >= string->length) return -1;
    // The loop stops once the needle would run past the end, so memcmp stays within both arrays.
    for (int32_t a = from; a + needle->length <= string->length; ++a)
        if (std::memcmp(string->units + a, needle->units, 2 * static_cast<size_t>(needle->length)) == 0) return a;
    return -1;
}

uint16_t JS_UTF8CodeUnitAt(const RValue* value, int32_t index) {
    UTF8Reader r;
    UTF8Reader_Init(&r, RValue_GetCString(value));
    int32_t at = 0;
    // at counts UTF-16 units while the reader steps by code points. A code point above 0xFFFF
    // therefore answers for two indexes: its high surrogate, then its low one.
    for (uint32_t c; index >= 0 && (c = UTF8Reader_Next(&r)) != 0;) {
        if (c > 0xFFFF) {
            if (at == index) return static_cast<uint16_t>(0xD800 + (((c - 0x10000) >> 10) & 0x3FF));
            if (at + 1 == index) return static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
            at += 2;
        } else {
            if (at == index) return static_cast<uint16_t>(c);
            ++at;
        }
    }
    return 0;
}

JSSplitMatch* JS_SplitMatch(const char* text, int32_t q, const char* separator) {
    size_t textLength = std::strlen(text), r = std::strlen(separator);
    // The bounds check comes before memcmp, so the comparison never reads past the text's
    // terminating zero; a negative q also gives null.
    if (q < 0 || textLength < static_cast<size_t>(q) + r) return nullptr;
    if (std::memcmp(text + q, separator, r) != 0) return nullptr;
    // end is the byte just past the separator: "a,b" with "," at q 1 gives end 2.
    return new JSSplitMatch{q + static_cast<int32_t>(r), 0};
}

void JS_TextBuffer_Init(JS_TextBuffer* buffer) {
    // The buffer starts as 32768 zeroed bytes, so the text is zero-terminated even before the
    // first append.
    buffer->capacity = 32768;
    buffer->text = static_cast<char*>(MM_Alloc(buffer->capacity));
    std::memset(buffer->text, 0, buffer->capacity);
    buffer->length = 0;
}

void JS_TextBuffer_Free(JS_TextBuffer* buffer) {
    MM_Free(buffer->text);
    *buffer = JS_TextBuffer{};
}

size_t JS_TextBuffer_Append(JS_TextBuffer* buffer, const char* text) {
    size_t n = std::strlen(text);
    if (buffer->length + n + 1 > buffer->capacity) {
        // Grows instead of writing past the block: texts below the first size stay where they were.
        size_t capacity = buffer->capacity ? buffer->capacity : 32768;
        while (buffer->length + n + 1 > capacity) capacity *= 2;
        buffer->text = static_cast<char*>(MM_Realloc(buffer->text, capacity));
        // Only the newly gained tail is zeroed; the old bytes keep the text.
        std::memset(buffer->text + buffer->capacity, 0, capacity - buffer->capacity);
        buffer->capacity = capacity;
    }
    std::memcpy(buffer->text + buffer->length, text, n + 1);
    buffer->length += n;
    // The count includes the terminating zero although length does not advance over it, so the
    // next append writes over that zero.
    return n + 1;
}

size_t JS_TextBuffer_AppendChar(JS_TextBuffer* buffer, char c) {
    // Appending '\0' gives an empty text: nothing is added and 1 is returned.
    char text[2] = {c, '\0'};
    return JS_TextBuffer_Append(buffer, text);
}

void JS_PairList_Add(JS_PairList* list, const RValue* first, const RValue* second) {
    auto* node = static_cast<JSPairNode*>(MM_Alloc(sizeof(JSPairNode)));
    RValue_Copy(&node->first, first);
    RValue_Copy(&node->second, second);
    node->next = nullptr;
    // Walking to the tail keeps the pairs in the order they were added, at the cost of a full walk
    // for each add.
    JSPairNode** tail = &list->head;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    ++list->count;
}

void JS_PairList_Clear(JS_PairList* list, int mode) {
    for (JSPairNode* node = list->head; node;) {
        JSPairNode* next = node->next;
        // The mode comes from the argument, not from list->mode. Modes 1 and 3 take the same
        // steps, and every mode ends with the list empty and its count 0.
        if (mode == 1 || mode == 3) {
            RValue_Free(&node->first);
            RValue_Free(&node->second);
        }
        // Nodes come from the memory manager, so deleting and freeing them are the same release.
        if (mode == 1 || mode == 2 || mode == 3) MM_Free(node);
        node = next;
    }
    list->head = nullptr;
    list->count = 0;
}
