// What the remote debugger reads of the game and may change in it. Every id, index and handle that
// comes from the debugger is checked before it is used; what names nothing gets the "none" form.
#include "Debug/Debug_GameData.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_StringHelpers.h"
#include "Code/VM_Frame.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Code/VM.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_VM.h"
#include "Debug/Debug_Wire.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Object/Event_Class.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Object/TimeLine_Class.h"
#include "Object/TimeLine_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"
#include "Services/Console.h"
#include "Services/RunSettings.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Data_Structures.h"
#include "javascript/JS_Iterator.h"
#include "javascript/JS_Object.h"

namespace {

// Arrays the debugger has been given handles for; each entry holds one reference.
std::vector<RefDynamicArray*> g_arrays;
// Bytecode blocks by id - 1, built from the code list when first asked.
std::vector<const VMBuffer*> g_blocks;
// One byte per global slot: its name has gone to the debugger.
std::vector<uint8_t> g_globalNamesSent;
// Set once the game structure has sent every global name. Until then, and again after
// Debug_ReleaseGameData, Debug_MarkGlobalNameSent answers true for every slot.
bool g_globalNamesMade = false;

// Rebuilt from scratch on each call. A buffer that several code entries share appears once, so
// they all get the same id, and ids follow the current code-list order.
void BuildBlocks() {
    g_blocks.clear();
    for (CCode* c = Code_FirstListed(); c; c = c->m_pNext)
        if (c->m_pVM && std::find(g_blocks.begin(), g_blocks.end(), c->m_pVM) == g_blocks.end())
            g_blocks.push_back(c->m_pVM);
}

// Walks the slots that hold a set value: the fixed array or the slot map, by slot id.
template <typename Fn>
void ForEachSetSlot(ZKObjectBase* object, Fn fn) {
    if (!object) return;
    // An object with a fixed slot array is walked by index only, and its map is never looked at.
    if (object->slots) {
        const int n = object->FixedSlotCount();
        for (int i = 0; i < n; ++i)
            if (RValue_Kind(&object->slots[i]) != VALUE_UNSET) fn(i, &object->slots[i]);
        return;
    }
    if (!object->slotMap) return;
    const auto& map = *object->slotMap;
    // A map element counts as empty when its hash is 0 or below. The element's key is passed on as
    // the slot id.
    for (int32_t i = 0; i < map.capacity; ++i) {
        const auto& e = map.elements[i];
        if (e.hash > 0 && e.value && RValue_Kind(e.value) != VALUE_UNSET) fn(e.key, e.value);
    }
}

// Reads a built-in variable by name and converts it to float. An unknown name, a failed read, or a
// value that is not real, bool, int32 or int64 gives 0.
float BuiltIn(CInstance* instance, const char* name) {
    const int id = Variable_BuiltIn_Find(name);
    if (id < 0) return 0.0f;
    RValue v = RValue_MakeReal(0);
    if (!Variable_GetValue(instance, id, ARRAY_INDEX_NONE, &v)) return 0.0f;
    const uint32_t kind = RValue_Kind(&v);
    float f = kind == VALUE_REAL || kind == VALUE_BOOL ? static_cast<float>(v.val)
              : kind == VALUE_INT32                    ? static_cast<float>(v.v32)
              : kind == VALUE_INT64                    ? static_cast<float>(v.v64)
                                                       : 0.0f;
    RValue_Free(&v);
    return f;
}

void WriteInstanceVariables(DebugWriter& w, CInstance* instance) {
    // The count is written as a placeholder and patched once the walk has run. Ids are offset by
    // kVariableIdBase, so they match the instance variable names that the game structure sends.
    const int count = w.Placeholder();
    uint32_t n = 0;
    ForEachSetSlot(instance, [&](int slot, const RValue* v) {
        w.S32(kVariableIdBase + slot);
        Debug_WriteValue(w, v);
        ++n;
    });
    w.PatchU32(count, n);
}

void WriteLocals(DebugWriter& w, ZKObjectBase* locals, bool on) {
    const int count = w.Placeholder();
    uint32_t n = 0;
    // With on false the count is still written, as 0, so the reader finds the same layout. Local
    // ids are the raw slot numbers.
    if (on)
        ForEachSetSlot(locals, [&](int slot, const RValue* v) {
            w.S32(slot);
            Debug_WriteValue(w, v);
            ++n;
        });
    w.PatchU32(count, n);
}

void WriteGlobals(DebugWriter& w, bool on) {
    const int count = w.Placeholder();
    uint32_t n = 0;
    if (on)
        ForEachSetSlot(g_pGlobal, [&](int slot, const RValue* v) {
            w.S32(slot);
            // From major version 2, each global carries its name the first time it goes out, or a
            // 0 word once the name has been sent. Globals already named in the game structure are
            // marked as sent, so only slots created later get a name here.
            if (g_General.major >= 2) {
                if (Debug_MarkGlobalNameSent(slot)) {
                    const char* name = VariableName_FromId(nullptr, kScopeGlobal, kVariableIdBase + slot);
                    if (dbg_csol) dbg_csol->Output("Sending global name: varind:%d name:%s\n", slot, name);
                    w.Text(name);
                } else {
                    w.U32(0);
                }
            }
            Debug_WriteValue(w, v);
            ++n;
        });
    w.PatchU32(count, n);
}

void WriteObjectProperties(DebugWriter& w, ZKObjectBase* object) {
    const int count = w.Placeholder();
    uint32_t n = 0;
    JSPropertyIterator it;
    // Each name the for-in iterator gives is written with the object's own value for it. The
    // iterator is released only after the loop ends.
    JS_ForInIterator_Init(&it, object);
    const char* name = nullptr;
    while (JS_PropertyIterator_Next(&it, &name)) {
        w.Text(name);
        RValue v = RValue_MakeUndefined();
        JS_GetOwnProperty(object, &v, name);
        Debug_WriteValue(w, &v);
        ++n;
    }
    JS_PropertyIterator_Release(&it);
    w.PatchU32(count, n);
}

// The window of a list: u32 total, u32 n; answers n (limit: the most sent at once).
int WriteWindow(DebugWriter& w, int total, int* start, int limit) {
    int n;
    // A negative start asks for the whole list, which is sent only if it fits the limit. Otherwise
    // only the total goes out. With total 70 and limit 50, start -1 gives start 0 and n 0, start
    // 40 gives n 30, and start 80 gives n 0.
    if (*start < 0) {
        *start = 0;
        n = total <= limit ? total : 0;
    } else {
        n = *start >= total ? 0 : std::min(total - *start, limit);
    }
    w.U32(static_cast<uint32_t>(total));
    w.U32(static_cast<uint32_t>(n));
    return n;
}

void WriteDataStructure(DebugWriter& w, uint32_t kind, int32_t index, int32_t start) {
    // The header is kind, index and start clamped at 0. Each known kind that finds its structure
    // writes its window and returns. An unknown kind or a missing structure falls through to the
    // closing all-ones word.
    w.U32(kind);
    w.U32(static_cast<uint32_t>(index));
    w.U32(static_cast<uint32_t>(start < 0 ? 0 : start));
    switch (kind) {
        case 0:
            if (CDS_List* l = DS_FindList(index)) {
                const int n = WriteWindow(w, l->Size(), &start, 50);
                for (int i = 0; i < n; ++i) Debug_WriteValue(w, l->GetItem(start + i));
                return;
            }
            break;
        case 1: {
            // The map is walked under the data-structure lock. Entries are taken in iteration
            // order, skipping the first start entries and stopping after n pairs.
            DsMutexGuard lock;
            if (CDS_Map* m = DS_FindMap(index)) {
                const int n = WriteWindow(w, m->Size(), &start, 50);
                int position = 0, written = 0;
                m->ForEachEntry([&](const MapEntry* e) {
                    if (position++ < start || written >= n) return;
                    Debug_WriteValue(w, &e->key);
                    Debug_WriteValue(w, &e->value);
                    ++written;
                });
                // Logged when the walk yields fewer pairs than the count already written for the
                // window.
                if (written < n && dbg_csol)
                    dbg_csol->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", m->Size(), start, n);
                return;
            }
            break;
        }
        case 2:
            if (CDS_Stack* s = DS_FindStack(index)) {
                const int n = WriteWindow(w, s->Size(), &start, 50);
                // Stack positions count from the top. With size 5 and start 0, cells 4, 3, 2, 1
                // and 0 are sent in that order.
                for (int i = 0; i < n; ++i) Debug_WriteValue(w, &s->m_cells[s->Size() - 1 - (start + i)]);
                return;
            }
            break;
        case 3:
            if (CDS_Queue* q = DS_FindQueue(index)) {
                const int n = WriteWindow(w, q->Size(), &start, 50);
                // Queue positions count from m_head, so position 0 is the front of the queue.
                for (int i = 0; i < n; ++i) Debug_WriteValue(w, &q->m_cells[q->m_head + start + i]);
                return;
            }
            break;
        case 4:
            if (CDS_Priority* p = DS_FindPriority(index)) {
                const int n = WriteWindow(w, p->Size(), &start, 50);
                for (int i = 0; i < n; ++i) {
                    // Each value is followed by its priority as a double. A priority that is not a
                    // real is sent as 0.
                    Debug_WriteValue(w, &p->m_values[start + i]);
                    RValue priority;
                    RValue_Copy(&priority, &p->m_priorities[start + i]);
                    w.F64(RValue_Kind(&priority) == VALUE_REAL ? priority.val : 0.0);
                    RValue_Free(&priority);
                }
                return;
            }
            break;
        case 5:
            if (CDS_Grid* g = DS_FindGrid(index)) {
                const int width = g->Width(), height = g->Height();
                w.U32(static_cast<uint32_t>(width));
                w.U32(static_cast<uint32_t>(height));
                int first = 0, columns = 0;
                // Grids go by columns. A negative start sends every column only when the grid has
                // at most 400 cells, so 20×20 is sent and 21×20 sends no columns. A start inside
                // the width sends that one column, and a start past the width sends none.
                if (start < 0) columns = int64_t(width) * height <= 400 ? width : 0;
                else if (start < width) first = start, columns = 1;
                w.U32(static_cast<uint32_t>(columns));
                for (int x = first; x < first + columns; ++x)
                    for (int y = 0; y < height; ++y) Debug_WriteValue(w, g->Cell(x, y));
                return;
            }
            break;
        default:
            break;
    }
    w.U32(0xFFFFFFFFu);
}

// The element a change names, or null.
RValue* DataStructureElement(uint32_t kind, int32_t index, int32_t position, int32_t row) {
    // Positions follow the same orders as WriteDataStructure: maps in iteration order, stacks from
    // the top, queues from the head, and grids as column and row. A negative position gives null.
    if (position < 0) return nullptr;
    switch (kind) {
        case 0:
            if (CDS_List* l = DS_FindList(index)) return l->GetItem(position);
            return nullptr;
        case 1:
            if (CDS_Map* m = DS_FindMap(index)) {
                RValue* found = nullptr;
                int at = 0;
                // The walk runs to the end even after a match. A position past the map's size
                // leaves found null.
                m->ForEachEntry([&](MapEntry* e) {
                    if (at++ == position) found = &e->value;
                });
                return found;
            }
            return nullptr;
        case 2:
            if (CDS_Stack* s = DS_FindStack(index))
                return position < s->Size() ? &s->m_cells[s->Size() - 1 - position] : nullptr;
            return nullptr;
        case 3:
            if (CDS_Queue* q = DS_FindQueue(index)) return position < q->Size() ? &q->m_cells[q->m_head + position] : nullptr;
            return nullptr;
        case 4:
            if (CDS_Priority* p = DS_FindPriority(index)) return position < p->Size() ? &p->m_values[position] : nullptr;
            return nullptr;
        case 5:
            if (CDS_Grid* g = DS_FindGrid(index)) return g->InBounds(position, row) ? g->Cell(position, row) : nullptr;
            return nullptr;
        default:
            return nullptr;
    }
}

void WriteDataStructureCounts(DebugWriter& w) {
    // The table lengths go in the order list, stack, map, queue, priority, grid, which is not the
    // order of the kind numbers that WriteDataStructure takes.
    for (int kind : {DS_KIND_LIST, DS_KIND_STACK, DS_KIND_MAP, DS_KIND_QUEUE, DS_KIND_PRIORITY, DS_KIND_GRID})
        w.U32(static_cast<uint32_t>(DS_TableLength(kind)));
}

void WriteInstanceList(DebugWriter& w, bool on) {
    const int count = w.Placeholder();
    uint32_t n = 0;
    // Writes an id and an object index for each active instance of the running room. Nothing is
    // written without a room or with on false, and the count then stays 0.
    if (on && g_RunRoom)
        for (CInstance* i = g_RunRoom->activeInstances.first; i; i = i->next, ++n) {
            w.U32(static_cast<uint32_t>(i->id));
            w.U32(static_cast<uint32_t>(i->object_index));
        }
    w.PatchU32(count, n);
}

void WriteFrameRecord(DebugWriter& w, const CCode* code, int pc, const CInstance* self, const CInstance* other,
                      int argc, const RValue* args, ZKObjectBase* locals) {
    // One caller record is the code handle, pc, the ids of self and other (0 for none), and the
    // arguments. A null args or a negative argc sends none. Every set local follows.
    w.U64(code ? Debug_CodeHandle(code->m_pVM) : 0);
    w.U32(static_cast<uint32_t>(pc));
    w.U32(self ? static_cast<uint32_t>(self->id) : 0);
    w.U32(other ? static_cast<uint32_t>(other->id) : 0);
    if (!args || argc < 0) argc = 0;
    w.U32(static_cast<uint32_t>(argc));
    for (int a = 0; a < argc; ++a) Debug_WriteValue(w, &args[a]);
    WriteLocals(w, locals, true);
}

// The callers a frame keeps on its stack (script calls made inside its run), innermost first; at
// most 100, ending at the bottom record of the run.
uint32_t WriteNestedCalls(DebugWriter& w, const VMFrame* f) {
    uint32_t n = 0;
    // The call records start at the frame's stack base, and each one leads to the record below it.
    // The walk stops at null, at a record without code, or after 100 records.
    const auto* record = reinterpret_cast<const VMCallRecord*>(f->stackBase);
    for (int k = 0; record && record->code && k < 100; ++k) {
        WriteFrameRecord(w, record->code, VM_ReturnPc(record), record->self, record->other, record->callerArgc,
                         VM_CallerArgs(record), record->callerLocals);
        ++n;
        record = reinterpret_cast<const VMCallRecord*>(VM_CallerBase(record));
    }
    return n;
}

// The running script's arguments, then a record per caller: those the current frame keeps, then
// every older frame and the callers it keeps.
void WriteCallStack(DebugWriter& w, const VMFrame* frame) {
    // The running script's argument count and arguments come before the patched record count and
    // are not counted in it.
    w.U32(static_cast<uint32_t>(frame->argc > 0 && frame->args ? frame->argc : 0));
    for (int a = 0; frame->args && a < frame->argc; ++a) Debug_WriteValue(w, &frame->args[a]);
    const int count = w.Placeholder();
    uint32_t n = WriteNestedCalls(w, frame);
    // Each older frame adds its own record plus the callers it keeps, so n sums them all.
    for (const VMFrame* f = frame->older; f; f = f->older) {
        WriteFrameRecord(w, f->code, f->execPc, f->self, f->other, f->argc, f->args, f->locals);
        n += 1 + WriteNestedCalls(w, f);
    }
    w.PatchU32(count, n);
}

void WriteCodeEntry(DebugWriter& w, const CCode* code) {
    w.U32(static_cast<uint32_t>(code->m_index));
    w.Text(code->m_pName);
    const VMBuffer* vm = code->m_pVM;
    // Code without bytecode (compiled) and code sharing a block from a later offset send nothing.
    if (!vm || code->m_codeStart != 0) {
        w.U32(0);
        return;
    }
    w.U32(static_cast<uint32_t>(vm->m_size));
    w.Bytes(vm->m_pCode, static_cast<size_t>(vm->m_size));
    // Pads the code bytes to a 4-byte boundary. Size 10 gets 2 zero bytes, and size 12 gets none.
    w.Zeros(static_cast<size_t>((4 - vm->m_size % 4) % 4));
}

}  // namespace

// --- values and handles ---------------------------------------------------------------------------

uint64_t Debug_ObjectHandle(const ZKObjectBase* object) {
    // The generation goes in the high 32 bits and the table index plus 1 in the low 32 bits, so 0
    // names no object. Index 4 with generation 7 gives (7 << 32) | 5.
    if (!object || object->tableIndex < 0) return 0;
    return static_cast<uint64_t>(static_cast<uint32_t>(object->generation)) << 32 |
           static_cast<uint32_t>(object->tableIndex + 1);
}

ZKObjectBase* Debug_ObjectFromHandle(uint64_t handle) {
    // Undoes the packing: the low word minus 1 is the table index, checked against the capacity. A
    // slot whose generation differs from the handle's gives null.
    const int64_t place = static_cast<int64_t>(handle & 0xFFFFFFFFu) - 1;
    if (place < 0 || place >= g_ObjectTable.capacity || !g_ObjectTable.objects) return nullptr;
    ZKObjectBase* object = g_ObjectTable.objects[place];
    if (!object || static_cast<uint32_t>(object->generation) != static_cast<uint32_t>(handle >> 32)) return nullptr;
    return object;
}

uint64_t Debug_ArrayHandle(RefDynamicArray* array) {
    // An array handle is the array's position in g_arrays plus 1. An array seen before gets its
    // old handle back. A new array is appended and gains one reference, which is held until
    // Debug_ReleaseGameData.
    if (!array) return 0;
    for (size_t i = 0; i < g_arrays.size(); ++i)
        if (g_arrays[i] == array) return i + 1;
    ++array->refcount;
    g_arrays.push_back(array);
    return g_arrays.size();
}

RefDynamicArray* Debug_ArrayFromHandle(uint64_t handle) {
    // Handle 0, or a handle past the arrays handed out, gives null.
    return handle >= 1 && handle <= g_arrays.size() ? g_arrays[handle - 1] : nullptr;
}

uint64_t Debug_CodeHandle(const VMBuffer* buffer) {
    // The block id goes in the high 32 bits and leaves the low word free for a byte offset. A
    // buffer that is not listed triggers one rebuild before the call gives 0.
    if (!buffer) return 0;
    if (g_blocks.empty()) BuildBlocks();
    auto at = std::find(g_blocks.begin(), g_blocks.end(), buffer);
    if (at == g_blocks.end()) {
        BuildBlocks();
        at = std::find(g_blocks.begin(), g_blocks.end(), buffer);
        if (at == g_blocks.end()) return 0;
    }
    // The third block in the list gives 3 << 32.
    return static_cast<uint64_t>(at - g_blocks.begin() + 1) << 32;
}

uint8_t* Debug_CodeWordFromHandle(uint64_t handle) {
    if (g_blocks.empty()) BuildBlocks();
    const uint64_t id = handle >> 32;
    // The low word is a byte offset into the block. It must be a multiple of 4, leave 4 bytes
    // before the end, and map to a non-negative index-map entry, or the result is null.
    const uint32_t offset = static_cast<uint32_t>(handle);
    if (id < 1 || id > g_blocks.size()) return nullptr;
    auto* vm = const_cast<VMBuffer*>(g_blocks[id - 1]);
    if (!vm->m_pCode || offset % 4 != 0 || offset + 4 > static_cast<uint32_t>(vm->m_size)) return nullptr;
    // The handler table is built before m_pIndexMap is read. A failed build gives null.
    if (!vm->BuildHandlerTable()) return nullptr;
    const auto* map = static_cast<const int32_t*>(vm->m_pIndexMap);
    if (!map || map[offset / 4] < 0) return nullptr;
    return const_cast<uint8_t*>(vm->m_pCode) + offset;
}

void Debug_WriteValue(DebugWriter& w, const RValue* v) {
    // v->kind goes out as stored, while the payload is chosen by RValue_Kind. Kinds that are not
    // listed here get no payload.
    w.U32(v->kind);
    switch (RValue_Kind(v)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            w.F64(v->val);
            break;
        case VALUE_STRING:
            w.Text(RValue_GetCString(v) ? RValue_GetCString(v) : "");
            break;
        case VALUE_ARRAY:
            // Writing an array hands out a handle, and the first time this adds a lasting
            // reference to the array.
            w.U64(Debug_ArrayHandle(v->pRefArray));
            break;
        case VALUE_OBJECT:
            w.U64(Debug_ObjectHandle(v->pObj));
            break;
        case VALUE_PTR:
            // Written as its value; nothing the debugger sends is ever taken as a pointer.
            w.U64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v->ptr)));
            break;
        case VALUE_INT32:
            w.S32(v->v32);
            break;
        case VALUE_INT64:
            w.U64(static_cast<uint64_t>(v->v64));
            break;
        default:
            break;
    }
}

bool Debug_MarkGlobalNameSent(int slot) {
    // Answers true when the name should go out now. Slots above 99999, negative slots, and every
    // slot before the structure has been sent answer true each time. Other slots answer true once,
    // and the table grows to 64 past the slot when needed: slot 300 on a 200-entry table resizes
    // it to 364.
    if (slot > 99999 || !g_globalNamesMade) return true;
    if (slot < 0) return true;
    if (static_cast<size_t>(slot) >= g_globalNamesSent.size()) g_globalNamesSent.resize(static_cast<size_t>(slot) + 64, 0);
    if (g_globalNamesSent[size_t(slot)]) return false;
    g_globalNamesSent[size_t(slot)] = 1;
    return true;
}

const char* Debug_GetCallstackText() { return ""; }

void Debug_ReleaseGameData() {
    // Each array handle's reference is dropped by wrapping the array in a temporary array value.
    // Array handles given earlier then name nothing, and block ids and sent names start over.
    for (RefDynamicArray* a : g_arrays) {
        RValue holder = RValue_MakeUndefined();
        holder.kind = VALUE_ARRAY;
        holder.pRefArray = a;
        RefDynamicArray_Release(&holder);
    }
    g_arrays.clear();
    g_blocks.clear();
    g_globalNamesSent.clear();
    g_globalNamesMade = false;
}

// --- the instance record --------------------------------------------------------------------------

void Debug_WriteInstance(DebugWriter& w, CInstance* i) {
    // The field order is the wire layout the reader expects. Each field is a float or a 32-bit
    // word.
    w.U32(static_cast<uint32_t>(i->id));
    w.U32(static_cast<uint32_t>(i->object_index));
    w.F32(i->x);
    w.F32(i->y);
    w.F32(i->direction);
    w.F32(i->friction);
    w.F32(i->gravity);
    w.F32(i->gravity_direction);
    w.F32(i->hspeed);
    w.F32(i->vspeed);
    w.F32(i->speed);
    w.F32(i->xprevious);
    w.F32(i->yprevious);
    w.U32(static_cast<uint32_t>(i->sprite_index));
    w.F32(i->image_alpha);
    w.F32(i->image_angle);
    w.U32(i->image_blend);
    w.F32(i->image_index);
    w.U32(static_cast<uint32_t>(i->GetImageNumber()));
    w.F32(i->image_speed);
    w.F32(i->image_xscale);
    w.F32(i->image_yscale);
    // Always 12 alarm words are sent. Alarms beyond kInstanceAlarmCount are sent as -1.
    for (int a = 0; a < 12; ++a) w.U32(static_cast<uint32_t>(a < kInstanceAlarmCount ? i->alarm[a] : -1));
    w.U32(static_cast<uint32_t>(i->path_index));
    w.F32(i->path_position);
    w.F32(i->path_positionprevious);
    w.U32(static_cast<uint32_t>(i->path_endaction));
    w.F32(i->path_scale);
    w.F32(i->path_speed);
    w.F32(i->path_orientation);
    w.F32(i->xstart);
    w.F32(i->ystart);
    w.U32(i->persistent ? 1 : 0);
    w.F32(i->depth);
    w.U32(i->visible ? 1 : 0);
    w.S32(i->mask_index);
    w.U32(i->solid ? 1 : 0);
    // A dirty bounding box is recomputed before the bbox fields are written.
    if (i->bboxDirty) i->ComputeBoundingBox(true);
    w.S32(i->bbox_top);
    w.S32(i->bbox_bottom);
    w.S32(i->bbox_left);
    w.S32(i->bbox_right);
    // The sprite size and offsets come through the built-in variables, and the offsets are scaled
    // by the image scale. An offset of 16 with xscale 2 sends 32.
    if (Sprite_Exists(i->sprite_index)) {
        w.F32(BuiltIn(i, "sprite_width"));
        w.F32(BuiltIn(i, "sprite_height"));
        w.F32(BuiltIn(i, "sprite_xoffset") * i->image_xscale);
        w.F32(BuiltIn(i, "sprite_yoffset") * i->image_yscale);
    } else {
        for (int k = 0; k < 4; ++k) w.F32(0.0f);
    }
    // The body's fields as the phy_* variables give them; zeros without a body.
    static const char* const kPhysics[] = {
        "phy_active", "phy_fixed_rotation", "phy_angular_velocity", "phy_linear_velocity_x",
        "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_position_x", "phy_position_y",
        "phy_rotation", "phy_bullet", "phy_com_x", "phy_com_y", "phy_dynamic", "phy_kinematic",
        "phy_inertia", "phy_mass", "phy_sleeping"};
    // Marks which physics values go as 0 or 1 words rather than floats. It has the same 18 entries
    // as kPhysics.
    static const bool kWord[] = {true, true, false, false, false, false, false, false, false,
                                 false, true, false, false, true, true, false, false, true};
    for (size_t k = 0; k < sizeof kPhysics / sizeof kPhysics[0]; ++k) {
        const float v = i->physicsObject ? BuiltIn(i, kPhysics[k]) : 0.0f;
        if (kWord[k]) w.U32(v != 0.0f ? 1 : 0);
        else w.F32(v);
    }
    w.U32(static_cast<uint32_t>(i->timeline_index));
    w.U32(i->timeline_running ? 1 : 0);
    w.F32(i->timeline_speed);
    w.F32(i->timeline_position);
    w.U32(i->timeline_loop ? 1 : 0);
    // The layer id is sent only from major version 2.
    if (g_General.major >= 2) w.F32(static_cast<float>(i->layerId));
    WriteInstanceVariables(w, i);
}

// --- commands -------------------------------------------------------------------------------------

void Debug_SendInstances(DebugWriter& w, DebugReader& r) {
    uint32_t n = r.U32();
    // A short read gives a count of 0. The count is then cut to the ids the rest of the request
    // holds, at 4 bytes each, so the loop reads no more ids than were sent.
    if (r.Short()) n = 0;
    n = std::min<uint32_t>(n, static_cast<uint32_t>(r.Left() / 4));
    w.U32(n);
    for (uint32_t k = 0; k < n; ++k) {
        const int32_t id = r.S32();
        w.U32(static_cast<uint32_t>(id));
        CInstance* instance = Instance_FindById(id);
        if (!instance) {
            // Each id is echoed. Then comes 0 when no instance has that id, or 1 followed by the
            // instance record.
            w.U32(0);
            continue;
        }
        w.U32(1);
        Debug_WriteInstance(w, instance);
    }
}

void Debug_SendObjects(DebugWriter& w, DebugReader& r) {
    uint32_t n = r.U32();
    if (r.Short()) n = 0;
    // Each object handle is 8 bytes.
    n = std::min<uint32_t>(n, static_cast<uint32_t>(r.Left() / 8));
    w.U32(n);
    for (uint32_t k = 0; k < n; ++k) {
        const uint64_t handle = r.U64();
        w.U64(handle);
        ZKObjectBase* object = Debug_ObjectFromHandle(handle);
        if (!object) {
            w.U32(0);
            continue;
        }
        w.U32(1);
        WriteObjectProperties(w, object);
    }
}

void Debug_SendWatches(DebugWriter& w, DebugReader& r) {
    uint32_t n = r.U32();
    if (r.Short()) n = 0;
    // A watch is at least its id and the six counts of its block.
    n = std::min<uint32_t>(n, static_cast<uint32_t>(r.Left() / 28));
    w.U32(n);
    for (uint32_t k = 0; k < n; ++k) {
        // Echoes the watch id. The expression is read from the request itself, so each watch
        // consumes its own block before the next id.
        w.U32(r.U32());
        RValue v = RValue_MakeUndefined();
        Debug_EvaluateExpression(r, &v);
        Debug_WriteValue(w, &v);
        RValue_Clear(&v);
    }
}

void Debug_SendArrays(DebugWriter& w, DebugReader& r) {
    uint32_t n = r.U32();
    if (r.Short()) n = 0;
    // Each entry is 12 bytes: an 8-byte handle and a 4-byte start.
    n = std::min<uint32_t>(n, static_cast<uint32_t>(r.Left() / 12));
    w.U32(n);
    for (uint32_t k = 0; k < n; ++k) {
        const uint64_t handle = r.U64();
        int32_t start = r.S32();
        w.U64(handle);
        RefDynamicArray* a = Debug_ArrayFromHandle(handle);
        // An unknown handle gives 0 rows, so no rows are written for it.
        const int rows = a ? a->rowCount : 0;
        w.U32(static_cast<uint32_t>(rows));
        int count;
        // Rows go at most 10 at a time. A negative start sends all rows only when there are 10 or
        // fewer. Each row goes whole, as its length and then its values.
        if (start < 0) {
            start = 0;
            count = rows <= 10 ? rows : 0;
        } else {
            count = start >= rows ? 0 : std::min(rows - start, 10);
        }
        w.U32(static_cast<uint32_t>(start));
        w.U32(static_cast<uint32_t>(count));
        for (int row = start; row < start + count; ++row) {
            const ArrayRow& line = a->pArray[row];
            w.U32(static_cast<uint32_t>(line.length));
            for (int c = 0; c < line.length; ++c) Debug_WriteValue(w, &line.pArray[c]);
        }
    }
}

void Debug_SendDataStructures(DebugWriter& w, DebugReader& r) {
    uint32_t n = r.U32();
    if (r.Short()) n = 0;
    // Each entry is 12 bytes: kind, index and start.
    n = std::min<uint32_t>(n, static_cast<uint32_t>(r.Left() / 12));
    w.U32(n);
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t kind = r.U32();
        const int32_t index = r.S32();
        const int32_t start = r.S32();
        WriteDataStructure(w, kind, index, start);
    }
}

void Debug_SetDataStructureValue(DebugWriter& w, DebugReader& r) {
    // The whole change is read before anything is touched. The value is text for type 1 and a
    // double for any other type.
    const uint32_t kind = r.U32();
    const int32_t index = r.S32();
    const int32_t position = r.S32();
    const int32_t row = r.S32();
    const uint32_t type = r.U32();
    RValue value = RValue_MakeUndefined();
    if (type == 1) {
        char* text = r.Text();
        RValue_SetString(&value, text);
        MemoryManager::Free(text);
    } else {
        value = RValue_MakeReal(r.F64());
    }
    bool stored = false;
    // The value is stored only if the request was complete and the element exists. The lookup and
    // the store both happen under the data-structure lock, and the answer is 1 or 0.
    if (!r.Short()) {
        DsMutexGuard lock;
        if (RValue* element = DataStructureElement(kind, index, position, row)) {
            RValue_Assign(element, &value);
            stored = true;
        }
    }
    RValue_Clear(&value);
    w.U32(stored ? 1 : 0);
}

void Debug_SendBuffers(DebugWriter& w, DebugReader& r) {
    int32_t n = r.S32();
    if (n < 0 || r.Short()) n = 0;
    n = std::min<int32_t>(n, static_cast<int32_t>(r.Left() / 8));
    w.U32(static_cast<uint32_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        const int32_t index = r.S32();
        const int32_t page = r.S32();
        w.U32(static_cast<uint32_t>(index));
        IBuffer* b = Buffer_Find(index);
        // A buffer that is missing or empty sends an all-ones word after its index.
        if (!b || b->size <= 0) {
            w.U32(0xFFFFFFFFu);
            continue;
        }
        // Pages are 1024 bytes, and a negative page means the first page. A page past the end
        // falls back to the last one: size 2500 with page 5 gives start 2048 and length 452.
        int64_t start = page < 0 ? 0 : int64_t(page) * 1024;
        if (start >= b->size) start = (int64_t(b->size) - 1) / 1024 * 1024;
        const int64_t length = std::min<int64_t>(b->size - start, 1024);
        w.U32(static_cast<uint32_t>(b->size));
        w.U32(static_cast<uint32_t>(b->type));
        w.U32(static_cast<uint32_t>(b->alignment));
        w.U32(static_cast<uint32_t>(b->position));
        w.U32(static_cast<uint32_t>(start));
        w.U32(static_cast<uint32_t>(length));
        w.Bytes(b->data + start, static_cast<size_t>(length));
    }
}

void Debug_SendImages(DebugWriter& w, DebugReader& r) {
    int32_t n = r.S32();
    if (n < 0 || r.Short()) n = 0;
    n = std::min<int32_t>(n, static_cast<int32_t>(r.Left() / 8));
    w.U32(static_cast<uint32_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        const int32_t id = r.S32();
        const bool texture = r.U32() != 0;
        // Pixels are read back only on the main thread (the device's) and with a device.
        const int page = texture ? id : (GR_Surface_Exists(id) ? GR_Surface_GetTexture(id) : -1);
        DeviceTexture* object = g_D3D.device && Debug_OnMainThread() && page >= 0 ? GR_Texture_GetObject(page) : nullptr;
        uint32_t* pixels = nullptr;
        if (object && object->width > 0 && object->height > 0) {
            // Pending draws are flushed first, so the read-back includes them.
            GR_Draw_Flush();
            pixels = GR_Surface_ReadPixels(object, 0, 0, object->width, object->height);
        }
        if (!pixels) {
            // -1 alone marks an image that could not be read.
            w.S32(-1);
            continue;
        }
        const uint32_t bytes = static_cast<uint32_t>(object->width) * static_cast<uint32_t>(object->height) * 4;
        w.S32(page);
        // The surface id is sent for a surface, and -1 for a texture page.
        w.S32(texture ? -1 : id);
        w.U32(static_cast<uint32_t>(object->width));
        w.U32(static_cast<uint32_t>(object->height));
        w.U32(bytes);
        w.Bytes(pixels, bytes);
        MemoryManager::Free(pixels);
    }
}

void Debug_SendSnapshot(DebugWriter& w, DebugReader& r) {
    const int32_t flags = r.S32();
    const bool paused = Debug_Paused();
    w.U32(paused ? 1 : 0);
    // While the game runs, only the globals, the structure counts and the instance list are sent.
    // Everything else needs a pause.
    if (!paused) {
        WriteGlobals(w, (flags & 8) != 0);
        WriteDataStructureCounts(w);
        WriteInstanceList(w, (flags & 1) != 0);
        return;
    }
    w.U32(Debug_MemoryInUse(w));
    w.U64(0);
    VMFrame* frame = g_VMFrame;
    if (frame) {
        w.U64(frame->code ? Debug_CodeHandle(frame->code->m_pVM) : 0);
        w.U32(static_cast<uint32_t>(frame->execPc));
        // A general flag chooses whether self and other go as full values or as instance ids.
        if (g_General.flags & 0x8000) {
            RValue self = RValue_MakeObject(frame->self), other = RValue_MakeObject(frame->other);
            Debug_WriteValue(w, &self);
            Debug_WriteValue(w, &other);
        } else {
            w.U32(frame->self ? static_cast<uint32_t>(frame->self->id) : 0);
            w.U32(frame->other ? static_cast<uint32_t>(frame->other->id) : 0);
        }
        WriteLocals(w, frame->locals, (flags & 16) != 0);
        // The instance record goes only when flag 32 is set and self is not a script object.
        if ((flags & 32) && frame->self && frame->self->objectKind != OBJECT_KIND_SCRIPT) {
            w.U32(1);
            Debug_WriteInstance(w, frame->self);
        } else {
            w.U32(0);
        }
        if (flags & 64) {
            WriteCallStack(w, frame);
        } else {
            // An all-ones word stands in for the call stack when flag 64 is not set.
            w.U32(0xFFFFFFFFu);
        }
    } else {
        // Without a running frame, an all-ones code handle replaces the whole frame part.
        w.U64(~uint64_t{0});
    }
    WriteGlobals(w, (flags & 8) != 0);
    Debug_WriteCapturedTextTo(w);
    WriteDataStructureCounts(w);
    WriteInstanceList(w, (flags & 1) != 0);
    if (flags & 2) {
        // The render state is a fixed word, the 140-byte state block, the colour, the alpha scaled
        // to 0..255 (0.5 sends 127), and whether 3D is on.
        w.U32(38);
        uint8_t states[140];
        GR_State_WriteToBuffer(states);
        w.Bytes(states, sizeof states);
        w.U32(GR_Draw_GetColourWord());
        w.U32(static_cast<uint32_t>(GR_Draw_GetAlpha() * 255.0f));
        w.U32(GR_3D_IsEnabled() ? 1 : 0);
    } else {
        w.U32(0);
    }
    if (flags & 4) {
        const int textures = GR_Texture_Count();
        w.S32(textures);
        if (textures > 0) {
            w.S32(g_GRAppSurface.id);
            const int count = w.Placeholder();
            const int total = GR_Surface_Count();
            int found = 0;
            // Surface ids are probed from 0 until as many surfaces as exist have been found or
            // 65536 ids have been tried.
            for (int id = 0; found < total && id < 65536; ++id)
                if (GR_Surface_Exists(id)) {
                    w.U32(static_cast<uint32_t>(id));
                    ++found;
                }
            w.PatchU32(count, static_cast<uint32_t>(found));
        }
    } else {
        w.U32(0);
    }
    // The pending error is freed after it is sent. Empty text goes out when there is none.
    char* error = Debug_TakePendingError();
    w.Text(error ? error : "");
    MemoryManager::Free(error);
}

// --- the game structure ---------------------------------------------------------------------------

void Debug_SendGameStructure(DebugWriter& w) {
    // Rebuilding first makes every code handle in this packet match the current code list.
    BuildBlocks();
    w.U32(kDebugMagic);
    // The placeholder is patched at the end with the writer's final position.
    const int length = w.Placeholder();
    w.U32(2);
    w.U32(0x5645525Fu);
    w.U32(9);
    w.U32(0);   // os_type of this runner

    w.U32(0x434F4445u);
    const int codeCount = w.Placeholder();
    uint32_t codes = 0;
    // Every listed code entry counts, including those that send no bytes.
    for (CCode* c = Code_FirstListed(); c; c = c->m_pNext, ++codes) WriteCodeEntry(w, c);
    w.PatchU32(codeCount, codes);
    if (dbg_csol) dbg_csol->Output("%d code buffers added (%d)\n", static_cast<int>(codes), w.Position());

    w.U32(0x4F424A5Fu);
    const int objectCount = w.Placeholder();
    uint32_t objects = 0;
    // In the object table's order: bucket by bucket (index modulo 512), each bucket in index order.
    const int objectSlots = Object_GetCount();
    // With 1030 objects, bucket 0 sends indexes 0, 512 and 1024 before bucket 1 sends 1, 513 and
    // 1025.
    for (int bucket = 0; bucket < 512 && bucket < objectSlots; ++bucket) {
        for (int index = bucket; index < objectSlots; index += 512) {
            CObject* o = Object_Lookup(index);
            if (!o) continue;
            ++objects;
            w.U32(static_cast<uint32_t>(o->index));
            w.U32(o->flags);
            w.U32(static_cast<uint32_t>(o->spriteIndex));
            w.U32(static_cast<uint32_t>(o->maskIndex));
            w.U32(static_cast<uint32_t>(o->depth));
            w.U32(static_cast<uint32_t>(o->parentIndex));
            w.Text(o->name);
            for (int type = 0; type < OBJECT_EVENT_TYPES; ++type) {
                const auto& events = o->events[type];
                const int present = w.Placeholder();
                uint32_t count = 0;
                for (size_t number = 0; number < events.size(); ++number) {
                    const CEvent* e = events[number];
                    // Only events that are handlers and have code are sent, each with its number
                    // within its event type.
                    if (!e || !e->IsHandler() || !e->GetCode()) continue;
                    ++count;
                    w.U32(static_cast<uint32_t>(number));
                    w.U32(static_cast<uint32_t>(e->GetCode()->m_index));
                    w.U64(Debug_CodeHandle(e->GetCode()->m_pVM));
                    w.Text(e->GetCode()->m_pName);
                }
                w.PatchU32(present, count);
            }
        }
    }
    w.PatchU32(objectCount, objects);

    w.U32(0x53435254u);
    const int scriptCount = w.Placeholder();
    uint32_t scripts = 0;
    // Every script index counts. A script without code sends -1 and its name only. A script with
    // code sends its block handle and that handle plus its start offset.
    for (int index = 0; index < Script_GetCount(); ++index, ++scripts) {
        CScript* s = Script_Find(index);
        CCode* code = s ? s->GetCode() : nullptr;
        const int codeIndex = code ? code->m_index : -1;
        w.U32(static_cast<uint32_t>(codeIndex));
        if (codeIndex >= 0) {
            const uint64_t handle = Debug_CodeHandle(code->m_pVM);
            w.U64(handle);
            w.U64(handle + code->m_codeStart);
        }
        w.Text(Script_GetName(index));
    }
    w.PatchU32(scriptCount, scripts);

    w.U32(0x46554E43u);
    w.U32(static_cast<uint32_t>(Function_Count()));
    for (int f = 0; f < Function_Count(); ++f) {
        const char* name = nullptr;
        Function_GetByIndex(f, &name, nullptr, nullptr, nullptr);
        w.Text(name);
    }
    // Built-in variable names are sent only below major version 2.
    if (g_General.major < 2) {
        w.U32(static_cast<uint32_t>(Variable_BuiltIn_Count()));
        for (int v = 0; v < Variable_BuiltIn_Count(); ++v) w.Text(Variable_BuiltIn_Name(v));
    }
    const int globalCount = w.Placeholder();
    const int globals = VariableNames_GlobalCount();
    // Every global that exists now is marked as sent, so later snapshots name only the slots
    // created after it.
    g_globalNamesSent.assign(static_cast<size_t>(globals), 1);
    g_globalNamesMade = true;
    for (int slot = 0; slot < globals; ++slot) {
        w.S32(slot);
        w.Text(VariableName_FromId(nullptr, kScopeGlobal, kVariableIdBase + slot));
    }
    w.PatchU32(globalCount, static_cast<uint32_t>(globals));
    const int instanceCount = w.Placeholder();
    const int instances = VariableNames_InstanceCount();
    for (int slot = 0; slot < instances; ++slot) {
        w.S32(kVariableIdBase + slot);
        w.Text(VariableName_FromId(nullptr, kScopeSelf, kVariableIdBase + slot));
    }
    w.PatchU32(instanceCount, static_cast<uint32_t>(instances));
    const int lists = VariableNames_LocalRecordCount();
    w.U32(static_cast<uint32_t>(lists));
    for (int k = 0; k < lists; ++k) {
        int count = 0;
        const char* const* names = nullptr;
        w.Text(VariableNames_LocalRecord(k, &count, &names));
        w.U32(static_cast<uint32_t>(count));
        for (int i = 0; i < count; ++i) {
            // The local ids of each record start at 200000.
            w.S32(200000 + i);
            w.Text(names[i]);
        }
    }
    if (g_General.major < 2) {
        // The string list as one opaque handle (it is never sent back), then its texts.
        w.U64(1);
        const uint32_t strings = VM_GameStringCount();
        w.U32(strings);
        for (uint32_t k = 0; k < strings; ++k) {
            const char* text = nullptr;
            VM_GameString(k, &text);
            w.Text(text);
        }
    }

    w.U32(0x43434F44u);
    w.U32(static_cast<uint32_t>(Room_GetCount()));
    int placedText = 0;
    for (int index = 0; index < Room_GetCount(); ++index) {
        CRoom* room = Room_Find(index);
        w.Text(room ? room->name : nullptr);
        if (room && room->creationCode) {
            w.U32(static_cast<uint32_t>(room->creationCode->m_index));
            w.U64(Debug_CodeHandle(room->creationCode->m_pVM));
        } else {
            // An all-ones word marks a room without creation code, and no handle follows it.
            w.U32(0xFFFFFFFFu);
        }
        const int placed = w.Placeholder();
        uint32_t n = 0;
        if (room && room->instanceDefinitions)
            for (const uint8_t* record : room->instanceDefinitions->records) {
                const RoomInstanceDef d = RoomInstanceDef_Read(record);
                // A placed instance is sent only with a non-negative id and creation code that
                // resolves. placedText counts only the instances sent, across all rooms.
                CCode* code = d.id >= 0 && d.creationCode >= 0 ? Code_GetByIndex(d.creationCode) : nullptr;
                if (!code) continue;
                ++n;
                w.U32(static_cast<uint32_t>(code->m_index));
                w.U64(Debug_CodeHandle(code->m_pVM));
                // Named by the debug file's instance section, in the order placed instances come here.
                w.Text(Debug_PlacedInstanceName(static_cast<uint32_t>(placedText++)));
                w.U32(static_cast<uint32_t>(d.id));
            }
        w.PatchU32(placed, n);
    }

    w.U32(0x544D4C4Eu);
    w.U32(static_cast<uint32_t>(TimeLine_GetCount()));
    for (int index = 0; index < TimeLine_GetCount(); ++index) {
        CTimeLine* t = TimeLine_Find(index);
        w.Text(TimeLine_GetName(index));
        // A missing timeline sends no moments.
        const int moments = t ? t->GetCount() : 0;
        w.U32(static_cast<uint32_t>(moments));
        for (int m = 0; m < moments; ++m) {
            w.U32(static_cast<uint32_t>(t->GetTime(m)));
            const auto* e = reinterpret_cast<const CEvent*>(t->GetEvent(m));
            const CCode* code = e ? e->GetCode() : nullptr;
            w.U32(static_cast<uint32_t>(code ? code->m_index : -1));
            w.U64(code ? Debug_CodeHandle(code->m_pVM) : 0);
        }
    }
    // The length is the writer's final position.
    w.PatchU32(length, static_cast<uint32_t>(w.Position()));
    if (dbg_csol) dbg_csol->Output("Debug_SendGameStructure: packet size %d\n", w.Position());
}
