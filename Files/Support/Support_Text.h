#pragma once
#include <locale.h>
// UTF-8 text of the runner. Characters are 16-bit code points stored in one to three bytes; a four-
// byte sequence reads as a three-byte one and continuation bytes are not checked. No primitive ever
// reads past a text's terminating zero byte, however the text is formed.
#include <cstddef>
#include <cstdint>
#include <string>

// Largest text a string built-in makes; a longer result gives "" and a console line.
constexpr int64_t kMaxStringResultBytes = int64_t{256} << 20;

// Decodes the character at pos and moves pos past it. A lead byte whose continuation bytes run into
// the terminator decodes from the bytes present and leaves pos on the terminator.
uint16_t UTF8_DecodeChar(const char*& pos);
inline uint16_t UTF8_DecodeChar(char*& pos) {
    const char* p = pos;
    uint16_t c = UTF8_DecodeChar(p);
    pos = const_cast<char*>(p);
    return c;
}
// Writes the one- to three-byte form of c at pos and moves pos past it.
void UTF8_EncodeChar(char*& pos, uint16_t c);
// Bytes UTF8_EncodeChar writes for c.
inline int UTF8_EncodedSize(uint16_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

// Characters in the text (null: 0).
int32_t UTF8_Length(const char* text);
// Byte offset of character `index` (from 0), stopping at the terminator: the text's byte length when
// the text has fewer characters.
size_t UTF8_ByteOffset(const char* text, int64_t index);
// The same for a text whose byte length is known (bytes readable before the terminator): runs of
// ASCII are skipped a word at a time.
size_t UTF8_ByteOffsetIn(const char* text, size_t bytes, int64_t index);

// UTF8_ByteOffsetIn for the text of a live string record `owner`, remembering where the last
// position of this thread's last record lay: a walk over a text's characters in order costs one
// step per call. Valid because a record's text never changes while it lives; the record's end is
// reported through UTF8_ForgetCursor.
size_t UTF8_ByteOffsetOf(const void* owner, const char* text, size_t bytes, int64_t index);
void UTF8_ForgetCursor(const void* owner);

// Compares with both sides folded by the C library's lower-casing of the "C" locale (A-Z only);
// the difference of the unfolded characters where they differ, 0 when equal.
int32_t UTF8_CompareNoCase(const char* a, const char* b);
// Compares at most n characters exactly; an ended text counts as character 0.
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
// First character position of text where needle matches; null when none. An empty needle matches
// at the start of a non-empty text; an empty text never matches.
const char* UTF8_Find(const char* text, const char* needle);
// Character index (from 0) of the first occurrence of needle in text; -1 when none or either is empty.
int32_t UTF8_IndexOf(const char* needle, const char* text);
// Last character equal to a or b, scanning from the terminator back (so 0 finds the end); null when none.
const char* UTF8_FindLastOf(const char* text, uint16_t a, uint16_t b);

// Owned texts are memory-manager blocks (null counts as empty).
// Replaces *owned by characters start .. start + count - 1 of source (clamped to its length).
void UTF8_SubString(char*& owned, const char* source, int32_t start, int32_t count);
// Replaces *owned by its text followed by text.
void Text_Append(char*& owned, const char* text);
// *result (freed first) becomes text with the first (or, with all, every) occurrence of needle replaced,
// left to right, replaced text never scanned again. An empty needle changes nothing.
void String_Replace(char*& result, const char* text, const char* needle, const char* replacement, bool all);
// Deletes count characters from character index (from 1) on, in place; nothing for count <= 0 or an
// index outside 1 .. length.
void UTF8_DeleteChars(char* text, int32_t index, int32_t count);

// Occurrences of needle in text, overlapping ones included (the search goes on one character after
// each match's start); an empty needle counts once per character.
int32_t String_Count(const char* needle, const char* text);
// Every '#' becomes CR LF, except one right after a backslash, which stays (with the backslash).
std::string String_HashToNewline(const char* text);

// Case mapping under the user's locale, held in a locale object of this module (the process locale
// is never switched). New memory-manager blocks.
char* Text_ToUpper(const char* text);
char* Text_ToLower(const char* text);

// Display form of a text: before major version 2 every '#' becomes a lone CR (a backslash before it
// becomes the '#' instead), rewritten in place; from major version 2 the text stays. Answers the
// characters in the result; null gives 0.
int32_t Text_HashToNewline(char* text);
// The same conversion with the version given, for callers that know it.
int32_t Text_HashToNewlineFor(char* text, bool newerText);

// The locale object: made by Text_Init (or on first use) and freed by Text_Release.
void Text_Init();
// The user's locale object itself, for the C library's _l functions (made on first use).
locale_t Text_UserLocale();
void Text_Release();
