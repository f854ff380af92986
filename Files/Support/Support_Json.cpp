#include "Support/Support_Json.h"

#include <json-c/json.h>

#include <atomic>
#include <cfloat>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StringHelpers.h"
#include "Support/Support_Crc32.h"
#include "Support/Support_Data_Structures.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Json.h"

namespace {

// --- printing ---------------------------------------------------------------------------------------

void AppendEscaped(std::string* out, const char* text, size_t length) {
    static const char kHex[] = "0123456789abcdef";
    out->push_back('"');
    size_t run = 0;   // start of the bytes copied as they are
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c != '/') continue;
        out->append(text + run, i - run);
        run = i + 1;
        switch (c) {
        case '\b': out->append("\\b"); break;
        case '\t': out->append("\\t"); break;
        case '\n': out->append("\\n"); break;
        case '\r': out->append("\\r"); break;
        case '"': out->append("\\\""); break;
        case '/': out->append("\\/"); break;
        case '\\': out->append("\\\\"); break;
        default: {
            char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out->append(u, 6);
        }
        }
    }
    out->append(text + run, length - run);
    out->push_back('"');
}

// Fixed notation with six decimals, whatever the process locale; JSON readers' names for the rest.
void AppendDouble(std::string* out, double d) {
    if (std::isnan(d)) {
        out->append("NaN");
        return;
    }
    if (std::isinf(d)) {
        out->append(d < 0 ? "-Infinity" : "Infinity");
        return;
    }
    char buffer[400];   // the largest double has 309 digits before the point
    auto r = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, 6);
    out->append(buffer, r.ptr);
}

void AppendInt(std::string* out, int64_t n) {
    char buffer[24];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
    out->append(buffer, r.ptr);
}

const char* StringText(const RValue* v, size_t* length) {
    const RefString* s = v->pRefString;
    if (!s || !s->m_Thing) {
        *length = 0;
        return "";
    }
    *length = static_cast<size_t>(s->m_Size);
    return s->m_Thing;
}

// One member of a JSON object being printed: its name is either borrowed text or lies in the
// frame's own name buffer (number keys).
struct Member {
    const char* text;   // null: the name is at `offset` in the frame's buffer
    size_t offset;
    size_t length;
    const RValue* value;
};

enum FrameKind { FRAME_OBJECT, FRAME_LIST, FRAME_ARRAY, FRAME_ELEMENTS };

struct Frame {
    FrameKind kind;
    const void* container;   // on the path while the frame is open
    size_t next;             // next member, element, or flat element index
    std::vector<Member> members;
    std::string names;
    const CDS_List* list;
    const RefDynamicArray* array;
    const ZKObjectBase* elements;   // a script Array's element object
    int row, col;
};

// The walk over nested structures: an explicit stack of open containers, so nesting depth costs
// heap, not call stack, and a container met again on its own path prints as null.
class Encoder {
public:
    explicit Encoder(std::string* out) : m_out(out) {}

    bool Value(const RValue* v) {
        if (!Open(v)) return false;
        Run();
        return true;
    }


private:
    // Prints a leaf, or opens a container frame; false when the value makes no JSON value.
    bool Open(const RValue* v) {
        uint32_t word = v->kind;
        if (word & DS_MARK_MAP) return OpenMap(static_cast<int>(v->val));
        if (word & DS_MARK_LIST) return OpenList(static_cast<int>(v->val));
        switch (word) {
        case VALUE_INT32:
        case VALUE_INT64: AppendInt(m_out, static_cast<int32_t>(static_cast<uint32_t>(v->v64))); return true;
        case VALUE_BOOL: m_out->append(v->val != 0 || std::isnan(v->val) ? "true" : "false"); return true;
        case VALUE_REAL: AppendDouble(m_out, v->val); return true;
        case VALUE_PTR: {
            char buffer[32];
            int n = std::snprintf(buffer, sizeof buffer, "%p", v->ptr);
            AppendEscaped(m_out, buffer, static_cast<size_t>(n));
            return true;
        }
        case VALUE_STRING: {
            size_t length;
            const char* text = StringText(v, &length);
            AppendEscaped(m_out, text, length);
            return true;
        }
        case VALUE_ARRAY: return OpenArray(v->pRefArray);
        case VALUE_UNDEFINED: m_out->append("null"); return true;
        case VALUE_OBJECT: return OpenObject(v->pObj);
        default: return false;
        }
    }

    Frame& Push(FrameKind kind, const void* container) {
        if (m_depth == m_frames.size()) m_frames.emplace_back();
        Frame& f = m_frames[m_depth++];
        f.kind = kind;
        f.container = container;
        f.next = 0;
        f.members.clear();
        f.names.clear();
        m_path.insert(container);
        return f;
    }

    // A container already open on the path prints null instead of itself.
    bool Repeat(const void* container) {
        if (!m_path.count(container)) return false;
        m_out->append("null");
        return true;
    }

    bool OpenMap(int index) {
        CDS_Map* map = DS_FindMap(index);
        if (!map) return false;
        if (Repeat(map)) return true;
        Frame& f = Push(FRAME_OBJECT, map);
        bool numbered = false;
        map->ForEachEntry([&](const MapEntry* e) {
            Member m{nullptr, 0, 0, &e->value};
            if (RValue_Kind(&e->key) == VALUE_STRING) {
                m.text = StringText(&e->key, &m.length);
            } else if (e->key.kind == VALUE_REAL && std::isfinite(e->key.val)) {
                // The truncated number, all its digits.
                char buffer[400];
                auto r = std::to_chars(buffer, buffer + sizeof buffer, std::trunc(e->key.val) + 0.0,
                                       std::chars_format::fixed, 0);
                m.offset = f.names.size();
                m.length = static_cast<size_t>(r.ptr - buffer);
                f.names.append(buffer, m.length);
                numbered = true;
            } else {
                return;   // no member name for this key
            }
            f.members.push_back(m);
        });
        if (numbered) DropRepeatedNames(f);
        m_out->push_back('{');
        return true;
    }

    // A name given twice keeps its later value at the later place.
    static void DropRepeatedNames(Frame& f) {
        std::unordered_map<std::string_view, size_t> last;
        auto name = [&f](const Member& m) {
            return std::string_view(m.text ? m.text : f.names.data() + m.offset, m.length);
        };
        for (size_t i = 0; i < f.members.size(); ++i) last[name(f.members[i])] = i;
        size_t kept = 0;
        for (size_t i = 0; i < f.members.size(); ++i) {
            if (last[name(f.members[i])] == i) f.members[kept++] = f.members[i];
        }
        f.members.resize(kept);
    }

    bool OpenList(int index) {
        CDS_List* list = DS_FindList(index);
        if (!list) return false;
        if (Repeat(list)) return true;
        Frame& f = Push(FRAME_LIST, list);
        f.list = list;
        m_out->push_back('[');
        return true;
    }

    bool OpenArray(const RefDynamicArray* array) {
        if (array && Repeat(array)) return true;
        Frame& f = Push(FRAME_ARRAY, array);
        f.array = array;
        f.row = 0;
        f.col = 0;
        m_out->push_back('[');
        return true;
    }

    bool OpenObject(ZKObjectBase* object) {
        if (!object) return false;
        if (Repeat(object)) return true;
        // A script Array prints as a JSON array of its elements (holes as null), whatever their
        // enumerable bits: arrays made from JSON text keep theirs off.
        if (object->className && std::strcmp(object->className, "Array") == 0) {
            if (const ZKObjectBase* elements = JS_ElementsOf(object)) {
                Frame& f = Push(FRAME_ELEMENTS, object);
                f.elements = elements;
                m_out->push_back('[');
                return true;
            }
        }
        Frame& f = Push(FRAME_OBJECT, object);
        std::vector<JSMember> members;
        JS_ObjectToJson(object, &members);
        for (const JSMember& m : members) f.members.push_back(Member{m.name, 0, std::strlen(m.name), m.value});
        m_out->push_back('{');
        return true;
    }

    // The next element of an open list or array, or null at its end.
    const RValue* NextElement(Frame& f) {
        if (f.kind == FRAME_LIST) {
            return f.next < static_cast<size_t>(f.list->Size()) ? f.list->GetItem(static_cast<int>(f.next)) : nullptr;
        }
        if (f.kind == FRAME_ELEMENTS) {
            const ZKObjectBase* e = f.elements;
            return f.next < static_cast<size_t>(e->FixedSlotCount()) ? &e->slots[f.next] : nullptr;
        }
        const RefDynamicArray* a = f.array;
        if (!a) return nullptr;
        while (f.row < a->rowCount) {
            const ArrayRow& r = a->pArray[f.row];
            if (f.col < r.length) return &r.pArray[f.col++];
            ++f.row;
            f.col = 0;
        }
        return nullptr;
    }

    void Run() {
        while (m_depth > 0) {
            Frame& f = m_frames[m_depth - 1];
            const RValue* v;
            if (f.kind == FRAME_OBJECT) {
                if (f.next == f.members.size()) {
                    m_out->append(" }");
                    Close();
                    continue;
                }
                const Member& m = f.members[f.next];
                m_out->append(f.next ? ", " : " ");
                AppendEscaped(m_out, m.text ? m.text : f.names.data() + m.offset, m.length);
                m_out->append(": ");
                v = m.value;
            } else {
                v = NextElement(f);
                if (!v) {
                    m_out->append(" ]");
                    Close();
                    continue;
                }
                m_out->append(f.next ? ", " : " ");
            }
            ++f.next;
            // Open may push a frame (and move the vector): `f` is not used after it.
            if (!Open(v)) m_out->append("null");
        }
    }

    void Close() {
        m_path.erase(m_frames[m_depth - 1].container);
        --m_depth;
    }

    std::string* m_out;
    std::vector<Frame> m_frames;
    size_t m_depth = 0;
    std::unordered_set<const void*> m_path;
};

// --- building ---------------------------------------------------------------------------------------

// Texts met more than once in a document (member names repeated across objects, repeated string
// values) share one string record, made at the first meeting.
class SharedTexts {
public:
    SharedTexts() = default;
    ~SharedTexts() {
        for (Shared& t : m_texts) RValue_Free(&t.value);
    }
    SharedTexts(const SharedTexts&) = delete;
    SharedTexts& operator=(const SharedTexts&) = delete;

    // A copy of the shared string value of the text, and the text's key hash (DS_HashValue of the
    // value). The text need not end in a zero byte.
    uint32_t Text(const char* text, size_t length, RValue* out) {
        if (m_used * 2 >= m_texts.size()) GrowTexts();
        uint32_t hash = CRC32_HashData(text, length);
        size_t mask = m_texts.size() - 1;
        size_t i = (hash * size_t{0x9E3779B1u}) & mask;
        for (;; i = (i + 1) & mask) {
            Shared& t = m_texts[i];
            if (!t.text) {
                // The record's own length: a text with a zero byte in it is cut there, and then
                // matches nothing later.
                t.hash = hash;
                m_terminated.assign(text, length);
                RValue_SetString(&t.value, m_terminated.c_str());
                const RefString* r = t.value.pRefString;
                const bool made = RValue_Kind(&t.value) == VALUE_STRING && r && r->m_Thing;
                t.text = made ? r->m_Thing : "";
                t.length = made ? static_cast<uint32_t>(r->m_Size) : 0;
                ++m_used;
                break;
            }
            if (t.hash == hash && t.length == length && std::memcmp(t.text, text, length) == 0) break;
        }
        RValue_Copy(out, &m_texts[i].value);
        return hash;
    }

private:
    void GrowTexts() {
        std::vector<Shared> old(std::max<size_t>(m_texts.size() * 2, 1024));
        old.swap(m_texts);
        size_t mask = m_texts.size() - 1;
        for (Shared& t : old) {
            if (!t.text) continue;
            size_t i = (t.hash * size_t{0x9E3779B1u}) & mask;
            while (m_texts[i].text) i = (i + 1) & mask;
            m_texts[i] = t;
        }
    }

    // Small, so that more of the table stays in the cache; the text is the record's, at hand
    // without a visit to the record.
    struct Shared {
        uint32_t hash = 0;
        uint32_t length = 0;
        const char* text = nullptr;   // null: a free place
        RValue value = RValue_MakeUndefined();
    };
    std::vector<Shared> m_texts;   // open addressing, at most half full
    size_t m_used = 0;
    std::string m_terminated;      // a new record's text, ended by a zero byte
};

// The walk that fills maps and lists from json-c's values, again with an explicit stack.
class Builder {
public:
    Builder() = default;
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    void FillMap(json_object* object, CDS_Map* map) {
        Push(object, map, nullptr);
        Run();
    }
    void FillList(json_object* array, CDS_List* list) {
        Push(array, nullptr, list);
        Run();
    }

private:
    struct Step {
        json_object* source;
        CDS_Map* map;
        CDS_List* list;
        lh_entry* member;   // next member of an object
        lh_entry* ahead;    // a member some places after it, whose memory is being fetched
        size_t next;        // next element of an array
        size_t length;      // elements of an array
    };

    // json-c's members lie scattered over its table in the order they were read: the walk would wait
    // for memory at every member. The table is fetched front to back first (an order the memory
    // system streams), and the names and values of the members a few places ahead while it works.
    static constexpr int kFetchAhead = 8;
    static void Fetch(const lh_entry* e) {
        __builtin_prefetch(lh_entry_k(e));
        __builtin_prefetch(lh_entry_v(e));
    }
    static void FetchTable(const lh_table* t) {
        const char* p = reinterpret_cast<const char*>(t->table);
        const char* end = p + sizeof(lh_entry) * static_cast<size_t>(t->size);
        for (; p < end; p += 64) __builtin_prefetch(p);
    }

    void Push(json_object* source, CDS_Map* map, CDS_List* list) {
        Step s{source, map, list, nullptr, nullptr, 0, 0};
        if (map) {
            lh_table* table = json_object_get_object(source);
            FetchTable(table);
            s.member = s.ahead = lh_table_head(table);
            for (int i = 0; i < kFetchAhead && s.ahead; ++i, s.ahead = lh_entry_next(s.ahead)) Fetch(s.ahead);
        } else {
            s.length = json_object_array_length(source);
        }
        m_steps.push_back(s);
    }

    // The value of a member or element; a container is made, marked and queued for filling.
    bool Make(json_object* j, RValue* out) {
        switch (json_object_get_type(j)) {
        case json_type_string:
            // json-c keeps the length: no second pass over the text.
            m_texts.Text(json_object_get_string(j), static_cast<size_t>(json_object_get_string_len(j)), out);
            return true;
        case json_type_object: {
            CDS_Map* map = new CDS_Map;
            map->Reserve(json_object_object_length(j));
            int index = DS_NewMapIndex();
            DS_SetMap(index, map);
            *out = RValue_MakeReal(index);
            DS_SetMark(out, DS_KIND_MAP, index);
            Push(j, map, nullptr);
            return true;
        }
        case json_type_array: {
            int index = DS_CreateList();
            *out = RValue_MakeReal(index);
            DS_SetMark(out, DS_KIND_LIST, index);
            Push(j, nullptr, DS_FindList(index));
            return true;
        }
        default: return Json_ToScalar(j, out);
        }
    }

    void Run() {
        while (!m_steps.empty()) {
            // Make may push a step (and move the vector): `s` is not used after it.
            Step& s = m_steps.back();
            if (s.map) {
                lh_entry* e = s.member;
                if (!e) {
                    m_steps.pop_back();
                    continue;
                }
                s.member = lh_entry_next(e);
                if (s.ahead) {
                    Fetch(s.ahead);
                    s.ahead = lh_entry_next(s.ahead);
                }
                CDS_Map* map = s.map;
                // Null members are left out.
                if (json_object* j = static_cast<json_object*>(lh_entry_v(e))) {
                    RValue key;
                    const char* name = static_cast<const char*>(lh_entry_k(e));
                    uint32_t hash = m_texts.Text(name, std::strlen(name), &key);
                    RValue value;
                    if (!Make(j, &value)) value = RValue_MakeReal(0);
                    if (!map->AddHashed(&key, hash, &value)) DropOwned(&value);
                    RValue_Free(&key);
                    RValue_Free(&value);
                }
            } else {
                if (s.next == s.length) {
                    m_steps.pop_back();
                    continue;
                }
                CDS_List* list = s.list;
                json_object* j = json_object_array_get_idx(s.source, s.next++);
                RValue value;
                if (!j || !Make(j, &value)) value = RValue_MakeReal(0);
                list->Add(&value);
                RValue_Free(&value);
            }
        }
    }

    // A container made for a member the map refused: destroyed, and its queued filling dropped.
    void DropOwned(RValue* value) {
        if (!(value->kind & (DS_MARK_MAP | DS_MARK_LIST))) return;
        m_steps.pop_back();
        int index = static_cast<int>(value->val);
        if (value->kind & DS_MARK_MAP) DS_DestroyMap(index);
        else DS_DestroyList(index);
        *value = RValue_MakeReal(0);
    }

    std::vector<Step> m_steps;
    SharedTexts m_texts;
};

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '+' || c == '-';
}

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Whether the text holds a run of at least 19 digits. Such a run covers one of the 8-byte blocks the
// text divides into, all of whose bytes are digits; the blocks are tested eight bytes at a time and
// only a block of digits is looked at byte by byte.
bool HasLongDigitRun(const char* text, size_t length) {
    constexpr uint64_t kZeros = 0x3030303030303030u;
    constexpr uint64_t kAbove9 = 0x7676767676767676u;   // takes a byte above 9 to its top bit
    constexpr uint64_t kTops = 0x8080808080808080u;
    for (size_t i = 0; i + 8 <= length; i += 8) {
        uint64_t w;
        std::memcpy(&w, text + i, 8);
        const uint64_t x = w ^ kZeros;   // a digit byte becomes its value
        // A byte above 9 has its top bit set in the sum or in itself; only such a byte carries.
        if (((x + kAbove9) | x) & kTops) continue;
        size_t first = i;
        while (first > 0 && IsDigit(text[first - 1])) --first;
        size_t end = i + 8;
        while (end < length && IsDigit(text[end])) ++end;
        if (end - first >= 19) return true;
        // Short: the blocks up to the one holding the run's end (not a digit) are done with.
        i = end & ~size_t{7};
    }
    return false;
}

// json-c holds an integer token beyond the 64-bit ranges at the range's end; such a number is read as
// the nearest double instead. The text with ".0" after each such token, or empty when it has none.
std::string WidenHugeIntegers(const char* text, size_t length) {
    std::string out;
    // Every integer with fewer than 19 digits fits: text without a run of 19 digits needs no pass.
    if (!HasLongDigitRun(text, length)) return out;
    size_t copied = 0;
    size_t i = 0;
    while (i < length) {
        if (text[i] == '"') {
            for (++i; i < length && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
            continue;
        }
        if (!IsWordChar(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < length && IsWordChar(text[i])) ++i;
        const char* first = text + start;
        const char* last = text + i;
        const bool negative = *first == '-';
        if (last - first < 19 + (negative ? 1 : 0)) continue;   // every shorter integer fits
        bool digits = true;
        for (const char* p = first + (negative ? 1 : 0); p < last && digits; ++p)
            digits = std::isdigit(static_cast<unsigned char>(*p)) != 0;
        if (!digits) continue;
        std::errc ec;
        if (negative) {
            int64_t n;
            ec = std::from_chars(first, last, n).ec;
        } else {
            uint64_t n;
            ec = std::from_chars(first, last, n).ec;
        }
        if (ec != std::errc::result_out_of_range) continue;
        out.append(text + copied, i - copied);
        out.append(".0");
        copied = i;
    }
    if (!out.empty()) out.append(text + copied, length - copied);
    return out;
}

// json_decode's common case read straight into maps and lists, without json-c's tree: plain JSON
// whose objects name each member once. Whatever else the text holds (an error, a name given twice,
// a name of a null member given again, escapes and numbers whose reading json-c decides: \u0000,
// surrogates, integers of 19 digits or more, numbers beyond the double range; deep nesting, white
// space other than the four of JSON) makes it give up; what it made is destroyed and the text goes
// through json-c, so the structures, their indices and their order are the same either way. It
// makes them in the order the tree walk does: a container's index is taken when its opening
// bracket is met, before its members'.
class DirectReader {
public:
    DirectReader(const char* text, size_t length) : m_p(text), m_end(text + length) {}
    DirectReader(const DirectReader&) = delete;
    DirectReader& operator=(const DirectReader&) = delete;

    // The new map of the document's object, or -1 when the reader gave up (nothing it made is left).
    int Read() {
        SkipSpace();
        RValue top;
        if (m_p == m_end || *m_p != '{' || !Value(&top, 0)) return -1;
        const int index = static_cast<int>(top.val);
        SkipSpace();
        if (m_p != m_end) {
            DS_DestroyMap(index);
            return -1;
        }
        return index;
    }

private:
    // Well within json-c's depth limit, so text that limit refuses is never read here.
    static constexpr int kDepth = 32;

    void SkipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
    }

    bool Word(const char* word, size_t length) {
        if (static_cast<size_t>(m_end - m_p) < length || std::memcmp(m_p, word, length) != 0) return false;
        m_p += length;
        return true;
    }

    // A value that is not null. Containers are made, filled and marked; on failure nothing made
    // is left.
    bool Value(RValue* out, int depth) {
        if (m_p == m_end) return false;
        switch (*m_p) {
        case '"': {
            ++m_p;
            const char* text;
            size_t length;
            if (!String(&text, &length)) return false;
            m_texts.Text(text, length, out);
            return true;
        }
        case '{': {
            if (depth >= kDepth) return false;
            ++m_p;
            CDS_Map* map = new CDS_Map;
            const int index = DS_NewMapIndex();
            DS_SetMap(index, map);
            if (!Object(map, depth + 1)) {
                DS_DestroyMap(index);
                return false;
            }
            *out = RValue_MakeReal(index);
            DS_SetMark(out, DS_KIND_MAP, index);
            return true;
        }
        case '[': {
            if (depth >= kDepth) return false;
            ++m_p;
            const int index = DS_CreateList();
            if (!Array(DS_FindList(index), depth + 1)) {
                DS_DestroyList(index);
                return false;
            }
            *out = RValue_MakeReal(index);
            DS_SetMark(out, DS_KIND_LIST, index);
            return true;
        }
        case 't':
            if (!Word("true", 4)) return false;
            *out = RValue_MakeReal(1);
            return true;
        case 'f':
            if (!Word("false", 5)) return false;
            *out = RValue_MakeReal(0);
            return true;
        default: return Number(out);
        }
    }

    // The members after '{' up to and past '}'.
    bool Object(CDS_Map* map, int depth) {
        SkipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        const size_t nullsFrom = m_nullNames.size();
        bool ok = false;
        for (;;) {
            if (m_p == m_end || *m_p != '"') break;
            ++m_p;
            const char* name;
            size_t length;
            if (!String(&name, &length)) break;
            RValue key;
            const uint32_t hash = m_texts.Text(name, length, &key);
            // Asked before the value is read, which may reuse the buffer the name lies in.
            const bool namedNull = NamedNull(nullsFrom, name, length);
            SkipSpace();
            bool added = false;
            if (m_p < m_end && *m_p == ':') {
                ++m_p;
                SkipSpace();
                if (m_p < m_end && *m_p == 'n') {
                    // Left out; json-c keeps a name's last value, so the name must not come again.
                    added = Word("null", 4) && !map->Exists(&key);
                    if (added) m_nullNames.emplace_back(name, length);
                } else {
                    RValue value;
                    if (Value(&value, depth)) {
                        added = !namedNull && map->AddHashed(&key, hash, &value);
                        if (!added) DropOwned(&value);
                        RValue_Free(&value);
                    }
                }
            }
            RValue_Free(&key);
            if (!added) break;
            SkipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                SkipSpace();
                continue;
            }
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                ok = true;
            }
            break;
        }
        m_nullNames.resize(nullsFrom);
        return ok;
    }

    bool NamedNull(size_t from, const char* name, size_t length) const {
        for (size_t i = from; i < m_nullNames.size(); ++i)
            if (m_nullNames[i].size() == length && std::memcmp(m_nullNames[i].data(), name, length) == 0) return true;
        return false;
    }

    // A container made for a member that could not be added.
    static void DropOwned(RValue* value) {
        if (!(value->kind & (DS_MARK_MAP | DS_MARK_LIST))) return;
        if (value->kind & DS_MARK_MAP) DS_DestroyMap(static_cast<int>(value->val));
        else DS_DestroyList(static_cast<int>(value->val));
        *value = RValue_MakeReal(0);
    }

    // The elements after '[' up to and past ']'; null elements read as 0.
    bool Array(CDS_List* list, int depth) {
        SkipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            RValue value;
            if (m_p < m_end && *m_p == 'n') {
                if (!Word("null", 4)) return false;
                value = RValue_MakeReal(0);
            } else if (!Value(&value, depth)) {
                return false;
            }
            list->Add(&value);
            RValue_Free(&value);
            SkipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                SkipSpace();
                continue;
            }
            if (m_p < m_end && *m_p == ']') {
                ++m_p;
                return true;
            }
            return false;
        }
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The text after '"' up to and past the closing '"': in the document when it has no escapes,
    // else decoded into the reader's buffer (valid until the next string).
    bool String(const char** text, size_t* length) {
        const char* start = m_p;
        while (m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20) ++m_p;
        if (m_p == m_end || static_cast<unsigned char>(*m_p) < 0x20) return false;
        if (*m_p == '"') {
            *text = start;
            *length = static_cast<size_t>(m_p - start);
            ++m_p;
            return true;
        }
        m_buffer.assign(start, m_p);
        while (m_p < m_end) {
            const char c = *m_p++;
            if (c == '"') {
                *text = m_buffer.data();
                *length = m_buffer.size();
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                m_buffer.push_back(c);
                continue;
            }
            if (m_p == m_end) return false;
            switch (*m_p++) {
            case '"': m_buffer.push_back('"'); break;
            case '\\': m_buffer.push_back('\\'); break;
            case '/': m_buffer.push_back('/'); break;
            case 'b': m_buffer.push_back('\b'); break;
            case 'f': m_buffer.push_back('\f'); break;
            case 'n': m_buffer.push_back('\n'); break;
            case 'r': m_buffer.push_back('\r'); break;
            case 't': m_buffer.push_back('\t'); break;
            case 'u': {
                if (m_end - m_p < 4) return false;
                uint32_t code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = Hex(m_p[i]);
                    if (h < 0) return false;
                    code = code * 16 + static_cast<uint32_t>(h);
                }
                m_p += 4;
                // The zero character and surrogates are json-c's to read.
                if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return false;
                if (code < 0x80) {
                    m_buffer.push_back(static_cast<char>(code));
                } else if (code < 0x800) {
                    m_buffer.push_back(static_cast<char>(0xC0 | (code >> 6)));
                    m_buffer.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                } else {
                    m_buffer.push_back(static_cast<char>(0xE0 | (code >> 12)));
                    m_buffer.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                    m_buffer.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                }
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    // A number of JSON's form. An integer is read as json-c reads it, as a 64-bit integer then
    // made a double (so "-0" is 0); a fraction or exponent as the nearest double.
    bool Number(RValue* out) {
        const char* start = m_p;
        const char* p = m_p;
        if (p < m_end && *p == '-') ++p;
        const char* digits = p;
        if (p < m_end && *p == '0') {
            ++p;
        } else {
            while (p < m_end && IsDigit(*p)) ++p;
            if (p == digits) return false;
        }
        const size_t integerDigits = static_cast<size_t>(p - digits);
        bool integral = true;
        if (p < m_end && *p == '.') {
            integral = false;
            const char* fraction = ++p;
            while (p < m_end && IsDigit(*p)) ++p;
            if (p == fraction) return false;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            integral = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-')) ++p;
            const char* exponent = p;
            while (p < m_end && IsDigit(*p)) ++p;
            if (p == exponent) return false;
        }
        // The token goes on ("01", "1.2.3", "1x"): json-c's to judge.
        if (p < m_end && IsWordChar(*p)) return false;
        if (integral) {
            if (integerDigits > 18) return false;
            int64_t n = 0;
            if (std::from_chars(start, p, n).ec != std::errc()) return false;
            *out = RValue_MakeReal(static_cast<double>(n));
        } else {
            double d = 0;
            const auto r = std::from_chars(start, p, d);
            // Results beyond the range or below the normal doubles are json-c's to decide.
            if (r.ec != std::errc() || r.ptr != p || (d != 0 && std::fabs(d) < DBL_MIN)) return false;
            *out = RValue_MakeReal(d);
        }
        m_p = p;
        return true;
    }

    const char* m_p;
    const char* m_end;
    std::string m_buffer;
    std::vector<std::string> m_nullNames;   // names of the null members of the open objects
    SharedTexts m_texts;
};

// Decodes through json-c's tree, counted for the tests that check which way a text went.
std::atomic<uint64_t> g_treeDecodes{0};

// The new map of the text's object: read directly when the reader takes the text, else through
// json-c's tree. -1 when the text is no JSON object.
int DecodeObject(const char* text, size_t length) {
    {
        DsMutexGuard lock;
        const int index = DirectReader(text, length).Read();
        if (index >= 0) return index;
    }
    g_treeDecodes.fetch_add(1, std::memory_order_relaxed);
    json_object* object = Json_Parse(text, length);
    if (!object) return -1;
    const int index = Json_ToMap(object);
    json_object_put(object);
    return index;
}

std::string Wrap(const char* body, size_t length, bool quoted) {
    std::string s = "{ \"default\" : ";
    if (quoted) s.push_back('"');
    s.append(body, length);
    if (quoted) s.push_back('"');
    s.append(" }");
    return s;
}

}  // namespace

bool Json_FromValue(const RValue* value, std::string* out) {
    DsMutexGuard lock;
    return Encoder(out).Value(value);
}

bool Json_FromMap(int index, std::string* out) {
    RValue v = RValue_MakeReal(index);
    v.kind |= DS_MARK_MAP;
    return Json_FromValue(&v, out);
}

bool Json_FromList(int index, std::string* out) {
    RValue v = RValue_MakeReal(index);
    v.kind |= DS_MARK_LIST;
    return Json_FromValue(&v, out);
}

bool Json_FromArray(const RValue* array, std::string* out) {
    if (RValue_Kind(array) != VALUE_ARRAY) return false;
    return Json_FromValue(array, out);
}

std::string Json_EncodeMapText(int index) {
    std::string text;
    if (index < 0) return text;
    Json_FromMap(index, &text);
    return text;
}

void Json_EncodeMap(int index, char** slot) {
    std::string text;
    if (index < 0 || !Json_FromMap(index, &text)) return;
    char* copy = ZKStrDup(text.c_str());
    VM_Free(*slot);
    *slot = copy;
}

namespace {
// The one tokener set-up of every parse: strict, nesting to JSON_PARSE_DEPTH.
json_tokener* NewTokener() {
    json_tokener* tok = json_tokener_new_ex(JSON_PARSE_DEPTH);
    if (tok) json_tokener_set_flags(tok, JSON_TOKENER_STRICT);
    return tok;
}
}  // namespace

json_object* Json_Parse(const char* text, size_t length, bool* parsed) {
    if (parsed) *parsed = false;
    const std::string widened = WidenHugeIntegers(text, length);
    if (!widened.empty()) {
        text = widened.data();
        length = widened.size();
    }
    json_tokener* tok = NewTokener();
    if (!tok) return nullptr;
    // json-c takes the length as an int: longer text cannot be parsed in one piece.
    json_object* object = nullptr;
    if (length < static_cast<size_t>(INT32_MAX)) {
        object = json_tokener_parse_ex(tok, text, static_cast<int>(length));
        const size_t end = static_cast<size_t>(tok->char_offset);
        // A bare number or word could go on in more text: the end of the text ends it.
        if (json_tokener_get_error(tok) == json_tokener_continue && end == length)
            object = json_tokener_parse_ex(tok, "", 1);
        bool ok = json_tokener_get_error(tok) == json_tokener_success;
        if (ok) {
            for (size_t i = end; i < length; ++i) {
                if (!IsSpace(text[i])) {
                    ok = false;
                    break;
                }
            }
        }
        if (!ok) {
            json_object_put(object);
            object = nullptr;
        }
        if (parsed) *parsed = ok;
    }
    json_tokener_free(tok);
    return object;
}

bool Json_ToScalar(json_object* value, RValue* out) {
    switch (json_object_get_type(value)) {
    case json_type_boolean: *out = RValue_MakeReal(json_object_get_boolean(value) ? 1 : 0); return true;
    // get_double gives an integer's exact value, not a 32-bit reading of it.
    case json_type_double:
    case json_type_int: *out = RValue_MakeReal(json_object_get_double(value)); return true;
    case json_type_string:
        *out = RValue_MakeUndefined();
        RValue_SetString(out, json_object_get_string(value));
        return true;
    default: return false;
    }
}

void Json_FillMap(json_object* object, int index) {
    DsMutexGuard lock;
    CDS_Map* map = DS_FindMap(index);
    if (!map || !json_object_is_type(object, json_type_object)) return;
    Builder().FillMap(object, map);
}

int Json_ToMap(json_object* object) {
    if (!json_object_is_type(object, json_type_object)) return -1;
    DsMutexGuard lock;
    CDS_Map* map = new CDS_Map;
    map->Reserve(json_object_object_length(object));
    int index = DS_NewMapIndex();
    DS_SetMap(index, map);
    Builder().FillMap(object, map);
    return index;
}

int Json_ToList(json_object* value, const char* member) {
    json_object* array = value;
    if (member && !json_object_object_get_ex(value, member, &array)) return -1;
    if (!json_object_is_type(array, json_type_array)) return -1;
    DsMutexGuard lock;
    int index = DS_CreateList();
    Builder().FillList(array, DS_FindList(index));
    return index;
}

int Json_DecodeMap(const char* text, int index) {
    if (index < 0) return DecodeObject(text, std::strlen(text));
    json_object* object = Json_Parse(text, std::strlen(text));
    if (!object) return -1;
    int result = -1;
    if (json_object_is_type(object, json_type_object)) {
        if (index < 0) result = Json_ToMap(object);
        else Json_FillMap(object, index);
    }
    json_object_put(object);
    return result;
}

std::string Json_NumberText(double number) {
    char buffer[400];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 2);
    return Wrap(buffer, static_cast<size_t>(r.ptr - buffer), true);
}

int Json_Decode(const char* text) {
    size_t length = std::strlen(text);
    size_t first = 0;
    while (first < length && IsSpace(text[first])) ++first;
    size_t last = length;
    while (last > first && IsSpace(text[last - 1])) --last;
    std::string wrapped;
    const char* body = text;
    size_t bodyLength = length;
    if (last > first && text[first] == '{' && text[last - 1] == '}') {
        // used as it is
    } else {
        bool array = last > first && text[first] == '[' && text[last - 1] == ']';
        wrapped = Wrap(text, length, !array);
        body = wrapped.data();
        bodyLength = wrapped.size();
    }
    // The body is an object's text whenever it parses.
    const int index = DecodeObject(body, bodyLength);
    if (index >= 0) return index;
    std::string again = Wrap(body, bodyLength, true);
    return DecodeObject(again.data(), again.size());
}

uint64_t Json_TreeDecodes() { return g_treeDecodes.load(std::memory_order_relaxed); }

json_object* Json_ParseReporting(const char* text, size_t length, bool* parsed, size_t* stop) {
    *parsed = false;
    *stop = SIZE_MAX;
    if (length >= static_cast<size_t>(INT32_MAX)) return nullptr;
    std::string widened = WidenHugeIntegers(text, length);
    if (widened.empty()) widened.assign(text, length);
    const size_t size = widened.size();
    json_tokener* tok = NewTokener();
    if (!tok) return nullptr;
    // The terminating zero goes in too: it ends a top-level number or word ("12", "true").
    json_object* object = json_tokener_parse_ex(tok, widened.c_str(), static_cast<int>(size + 1));
    const bool ok = json_tokener_get_error(tok) == json_tokener_success;
    size_t end = static_cast<size_t>(tok->char_offset);
    if (ok)
        while (end < size && IsSpace(widened[end])) ++end;
    if (end < size) {
        *stop = end;
        json_object_put(object);
        object = nullptr;
    } else if (!ok) {
        json_object_put(object);
        object = nullptr;
    } else {
        *parsed = true;
    }
    json_tokener_free(tok);
    return object;
}
