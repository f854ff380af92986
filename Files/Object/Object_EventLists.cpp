/*
 * Builds the shared lists that name, for each event type and number, the ascending object indices
 * that react through their own or an inherited handler. It also builds the collision pairs and
 * sets each object's collision-events flag. Readers take an EventListHold, which ObjectEventWalk
 * and CollisionPairWalk build on, and which counts holds on the store it captured. A rebuild while
 * holds remain works on a copy that becomes current; the held store is deleted when its last hold
 * ends. A full rebuild clears the collision lists, fills every type in kRanges, then rebuilds the
 * pairs.
 */
#include "Object/Object_EventLists.h"

#include <algorithm>
#include <vector>

#include "Object/Event_Class.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Run/Run_Collision.h"
#include "Services/RunSettings.h"

struct EventListStore {
    std::vector<int32_t> lists[OBJECT_EVENT_TYPES][OBJECT_EVENT_NUMBERS];
    std::vector<CollisionPair> pairs;
    bool filled[OBJECT_EVENT_TYPES] = {};   // the types whose lists have been built
    int holds = 0;
};

namespace {
EventListStore* g_lists = nullptr;

struct Range {
    int type;
    int maxNumber;
};
// Collision, trigger and cleanup are absent. Fill never lists them, and Object_EventListMaxNumber
// gives -1 for them.
constexpr Range kRanges[] = {
    {EVENT_CREATE, 0},    {EVENT_DESTROY, 0},  {EVENT_ALARM, 12},      {EVENT_STEP, 16},
    {EVENT_KEYBOARD, 255}, {EVENT_MOUSE, 128}, {EVENT_OTHER, 128},     {EVENT_DRAW, 77},
    {EVENT_KEYPRESS, 255}, {EVENT_KEYRELEASE, 255}, {EVENT_GESTURE, 128}, {EVENT_PRECREATE, 0},
};

void Release(EventListStore* store) {
    // Only a store that is detached and unheld is deleted. The current store first has to be
    // detached by Object_FreeEventLists.
    if (store && store != g_lists && store->holds == 0) delete store;
}

// Storage the rebuild may change: the current one when no walk holds it, else a copy that replaces it.
EventListStore* Writable() {
    if (g_lists == nullptr) {
        g_lists = new EventListStore();
    } else if (g_lists->holds > 0) {
        EventListStore* fresh = new EventListStore(*g_lists);
        // The copy has no walks of its own.
        fresh->holds = 0;
        g_lists = fresh;  // the held one goes when its last walk ends
    }
    return g_lists;
}

// Arrays grow by 5 places at a time.
void Append(std::vector<int32_t>& list, int32_t index) {
    // Capacity grows 0, 5, 10, and so on.
    if (list.size() == list.capacity()) list.reserve(list.capacity() + 5);
    list.push_back(index);
}

// Lists the objects for every (type, number) of the ranges: an object reacts when it or an
// ancestor has a handler. Objects go in ascending order, so a list's last entry tells whether an
// object is already listed (two ancestors with the same handler).
void Fill(EventListStore* store, const Range* ranges, size_t rangeCount) {
    for (size_t r = 0; r < rangeCount; ++r) {
        for (std::vector<int32_t>& list : store->lists[ranges[r].type]) list.clear();
        store->filled[ranges[r].type] = true;
    }
    const int count = Object_GetCount();
    for (int i = 0; i < count; ++i) {
        CObject* object = Object_Lookup(i);
        int hops = count + 1;
        for (CObject* o = object; o && hops-- > 0; o = Object_ParentOf(o)) {
            for (size_t r = 0; r < rangeCount; ++r) {
                const std::vector<CEvent*>& events = o->events[ranges[r].type];
                // A maxNumber of -1 gives zero numbers, so the list is only cleared.
                const size_t last = std::min(events.size(), static_cast<size_t>(ranges[r].maxNumber) + 1);
                for (size_t n = 0; n < last; ++n) {
                    if (!events[n] || !events[n]->IsHandler()) continue;
                    std::vector<int32_t>& list = store->lists[ranges[r].type][n];
                    // For example, if object 3's parent and grandparent both handle step 0, the
                    // grandparent finds 3 already at the back and skips it.
                    if (list.empty() || list.back() != i) Append(list, i);
                }
            }
        }
    }
}

bool AnyObjectUsesPhysics(int count) {
    for (int i = 0; i < count; ++i)
        if (CObject* o = Object_Lookup(i); o && o->usesPhysics) return true;
    return false;
}

void BuildPairs(EventListStore* store) {
    store->pairs.clear();
    const int count = Object_GetCount();
    // The collision flags are set whatever this gives; only the recording of pairs depends on it.
    const bool build = ((g_General.featureMask >> 57) & 1) != 0 || !g_CollisionTree || AnyObjectUsesPhysics(count);
    // targets[j]: object i's chain has a handler for colliding with j. found: the rows of (i, j) met
    // so far, to keep one record per unordered pair.
    const size_t words = (static_cast<size_t>(count) + 63) / 64;
    std::vector<uint8_t> targets(static_cast<size_t>(count), 0);
    std::vector<uint64_t> found(words * static_cast<size_t>(count), 0);
    auto wasFound = [&](int i, int j) { return (found[static_cast<size_t>(i) * words + j / 64] >> (j % 64)) & 1; };
    // Every object and its ancestors' indices (nearest first), looked up once.
    std::vector<CObject*> objects(static_cast<size_t>(count));
    std::vector<int32_t> ancestors;
    std::vector<size_t> ancestorsFrom(static_cast<size_t>(count) + 1, 0);
    for (int j = 0; j < count; ++j) {
        objects[static_cast<size_t>(j)] = Object_Lookup(j);
        int up = count + 1;
        if (objects[static_cast<size_t>(j)])
            for (CObject* a = Object_ParentOf(objects[static_cast<size_t>(j)]); a && up-- > 0; a = Object_ParentOf(a))
                if (a->index < count) ancestors.push_back(a->index);
        ancestorsFrom[static_cast<size_t>(j) + 1] = ancestors.size();
    }
    for (int i = 0; i < count; ++i) {
        CObject* object = objects[static_cast<size_t>(i)];
        if (!object) continue;
        bool any = false;
        std::fill(targets.begin(), targets.end(), 0);
        int hops = count + 1;
        for (CObject* o = object; o && hops-- > 0; o = Object_ParentOf(o)) {
            const std::vector<CEvent*>& events = o->events[EVENT_COLLISION];
            // Only numbers below the object count can name a target.
            for (size_t n = 0; n < events.size() && n < static_cast<size_t>(count); ++n)
                if (events[n] && events[n]->IsHandler()) {
                    targets[n] = 1;
                    any = true;
                }
        }
        if (!any) continue;
        for (int j = 0; j < count; ++j) {
            // The exact other object first, then its ancestors (the collision fallback).
            bool reacts = targets[static_cast<size_t>(j)] != 0;
            for (size_t k = ancestorsFrom[static_cast<size_t>(j)]; !reacts && k < ancestorsFrom[static_cast<size_t>(j) + 1]; ++k)
                reacts = targets[static_cast<size_t>(ancestors[k])] != 0;
            if (!reacts) continue;
            CObject* other = objects[static_cast<size_t>(j)];
            found[static_cast<size_t>(i) * words + static_cast<size_t>(j) / 64] |= uint64_t{1} << (j % 64);
            object->flags |= OBJECT_COLLISION_EVENTS;
            if (other) other->flags |= OBJECT_COLLISION_EVENTS;
            // For example, if objects 2 and 5 each handle the other, row 2 records (2, 5), and row
            // 5 skips j = 2 because found(2, 5) is set.
            if (!build || (j < i && wasFound(j, i))) continue;
            store->pairs.push_back({i, j, object, other, 1});
        }
    }
}
}  // namespace

// Captures the current store; later rebuilds replace it rather than change it.
EventListHold::EventListHold() : m_store(g_lists) {
    if (m_store) ++m_store->holds;
}

EventListHold::~EventListHold() {
    // Releases the store after the last hold on a store that has been replaced or freed.
    if (m_store && --m_store->holds == 0) Release(m_store);
}

ObjectEventWalk::ObjectEventWalk(int type, int number) {
    // A missing store or an out-of-range pair leaves the walk empty.
    if (!m_store || static_cast<unsigned>(type) >= static_cast<unsigned>(OBJECT_EVENT_TYPES) ||
        static_cast<unsigned>(number) >= static_cast<unsigned>(OBJECT_EVENT_NUMBERS))
        return;
    const std::vector<int32_t>& list = m_store->lists[type][number];
    m_items = list.data();
    m_count = static_cast<int>(list.size());
}

CollisionPairWalk::CollisionPairWalk() {
    if (!m_store) return;
    m_pairs = m_store->pairs.data();
    m_count = static_cast<int>(m_store->pairs.size());
}

int Object_EventListCount(int type, int number) { return ObjectEventWalk(type, number).count(); }

bool Object_EventListsBuilt(int type) {
    // True only after a Fill has covered the type since the last free.
    return g_lists && static_cast<unsigned>(type) < static_cast<unsigned>(OBJECT_EVENT_TYPES) && g_lists->filled[type];
}

int Object_EventListMaxNumber(int type) {
    for (const Range& r : kRanges)
        if (r.type == type) return r.maxNumber;
    return -1;
}

void Object_RebuildEventLists() {
    EventListStore* store = Writable();
    // Collision lists are cleared but not refilled; the pairs stand in for them.
    for (std::vector<int32_t>& list : store->lists[EVENT_COLLISION]) list.clear();
    Fill(store, kRanges, std::size(kRanges));
    BuildPairs(store);
}

void Object_BuildEventList(int type, int maxNumber) {
    if (static_cast<unsigned>(type) >= static_cast<unsigned>(OBJECT_EVENT_TYPES)) return;
    // For example, 300 becomes 255, and -5 becomes -1, which only clears the type's lists.
    const Range range = {type, std::clamp(maxNumber, -1, OBJECT_EVENT_NUMBERS - 1)};
    Fill(Writable(), &range, 1);
}

void Object_BuildCollisionPairs() { BuildPairs(Writable()); }

void Object_FreeEventLists() {
    // Detached first, so that Release can free it; a held store goes when its last hold ends.
    EventListStore* store = g_lists;
    g_lists = nullptr;
    Release(store);
}
