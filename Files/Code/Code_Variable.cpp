/*
 * Reads and writes script variables by id: ids below kBuiltInVariableIdLimit go to registered
 * getter and setter routines, and the others go to object slots at id minus kVariableIdBase. On
 * top of that sit qualified access, where a target picks the room's active instances, one instance
 * by id, or an object's instances and pending ones; the global scope; and a scope chain walked
 * from the global object through scopeLink. The file also keeps the table of declared-global flags
 * and saves the globals to the game save. It loads them in two stages, so a bad save changes
 * nothing.
 */
#include "Code/Code_Variable.h"

#include <cstring>

#include "Buffer/IBuffer.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Code/Code_GC.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StoredValue.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Host/Host_Message.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Deferred.h"
#include "Services/ErrorReport.h"
#include "Script/Script_Main.h"
#include "javascript/JS_Accessor.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Services/Paths.h"

namespace {
// Built-in variable entries, indexed by the number Variable_BuiltIn_Find returns; g_names maps
// each copied name to that index.
RVariableRoutine* g_entries = nullptr;
int g_count = 0;
int g_capacity = 0;
VariableNameMap g_names;
// One byte per global slot, nonzero when that global is declared.
uint8_t* g_declared = nullptr;
int g_declaredCount = 0;
int g_firstGlobalId = -1;

bool GrowEntries() {
    // Capacity goes 64, 128, 256 and on, clipped at kBuiltInVariableMax; when the reallocation
    // fails, the old array and capacity stay.
    int capacity = g_capacity == 0 ? 64 : g_capacity * 2;
    if (capacity > kBuiltInVariableMax) capacity = kBuiltInVariableMax;
    auto* grown = static_cast<RVariableRoutine*>(
        MM_Realloc(g_entries, sizeof(RVariableRoutine) * static_cast<size_t>(capacity)));
    if (grown == nullptr) return false;
    g_entries = grown;
    g_capacity = capacity;
    return true;
}
}  // namespace

void Variable_BuiltIn_Add(const char* name, TGetVarRoutine getter, TSetVarRoutine setter) {
    if (g_count >= kBuiltInVariableMax) {
        Host_ShowMessage("", "INTERNAL ERROR: Adding too many variables", g_OptHeadless);
        return;
    }
    if (name == nullptr) return;
    if (g_count == g_capacity && !GrowEntries()) return;
    // The name map is set up on the first add.
    if (g_names.Capacity() == 0) g_names.Init(128);
    size_t len = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(MM_Alloc(len));
    if (copy == nullptr) return;
    std::memcpy(copy, name, len);
    // When the map refuses the name, its copy is freed and no entry is added, so the count does
    // not move.
    if (!g_names.Insert(copy, g_count)) {
        MM_Free(copy);
        return;
    }
    RVariableRoutine& e = g_entries[g_count];
    e.name = copy;
    e.getter = getter;
    e.setter = setter;
    // An entry without a setter is read-only: Variable_SetValue answers false for it.
    e.settable = setter != nullptr;
    e.argument = -1;
    ++g_count;
}

void Variable_BuiltIn_AddArgument(const char* name, int number, TGetVarRoutine getter, TSetVarRoutine setter) {
    const int before = g_count;
    Variable_BuiltIn_Add(name, getter, setter);
    // Success shows as a grown count; only argument numbers 0 to 15 are recorded, and any other
    // number leaves -1.
    if (g_count > before && number >= 0 && number < 16) g_entries[before].argument = static_cast<int8_t>(number);
}

int Variable_BuiltIn_ArgumentNumber(int index) {
    return index >= 0 && index < g_count ? g_entries[index].argument : -1;
}

int Variable_BuiltIn_Find(const char* name) {
    if (name == nullptr) return -1;
    const int32_t* index = g_names.Find(name);
    return index ? *index : -1;
}

namespace {
// The built-in variables that belong to the game, in the order they are compared.
const char* const kGlobalBuiltInNames[] = {
    "application_surface", "argument", "argument0", "argument1", "argument10", "argument11", "argument12",
    "argument13", "argument14", "argument15", "argument2", "argument3", "argument4", "argument5", "argument6",
    "argument7", "argument8", "argument9", "argument_count", "argument_relative", "async_load",
    "background_alpha", "background_blend", "background_color", "background_colour", "background_foreground",
    "background_height", "background_hspeed", "background_htiled", "background_index", "background_showcolor",
    "background_showcolour", "background_visible", "background_vspeed", "background_vtiled",
    "background_width", "background_x", "background_xscale", "background_y", "background_yscale",
    "browser_height", "browser_width", "caption_health", "caption_lives", "caption_score", "current_day",
    "current_hour", "current_minute", "current_month", "current_second", "current_time", "current_weekday",
    "current_year", "cursor_sprite", "debug_mode", "delta_time", "display_aa", "error_last", "error_occurred",
    "event_action", "event_number", "event_object", "event_type", "fps", "fps_real", "game_display_name",
    "game_id", "game_project_name", "game_save_id", "tessel_pro", "tessel_registered", "tessel_version",
    "health", "iap_data", "instance_count", "instance_id", "keyboard_key", "keyboard_lastchar",
    "keyboard_lastkey", "keyboard_string", "lives", "mouse_button", "mouse_lastbutton", "mouse_x", "mouse_y",
    "os_browser", "os_device", "os_type", "os_version", "pointer_invalid", "pointer_null", "program_directory",
    "room", "room_caption", "room_first", "room_height", "room_last", "room_persistent", "room_speed",
    "room_width", "score", "secure_mode", "show_health", "show_lives", "show_score", "temp_directory",
    "transition_color", "transition_kind", "transition_steps", "undefined", "view_angle", "view_current",
    "view_enabled", "view_hborder", "view_hport", "view_hspeed", "view_hview", "view_object",
    "view_surface_id", "view_camera", "view_vborder", "view_visible", "view_vspeed", "view_wport",
    "view_wview", "view_xport", "view_xview", "view_yport", "view_yview",
};
}  // namespace

bool Variable_IsBuiltInName(const char* name) {
    if (name == nullptr) return false;
    // A linear string compare over the fixed list, independent of what has been registered.
    for (const char* candidate : kGlobalBuiltInNames)
        if (std::strcmp(candidate, name) == 0) return true;
    return false;
}

const char* Variable_BuiltIn_Name(int index) {
    if (index < 0 || index >= g_count) return "<unknown built-in variable>";
    return g_entries[index].name;
}

const RVariableRoutine* Variable_BuiltIn_Entry(int index) {
    return (index >= 0 && index < g_count) ? &g_entries[index] : nullptr;
}

int Variable_BuiltIn_Count() { return g_count; }

void Variable_BuiltIn_FreeAll() {
    for (int i = 0; i < g_count; ++i) MM_Free(g_entries[i].name);
    MM_Free(g_entries);
    g_entries = nullptr;
    g_count = g_capacity = 0;
    g_names.Release();
    MM_Free(g_declared);
    g_declared = nullptr;
    g_declaredCount = 0;
    // Besides names and entries, the declared-global flags, the working directory and the first
    // global id are reset, the last to -1.
    Variable_BuiltIn_ReleaseWorkingDirectory();
    Variable_BuiltIn_SetFirstGlobalId(-1);
}

void Variable_ResetDeclaredGlobals() {
    MM_Free(g_declared);
    g_declared = static_cast<uint8_t*>(MemoryManager::Alloc(kDeclaredGlobalStartCount, __FILE__, __LINE__, true));
    // A failed allocation leaves zero declared globals, so every id reads as not declared.
    g_declaredCount = g_declared ? kDeclaredGlobalStartCount : 0;
}

bool Variable_IsDeclaredGlobal(int id) {
    // The subtraction is done in 64 bits so an id near INT_MIN cannot overflow; ids below
    // kVariableIdBase give a negative index and read false.
    int64_t index = static_cast<int64_t>(id) - kVariableIdBase;
    return index >= 0 && index < g_declaredCount && g_declared[index] != 0;
}

int Variable_DeclaredGlobalCount() { return g_declaredCount; }

void Variable_SetDeclaredGlobal(int id, bool declared) {
    int64_t index = static_cast<int64_t>(id) - kVariableIdBase;
    if (index >= 0 && index < g_declaredCount) g_declared[index] = declared ? 1 : 0;
}

// --- slots ----------------------------------------------------------------------------------------

namespace {

// An object counts as having slots when it has a fixed array, a slot map, or a positive slot
// count.
bool HasVariableSlots(const ZKObjectBase* o) { return o && (o->slots || o->slotMap || o->slotCount > 0); }

// The slot of variable id (>= 100000) of an object with slots, made when missing; null for a slot a
// fixed array does not have or an id the slot map cannot hold.
RValue* SlotFor(ZKObjectBase* o, int id) {
    int slot = id - kVariableIdBase;
    return slot < 0 ? nullptr : o->SlotAt(slot);
}

// The slot if it exists; nothing is made.
const RValue* PeekSlot(const ZKObjectBase* o, int slot) {
    if (!o || slot < 0) return nullptr;
    // A fixed array answers only below FixedSlotCount, and a map answers only for slots it already
    // holds, so saving never grows the global object.
    if (o->slots) return slot < o->FixedSlotCount() ? &o->slots[slot] : nullptr;
    if (!o->slotMap) return nullptr;
    int32_t i = o->slotMap->FindIndex(slot);
    return i >= 0 ? o->slotMap->elements[i].value : nullptr;
}

bool IsUnset(const RValue* v) { return RValue_Kind(v) == VALUE_UNSET; }

// Keeps an object on the owner stack for a scope; every exit pops it.
class OwnerScope {
public:
    explicit OwnerScope(ZKObjectBase* o) : m_pushed(g_ScriptObjectsInUse) { OwnerStack_Push(o); }
    ~OwnerScope() {
        if (m_pushed) OwnerStack_Pop();
    }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

private:
    bool m_pushed;
};

// Stores with the owner on the owner stack; the slot keeps its flags word, and a slot that was unset
// gets the flags 7.
void StoreKeepingFlags(ZKObjectBase* owner, RValue* slot, const RValue* value, int arrayIndex) {
    OwnerScope scope(owner);
    // The flags are captured before the store and put back after it; an unset slot gets all
    // attribute bits, including VALUE_FLAG_DELETABLE (7 & 2 = 2), so it can later be deleted.
    uint32_t flags = IsUnset(slot) ? VALUE_FLAG_ATTRIBUTES : slot->flags;
    RValue_SetArrayElement(slot, value, arrayIndex);
    slot->flags = flags;
}

// A new function object for the callable with this name into result; false when none has it.
bool FunctionValueFor(const char* name, RValue* result) {
    int id = -1;
    if (!name || !Function_Find(name, &id)) return false;
    int32_t index = 0;
    FunctionIdKind kind = Function_IdKind(id, &index);
    RValue_Free(result);
    CScriptRef* ref = RValue_NewScriptRef(result);
    // Only built-in and script ids fill the reference; any other kind still answers true with an
    // empty reference.
    if (kind == FunctionIdKind::BuiltIn) {
        if (const FunctionEntry* e = Function_Entry(index)) ref->nativeFunction = e->function;
    } else if (kind == FunctionIdKind::Script) {
        ref->code = Script_Find(index);
    }
    return true;
}

// Walks the scope chain from the global object; a cycle of scope links ends the walk.
template <typename Visit>
ZKObjectBase* WalkScope(Visit visit) {
    // The walk stops after one more step than there are objects in the table, which ends a cycle
    // of scope links.
    int32_t steps = g_ObjectTable.count + 1;
    for (ZKObjectBase* o = g_pGlobal; o && steps-- > 0; o = o->scopeLink)
        if (visit(o)) return o;
    return nullptr;
}

}  // namespace

// --- plain access ---------------------------------------------------------------------------------

bool g_VariableNoInstance = false;

bool Variable_GetValue(CInstance* instance, int id, int arrayIndex, RValue* result) {
    if (id < 0) return false;
    if (id < kBuiltInVariableIdLimit) {
        const RVariableRoutine* e = Variable_BuiltIn_Entry(id);
        // A built-in without a getter reads as false.
        return e && e->getter && e->getter(instance, arrayIndex, result);
    }
    ZKObjectBase* object = instance;
    // Ids at or above the built-in limit treat the instance as a script object; without slots the
    // read fails.
    if (!HasVariableSlots(object)) return false;
    RValue* slot = SlotFor(object, id);
    return slot && RValue_GetArrayElement(result, slot, arrayIndex);
}

bool Variable_SetValue(CInstance* instance, int id, int arrayIndex, RValue* value) {
    if (id < 0) return false;
    if (id < kBuiltInVariableIdLimit) {
        const RVariableRoutine* e = Variable_BuiltIn_Entry(id);
        return e && e->settable && e->setter(instance, arrayIndex, value);
    }
    ZKObjectBase* object = instance;
    // Writes to an instance without slots, or to a slot SlotFor cannot give, are dropped but still
    // answer true.
    if (!HasVariableSlots(object)) return true;
    if (RValue* slot = SlotFor(object, id)) RValue_SetArrayElement(slot, value, arrayIndex);
    return true;
}

// --- qualified access -----------------------------------------------------------------------------

namespace {

bool IsActive(const CInstance* i) { return !i->marked && !i->deactivated; }

// How instances waiting in the step's pending lists count for an object target.
enum class Waiting {
    ByAncestry,    // their object or one of its ancestors is the target
    Exactly,       // their object is the target
    ChangesOnly,   // exactly, and only the object-change list
};

bool IsOrDescendsFrom(const CInstance* i, int objectIndex) {
    if (i->object_index == objectIndex) return true;
    const CObject* o = Object_Lookup(i->object_index);
    // The depth cap ends the walk on a cycle of parent links.
    for (int depth = 0; o && depth < 100000; ++depth, o = o->parent)
        if (o->index == objectIndex) return true;
    return false;
}

template <typename Visit>
bool VisitPending(List<CInstance>* list, int objectIndex, Waiting waiting, Visit& visit) {
    if (!list) return false;
    for (int32_t k = 0; k < list->count; ++k) {
        CInstance* i = list->items[k];
        if (!i || !IsActive(i)) continue;
        // ByAncestry also takes descendants; Exactly and ChangesOnly compare the object index
        // alone.
        bool matches = waiting == Waiting::ByAncestry ? IsOrDescendsFrom(i, objectIndex) : i->object_index == objectIndex;
        if (matches && visit(i)) return true;
    }
    return false;
}

// Calls visit with each instance the target takes, in order, until it answers true. Answers whether
// any instance was visited.
template <typename Visit>
bool ForEachTarget(int target, Waiting waiting, Visit visit) {
    bool any = false;
    // any records whether the visitor was called at least once, whatever it answered.
    auto counted = [&](CInstance* i) {
        any = true;
        return visit(i);
    };
    // -3 means every active instance of the running room, in list order.
    if (target == -3) {
        if (!g_RunRoom) return false;
        for (CInstance* i = g_RunRoom->activeInstances.first; i;) {
            CInstance* next = i->next;   // a setter may move the instance in the list
            if (IsActive(i) && counted(i)) break;
            i = next;
        }
        return any;
    }
    if (target >= 100000) {
        CInstance* i = Instance_FindById(target);
        // An instance named by id is visited unless it is marked; being deactivated does not
        // exclude it.
        if (i && !i->marked) counted(i);
        return any;
    }
    // Other negative targets visit nothing.
    if (target < 0) return false;
    if (CObject* object = Object_Lookup(target)) {
        for (auto* node = object->instancesAll.first; node;) {
            auto* next = node->next;
            if (node->item && IsActive(node->item) && counted(node->item)) return true;
            node = next;
        }
    }
    // Pending instances come after the placed ones: the object-change list first, then the
    // activation list unless only changes count.
    if (VisitPending(ObjectChangeList, target, waiting, counted)) return true;
    if (waiting != Waiting::ChangesOnly) VisitPending(ActivationList, target, waiting, counted);
    return any;
}

}  // namespace

bool Variable_GetValueOfTarget(int target, int id, int arrayIndex, RValue* result) {
    g_VariableNoInstance = false;
    bool answer = false;
    // Only the first matching instance is read: the visitor answers true to stop.
    bool found = ForEachTarget(target, Waiting::ByAncestry, [&](CInstance* i) {
        answer = Variable_GetValue(i, id, arrayIndex, result);
        return true;
    });
    // g_VariableNoInstance tells the caller whether a false answer came from finding no instance
    // at all.
    if (!found) g_VariableNoInstance = true;
    return answer;
}

bool Variable_GetSlotOfTarget(int target, int slot, int arrayIndex, RValue* result) {
    bool answer = false;
    // Slot reads match the object exactly and leave g_VariableNoInstance alone.
    ForEachTarget(target, Waiting::Exactly, [&](CInstance* i) {
        RValue* s = SlotFor(i, kVariableIdBase + slot);
        answer = s && RValue_GetArrayElement(result, s, arrayIndex);
        return true;
    });
    return answer;
}

bool Variable_SetValueOnTarget(int target, int id, int arrayIndex, RValue* value) {
    bool answer = false;
    // Every matching instance is written, and the answer is the last one's: for an object with
    // instances A then B, B's result is returned.
    bool found = ForEachTarget(target, Waiting::ByAncestry, [&](CInstance* i) {
        answer = Variable_SetValue(i, id, arrayIndex, value);
        return false;
    });
    if (found) return answer;
    // An object index names the object in the error, -3 and instance ids report only the number,
    // and other negatives fail silently.
    if (target >= 0 && target < 100000) {
        const CObject* object = Object_Lookup(target);
        const char* name = object && object->name ? object->name : "(null)";
        ZKError("Unable to find any instance for object index '%d' name '%s'", target, name);
    } else if (target == -3 || target >= 100000) {
        ZKError("Unable to find any instance for object index '%d'", target);
    }
    return false;
}

bool Variable_SetSlotOnTarget(int target, int slot, int arrayIndex, RValue* value) {
    // Slot writes reach the placed instances and, among the pending ones, only the object-change
    // list; they always answer true.
    ForEachTarget(target, Waiting::ChangesOnly, [&](CInstance* i) {
        if (RValue* s = SlotFor(i, kVariableIdBase + slot)) RValue_SetArrayElement(s, value, arrayIndex);
        return false;
    });
    return true;
}

// --- global scope ---------------------------------------------------------------------------------

bool Variable_GetGlobal(int id, int arrayIndex, RValue* result) {
    if (!HasVariableSlots(g_pGlobal)) return false;
    RValue* slot = SlotFor(g_pGlobal, id);
    if (!slot) return false;
    bool answer = RValue_GetArrayElement(result, slot, arrayIndex);
    // A global never assigned reads as a function value when a callable of the same name exists,
    // and then the answer is true whatever the slot read gave.
    if (IsUnset(result) && FunctionValueFor(VariableName_FromId("", kScopeGlobal, id), result)) return true;
    return answer;
}

void Variable_SetGlobal(int id, int arrayIndex, const RValue* value) {
    if (!HasVariableSlots(g_pGlobal)) return;
    if (RValue* slot = SlotFor(g_pGlobal, id)) StoreKeepingFlags(g_pGlobal, slot, value, arrayIndex);
}

// --- scope chain ----------------------------------------------------------------------------------

bool Variable_GetInScope(int id, int arrayIndex, RValue* result) {
    // The result starts unset so the walk can tell whether any object supplied a value.
    RValue_Free(result);
    *result = RValue_MakeUnset();
    ZKObjectBase* found = WalkScope([&](ZKObjectBase* o) {
        if (!HasVariableSlots(o)) return false;
        RValue* slot = SlotFor(o, id);
        if (!slot || IsUnset(slot)) return false;
        RValue_GetArrayElement(result, slot, arrayIndex);
        // An object counts only when the element read is set, so an unset array cell lets the walk
        // go on outward.
        return !IsUnset(result);
    });
    if (found) {
        if (JS_IsAccessor(result)) {
            RValue accessor = *result;   // an object value holds no counted reference
            JS_CallGetter(found, result, &accessor);
        }
        return true;
    }
    // With nothing in scope, this falls back to a callable named like the variable, as
    // Variable_GetGlobal does.
    return FunctionValueFor(VariableName_FromId("", kScopeSelf, id), result);
}

void Variable_SetInScope(int id, int arrayIndex, const RValue* value) {
    ZKObjectBase* target = WalkScope([&](ZKObjectBase* o) {
        if (!HasVariableSlots(o)) return false;
        RValue* slot = SlotFor(o, id);
        // The first object with a set slot is the one written; when none has it, the global object
        // is written.
        return slot && !IsUnset(slot);
    });
    if (!target) target = g_pGlobal;
    if (!HasVariableSlots(target)) return;
    RValue* slot = SlotFor(target, id);
    if (!slot) return;
    // An accessor slot is not overwritten: its setter gets a copy of the whole value, and the copy
    // is released after the call.
    if (JS_IsAccessor(slot)) {
        RValue argument;
        RValue_Copy(&argument, value);
        RValue accessor = *slot;
        JS_CallSetter(target, &argument, &accessor);
        RValue_Free(&argument);
        return;
    }
    StoreKeepingFlags(target, slot, value, arrayIndex);
}

bool Variable_DeleteInScope(int id, int arrayIndex) {
    RValue* slot = nullptr;
    ZKObjectBase* owner = WalkScope([&](ZKObjectBase* o) {
        if (!HasVariableSlots(o)) return false;
        RValue* s = SlotFor(o, id);
        if (!s || IsUnset(s)) return false;
        // ARRAY_INDEX_NONE checks the slot itself; otherwise the named cell must exist and be set.
        const RValue* v = arrayIndex == ARRAY_INDEX_NONE ? s : RValue_ArrayCell(s, arrayIndex);
        if (!v || IsUnset(v)) return false;
        slot = s;
        return true;
    });
    // A variable set nowhere in scope counts as deleted.
    if (!owner) return true;
    // The deletable bit is read from the slot, not the cell, for both whole and element deletes.
    if ((slot->flags & VALUE_FLAG_DELETABLE) == 0) return false;
    OwnerScope scope(owner);
    RValue unset = RValue_MakeUnset();
    RValue_SetArrayElement(slot, &unset, arrayIndex);
    return true;
}

// --- globals in the game save ---------------------------------------------------------------------

namespace {

bool ReadS32(IBuffer* b, int32_t* n) {
    RValue item = RValue_MakeUndefined();
    // Unlike the stored-value reader, this one also requires the item to come back as an int32.
    bool ok = b->Read(BUFFER_S32, &item) == 0 && RValue_Kind(&item) == VALUE_INT32;
    *n = ok ? item.v32 : 0;
    RValue_Free(&item);
    return ok;
}

// A count the remaining bytes can hold, at `itemSize` bytes or more per item.
bool ReadCount(IBuffer* b, int itemSize, int32_t* n) {
    if (!ReadS32(b, n) || *n < 0) return false;
    int64_t left = static_cast<int64_t>(b->usedSize) - b->position;
    // The product is taken in 64 bits: 3 items of 4 bytes need 12 unread bytes.
    return static_cast<int64_t>(*n) * itemSize <= (left > 0 ? left : 0);
}

bool FailLoad() {
    ZKError("Save game format has changed");
    return false;
}

}  // namespace

void Variable_SaveGlobals(IBuffer* buffer) {
    // Every global name gets an entry, slot or not, so the reader can demand the same count;
    // missing slots are written as unset.
    int32_t count = VariableNames_GlobalCount();
    buffer->WriteS32(count);
    const RValue unset = RValue_MakeUnset();
    for (int32_t i = 0; i < count; ++i) {
        const RValue* slot = PeekSlot(g_pGlobal, i);
        RValue_WriteToBuffer(slot ? slot : &unset, buffer);
    }
    // The declared flags follow as a count and then one s32 per flag, 0 or 1.
    buffer->WriteS32(g_declaredCount);
    for (int32_t i = 0; i < g_declaredCount; ++i) buffer->WriteS32(g_declared[i] ? 1 : 0);
}

bool Variable_ReadGlobalsAside(IBuffer* buffer, GlobalsStage* stage) {
    Variable_FreeGlobalsStage(stage);
    const int32_t count = VariableNames_GlobalCount();
    int32_t saved = 0;
    // A save with a different number of globals is refused before anything is read.
    if (!ReadS32(buffer, &saved) || saved != count) return FailLoad();
    if (count > 0 && !HasVariableSlots(g_pGlobal)) return FailLoad();
    // Each stored value takes at least its four-byte kind word, so a count the buffer cannot hold
    // fails early.
    if (static_cast<int64_t>(count) * 4 > static_cast<int64_t>(buffer->usedSize) - buffer->position) return FailLoad();

    // Everything is read aside first, so a failure leaves the current state as it was.
    auto* values = static_cast<RValue*>(MM_Alloc(sizeof(RValue) * static_cast<size_t>(count > 0 ? count : 1)));
    int32_t read = 0;
    bool ok = true;
    for (; read < count; ++read) {
        const RValue* slot = PeekSlot(g_pGlobal, read);
        // The current slot's flags are set first because reading keeps the flags word, so a loaded
        // global keeps its attributes.
        values[read].flags = slot ? slot->flags : 0;
        if (!RValue_ReadFromBuffer(&values[read], buffer)) {
            ok = false;
            break;
        }
    }
    int32_t flagCount = 0;
    uint8_t* flags = nullptr;
    if (ok && !ReadCount(buffer, 4, &flagCount)) ok = false;
    if (ok && flagCount > 0) {
        flags = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(flagCount)));
        for (int32_t i = 0; i < flagCount && ok; ++i) {
            int32_t item = 0;
            ok = ReadS32(buffer, &item);
            flags[i] = item > 0 ? 1 : 0;   // the boolean rule: above 0.5
        }
    }
    stage->values = values;
    // read counts only completed values, and the failed one was left undefined, so freeing the
    // stage releases exactly what was built.
    stage->count = read;
    stage->flags = flags;
    stage->flagCount = flagCount;
    if (!ok) {
        Variable_FreeGlobalsStage(stage);
        return FailLoad();
    }
    return true;
}

void Variable_CommitGlobals(GlobalsStage* stage) {
    // The old contents are released before the values read take their places.
    for (int32_t i = 0; i < stage->count; ++i) {
        RValue* slot = SlotFor(g_pGlobal, kVariableIdBase + i);
        if (!slot) {
            // A value with no slot to go to is released rather than dropped.
            RValue_Free(&stage->values[i]);
            continue;
        }
        RValue_Free(slot);
        *slot = stage->values[i];
        // The read made the stage element the array's owner; after the bitwise move the slot takes
        // that role.
        if (RValue_Kind(slot) == VALUE_ARRAY && slot->pRefArray && slot->pRefArray->pOwner == &stage->values[i])
            slot->pRefArray->pOwner = slot;
    }
    // Only the block is freed here, because its values now live in the slots.
    MM_Free(stage->values);
    MM_Free(g_declared);
    // The loaded flags replace the table, along with the saved count.
    g_declared = stage->flags;
    g_declaredCount = stage->flagCount;
    *stage = GlobalsStage{};
}

void Variable_FreeGlobalsStage(GlobalsStage* stage) {
    // Releases the values the stage records, then both blocks, and resets the stage so a second
    // free does nothing.
    for (int32_t i = 0; i < stage->count; ++i) RValue_Free(&stage->values[i]);
    MM_Free(stage->values);
    MM_Free(stage->flags);
    *stage = GlobalsStage{};
}

bool Variable_LoadGlobals(IBuffer* buffer) {
    GlobalsStage stage;
    if (!Variable_ReadGlobalsAside(buffer, &stage)) return false;
    // Commit runs only after the whole globals section has been read cleanly, so a failed load
    // leaves the globals as they were.
    Variable_CommitGlobals(&stage);
    return true;
}

int Variable_BuiltIn_FirstGlobalId() { return g_firstGlobalId; }
void Variable_BuiltIn_SetFirstGlobalId(int id) { g_firstGlobalId = id; }
