#pragma once
// Bounds-checked reads (and in-place patches) of the game data block. The block comes from outside
// the program, so every offset, length and count taken from it is checked here before it is
// followed; a read that does not fit answers false or null instead of touching memory outside the
// block. Every loader reads the block through this one reader.
#include <cstddef>
#include <cstdint>
#include <cstring>

struct DataView {
    const uint8_t* base = nullptr;
    size_t size = 0;
    uint8_t* writable = nullptr;  // the same block when the loader may patch it in place, else null

    bool Has(size_t offset, size_t bytes) const {
        return base != nullptr && offset <= size && bytes <= size - offset;
    }
    // The readers answer false for a read that does not fit in the block, and leave 0 in `out`.
    bool U8(size_t offset, uint8_t* out) const {
        if (!Has(offset, 1)) return *out = 0, false;
        *out = base[offset];
        return true;
    }
    bool U16(size_t offset, uint16_t* out) const {
        if (!Has(offset, 2)) return *out = 0, false;
        *out = static_cast<uint16_t>(base[offset] | (base[offset + 1] << 8));
        return true;
    }
    bool U32(size_t offset, uint32_t* out) const {
        if (!Has(offset, 4)) return *out = 0, false;
        *out = static_cast<uint32_t>(base[offset]) | static_cast<uint32_t>(base[offset + 1]) << 8 |
               static_cast<uint32_t>(base[offset + 2]) << 16 | static_cast<uint32_t>(base[offset + 3]) << 24;
        return true;
    }
    bool S32(size_t offset, int32_t* out) const {
        uint32_t u;
        const bool inside = U32(offset, &u);
        std::memcpy(out, &u, sizeof u);
        return inside;
    }
    bool F32(size_t offset, float* out) const {
        uint32_t u;
        const bool inside = U32(offset, &u);
        std::memcpy(out, &u, sizeof u);
        return inside;
    }
    // Writes into the block; false when the view is read-only or the word does not fit.
    bool PutU16(size_t offset, uint16_t v) const {
        if (writable == nullptr || !Has(offset, 2)) return false;
        writable[offset] = static_cast<uint8_t>(v);
        writable[offset + 1] = static_cast<uint8_t>(v >> 8);
        return true;
    }
    bool PutU32(size_t offset, uint32_t v) const {
        if (writable == nullptr || !Has(offset, 4)) return false;
        for (int i = 0; i < 4; ++i) writable[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        return true;
    }
    // The zero-terminated string a reference points at; null for reference 0 or a string that does
    // not end inside the block.
    const char* String(uint32_t ref) const {
        if (ref == 0 || !Has(ref, 1)) return nullptr;
        const void* end = std::memchr(base + ref, 0, size - ref);
        return end ? reinterpret_cast<const char*>(base + ref) : nullptr;
    }
    // The text of a counted string record at `at`: a u32 length, that many bytes, then a zero byte.
    // Null when `at` is 0, when the record does not fit the block, or when the text does not end
    // exactly at its length (the zero byte is missing or comes early).
    const char* CountedString(uint32_t at) const {
        uint32_t length;
        if (at == 0 || !U32(at, &length) || !Has(size_t{at} + 4, size_t{length} + 1)) return nullptr;
        const uint8_t* text = base + at + 4;
        if (text[length] != 0 || std::memchr(text, 0, length) != nullptr) return nullptr;
        return reinterpret_cast<const char*>(text);
    }
    // A string field: true with null for reference 0, true with the text for a reference that
    // resolves, false for a reference that leads outside the block.
    bool StringRef(uint32_t ref, const char** out) const {
        *out = String(ref);
        return ref == 0 || *out != nullptr;
    }
    // A list inside [offset, end): u32 count, then count u32 words. False when the count does not fit.
    bool List(size_t offset, size_t end, uint32_t* count) const {
        if (end > size || offset > end) return *count = 0, false;
        if (!U32(offset, count)) return false;
        return end - offset >= 4 && *count <= (end - offset - 4) / 4;
    }
    // Offset of a pointer inside the block (the pointer must lie inside it).
    size_t OffsetOf(const uint8_t* p) const { return static_cast<size_t>(p - base); }
    bool Contains(const void* p) const {
        auto* b = static_cast<const uint8_t*>(p);
        return base != nullptr && b >= base && b < base + size;
    }
};

// Sequential reads inside [pos, end) of a view. The first read that does not fit clears `ok` and
// every later read answers 0, so a loader reads a whole record and checks once.
struct DataCursor {
    const DataView& view;
    size_t pos;
    size_t end;
    bool ok = true;

    DataCursor(const DataView& v, size_t from, size_t to) : view(v), pos(from), end(to) {
        if (to > v.size || from > to) ok = false;
    }
    size_t Left() const { return ok ? end - pos : 0; }
    bool Fits(size_t bytes) {
        if (ok && bytes <= end - pos) return true;
        ok = false;
        return false;
    }
    void Skip(size_t bytes) {
        if (Fits(bytes)) pos += bytes;
    }
    uint8_t U8() {
        uint8_t v = 0;
        if (Fits(1)) {
            view.U8(pos, &v);
            pos += 1;
        }
        return v;
    }
    uint16_t U16() {
        uint16_t v = 0;
        if (Fits(2)) {
            view.U16(pos, &v);
            pos += 2;
        }
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        if (Fits(4)) {
            view.U32(pos, &v);
            pos += 4;
        }
        return v;
    }
    int32_t S32() {
        uint32_t u = U32();
        int32_t v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
    float F32() {
        uint32_t u = U32();
        float v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
    // Two u32 halves, low first; the low half is zero-extended.
    uint64_t U64() {
        uint64_t low = U32();
        uint64_t high = U32();
        return low | high << 32;
    }
    void Bytes(void* out, size_t n) {
        if (Fits(n)) {
            std::memcpy(out, view.base + pos, n);
            pos += n;
        } else {
            std::memset(out, 0, n);
        }
    }
    // A string reference; null for 0. A reference that leads outside the block clears `ok`.
    const char* String() {
        uint32_t ref = U32();
        const char* s = nullptr;
        if (ok && !view.StringRef(ref, &s)) ok = false;
        return s;
    }
};

// One chunk of a FORM block: its tag (also as text) and where its payload lies.
struct DataChunk {
    char tag[5];
    uint32_t tagWord;  // the four tag bytes as a little-endian word
    size_t header;     // offset of the tag
    size_t offset;     // offset of the payload
    size_t length;     // payload bytes

    bool Is(const char* t) const { return std::memcmp(tag, t, 4) == 0; }
};

enum class FormState { Ok, NotForm, SizeMismatch };

// A block is a game file when its first word spells "FORM" in either byte order; it is whole when
// its length field + 8 equals the block size.
inline FormState DataView_CheckForm(const DataView& v, uint32_t* length = nullptr) {
    uint32_t len = 0;
    if (!v.Has(0, 8)) return FormState::NotForm;
    if (std::memcmp(v.base, "FORM", 4) != 0 && std::memcmp(v.base, "MROF", 4) != 0) return FormState::NotForm;
    v.U32(4, &len);
    if (length) *length = len;
    return static_cast<uint64_t>(len) + 8 == v.size ? FormState::Ok : FormState::SizeMismatch;
}

// Walks the chunks of a whole FORM block in file order. A chunk whose header or payload does not
// fit the block ends the walk with Damaged() true.
class ChunkWalker {
public:
    explicit ChunkWalker(const DataView& v) : m_view(v), m_pos(8) {}
    bool Next(DataChunk* c) {
        if (m_damaged || m_pos >= m_view.size) return false;
        uint32_t len;
        if (!m_view.Has(m_pos, 8) || !m_view.U32(m_pos + 4, &len) || !m_view.Has(m_pos + 8, len)) {
            m_damaged = true;
            return false;
        }
        std::memcpy(c->tag, m_view.base + m_pos, 4);
        c->tag[4] = '\0';
        m_view.U32(m_pos, &c->tagWord);
        c->header = m_pos;
        c->offset = m_pos + 8;
        c->length = len;
        m_pos += 8 + static_cast<size_t>(len);
        return true;
    }
    bool Damaged() const { return m_damaged; }

private:
    const DataView& m_view;
    size_t m_pos;
    bool m_damaged = false;
};
