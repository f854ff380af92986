/*
 * Handles UTF-8 texts whose characters are 16-bit codes. It decodes and encodes single characters,
 * counts them and finds their byte offsets, and a per-thread cursor lets an in-order walk resume
 * where the last call stopped. On top of these it compares, searches, replaces, deletes, converts
 * '#' and maps case. UTF8_SubString, Text_Append and String_Replace free the block they are given
 * before storing a new memory-manager block. Case mapping uses a module locale that Text_Init
 * makes on first use and Text_Release frees.
 */
#include "Support/Support_Text.h"

#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <string>

#include "Platform/MemoryManager.h"
#include "Services/RunSettings.h"

namespace {
// Null until Text_Init runs; TextLocale makes it on demand, so callers never see null unless every
// newlocale attempt failed.
locale_t g_locale = nullptr;

// The last position UTF8_ByteOffsetOf reached. The owner, text and byte length identify the walk;
// index is the character reached and offset is its byte offset.
struct Cursor {
    const void* owner;
    const char* text;
    size_t bytes;
    int64_t index;
    size_t offset;
};
// Thread-local, so each thread resumes only its own walk and needs no lock.
thread_local Cursor t_cursor{nullptr, nullptr, 0, 0, 0};

inline unsigned char Byte(const char* p) { return static_cast<unsigned char>(*p); }

// A request for zero bytes asks for one, so every call gets a real block.
char* NewBlock(size_t bytes) { return static_cast<char*>(MM_Alloc(bytes ? bytes : 1)); }

// Copies n bytes and adds the terminator; with n of 0 the block holds just the terminator.
char* CopyOf(const char* text, size_t n) {
    char* block = NewBlock(n + 1);
    if (n) std::memcpy(block, text, n);
    block[n] = '\0';
    return block;
}

// Only A-Z move, by +32 to a-z; for example 'Q' (0x51) becomes 0x71 'q', and every other code is
// returned unchanged.
inline uint16_t FoldAscii(uint16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint16_t>(c + 32) : c; }

locale_t TextLocale() {
    if (!g_locale) Text_Init();
    return g_locale;
}

// Decodes each character, maps it, and encodes the result into a block counted beforehand.
template <typename Map>
char* MapCase(const char* text, Map map) {
    if (!text) text = "";
    locale_t loc = TextLocale();
    size_t size = 0;
    // Sizes are summed from the mapped characters, because a case mapping can change how many
    // bytes a character needs, so the source length cannot size the block.
    for (const char* p = text; *p;) size += UTF8_EncodedSize(map(UTF8_DecodeChar(p), loc));
    // One extra byte holds the terminator written after the second pass.
    char* block = NewBlock(size + 1);
    char* out = block;
    for (const char* p = text; *p;) UTF8_EncodeChar(out, map(UTF8_DecodeChar(p), loc));
    *out = '\0';
    return block;
}
}  // namespace

// The lead byte picks the form: below 0x80 is one byte, bit 0x20 clear means two, otherwise three.
// Each continuation byte is tested for zero before the next one is read. Example: C3 A9 gives
// ((0x03) << 6) | 0x29 = 0xE9.
uint16_t UTF8_DecodeChar(const char*& pos) {
    const unsigned lead = Byte(pos);
    if (lead < 0x80) {
        // The terminator returns 0 and leaves pos on it, so loops testing *p end and repeated
        // decodes at the end keep answering 0.
        if (lead) ++pos;
        return static_cast<uint16_t>(lead);
    }
    const unsigned second = Byte(pos + 1);
    if (!(lead & 0x20)) {
        if (!second) {
            pos += 1;
            return static_cast<uint16_t>((lead & 0x1F) << 6);
        }
        pos += 2;
        return static_cast<uint16_t>(((lead & 0x1F) << 6) | (second & 0x3F));
    }
    if (!second) {
        pos += 1;
        return static_cast<uint16_t>((lead & 0x0F) << 12);
    }
    const unsigned third = Byte(pos + 2);
    if (!third) {
        pos += 2;
        return static_cast<uint16_t>(((lead & 0x0F) << 12) | ((second & 0x3F) << 6));
    }
    pos += 3;
    return static_cast<uint16_t>(((lead & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F));
}

// Writes no terminator; UTF8_EncodedSize gives the room callers must leave. Example: 0xE9 becomes
// C3 A9.
void UTF8_EncodeChar(char*& pos, uint16_t c) {
    if (c < 0x80) {
        *pos++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *pos++ = static_cast<char>(0xC0 | ((c >> 6) & 0x1F));
        *pos++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *pos++ = static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
        *pos++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *pos++ = static_cast<char>(0x80 | (c & 0x3F));
    }
}

int32_t UTF8_Length(const char* text) {
    if (!text) return 0;
    int32_t n = 0;
    for (const char* p = text; *p; ++n) {
        // ASCII advances one byte inline, which skips the decode call on the common path.
        if (Byte(p) < 0x80) ++p;
        else UTF8_DecodeChar(p);
    }
    return n;
}

size_t UTF8_ByteOffset(const char* text, int64_t index) {
    if (!text) return 0;
    const char* p = text;
    // A negative or zero index leaves p at the start, and the terminator stops the walk, so the
    // result is never past the text's length.
    for (; index > 0 && *p; --index) {
        if (Byte(p) < 0x80) ++p;
        else UTF8_DecodeChar(p);
    }
    return static_cast<size_t>(p - text);
}

size_t UTF8_ByteOffsetIn(const char* text, size_t bytes, int64_t index) {
    if (!text) return 0;
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    // A word of eight bytes 1..0x7F: no high bit, and no borrow (so no zero byte) when 1 is taken
    // from every byte.
    auto notPlain = [](uint64_t w) { return (w | (w - kOnes)) & kHigh; };
    size_t off = 0;
    while (index > 0) {
        // Each plain byte is exactly one character, so a stride is taken only while index covers
        // it and the known byte count holds it. Example: index 40 over 40 ASCII bytes takes one
        // 32-byte stride, then one 8-byte stride, and ends at offset 40.
        if (index >= 32 && off + 32 <= bytes) {
            uint64_t w[4];
            // memcpy reads the bytes as words without an unaligned or type-punned access.
            std::memcpy(w, text + off, sizeof w);
            if ((notPlain(w[0]) | notPlain(w[1]) | notPlain(w[2]) | notPlain(w[3])) == 0) {
                off += 32;
                index -= 32;
                continue;
            }
        }
        if (index >= 8 && off + 8 <= bytes) {
            uint64_t w;
            std::memcpy(&w, text + off, sizeof w);
            if (notPlain(w) == 0) {
                off += 8;
                index -= 8;
                continue;
            }
        }
        // The byte limit or the terminator ends the walk early, and the offset reached is
        // returned.
        if (off >= bytes || !text[off]) break;
        const char* p = text + off;
        if (Byte(p) < 0x80) ++p;
        else UTF8_DecodeChar(p);
        off = static_cast<size_t>(p - text);
        --index;
    }
    return off;
}

size_t UTF8_ByteOffsetOf(const void* owner, const char* text, size_t bytes, int64_t index) {
    // Without an owner, nothing is cached.
    if (!owner || !text) return UTF8_ByteOffsetIn(text, bytes, index);
    Cursor& c = t_cursor;
    int64_t from = 0;
    size_t offset = 0;
    // A walk resumes only on the same record, text and length with an index not behind the cursor;
    // any other call walks from character 0. Example: index 5 then index 6 costs one step for the
    // second call.
    if (c.owner == owner && c.text == text && c.bytes == bytes && index >= c.index) {
        from = c.index;
        offset = c.offset;
    }
    offset += UTF8_ByteOffsetIn(text + offset, bytes - offset, index - from);
    // The cursor is stored even after a restart, so a backward jump becomes the new point to
    // resume from.
    c = Cursor{owner, text, bytes, index, offset};
    return offset;
}

void UTF8_ForgetCursor(const void* owner) {
    // A null owner never reaches the comparison in UTF8_ByteOffsetOf, so no later call can match
    // this cursor.
    if (t_cursor.owner == owner) t_cursor.owner = nullptr;
}

int32_t UTF8_CompareNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;;) {
        const uint16_t ca = UTF8_DecodeChar(a), cb = UTF8_DecodeChar(b);
        // The unfolded codes are subtracted, so 'a' against 'B' answers 0x61 - 0x42 = 31.
        if (FoldAscii(ca) != FoldAscii(cb)) return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
        // The folded codes are equal here, so a zero ca means both texts ended together.
        if (ca == 0) return 0;
    }
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n) {
    if (!a) a = "";
    if (!b) b = "";
    // With n of 0 or less the loop never runs and the answer is 0; an ended text keeps decoding 0.
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t ca = UTF8_DecodeChar(a), cb = UTF8_DecodeChar(b);
        if (ca != cb) return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
        if (ca == 0) return 0;
    }
    return 0;
}

const char* UTF8_Find(const char* text, const char* needle) {
    if (!text || !*text) return nullptr;
    // The needle's character count bounds each comparison; an empty needle gives 0 and so matches
    // at the first position.
    const int32_t n = UTF8_Length(needle);
    // Every character start is tried in turn, so the cost is text length times needle length.
    for (const char* p = text; *p; UTF8_DecodeChar(p)) {
        if (UTF8_CompareN(p, needle, n) == 0) return p;
    }
    return nullptr;
}

int32_t UTF8_IndexOf(const char* needle, const char* text) {
    if (!needle || !*needle || !text || !*text) return -1;
    const int32_t n = UTF8_Length(needle);
    int32_t index = 0;
    for (const char* p = text; *p; UTF8_DecodeChar(p), ++index) {
        if (UTF8_CompareN(p, needle, n) == 0) return index;
    }
    return -1;
}

const char* UTF8_FindLastOf(const char* text, uint16_t a, uint16_t b) {
    if (!text) return nullptr;
    // The scan starts on the terminator, which decodes as 0.
    const char* p = text + std::strlen(text);
    for (;;) {
        const char* q = p;
        const uint16_t c = UTF8_DecodeChar(q);
        if (c == a || c == b) return p;
        if (p == text) return nullptr;
        --p;
        while (p > text && (Byte(p) & 0xC0) == 0x80) --p;
    }
}

void UTF8_SubString(char*& owned, const char* source, int32_t start, int32_t count) {
    MM_Free(owned);
    owned = nullptr;
    if (!source) source = "";
    if (start < 0) start = 0;
    if (count < 0) count = 0;
    // Both offsets stop at the terminator, so an overlong count yields the rest of the text.
    // Example: "héllo" with start 1 and count 2 gives from 1 and to 4, which is "él".
    const size_t from = UTF8_ByteOffset(source, start);
    const size_t to = from + UTF8_ByteOffset(source + from, count);
    owned = CopyOf(source + from, to - from);
}

void Text_Append(char*& owned, const char* text) {
    const size_t a = owned ? std::strlen(owned) : 0, b = text ? std::strlen(text) : 0;
    // The new block is filled before the old one is freed, so text may point into owned.
    char* block = NewBlock(a + b + 1);
    if (a) std::memcpy(block, owned, a);
    if (b) std::memcpy(block + a, text, b);
    block[a + b] = '\0';
    MM_Free(owned);
    owned = block;
}

void String_Replace(char*& result, const char* text, const char* needle, const char* replacement, bool all) {
    MM_Free(result);
    result = nullptr;
    if (!text) text = "";
    if (!replacement) replacement = "";
    if (!needle || !*needle) {
        // An empty needle returns an unchanged copy.
        result = CopyOf(text, std::strlen(text));
        return;
    }
    const int32_t needleChars = UTF8_Length(needle);
    std::string out;
    const char* rest = text;
    while (*rest) {
        const char* match = UTF8_Find(rest, needle);
        if (!match) break;
        out.append(rest, static_cast<size_t>(match - rest));
        out.append(replacement);
        // Scanning resumes past the match, measured in needle characters, so inserted replacement
        // text is never searched again.
        rest = match + UTF8_ByteOffset(match, needleChars);
        if (!all) break;
    }
    out.append(rest);
    result = CopyOf(out.data(), out.size());
}

void UTF8_DeleteChars(char* text, int32_t index, int32_t count) {
    if (!text || count <= 0 || index < 1) return;
    // index counts from 1. Example: "abcdef" with index 2 and count 3 gives from 1 and to 4,
    // leaving "aef".
    const size_t from = UTF8_ByteOffset(text, index - 1);
    if (!text[from]) return;  // index beyond the last character
    const size_t to = from + UTF8_ByteOffset(text + from, count);
    // The ranges overlap, so memmove is used; the +1 moves the terminator too.
    std::memmove(text + from, text + to, std::strlen(text + to) + 1);
}

int32_t String_Count(const char* needle, const char* text) {
    int32_t count = 0;
    if (!text) return 0;
    for (const char* p = text; *p;) {
        const char* match = UTF8_Find(p, needle);
        if (!match) break;
        ++count;
        p = match;
        // The next search starts one character after the match start, so "aa" is found twice in
        // "aaa".
        UTF8_DecodeChar(p);
    }
    return count;
}

std::string String_HashToNewline(const char* text) {
    std::string out;
    if (!text) return out;
    bool afterBackslash = false;
    for (const char* p = text; *p;) {
        const char* start = p;
        const uint16_t c = UTF8_DecodeChar(p);
        if (c == '#' && !afterBackslash) {
            out += "\r\n";
            // A '#' that became a newline never escapes the next '#'.
            afterBackslash = false;
            continue;
        }
        out.append(start, static_cast<size_t>(p - start));
        // Only the character directly before a '#' matters, so "\#" keeps both of its characters.
        afterBackslash = c == '\\';
    }
    return out;
}

char* Text_ToUpper(const char* text) {
    return MapCase(text, [](uint16_t c, locale_t loc) -> uint16_t {
        // The mapped code is cut to 16 bits to stay in this module's character range.
        return iswlower_l(c, loc) ? static_cast<uint16_t>(towupper_l(c, loc)) : c;
    });
}

char* Text_ToLower(const char* text) {
    return MapCase(text, [](uint16_t c, locale_t loc) -> uint16_t {
        return iswupper_l(c, loc) ? static_cast<uint16_t>(towlower_l(c, loc)) : c;
    });
}

// Rewrites in place: a '#' becomes either a one-byte CR or overwrites the backslash before it, so
// the writer never overtakes the reader. Example: "a\#b" becomes "a#b" and answers 3.
int32_t Text_HashToNewlineFor(char* text, bool newerText) {
    if (!text) return 0;
    if (newerText) return UTF8_Length(text);
    const char* src = text;
    char* dst = text;
    int32_t count = 0;
    bool afterBackslash = false;
    while (*src) {
        const char* start = src;
        const uint16_t c = UTF8_DecodeChar(src);
        if (c == '#') {
            if (afterBackslash && dst > text) {
                // Count is left unchanged, because the backslash was already counted as a
                // character.
                dst[-1] = '#';  // the backslash is one byte: it becomes the '#'
            } else {
                *dst++ = '\r';
                ++count;
            }
        } else {
            // A character re-encodes to its own bytes except for malformed forms; those are copied
            // as they are, so the writer never overtakes the reader.
            const size_t read = static_cast<size_t>(src - start);
            if (static_cast<size_t>(UTF8_EncodedSize(c)) == read) UTF8_EncodeChar(dst, c);
            else for (size_t i = 0; i < read; ++i) *dst++ = start[i];
            ++count;
        }
        // This is also set after a '#', so in "\##" the second '#' becomes CR.
        afterBackslash = c == '\\';
    }
    *dst = '\0';
    return count;
}

// The choice depends on the running program's major version.
int32_t Text_HashToNewline(char* text) { return Text_HashToNewlineFor(text, g_General.major >= 2); }

locale_t Text_UserLocale() { return TextLocale(); }

void Text_Init() {
    // Calling it again does nothing, which lets TextLocale call it freely.
    if (g_locale) return;
    // The user's locale when it speaks UTF-8 (the runner's texts are UTF-8), else the C library's
    // UTF-8 locale, else plain "C" (A-Z only).
    g_locale = newlocale(LC_ALL_MASK, "", nullptr);
    // A user locale that is not UTF-8 is dropped, because the texts these functions see are UTF-8.
    if (g_locale && std::strcmp(nl_langinfo_l(CODESET, g_locale), "UTF-8") != 0) {
        freelocale(g_locale);
        g_locale = nullptr;
    }
    if (!g_locale) g_locale = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    if (!g_locale) g_locale = newlocale(LC_ALL_MASK, "C", nullptr);
}

void Text_Release() {
    if (g_locale) freelocale(g_locale);
    // Nulling the pointer lets a later TextLocale make the locale again.
    g_locale = nullptr;
}
