// The room's depth-ordered instance list and the run-wide instance-id table.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "Object/Instance.h"
#include "Object/Instance_Pool.h"
#include "Room/Room_Class.h"

CHash<CInstance>* g_InstanceIdTable = nullptr;

namespace {

using DepthTails = std::vector<std::pair<float, CInstance*>>;

// The first tail deeper than `depth`.
DepthTails::iterator DeeperThan(DepthTails& tails, float depth) {
    // The tails are sorted by depth, so a binary search finds the first one whose depth is above
    // `depth`; with tails at 0, 5 and 10, a depth of 5 gives the tail at 10, and the one before it
    // is the tail of depth 5.
    return std::upper_bound(tails.begin(), tails.end(), depth,
                            [](float d, const std::pair<float, CInstance*>& tail) { return d < tail.first; });
}

// The instance, just linked after every instance of its listDepth, is now the last of it.
void NoteTail(InstanceList* list, CInstance* instance) {
    DepthTails& tails = list->depthTails;
    const auto at = DeeperThan(tails, instance->listDepth);
    // An existing tail of the same depth is replaced; otherwise a new one is inserted where the
    // search stopped, which keeps the tails sorted.
    if (at != tails.begin() && std::prev(at)->first == instance->listDepth) std::prev(at)->second = instance;
    else tails.insert(at, {instance->listDepth, instance});
}

// The packed copy of one list: current while `stamp` is that list's stamp.
struct PackedList {
    // Only one list at a time has a packed copy, and a copy of another list replaces it.
    const InstanceList* list = nullptr;
    uint64_t stamp = 0;
    size_t gone = 0;  // null entries
    std::vector<PackedInstance> entries;
};
PackedList g_packed;
// Stamps come from one counter shared by every list, so no two changes anywhere get the same
// stamp.
uint64_t g_listStamp = 0;

bool PackedFollows(const InstanceList* list) { return g_packed.list == list && g_packed.stamp == list->stamp; }

void PackedPush(CInstance* instance) {
    // The slot lets Remove and InstanceList_NoteBoxChange find the entry without a search; they
    // also check that the slot's entry is this instance, because a slot can be left over from an
    // older copy.
    instance->packedSlot = static_cast<int32_t>(g_packed.entries.size());
    g_packed.entries.push_back({instance, 0, 0, 0, 0, false});
}

// Stamps the list's change; the copy follows it when it followed the list up to now and `follow`
// can bring it up to date, and is dropped otherwise.
template <typename Follow>
void NoteChange(InstanceList* list, bool followed, Follow follow) {
    // The stamp moves on every change, so a copy that is not brought up to date below stops
    // matching the list.
    list->stamp = ++g_listStamp;
    if (!followed) return;
    if (follow()) g_packed.stamp = list->stamp;
    else g_packed.list = nullptr;
}

void LoseOrder(InstanceList* list) {
    // Once the order is lost, the tails are no longer kept, and insertion falls back to walking
    // the list.
    list->depthOrdered = false;
    list->depthTails.clear();
}

void LinkAfter(InstanceList* list, CInstance* p, CInstance* instance) {
    // A null `p` links the instance at the front.
    if (p) {
        instance->prev = p;
        instance->next = p->next;
        if (p->next) p->next->prev = instance;
        else list->last = instance;
        p->next = instance;
    } else {
        instance->prev = nullptr;
        instance->next = list->first;
        if (list->first) list->first->prev = instance;
        else list->last = instance;
        list->first = instance;
    }
    instance->roomList = list;
    ++list->count;
}

}  // namespace

void InstanceList_InsertByDepth(InstanceList* list, CInstance* instance) {
    const bool followed = PackedFollows(list);
    const float depth = instance->depth;
    CInstance* p = list->last;
    // A NaN depth is never looked up in the tails, because NaN cannot be ordered against them.
    if (list->depthOrdered && !std::isnan(depth)) {
        // In an ordered list the walk back would stop at the last instance of the deepest listDepth
        // not deeper than this one.
        const auto at = DeeperThan(list->depthTails, depth);
        p = at == list->depthTails.begin() ? nullptr : std::prev(at)->second;
    } else {
        while (p && p->listDepth > depth) p = p->prev;
    }
    LinkAfter(list, p, instance);
    instance->listDepth = depth;
    NoteChange(list, followed, [&] {
        // The copy keeps list order, so it can follow only an instance that was appended at the
        // end.
        if (instance != list->last) return false;
        PackedPush(instance);
        return true;
    });
    if (!list->depthOrdered) return;
    if (std::isnan(depth)) LoseOrder(list);
    else NoteTail(list, instance);
}

void InstanceList_Append(InstanceList* list, CInstance* instance) {
    const bool followed = PackedFollows(list);
    CInstance* last = list->last;
    LinkAfter(list, last, instance);
    NoteChange(list, followed, [&] {
        PackedPush(instance);
        return true;
    });
    if (!list->depthOrdered) return;
    // Append keeps the instance's current listDepth, and the list stays ordered only if that depth
    // is not below the previous last one.
    if (std::isnan(instance->listDepth) || (last && instance->listDepth < last->listDepth)) LoseOrder(list);
    else NoteTail(list, instance);
}

void InstanceList_Remove(InstanceList* list, CInstance* instance) {
    // An instance that is not linked into this list (another room's, say) is left alone: unlinking
    // it would corrupt both.
    if (instance->roomList != list) return;
    NoteChange(list, PackedFollows(list), [&] {
        const auto slot = static_cast<size_t>(instance->packedSlot);
        // A negative packedSlot turns into a huge size_t here and fails the bounds check.
        if (slot >= g_packed.entries.size() || g_packed.entries[slot].instance != instance) return false;
        // The entry is left as a hole rather than erased, so the slots of the other entries stay
        // valid.
        g_packed.entries[slot].instance = nullptr;
        ++g_packed.gone;
        return true;
    });
    if (list->depthOrdered) {
        DepthTails& tails = list->depthTails;
        const auto at = DeeperThan(tails, instance->listDepth);
        // When the removed instance is its depth's tail, the tail passes to the instance before it
        // if that one has the same depth; otherwise the depth's entry is dropped.
        if (at != tails.begin() && std::prev(at)->second == instance) {
            CInstance* before = instance->prev;
            if (before && before->listDepth == instance->listDepth) std::prev(at)->second = before;
            else tails.erase(std::prev(at));
        }
    }
    if (instance->prev) instance->prev->next = instance->next;
    else list->first = instance->next;
    if (instance->next) instance->next->prev = instance->prev;
    else list->last = instance->prev;
    instance->next = nullptr;
    instance->prev = nullptr;
    instance->roomList = nullptr;
    // An empty list is ordered trivially, so it goes back to keeping tails.
    if (--list->count == 0 && list->first == nullptr) {
        list->depthOrdered = true;
        list->depthTails.clear();
    }
}

void InstanceList_RemoveWith(InstanceList* list, CInstance* instance, int mode) {
    InstanceList_Remove(list, instance);
    // kDisposeFree only returns the memory through the class's operator delete and runs no
    // destructor; any other mode leaves the instance alive.
    if (mode == kDisposeDelete) delete instance;
    else if (mode == kDisposeFree) CInstance::operator delete(instance);
}

std::vector<PackedInstance>& InstanceList_Packed(InstanceList* list) {
    std::vector<PackedInstance>& entries = g_packed.entries;
    if (!PackedFollows(list)) {
        entries.clear();
        for (CInstance* p = list->first; p; p = p->next) PackedPush(p);
        g_packed.list = list;
        g_packed.stamp = list->stamp;
        g_packed.gone = 0;
    } else if (g_packed.gone > 64 && g_packed.gone * 2 > entries.size()) {
        // Mostly holes: close them up, keeping what is known.
        size_t kept = 0;
        for (const PackedInstance& e : entries) {
            if (!e.instance) continue;
            e.instance->packedSlot = static_cast<int32_t>(kept);
            entries[kept++] = e;
        }
        entries.resize(kept);
        g_packed.gone = 0;
    }
    // The list is unchanged, so the copy keeps its stamp and still follows it.
    return g_packed.entries;
}

void InstanceList_NoteBoxChange(CInstance* instance) {
    const auto slot = static_cast<size_t>(instance->packedSlot);
    if (slot < g_packed.entries.size() && g_packed.entries[slot].instance == instance) g_packed.entries[slot].known = false;
}

CInstance* Instance_FindById(int id) {
    if (id < 0 || !g_InstanceIdTable) return nullptr;
    return g_InstanceIdTable->Find(id);
}

void Instance_DeleteAll() {
    if (g_InstanceIdTable) g_InstanceIdTable->Clear(kDisposeDelete);
}

void Instance_Init() {
    // Release comes first, so a second Init frees the first one's instances, table and records.
    Instance_Release();
    g_InstanceIdTable = new CHash<CInstance>(kInstanceIdTableBuckets, true);
    Instance_InitRecords();
}

void Instance_Release() {
    // Instances are deleted before the table and the record pool go, so their records are given
    // back before the pool is released.
    Instance_DeleteAll();
    delete g_InstanceIdTable;
    g_InstanceIdTable = nullptr;
    Instance_ReleaseRecords();
}
