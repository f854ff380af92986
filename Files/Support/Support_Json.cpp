#include "Support/Support_Json.h"

#include <json-c/json.h>

#include <atomic>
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
#include "Support/Support_Data_Structures.h"
#include "Support/Support_JsonReader.h"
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
                    uint32_t hash = m_texts.Name(name, std::strlen(name), &key);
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
    JsonSharedTexts m_texts;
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

// Decodes through json-c's tree, counted for the tests that check which way a text went.
std::atomic<uint64_t> g_treeDecodes{0};

// The new map of the text's object: read directly when the reader takes the text, else through
// json-c's tree. -1 when the text is no JSON object.
int DecodeObject(const char* text, size_t length) {
    {
        DsMutexGuard lock;
        const int index = JsonReader_ReadObject(text, length);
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
