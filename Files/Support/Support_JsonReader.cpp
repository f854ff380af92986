#include "Support/Support_JsonReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "Code/Code_Array.h"
#include "Code/Code_StringHelpers.h"
#include "Support/Support_Crc32.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Json.h"
#include "Support/Support_SipHash.h"

// --- shared texts -----------------------------------------------------------------------------------

JsonSharedTexts::~JsonSharedTexts() {
    for (Record& r : m_records) RValue_Free(&r.value);
}

uint32_t JsonSharedTexts::PlaceHash(const char* text, size_t length) const {
    return m_byText ? static_cast<uint32_t>(SipHash24(text, length, m_seed.texts)) : CRC32_HashData(text, length);
}

inline size_t JsonSharedTexts::Probe(const char* text, size_t length, uint32_t hash, uint32_t* equal) const {
    const size_t mask = m_slots.size() - 1;
    const size_t home = Home(hash);
    uint32_t same = 0;
    size_t i = home;
    for (;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (!s.text) break;
        if (s.hash == hash) {
            if (s.length == length && std::memcmp(s.text, text, length) == 0) break;
            ++same;
        }
    }
    *equal = same;
    return i;
}

size_t JsonSharedTexts::ProbeLength(const char* text, size_t length) const {
    if (m_slots.empty()) return 0;
    const uint32_t hash = PlaceHash(text, length);
    uint32_t equal = 0;
    return ((Probe(text, length, hash, &equal) - Home(hash)) & (m_slots.size() - 1)) + 1;
}

inline uint32_t JsonSharedTexts::Lookup(const char* text, size_t length, size_t* slot, uint32_t* placeHash) {
    uint32_t equal = 0;
    *placeHash = PlaceHash(text, length);
    *slot = Probe(text, length, *placeHash, &equal);
    if (!m_slots[*slot].text && equal >= kEqualHashesInSlots && !m_byText) *slot = TurnToTexts(text, length, placeHash);
    const Slot& s = m_slots[*slot];
    return s.text ? s.record : kNoRecord;
}

[[gnu::noinline]] size_t JsonSharedTexts::TurnToTexts(const char* text, size_t length, uint32_t* placeHash) {
    // Texts crowd one CRC: from now on the table goes by the keyed hash.
    Grow(true);
    *placeHash = PlaceHash(text, length);
    uint32_t equal = 0;
    return Probe(text, length, *placeHash, &equal);
}

uint32_t JsonSharedTexts::Find(const char* text, size_t length) {
    if (m_records.size() * 2 >= m_slots.size()) Grow(m_byText);
    size_t slot;
    uint32_t placeHash;
    const uint32_t found = Lookup(text, length, &slot, &placeHash);
    if (found != kNoRecord) return found;
    // The record's own length: a text with a zero byte in it is cut there.
    Record r{RValue_MakeUndefined(), m_byText ? CRC32_HashData(text, length) : placeHash, 0, 0};
    m_terminated.assign(text, length);
    RValue_SetString(&r.value, m_terminated.c_str());
    const RefString* string = r.value.pRefString;
    const bool made = RValue_Kind(&r.value) == VALUE_STRING && string && string->m_Thing;
    const size_t kept = made ? static_cast<size_t>(string->m_Size) : 0;
    const auto record = static_cast<uint32_t>(m_records.size());
    m_records.push_back(r);
    // A cut text takes no slot: placed again by the keyed hash of what it kept, it would match a
    // later text of those bytes, which has a hash of its own.
    if (kept != length) return record;
    Slot& s = m_slots[slot];
    s.text = made ? string->m_Thing : "";
    s.length = static_cast<uint32_t>(kept);
    s.hash = placeHash;
    s.record = record;
    return record;
}

uint32_t JsonSharedTexts::Text(const char* text, size_t length, RValue* out) {
    if (m_records.size() < kShared) return Name(text, length, out);
    size_t slot;
    uint32_t placeHash;
    const uint32_t found = Lookup(text, length, &slot, &placeHash);
    if (found != kNoRecord) {
        RValue_Copy(out, &m_records[found].value);
        return m_records[found].hash;
    }
    *out = RValue_MakeUndefined();
    m_terminated.assign(text, length);
    RValue_SetString(out, m_terminated.c_str());
    return m_byText ? CRC32_HashData(text, length) : placeHash;
}

void JsonSharedTexts::Grow(bool byText) {
    const bool turning = byText && !m_byText;
    std::vector<Slot> old(turning ? m_slots.size() : std::max<size_t>(m_slots.size() * 2, 1024));
    old.swap(m_slots);
    if (old.empty()) m_seed = DS_LookupSeed();
    m_byText = byText;
    m_shift = 64 - static_cast<uint32_t>(std::countr_zero(m_slots.size()));
    // At hand in locals: the stores into the slots could otherwise be taken to change the members.
    const size_t mask = m_slots.size() - 1;
    const uint64_t multiplier = m_seed.multiplier;
    const uint32_t shift = m_shift;
    Slot* slots = m_slots.data();
    auto place = [=](const Slot& s) {
        size_t i = static_cast<size_t>((uint64_t{s.hash} * multiplier) >> shift);
        while (slots[i].text) i = (i + 1) & mask;
        slots[i] = s;
    };
    if (!turning) {
        for (const Slot& s : old)
            if (s.text) place(s);
        return;
    }
    for (Slot s : old) {
        if (!s.text) continue;
        s.hash = PlaceHash(s.text, s.length);
        place(s);
    }
}

// --- the reader -------------------------------------------------------------------------------------

namespace {

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// A byte that would carry a number's token on (the reading then stops short of a separator, and
// the text goes to json-c in any case).
bool IsWordChar(char c) {
    const unsigned char letter = static_cast<unsigned char>(c | 0x20);
    return IsDigit(c) || (letter >= 'a' && letter <= 'z') || c == '.' || c == '+' || c == '-';
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// json-c reads a number's text with strtod in the "C" locale.
double ReadDouble(const char* first, const char* last) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string token(first, last);
    return strtod_l(token.c_str(), nullptr, c);
}

// The bytes that end a run of a string's text: its closing quote, an escape, or a control character
// (which JSON does not allow in a string).
constexpr auto kStops = [] {
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c) stops[static_cast<size_t>(c)] = true;
    stops['"'] = true;
    stops['\\'] = true;
    return stops;
}();

// Read straight into maps and lists, made in the order json-c's tree is walked: a container's
// index is taken when its opening bracket is met, before its members'. A container's members wait
// on the reader's stack until it closes, so it can be made at its size at once; a large one
// takes them in runs. An object that names a member twice is kept as json-c keeps it: each name at
// its first place, with its last value, the values made in that order. That is known only when a
// name comes again, after its earlier members were made. Where the old value holds no structure,
// and no member after the name's first place does when the new value is one, the new value takes
// the old one's place with the indices json-c gives, and the reading goes on. Otherwise what the
// object made goes; the rest of it is checked, each object in that rest that must be read again
// noted with where the values it keeps start and where it ends; and its kept values are read from
// the notes, which go once it is done. The objects after it in its container (the next records of
// a list, most likely) are then checked before they are read, each from its own notes, until one
// needs none. An object read again or checked so holds none that was: objects nested in each
// other found so one by one would be read again at every level. So when an object that holds one
// must be read again, the reading ends and everything made goes; one pass then checks the whole
// text and notes every object that must be read again, and a second reading makes them from their
// notes, passing no byte twice. No byte is passed more than three times in all, but those of an
// object read again or checked on its own before the whole text is checked: four.
class Reader {
public:
    Reader(const char* text, size_t length) : m_p(text), m_end(text + length), m_from(text) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The new map's index, or -1.
    int Read() {
        const char* start = m_p;
        const int index = ReadTop();
        if (index >= 0 || !m_repeated) return index;
        MoveTo(start);
        if (!ScanTop()) return -1;
        MoveTo(start);
        m_repeated = false;
        m_whole = true;
        return ReadTop();
    }

    // The bytes of text passed over so far, each pass over a byte counted.
    size_t Passed() const { return m_passed + static_cast<size_t>(m_p - m_from); }

    // The bytes the notes on checked objects took at most (their stores only grow).
    size_t Noted() const {
        return m_stamps.capacity() * sizeof(Stamp) + m_places.capacity() * sizeof(uint32_t) +
               m_kept.capacity() * sizeof(Kept) + m_plans.capacity() * sizeof(Plan);
    }

private:
    int ReadTop() {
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

    // json-c's limit on the values a value lies in, itself counted (its scalars' too): text nested
    // deeper is refused either way.
    static constexpr int kDepth = JSON_PARSE_DEPTH;
    // Members a container keeps on the stack before it takes them.
    static constexpr size_t kRun = 64;
    // Maps of fewer members take the block a new map starts with (room for seven).
    static constexpr int32_t kReservedMembers = 8;
    // The place of a name given again that a reading did not find among the waiting members.
    static constexpr size_t kElsewhere = SIZE_MAX;
    static constexpr size_t kNoPlaces = SIZE_MAX;

    struct Member {
        uint32_t name;   // shared text record
        RValue value;    // undefined: a null member, left out
    };
    struct Kept {
        uint32_t name;
        const char* value;
    };
    // An object read again from its notes, as the check noted it.
    struct Plan {
        const char* start;   // after its '{'
        const char* end;     // after its '}'
        uint32_t first;      // its kept members in m_kept, in their order
        uint32_t count;
    };
    // A member of an object being read or checked, at its first place: one for each name.
    struct Stamp {
        uint32_t name;
        uint32_t mark;         // the record's mark before this object set it
        const char* value;     // the member's last value so far
    };
    // The members of an object being read or checked.
    struct Members {
        uint32_t serial;       // its names' mark
        size_t stampsFrom;     // its stamps, in the order of its members' first places
        size_t placesFrom;     // its names' places before it in m_places, or kNoPlaces
    };

    // The reading goes on at `p`: the reader only moves forward between such moves.
    void MoveTo(const char* p) {
        m_passed += static_cast<size_t>(m_p - m_from);
        m_p = m_from = p;
    }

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
        if (m_p == m_end || depth >= kDepth) return false;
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

    // A member's value, null included (as undefined).
    bool MemberValue(RValue* out, int depth) {
        if (m_p < m_end && *m_p == 'n' && depth < kDepth) {
            *out = RValue_MakeUndefined();
            return Word("null", 4);
        }
        return Value(out, depth);
    }

    // A member name after its '"': its record, the text cut at a zero byte as json-c cuts names.
    bool Name(uint32_t* name) {
        const char* text;
        size_t length;
        if (!String(&text, &length)) return false;
        if (m_zero) length = std::strlen(m_buffer.c_str());
        *name = m_texts.Find(text, length);
        return true;
    }

    // The members after '{' up to and past '}'.
    bool Object(CDS_Map* map, int depth) {
        // Objects are checked first only in the container of the one read again: a container that
        // opens above them is another (theirs stayed open while they came), and an object there
        // that held one checked could not be read again on its own.
        if (depth <= m_ahead) {
            if (depth < m_ahead) m_ahead = -1;
            else if (m_plans.empty() && !m_whole) return Checked(map, depth);
        }
        if (!m_plans.empty()) {
            const auto plan = std::lower_bound(m_plans.begin(), m_plans.end(), m_p,
                                               [](const Plan& p, const char* start) { return p.start < start; });
            if (plan != m_plans.end() && plan->start == m_p) return Planned(map, depth, *plan);
        }
        const char* start = m_p;
        SkipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        Members o = Open(false);
        const size_t from = m_members.size();
        const size_t again = m_again;
        size_t given = 0;   // members already given to the map
        bool ok = false;
        bool readAgain = false;
        uint32_t name = 0;   // the last member's
        for (;;) {
            if (m_p == m_end || *m_p != '"') break;
            ++m_p;
            size_t place;
            bool repeated;
            if (!MemberName<false>(o, &name, &place, &repeated)) break;
            if (repeated) {
                if (place == kElsewhere || !Replaceable(o, place)) {
                    // Read again on its own when it holds no object read so; else the whole
                    // reading ends here, to start again with the text's plans.
                    if (m_plans.empty() && !m_whole && m_again == again) readAgain = true;
                    else m_repeated = true;
                    break;
                }
                m_stamps[o.stampsFrom + place].value = m_p;
            }
            RValue value;
            if (!MemberValue(&value, depth)) break;
            if (repeated) {
                Member& m = m_members[from + place - given];
                RValue_Free(&m.value);
                m.value = value;
            } else {
                m_members.push_back(Member{name, value});
                if (m_members.size() - from == kRun) {
                    Give(map, from);
                    given += kRun;
                }
            }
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
        if (readAgain) {
            Drop(from);
            map->Clear();
            return Again(map, depth, start, &o, name);
        }
        Close(o);
        if (!ok) {
            Drop(from);
            return false;
        }
        Finish(map, from, given > 0);
        return true;
    }

    // A check's names keep their places in their records (`keeps`: given back when it is done,
    // for the checks it is in); a reading's are found among its stamps.
    Members Open(bool keeps) { return Members{++m_serial, m_stamps.size(), keeps ? m_places.size() : kNoPlaces}; }

    // The names' marks (and a check's places) as the enclosing objects left them.
    [[gnu::always_inline]] void Close(const Members& o) {
        if (o.placesFrom != kNoPlaces) {
            for (size_t i = o.stampsFrom; i < m_stamps.size(); ++i)
                m_texts.Place(m_stamps[i].name) = m_places[o.placesFrom + (i - o.stampsFrom)];
            m_places.resize(o.placesFrom);
        }
        for (size_t i = m_stamps.size(); i-- > o.stampsFrom;) m_texts.Mark(m_stamps[i].name) = m_stamps[i].mark;
        m_stamps.resize(o.stampsFrom);
    }

    // A member's name after its '"', and its ':', m_p then at its value; a new name's stamp holds
    // that value. A name given again gets its first place among the object's members: in a check
    // (`kCheck`) its record's, in a reading looked for among the members not yet in the map, and
    // kElsewhere when it is not there.
    template <bool kCheck>
    bool MemberName(const Members& o, uint32_t* name, size_t* place, bool* repeated) {
        if (!Name(name)) return false;
        SkipSpace();
        if (m_p == m_end || *m_p != ':') return false;
        ++m_p;
        SkipSpace();
        uint32_t& mark = m_texts.Mark(*name);
        *repeated = mark == o.serial;
        if (!*repeated) {
            if (kCheck) {
                uint32_t& at = m_texts.Place(*name);
                if (o.placesFrom != kNoPlaces) m_places.push_back(at);
                at = static_cast<uint32_t>(m_stamps.size() - o.stampsFrom);
            }
            m_stamps.push_back(Stamp{*name, mark, m_p});
            mark = o.serial;
        } else if (kCheck) {
            *place = m_texts.Place(*name);
        } else {
            const size_t count = m_stamps.size() - o.stampsFrom;
            *place = kElsewhere;
            for (size_t i = count / kRun * kRun; i < count; ++i)
                if (m_stamps[o.stampsFrom + i].name == *name) *place = i;
        }
        return true;
    }

    // The names' places as the object's members have them, before the rest of it is checked.
    void Place(const Members& o) {
        for (size_t i = o.stampsFrom; i < m_stamps.size(); ++i)
            m_texts.Place(m_stamps[i].name) = static_cast<uint32_t>(i - o.stampsFrom);
    }

    bool Opens(const char* p) const { return p < m_end && (*p == '{' || *p == '['); }

    // Whether the member at `place`, its name given again with the value at m_p, may take that
    // value where it stands, every index as json-c's walk gives it: the member is not yet in the
    // map, its value so far holds no structure (one made only to go costs more than a check of the
    // text), and when the new one does, no member after it (all of them waiting) holds one.
    bool Replaceable(const Members& o, size_t place) const {
        const size_t count = m_stamps.size() - o.stampsFrom;
        if (place < count / kRun * kRun) return false;
        const Stamp* member = &m_stamps[o.stampsFrom];
        if (Opens(member[place].value)) return false;
        if (!Opens(m_p)) return true;
        for (size_t i = place + 1; i < count; ++i)
            if (Opens(member[i].value)) return false;
        return true;
    }

    // The object from `start` (after its '{'), whose reading stopped at a name given again with m_p
    // at its value and left nothing made, read again on its own: the rest of it checked, the objects
    // in that rest that must be read again noted, then its kept values read. Its notes go after.
    [[gnu::noinline]] bool Again(CDS_Map* map, int depth, const char* start, Members* o, uint32_t name) {
        Place(*o);
        m_stamps[o->stampsFrom + m_texts.Place(name)].value = m_p;
        bool again = true;
        const bool ok = ScanMembers(o, depth, true, &again);
        if (ok) Note(*o, start);
        Close(*o);
        if (!ok) return false;
        const Plan plan = m_plans.back();
        std::sort(m_plans.begin(), m_plans.end(), [](const Plan& a, const Plan& b) { return a.start < b.start; });
        const bool made = Planned(map, depth, plan);
        m_plans.clear();
        m_kept.clear();
        ++m_again;
        m_ahead = depth;
        return made;
    }

    // An object after one read again on its own, in its container (a record of a list of such, most
    // likely): checked first, then read from its notes, which go after; so its values are not made
    // twice. Once one is found that needs no notes, objects at that depth are read as they come.
    [[gnu::noinline]] bool Checked(CDS_Map* map, int depth) {
        const char* start = m_p;
        if (!ScanObject(depth)) return false;
        MoveTo(start);
        ++m_again;
        if (m_plans.empty()) {
            m_ahead = -1;
            return Object(map, depth);
        }
        std::sort(m_plans.begin(), m_plans.end(), [](const Plan& a, const Plan& b) { return a.start < b.start; });
        const bool made = Object(map, depth);
        m_plans.clear();
        m_kept.clear();
        return made;
    }

    // The waiting members from `from` on go to the map, at its size when none has gone yet.
    void Finish(CDS_Map* map, size_t from, bool taken) {
        if (!taken) {
            int32_t count = 0;
            for (size_t i = from; i < m_members.size(); ++i) count += RValue_Kind(&m_members[i].value) != VALUE_UNDEFINED;
            Reserve(map, count);
        }
        Give(map, from);
    }

    // The members of an object read again, from its plan: each name at its first place with its
    // last value.
    bool Planned(CDS_Map* map, int depth, const Plan& plan) {
        const size_t from = m_members.size();
        bool taken = false;
        for (uint32_t i = plan.first; i < plan.first + plan.count; ++i) {
            MoveTo(m_kept[i].value);
            RValue value;
            if (!MemberValue(&value, depth)) {
                Drop(from);
                return false;
            }
            m_members.push_back(Member{m_kept[i].name, value});
            if (m_members.size() - from == kRun) {
                Give(map, from);
                taken = true;
            }
        }
        Finish(map, from, taken);
        MoveTo(plan.end);
        return true;
    }

    // A map's first block of records at its size when that is more than the few records of the
    // block a map starts with: smaller blocks come from the small-block pools, whose pages are
    // touched 4 KB at a time, while the store's blocks lie on 2 MB pages, so the default block costs
    // a first decode fewer page faults for the memory it takes.
    static void Reserve(CDS_Map* map, int32_t count) {
        if (count >= kReservedMembers) map->Reserve(count);
    }
    static void Reserve(CDS_List* list, size_t count) {
        // Between 16 and 32 cells a block of its size comes from the general allocator: the store's
        // block of 32 is cheaper to take.
        list->Reserve(static_cast<int>(count <= 16 ? count : std::max<size_t>(count, 32)));
    }

    // The waiting members from `from` on go to the map, null ones left out.
    void Give(CDS_Map* map, size_t from) {
        for (size_t i = from; i < m_members.size(); ++i) {
            Member& m = m_members[i];
            if (RValue_Kind(&m.value) == VALUE_UNDEFINED) continue;
            map->AddHashed(&m_texts.Value(m.name), m_texts.Hash(m.name), &m.value);
            if (!DS_BitwiseKind(&m.value)) RValue_Free(&m.value);
        }
        m_members.resize(from);
    }

    // The waiting members from `from` on are dropped, with the structures made for them.
    void Drop(size_t from) {
        for (size_t i = from; i < m_members.size(); ++i) Release(&m_members[i].value);
        m_members.resize(from);
    }

    static void Release(RValue* value) {
        if (value->kind & DS_MARK_MAP) DS_DestroyMap(static_cast<int>(value->val));
        else if (value->kind & DS_MARK_LIST) DS_DestroyList(static_cast<int>(value->val));
        else RValue_Free(value);
    }

    // The whole text checked as Read reads it, making nothing, and every object that must be read
    // again noted; false when Read would not take the text.
    bool ScanTop() {
        SkipSpace();
        if (m_p == m_end || *m_p != '{' || !Scan(0)) return false;
        SkipSpace();
        if (m_p != m_end) return false;
        std::sort(m_plans.begin(), m_plans.end(), [](const Plan& a, const Plan& b) { return a.start < b.start; });
        return true;
    }

    // Checks a value as Value reads it.
    bool Scan(int depth) {
        if (m_p == m_end || depth >= kDepth) return false;
        const char* text;
        size_t length;
        switch (*m_p) {
        case '"': ++m_p; return String(&text, &length);
        case 'n': return Word("null", 4);
        case 't': return Word("true", 4);
        case 'f': return Word("false", 5);
        case '{': ++m_p; return ScanObject(depth + 1);
        case '[':
            ++m_p;
            SkipSpace();
            if (m_p < m_end && *m_p == ']') {
                ++m_p;
                return true;
            }
            for (;;) {
                if (!Scan(depth + 1)) return false;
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
        default: {
            RValue number;
            return Number(&number);
        }
        }
    }

    // Checks the members after '{' up to and past '}' as Object reads them; an object that must be
    // read again gets its plan.
    bool ScanObject(int depth) {
        const char* start = m_p;
        SkipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        Members o = Open(true);
        bool again = false;
        const bool ok = ScanMembers(&o, depth, false, &again);
        if (ok && again) Note(o, start);
        Close(o);
        return ok;
    }

    // Checks an object's members from its next member's '"' (or, `atValue`, from the value of the
    // member just named) up to and past its '}'. `again` is set when a name comes again where
    // Object could not give it the new value in place.
    bool ScanMembers(Members* o, int depth, bool atValue, bool* again) {
        for (;;) {
            if (!atValue) {
                if (m_p == m_end || *m_p != '"') return false;
                ++m_p;
                uint32_t name;
                size_t place;
                bool repeated;
                if (!MemberName<true>(*o, &name, &place, &repeated)) return false;
                if (repeated) {
                    if (!Replaceable(*o, place)) *again = true;
                    m_stamps[o->stampsFrom + place].value = m_p;
                }
            }
            atValue = false;
            if (!Scan(depth)) return false;
            SkipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                SkipSpace();
                continue;
            }
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                return true;
            }
            return false;
        }
    }

    // The plan of the object from `start` whose members' check ended at m_p: each name at its
    // first place with its last value.
    void Note(const Members& o, const char* start) {
        const auto first = static_cast<uint32_t>(m_kept.size());
        for (size_t i = o.stampsFrom; i < m_stamps.size(); ++i)
            m_kept.push_back(Kept{m_stamps[i].name, m_stamps[i].value});
        m_plans.push_back(Plan{start, m_p, first, static_cast<uint32_t>(m_kept.size() - first)});
    }

    // The elements after '[' up to and past ']'; null elements read as 0.
    bool Array(CDS_List* list, int depth) {
        if (depth < m_ahead) m_ahead = -1;   // another container above the objects checked first
        SkipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        const size_t from = m_values.size();
        bool taken = false;
        for (;;) {
            RValue value;
            if (m_p < m_end && *m_p == 'n' && depth < kDepth) {
                if (!Word("null", 4)) break;
                value = RValue_MakeReal(0);
            } else if (!Value(&value, depth)) {
                break;
            }
            m_values.push_back(value);
            if (m_values.size() - from == kRun) {
                Give(list, from);
                taken = true;
            }
            SkipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                SkipSpace();
                continue;
            }
            if (m_p < m_end && *m_p == ']') {
                ++m_p;
                if (!taken) Reserve(list, m_values.size() - from);
                Give(list, from);
                return true;
            }
            break;
        }
        for (size_t i = from; i < m_values.size(); ++i) Release(&m_values[i]);
        m_values.resize(from);
        return false;
    }

    void Give(CDS_List* list, size_t from) {
        for (size_t i = from; i < m_values.size(); ++i) {
            list->Add(&m_values[i]);
            if (!DS_BitwiseKind(&m_values[i])) RValue_Free(&m_values[i]);
        }
        m_values.resize(from);
    }

    bool Hex4(uint32_t* code) {
        if (m_end - m_p < 4) return false;
        uint32_t c = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = Hex(m_p[i]);
            if (h < 0) return false;
            c = c * 16 + static_cast<uint32_t>(h);
        }
        m_p += 4;
        *code = c;
        return true;
    }

    void AppendUtf8(uint32_t code) {
        if (code < 0x80) {
            m_buffer.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            m_buffer.push_back(static_cast<char>(0xC0 | (code >> 6)));
            m_buffer.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            m_buffer.push_back(static_cast<char>(0xE0 | (code >> 12)));
            m_buffer.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            m_buffer.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            m_buffer.push_back(static_cast<char>(0xF0 | (code >> 18)));
            m_buffer.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            m_buffer.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            m_buffer.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // A \u escape after its 'u'. A surrogate pair is one character; a surrogate without its other
    // half becomes the replacement character, and a second escape that is not the low half is read
    // on its own.
    bool Unicode() {
        uint32_t code;
        if (!Hex4(&code)) return false;
        for (;;) {
            if (code >= 0xD800 && code <= 0xDBFF) {
                if (m_end - m_p >= 2 && m_p[0] == '\\' && m_p[1] == 'u') {
                    m_p += 2;
                    uint32_t low;
                    if (!Hex4(&low)) return false;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        AppendUtf8(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                        return true;
                    }
                    AppendUtf8(0xFFFD);
                    code = low;
                    continue;
                }
                AppendUtf8(0xFFFD);
                return true;
            }
            if (code >= 0xDC00 && code <= 0xDFFF) code = 0xFFFD;
            if (code == 0) m_zero = true;
            AppendUtf8(code);
            return true;
        }
    }

    // The text after '"' up to and past the closing '"': in the document when it has no escapes,
    // else decoded into the reader's buffer (valid until the next string; m_zero tells whether it
    // holds a zero byte).
    bool String(const char** text, size_t* length) {
        m_zero = false;
        const char* start = m_p;
        const char* p = m_p;
        while (p < m_end && !kStops[static_cast<unsigned char>(*p)]) ++p;
        if (p < m_end && *p == '"') {
            *text = start;
            *length = static_cast<size_t>(p - start);
            m_p = p + 1;
            return true;
        }
        m_p = p;
        return Escaped(start, text, length);
    }

    // The rest of a string whose text from `start` stopped at an escape (or an error).
    bool Escaped(const char* start, const char** text, size_t* length) {
        if (m_p == m_end || *m_p != '\\') return false;
        m_buffer.assign(start, m_p);
        while (m_p < m_end) {
            const char* run = m_p;
            while (m_p < m_end && !kStops[static_cast<unsigned char>(*m_p)]) ++m_p;
            m_buffer.append(run, m_p);
            if (m_p == m_end) return false;
            const char c = *m_p++;
            if (c == '"') {
                *text = m_buffer.data();
                *length = m_buffer.size();
                return true;
            }
            if (c != '\\' || m_p == m_end) return false;
            switch (*m_p++) {
            case '"': m_buffer.push_back('"'); break;
            case '\\': m_buffer.push_back('\\'); break;
            case '/': m_buffer.push_back('/'); break;
            case 'b': m_buffer.push_back('\b'); break;
            case 'f': m_buffer.push_back('\f'); break;
            case 'n': m_buffer.push_back('\n'); break;
            case 'r': m_buffer.push_back('\r'); break;
            case 't': m_buffer.push_back('\t'); break;
            case 'u':
                if (!Unicode()) return false;
                break;
            default: return false;
            }
        }
        return false;
    }

    // A number of JSON's form, read as json-c reads it: an integer as the nearest double to its
    // value (as a 64-bit integer made a double, so "-0" is 0, or past those ranges as a double),
    // a fraction or exponent as strtod reads it (beyond the range an infinity, below it a
    // subnormal or zero).
    [[gnu::noinline]] bool Number(RValue* out) {
        const char* start = m_p;
        const char* p = m_p;
        const bool negative = p < m_end && *p == '-';
        if (negative) ++p;
        const char* digits = p;
        // The digits' value while there are at most 19 of them.
        uint64_t mantissa = 0;
        if (p < m_end && *p == '0') {
            ++p;
        } else {
            for (; p < m_end && IsDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            if (p == digits) return false;
        }
        const size_t integerDigits = static_cast<size_t>(p - digits);
        size_t fractionDigits = 0;
        bool integral = true;
        if (p < m_end && *p == '.') {
            integral = false;
            const char* fraction = ++p;
            for (; p < m_end && IsDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            fractionDigits = static_cast<size_t>(p - fraction);
            if (fractionDigits == 0) return false;
        }
        int exponent = 0;
        bool exponentShort = true;   // the exponent's value is in `exponent`
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            integral = false;
            ++p;
            const bool down = p < m_end && *p == '-';
            if (p < m_end && (*p == '+' || *p == '-')) ++p;
            const char* first = p;
            for (; p < m_end && IsDigit(*p); ++p)
                if (exponent < 10000) exponent = exponent * 10 + (*p - '0');
            if (p == first) return false;
            exponentShort = p - first <= 4;
            if (down) exponent = -exponent;
        }
        // The token goes on ("01", "1.2.3", "1x"): json-c's to judge.
        if (p < m_end && IsWordChar(*p)) return false;
        double d;
        if (integral && integerDigits <= 18) {
            const auto n = static_cast<int64_t>(mantissa);
            d = static_cast<double>(negative ? -n : n);
        } else if (!integral && integerDigits + fractionDigits <= 15 && exponentShort &&
                   std::abs(exponent - static_cast<int>(fractionDigits)) <= 22) {
            // The digits and the power of ten are both exact doubles, so one multiplication or
            // division rounds as strtod does.
            static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            const int scale = exponent - static_cast<int>(fractionDigits);
            d = static_cast<double>(mantissa);
            d = scale < 0 ? d / kPowers[-scale] : d * kPowers[scale];
            if (negative) d = -d;
        } else {
            const auto r = std::from_chars(start, p, d);
            // Results beyond the range or below the normal doubles as strtod gives them.
            if (r.ec != std::errc() || r.ptr != p || (d != 0 && std::fabs(d) < DBL_MIN) || std::isinf(d))
                d = ReadDouble(start, p);
        }
        *out = RValue_MakeReal(d);
        m_p = p;
        return true;
    }

    const char* m_p;
    const char* m_end;
    const char* m_from;        // where the reader last moved to
    size_t m_passed = 0;       // bytes passed over before that
    uint32_t m_serial = 0;     // the number of the newest object, its names' mark
    size_t m_again = 0;        // objects read again on their own or checked first
    int m_ahead = -1;          // the depth at which objects are checked first, in the container open there
    bool m_repeated = false;   // the reading met an object to read again that holds one read again
    bool m_whole = false;      // the whole text was checked and its plans are in force
    bool m_zero = false;
    std::string m_buffer;
    std::vector<Member> m_members;
    std::vector<RValue> m_values;
    std::vector<Stamp> m_stamps;      // the members of the objects the reading or check is in
    std::vector<uint32_t> m_places;   // the names' places before the checks the check is in
    std::vector<Plan> m_plans;        // by start, once the check is done
    std::vector<Kept> m_kept;
    JsonSharedTexts m_texts;
};

}  // namespace

int JsonReader_ReadObject(const char* text, size_t length, size_t* passed, size_t* noted) {
    Reader reader(text, length);
    const int index = reader.Read();
    if (passed) *passed = reader.Passed();
    if (noted) *noted = reader.Noted();
    return index;
}
