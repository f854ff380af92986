// The ds_* built-ins: each reads its arguments, asks the store (Support_Data_Structures) and sets
// its result.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Json.h"
#include "Support/Support_SecureMap.h"

namespace {

// The one report every failed lookup in this file shares; the false second argument is passed to
// Error_Report unchanged on each call, and execution carries on after it.
void DsError() { Error_Report("Data structure with index does not exist.", false); }

// Turns argument i into an index with ZKGetInt32, looks it up with the given finder, and reports
// through DsError when nothing comes back. Callers only need to test the pointer, because the
// report has already been made by the time they see null.
template <typename T>
T* Checked(T* (*find)(int), const RValue* args, int i) {
    T* s = find(ZKGetInt32(args, i));
    if (!s) DsError();
    return s;
}

// Frees whatever result held before writing it. A stored value is copied out with DS_CopyOut, and
// a null pointer (an empty pop, a missing key, a cell that is not there) becomes undefined.
void SetValue(RValue& result, const RValue* stored) {
    RValue_Free(&result);
    if (stored) DS_CopyOut(&result, stored);
    else result = RValue_MakeUndefined();
}

// Used by the write built-ins. A null text becomes the empty string. The text is passed to MM_Free
// here, so the buffer that WriteToString hands back belongs to this helper.
void SetText(RValue& result, char* text) {
    RValue_Free(&result);
    result = RValue_MakeUndefined();
    RValue_SetString(&result, text ? text : "");
    MM_Free(text);
}

// Destroy built-ins of lists and maps: an index outside the table reports, a free slot is silent.
bool InTable(int kind, int index) {
    // Stacks, queues and priority queues report instead whenever their Destroy call returns false.
    // Lists and maps report only when the index falls outside DS_TableLength for the kind.
    if (index >= 0 && index < DS_TableLength(kind)) return true;
    DsError();
    return false;
}

// True only when a third argument exists and reads as an integer above 0. With two arguments, or a
// third of 0 or 0.9 (which ZKGetInt32 turns into 0), the read uses the default format.
bool LegacyFlag(int argc, const RValue* args) { return argc > 2 && ZKGetInt32(args, 2) > 0; }

// --- store ---

ZK_BUILTIN(F_DsSetPrecision) { g_DsPrecision = std::fabs(ZKGetReal(args, 0)); }

// The argument order is index first, then kind, which matches the DS_Exists(index, kind) calls
// used further down.
ZK_BUILTIN(F_DsExists) {
    Function_SetReal(result, DS_Exists(ZKGetInt32(args, 0), ZKGetInt32(args, 1)) ? 1 : 0);
}

// --- stacks ---

ZK_BUILTIN(F_DsStackCreate) { Function_SetReal(result, DS_CreateStack()); }
// Any false return from DS_DestroyStack is reported, whatever the reason for it was.
ZK_BUILTIN(F_DsStackDestroy) {
    if (!DS_DestroyStack(ZKGetInt32(args, 0))) DsError();
}
ZK_BUILTIN(F_DsStackClear) {
    if (CDS_Stack* s = Checked(DS_FindStack, args, 0)) s->Clear();
}
// The source is looked up only when the destination exists. A bad destination index therefore
// produces one report, not two, and the copy runs only when both structures are found.
ZK_BUILTIN(F_DsStackCopy) {
    CDS_Stack* d = Checked(DS_FindStack, args, 0);
    CDS_Stack* s = d ? Checked(DS_FindStack, args, 1) : nullptr;
    if (s) d->CopyFrom(s);
}
ZK_BUILTIN(F_DsStackSize) {
    if (CDS_Stack* s = Checked(DS_FindStack, args, 0)) Function_SetReal(result, s->Size());
}
ZK_BUILTIN(F_DsStackEmpty) {
    if (CDS_Stack* s = Checked(DS_FindStack, args, 0)) Function_SetReal(result, s->Empty() ? 1 : 0);
}
// With fewer than two arguments the lookup is skipped and DsError reports once. Otherwise every
// argument after the index is pushed in argument order, and a missing stack is reported by
// Checked.
void F_DsStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_Stack* s = argc < 2 ? nullptr : Checked(DS_FindStack, args, 0);
    if (argc < 2) DsError();
    if (s)
        for (int i = 1; i < argc; ++i) s->Push(&args[i]);
}
// An empty stack is expected to return null from Pop, which SetValue turns into undefined.
ZK_BUILTIN(F_DsStackPop) {
    if (CDS_Stack* s = Checked(DS_FindStack, args, 0)) SetValue(result, s->Pop());
}
ZK_BUILTIN(F_DsStackTop) {
    if (CDS_Stack* s = Checked(DS_FindStack, args, 0)) SetValue(result, s->Top());
}
ZK_BUILTIN(F_DsStackWrite) {
    if (CDS_Stack* s = Checked(DS_FindStack, args, 0)) SetText(result, s->WriteToString());
}
// The second argument's text is read in the legacy format only when LegacyFlag is true.
void F_DsStackRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (CDS_Stack* s = Checked(DS_FindStack, args, 0)) s->ReadFromString(ZKGetString(args, 1).c_str(), LegacyFlag(argc, args));
}

// --- queues ---

ZK_BUILTIN(F_DsQueueCreate) { Function_SetReal(result, DS_CreateQueue()); }
// Queues follow the same rule as stacks: any false return from Destroy is reported.
ZK_BUILTIN(F_DsQueueDestroy) {
    if (!DS_DestroyQueue(ZKGetInt32(args, 0))) DsError();
}
ZK_BUILTIN(F_DsQueueClear) {
    if (CDS_Queue* q = Checked(DS_FindQueue, args, 0)) q->Clear();
}
ZK_BUILTIN(F_DsQueueCopy) {
    CDS_Queue* d = Checked(DS_FindQueue, args, 0);
    CDS_Queue* s = d ? Checked(DS_FindQueue, args, 1) : nullptr;
    if (s) d->CopyFrom(s);
}
ZK_BUILTIN(F_DsQueueSize) {
    if (CDS_Queue* q = Checked(DS_FindQueue, args, 0)) Function_SetReal(result, q->Size());
}
ZK_BUILTIN(F_DsQueueEmpty) {
    if (CDS_Queue* q = Checked(DS_FindQueue, args, 0)) Function_SetReal(result, q->Empty() ? 1 : 0);
}
// Unlike push and list add, calling this with fewer than two arguments returns silently, with no
// report and no lookup.
void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    if (CDS_Queue* q = Checked(DS_FindQueue, args, 0))
        for (int i = 1; i < argc; ++i) q->Enqueue(&args[i]);
}
ZK_BUILTIN(F_DsQueueDequeue) {
    if (CDS_Queue* q = Checked(DS_FindQueue, args, 0)) SetValue(result, q->Dequeue());
}
ZK_BUILTIN(F_DsQueueHead) {
    if (CDS_Queue* q = Checked(DS_FindQueue, args, 0)) SetValue(result, q->Head());
}
ZK_BUILTIN(F_DsQueueTail) {
    if (CDS_Queue* q = Checked(DS_FindQueue, args, 0)) SetValue(result, q->Tail());
}
ZK_BUILTIN(F_DsQueueWrite) {
    if (CDS_Queue* q = Checked(DS_FindQueue, args, 0)) SetText(result, q->WriteToString());
}
void F_DsQueueRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (CDS_Queue* q = Checked(DS_FindQueue, args, 0)) q->ReadFromString(ZKGetString(args, 1).c_str(), LegacyFlag(argc, args));
}

// --- lists ---

ZK_BUILTIN(F_DsListCreate) { Function_SetReal(result, DS_CreateList()); }
// Goes through InTable. An index inside the table whose slot is already free passes straight to
// DS_DestroyList without any report.
ZK_BUILTIN(F_DsListDestroy) {
    int index = ZKGetInt32(args, 0);
    if (InTable(DS_KIND_LIST, index)) DS_DestroyList(index);
}
ZK_BUILTIN(F_DsListClear) {
    if (CDS_List* l = Checked(DS_FindList, args, 0)) l->Clear();
}
ZK_BUILTIN(F_DsListCopy) {
    CDS_List* d = Checked(DS_FindList, args, 0);
    CDS_List* s = d ? Checked(DS_FindList, args, 1) : nullptr;
    if (s) d->CopyFrom(s);
}
ZK_BUILTIN(F_DsListSize) {
    if (CDS_List* l = Checked(DS_FindList, args, 0)) Function_SetReal(result, l->Size());
}
ZK_BUILTIN(F_DsListEmpty) {
    if (CDS_List* l = Checked(DS_FindList, args, 0)) Function_SetReal(result, l->Empty() ? 1 : 0);
}
// With fewer than two arguments this reports and returns before the lookup. Otherwise each value
// from argument 1 onward is added in order.
void F_DsListAdd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) {
        DsError();
        return;
    }
    if (CDS_List* l = Checked(DS_FindList, args, 0))
        for (int i = 1; i < argc; ++i) l->Add(&args[i]);
}
// The position and the value are passed through unchecked, so any range handling is left to
// CDS_List::Insert.
ZK_BUILTIN(F_DsListInsert) {
    if (CDS_List* l = Checked(DS_FindList, args, 0)) l->Insert(ZKGetInt32(args, 1), &args[2]);
}
ZK_BUILTIN(F_DsListReplace) {
    if (CDS_List* l = Checked(DS_FindList, args, 0)) l->Replace(ZKGetInt32(args, 1), &args[2]);
}
ZK_BUILTIN(F_DsListDelete) {
    if (CDS_List* l = Checked(DS_FindList, args, 0)) l->Delete(ZKGetInt32(args, 1));
}
// The result is whatever FindIndex returns, set as a real number.
ZK_BUILTIN(F_DsListFindIndex) {
    if (CDS_List* l = Checked(DS_FindList, args, 0)) Function_SetReal(result, l->FindIndex(&args[1]));
}
// A position that GetItem does not resolve gives null, and the result becomes undefined.
ZK_BUILTIN(F_DsListFindValue) {
    if (CDS_List* l = Checked(DS_FindList, args, 0)) SetValue(result, l->GetItem(ZKGetInt32(args, 1)));
}
// Shared by mark_as_list and mark_as_map. It reads the cell at argument 1 and tags it with the
// kind, using the cell's own number as the index. The result is the cell after tagging, or
// undefined when there is no cell.
void MarkListCell(RValue& result, RValue* args, int kind) {
    CDS_List* l = Checked(DS_FindList, args, 0);
    if (!l) return;
    RValue* cell = l->GetItem(ZKGetInt32(args, 1));
    if (cell) {
        // The mark is computed from a copy whose kind word is masked with KIND_MASK.
        // RValue_GetInt32 then reads the cell's number without the bits outside the mask that the
        // cell may already carry.
        RValue plain = *cell;
        plain.kind &= KIND_MASK;
        DS_SetMark(cell, kind, RValue_GetInt32(&plain));
    }
    SetValue(result, cell);
}
ZK_BUILTIN(F_DsListMarkAsList) { MarkListCell(result, args, DS_KIND_LIST); }
ZK_BUILTIN(F_DsListMarkAsMap) { MarkListCell(result, args, DS_KIND_MAP); }
ZK_BUILTIN(F_DsListSort) {
    if (CDS_List* l = Checked(DS_FindList, args, 0)) l->Sort(ZKGetBool(args, 1));
}
ZK_BUILTIN(F_DsListShuffle) {
    if (CDS_List* l = Checked(DS_FindList, args, 0)) l->Shuffle();
}
ZK_BUILTIN(F_DsListWrite) {
    if (CDS_List* l = Checked(DS_FindList, args, 0)) SetText(result, l->WriteToString());
}
// A missing list returns before the text is read. An argument that does not convert to text leaves
// the list unchanged.
void F_DsListRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_List* l = Checked(DS_FindList, args, 0);
    if (!l) return;
    ZKStringArg text = ZKGetString(args, 1);
    if (text) l->ReadFromString(text.c_str(), LegacyFlag(argc, args));
}
ZK_BUILTIN(F_DsListSet) {
    if (CDS_List* l = Checked(DS_FindList, args, 0)) l->Set(ZKGetInt32(args, 1), &args[2]);
}
// The list writes the value it replaces into old. That old value is copied into the result and
// then freed, so the script gets the value from before the set.
ZK_BUILTIN(F_DsListSetPost) {
    CDS_List* l = Checked(DS_FindList, args, 0);
    if (!l) return;
    RValue old = RValue_MakeUndefined();
    l->Set(ZKGetInt32(args, 1), &args[2], &old);
    SetValue(result, &old);
    RValue_Free(&old);
}
// The result is the new value from argument 2, copied after the set has been done.
ZK_BUILTIN(F_DsListSetPre) {
    CDS_List* l = Checked(DS_FindList, args, 0);
    if (!l) return;
    l->Set(ZKGetInt32(args, 1), &args[2]);
    SetValue(result, &args[2]);
}

// --- maps: every one runs under the store lock ---

CDS_Map* CheckedMap(const RValue* args, int i) { return Checked(DS_FindMap, args, i); }

// The lock is held from the bucket check through to DS_CreateMap. For example, 64 passes the test
// (64 & 63 == 0), while 100, 0, -8 and 131072 all fall back to 256.
void F_DsMapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DsMutexGuard lock;
    int32_t buckets = 256;
    if (argc >= 1) {
        int32_t n = ZKGetInt32(args, 0);
        // Powers of two from 1 to 65,536; anything else takes the default.
        if (n >= 1 && n <= 65536 && (n & (n - 1)) == 0) buckets = n;
    }
    Function_SetReal(result, DS_CreateMap(buckets));
}
// The check and the destroy happen under one lock. As with lists, only an index outside the table
// is reported.
ZK_BUILTIN(F_DsMapDestroy) {
    DsMutexGuard lock;
    int index = ZKGetInt32(args, 0);
    if (InTable(DS_KIND_MAP, index)) DS_DestroyMap(index);
}
ZK_BUILTIN(F_DsMapClear) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) m->Clear();
}
ZK_BUILTIN(F_DsMapCopy) {
    DsMutexGuard lock;
    CDS_Map* d = CheckedMap(args, 0);
    CDS_Map* s = d ? CheckedMap(args, 1) : nullptr;
    if (s) d->CopyFrom(s);
}
ZK_BUILTIN(F_DsMapSize) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) Function_SetReal(result, m->Size());
}
ZK_BUILTIN(F_DsMapEmpty) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) Function_SetReal(result, m->Empty() ? 1 : 0);
}
// The result is preset to 0 so that a missing map still leaves a number. Otherwise it becomes 1 or
// 0 depending on Add's return.
ZK_BUILTIN(F_DsMapAddBuiltin) {
    DsMutexGuard lock;
    Function_SetReal(result, 0);
    if (CDS_Map* m = CheckedMap(args, 0)) Function_SetReal(result, m->Add(&args[1], &args[2]) ? 1 : 0);
}
ZK_BUILTIN(F_DsMapSet) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) m->Set(&args[1], &args[2]);
}
// The result is set to the new value before the map is looked up, so the script gets argument 2
// back even when the map does not exist.
ZK_BUILTIN(F_DsMapSetPre) {
    DsMutexGuard lock;
    SetValue(result, &args[2]);
    if (CDS_Map* m = CheckedMap(args, 0)) m->Set(&args[1], &args[2]);
}
// The same pattern as the list version: the value being replaced comes back through old, is copied
// into the result and is then freed.
ZK_BUILTIN(F_DsMapSetPost) {
    DsMutexGuard lock;
    CDS_Map* m = CheckedMap(args, 0);
    if (!m) return;
    RValue old = RValue_MakeUndefined();
    m->Set(&args[1], &args[2], &old);
    SetValue(result, &old);
    RValue_Free(&old);
}

// The nesting adders take a plain number (kind word exactly 0) naming a structure of the kind.
void AddNested(RValue& result, RValue* args, int kind) {
    // The result is preset to 0 so every refusal leaves 0. The lock is held across the DS_Exists
    // check and the Add, so the nested structure cannot be destroyed in between.
    DsMutexGuard lock;
    Function_SetReal(result, 0);
    CDS_Map* m = CheckedMap(args, 0);
    if (!m) return;
    const RValue* v = &args[2];
    // The index is the truncated real, so 3.7 names structure 3. Any kind other than VALUE_REAL,
    // including an int64 or a string, fails the test that follows and reports.
    int index = v->kind == VALUE_REAL ? static_cast<int>(std::trunc(v->val)) : -1;
    if (v->kind != VALUE_REAL || std::isnan(v->val) || !DS_Exists(index, kind)) {
        Error_Report(kind == DS_KIND_LIST ? "Invalid list index for value" : "Invalid map index for value", false);
        return;
    }
    // A bitwise copy of the argument carries the mark into Add, and the caller's args[2] keeps its
    // untagged form.
    RValue marked = *v;
    DS_SetMark(&marked, kind, index);
    Function_SetReal(result, m->Add(&args[1], &marked) ? 1 : 0);
}
ZK_BUILTIN(F_DsMapAddList) { AddNested(result, args, DS_KIND_LIST); }
ZK_BUILTIN(F_DsMapAddMap) { AddNested(result, args, DS_KIND_MAP); }

ZK_BUILTIN(F_DsMapReplace) {
    DsMutexGuard lock;
    Function_SetReal(result, 0);
    if (CDS_Map* m = CheckedMap(args, 0)) Function_SetReal(result, m->Replace(&args[1], &args[2]) ? 1 : 0);
}
// Like AddNested, except that it reads the index with ZKGetInt32 and so accepts any kind that
// getter converts. It also refuses to place a map inside itself.
void ReplaceNested(RValue& result, RValue* args, int kind) {
    DsMutexGuard lock;
    Function_SetReal(result, 0);
    CDS_Map* m = CheckedMap(args, 0);
    if (!m) return;
    int index = ZKGetInt32(args, 2);
    // Only maps get this self-check. For example, ds_map_replace_map(5, key, 5) reports and
    // returns 0, while a list index 5 inside map 5 is allowed through.
    if (kind == DS_KIND_MAP && index == ZKGetInt32(args, 0)) {
        Error_Report("Unable to use same map for replace", false);
        return;
    }
    if (!DS_Exists(index, kind)) {
        Error_Report(kind == DS_KIND_LIST ? "Invalid list index for value" : "Invalid map index for value", false);
        return;
    }
    // Here the value is deep-copied with RValue_Copy, tagged, handed to Replace, and then freed.
    RValue marked;
    RValue_Copy(&marked, &args[2]);
    DS_SetMark(&marked, kind, index);
    Function_SetReal(result, m->Replace(&args[1], &marked) ? 1 : 0);
    RValue_Free(&marked);
}
ZK_BUILTIN(F_DsMapReplaceList) { ReplaceNested(result, args, DS_KIND_LIST); }
ZK_BUILTIN(F_DsMapReplaceMap) { ReplaceNested(result, args, DS_KIND_MAP); }
ZK_BUILTIN(F_DsMapDelete) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) m->Delete(&args[1]);
}
ZK_BUILTIN(F_DsMapExists) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) Function_SetReal(result, m->Exists(&args[1]) ? 1 : 0);
}
// A missing key gives null from Find, and the result becomes undefined.
ZK_BUILTIN(F_DsMapFindValue) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) SetValue(result, m->Find(&args[1]));
}
// The find_* built-ins return the entry's key, not its value. A null entry, such as the end of the
// iteration, becomes undefined.
void SetKey(RValue& result, const MapEntry* e) { SetValue(result, e ? &e->key : nullptr); }
ZK_BUILTIN(F_DsMapFindPrevious) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) SetKey(result, m->FindPrevious(&args[1]));
}
ZK_BUILTIN(F_DsMapFindNext) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) SetKey(result, m->FindNext(&args[1]));
}
ZK_BUILTIN(F_DsMapFindFirst) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) SetKey(result, m->FindFirst());
}
ZK_BUILTIN(F_DsMapFindLast) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) SetKey(result, m->FindLast());
}
ZK_BUILTIN(F_DsMapWrite) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) SetText(result, m->WriteToString());
}
// Unlike the other read built-ins, this one takes no legacy flag.
ZK_BUILTIN(F_DsMapRead) {
    DsMutexGuard lock;
    if (CDS_Map* m = CheckedMap(args, 0)) m->ReadFromString(ZKGetString(args, 1).c_str());
}

// --- secure map files: the map's JSON behind this machine's stamp ---

namespace {
// The map's secure-map bytes ("{ }" for an index that names no map); the caller frees them.
char* SecureMapBytes(int map, size_t* length) {
    // The JSON text is freed once DS_SecureEncode has produced the bytes, so only the encoded
    // buffer goes back to the caller.
    char* json = nullptr;
    Json_EncodeMap(map, &json);
    char* bytes = DS_SecureEncode(json, length);
    MM_Free(json);
    return bytes;
}
// A new map from secure-map bytes, or -1 (another machine's stamp, too short, no JSON object).
int SecureMapFromBytes(const uint8_t* bytes, size_t length) {
    // A null result from DS_SecureDecode gives -1 before any JSON is parsed.
    char* json = DS_SecureDecode(bytes, length);
    if (!json) return -1;
    int map = Json_DecodeMap(json, -1);
    MM_Free(json);
    return map;
}
}  // namespace

// The result is always 0, whether or not the write succeeds. The encoded bytes are freed whether
// or not the name was usable.
ZK_BUILTIN(F_DsMapSecureSave) {
    Function_SetReal(result, 0);
    ZKStringArg name = ZKGetString(args, 1);
    size_t length = 0;
    char* bytes = SecureMapBytes(ZKGetInt32(args, 0), &length);
    // A refused name or a failed write is not reported to the script.
    if (name.c_str()) LoadSave_WriteSaveFile(name.c_str(), bytes, length);
    MM_Free(bytes);
}
ZK_BUILTIN(F_DsMapSecureLoad) {
    // The result is preset to -1, so a missing name or an unreadable file gives -1. Otherwise the
    // result is whatever SecureMapFromBytes returns.
    Function_SetReal(result, -1);
    ZKStringArg name = ZKGetString(args, 0);
    size_t size = 0;
    uint8_t* bytes = name.c_str() ? LoadSave_ReadSaveFile(name.c_str(), &size) : nullptr;
    if (!bytes) return;
    Function_SetReal(result, SecureMapFromBytes(bytes, size));
    MM_Free(bytes);
}
ZK_BUILTIN(F_DsMapSecureLoadBuffer) {
    Function_SetReal(result, -1);
    // An unknown buffer leaves the result at -1.
    IBuffer* buffer = Buffer_Find(ZKGetInt32(args, 0));
    if (!buffer) return;
    // From the position to the used size.
    const int64_t available = static_cast<int64_t>(buffer->usedSize) - std::max(buffer->position, 0);
    if (available <= 0) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(available));
    // The read count is clamped at 0 before decoding, so a failed read passes a length of 0 to
    // SecureMapFromBytes.
    const int64_t got = buffer->ReadBytes(bytes.data(), 1, static_cast<int>(available));
    Function_SetReal(result, SecureMapFromBytes(bytes.data(), static_cast<size_t>(std::max<int64_t>(got, 0))));
}
// The encoded bytes are placed in a string value and written to the buffer named by argument 1 as
// BUFFER_TEXT. The result is Buffer_Write's return.
ZK_BUILTIN(F_DsMapSecureSaveBuffer) {
    size_t length = 0;
    char* bytes = SecureMapBytes(ZKGetInt32(args, 0), &length);
    RValue text = RValue_MakeUndefined();
    RValue_SetString(&text, bytes);
    MM_Free(bytes);
    Function_SetReal(result, Buffer_Write(ZKGetInt32(args, 1), BUFFER_TEXT, &text));
    RValue_Free(&text);
}

// --- priority queues ---

ZK_BUILTIN(F_DsPriorityCreate) { Function_SetReal(result, DS_CreatePriority()); }
// Priority queues follow the stack rule: any false return from Destroy is reported.
ZK_BUILTIN(F_DsPriorityDestroy) {
    if (!DS_DestroyPriority(ZKGetInt32(args, 0))) DsError();
}
ZK_BUILTIN(F_DsPriorityClear) {
    if (CDS_Priority* p = Checked(DS_FindPriority, args, 0)) p->Clear();
}
ZK_BUILTIN(F_DsPriorityCopy) {
    CDS_Priority* d = Checked(DS_FindPriority, args, 0);
    CDS_Priority* s = d ? Checked(DS_FindPriority, args, 1) : nullptr;
    if (s) d->CopyFrom(s);
}
ZK_BUILTIN(F_DsPrioritySize) {
    if (CDS_Priority* p = Checked(DS_FindPriority, args, 0)) Function_SetReal(result, p->Size());
}
ZK_BUILTIN(F_DsPriorityEmpty) {
    if (CDS_Priority* p = Checked(DS_FindPriority, args, 0)) Function_SetReal(result, p->Empty() ? 1 : 0);
}
ZK_BUILTIN(F_DsPriorityAdd) {
    if (CDS_Priority* p = Checked(DS_FindPriority, args, 0)) p->Add(&args[1], &args[2]);
}
ZK_BUILTIN(F_DsPriorityChangePriority) {
    if (CDS_Priority* p = Checked(DS_FindPriority, args, 0)) p->ChangePriority(&args[1], &args[2]);
}
ZK_BUILTIN(F_DsPriorityFindPriority) {
    if (CDS_Priority* p = Checked(DS_FindPriority, args, 0)) SetValue(result, p->FindPriority(&args[1]));
}
ZK_BUILTIN(F_DsPriorityDeleteValue) {
    if (CDS_Priority* p = Checked(DS_FindPriority, args, 0)) p->DeleteValue(&args[1]);
}
// DeleteBest writes the removed value straight into result, with no SetValue step in between.
ZK_BUILTIN(F_DsPriorityDeleteMin) {
    if (CDS_Priority* p = Checked(DS_FindPriority, args, 0)) p->DeleteBest(false, &result);
}
ZK_BUILTIN(F_DsPriorityFindMin) {
    if (CDS_Priority* p = Checked(DS_FindPriority, args, 0)) SetValue(result, p->FindBest(false));
}
ZK_BUILTIN(F_DsPriorityDeleteMax) {
    if (CDS_Priority* p = Checked(DS_FindPriority, args, 0)) p->DeleteBest(true, &result);
}
ZK_BUILTIN(F_DsPriorityFindMax) {
    if (CDS_Priority* p = Checked(DS_FindPriority, args, 0)) SetValue(result, p->FindBest(true));
}
ZK_BUILTIN(F_DsPriorityWrite) {
    if (CDS_Priority* p = Checked(DS_FindPriority, args, 0)) SetText(result, p->WriteToString());
}
// The third argument is read with ZKGetBool here, not with LegacyFlag's integer-above-0 test.
void F_DsPriorityRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_Priority* p = Checked(DS_FindPriority, args, 0);
    if (p) p->ReadFromString(ZKGetString(args, 1).c_str(), argc > 2 && ZKGetBool(args, 2));
}

// --- grids ---

CDS_Grid* CheckedGrid(const RValue* args, int i) { return Checked(DS_FindGrid, args, i); }

// The grid and cell of a cell built-in; null (after the out-of-bounds line when `report`) outside.
RValue* GridCell(const RValue* args, bool report) {
    // A missing grid has already been reported by Checked, so null is returned here without a
    // second report.
    CDS_Grid* g = CheckedGrid(args, 0);
    if (!g) return nullptr;
    int x = ZKGetInt32(args, 1), y = ZKGetInt32(args, 2);
    // The pointer points into the grid's own storage, so callers that write through it change the
    // grid directly.
    if (g->InBounds(x, y)) return g->Cell(x, y);
    if (report)
        dbg_csol->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", ZKGetInt32(args, 0), x, y,
                         g->Width(), g->Height());
    return nullptr;
}

// A grid size read as ZKGetInt32 reads it, with what reads as no number (NaN, an infinity, a text
// that is no number, a kind the getter refuses) told apart: the getter would take it as 0 and make
// or leave an empty grid the script never asked for. *given is the number as the script gave it.
bool GridSize(const RValue* args, int i, int* size, double* given) {
    // RValue_Kind chooses how the given number is recovered, while the size itself always comes
    // from ZKGetInt32.
    const RValue* v = &args[i];
    const uint32_t kind = RValue_Kind(v);
    *size = ZKGetInt32(args, i);   // reports a kind that is no number at all
    switch (kind) {
    case VALUE_REAL:
    // Reals and bools already hold the script's number in val, including NaN or an infinity.
    case VALUE_BOOL: *given = v->val; break;
    case VALUE_STRING:
    // Strings and objects are converted with ZKGetReal, and whatever real it returns is what gets
    // checked.
    case VALUE_OBJECT: *given = ZKGetReal(args, i); break;
    case VALUE_INT32:
    // Integer kinds are always finite, so these always pass.
    case VALUE_INT64: *given = *size; break;
    // Any other kind becomes NaN and fails the isfinite test.
    default: *given = NAN; break;
    }
    return std::isfinite(*given);
}

// Both sizes of a grid built-in from the argument `first` on; false, with the built-in's console
// line, when either is no number.
bool GridSizes(const char* name, const RValue* args, int first, int* w, int* h) {
    double gw = 0, gh = 0;
    // Both sizes are read before either is tested. That way the console line shows both given
    // numbers, and each getter's own report still happens.
    const bool wOk = GridSize(args, first, w, &gw);
    const bool hOk = GridSize(args, first + 1, h, &gh);
    if (wOk && hOk) return true;
    dbg_csol->Output("%s: a grid of %g x %g cells cannot be made\n", name, gw, gh);
    return false;
}

// Sizes that read as no number give -1 without calling DS_CreateGrid. A negative index returned by
// the store is logged and then passed through to the script unchanged.
ZK_BUILTIN(F_DsGridCreate) {
    int w = 0, h = 0;
    if (!GridSizes("ds_grid_create", args, 0, &w, &h)) {
        Function_SetReal(result, -1);
        return;
    }
    int index = DS_CreateGrid(w, h);
    if (index < 0) dbg_csol->Output("ds_grid_create: a grid of %d x %d cells cannot be made\n", w, h);
    Function_SetReal(result, index);
}
ZK_BUILTIN(F_DsGridDestroy) {
    // The index is read a second time for the destroy, and only after Checked has found the grid.
    if (CheckedGrid(args, 0)) DS_DestroyGrid(ZKGetInt32(args, 0));
}
ZK_BUILTIN(F_DsGridCopy) {
    CDS_Grid* d = CheckedGrid(args, 0);
    CDS_Grid* s = d ? CheckedGrid(args, 1) : nullptr;
    if (s) d->CopyFrom(s);
}
ZK_BUILTIN(F_DsGridResize) {
    // The grid is looked up first. When it is missing, the sizes are neither read nor reported.
    CDS_Grid* g = CheckedGrid(args, 0);
    int w = 0, h = 0;
    if (!g || !GridSizes("ds_grid_resize", args, 1, &w, &h)) return;
    // A false return from Resize only logs the console line.
    if (!g->Resize(w, h)) dbg_csol->Output("ds_grid_resize: a grid of %d x %d cells cannot be made\n", w, h);
}
ZK_BUILTIN(F_DsGridWidth) {
    // A missing grid gives 0 for the width.
    CDS_Grid* g = CheckedGrid(args, 0);
    Function_SetReal(result, g ? g->Width() : 0);
}
ZK_BUILTIN(F_DsGridHeight) {
    CDS_Grid* g = CheckedGrid(args, 0);
    Function_SetReal(result, g ? g->Height() : 0);
}
ZK_BUILTIN(F_DsGridClear) {
    if (CDS_Grid* g = CheckedGrid(args, 0)) g->Clear(&args[1]);
}
void GridSet(RValue* args, bool report) {
    // The op codes 1, 2 and 3 line up with the set, add and multiply built-ins registered in
    // kEntries.
    if (RValue* cell = GridCell(args, report)) DS_ApplyOp(1, cell, &args[3]);
}
void GridGet(RValue& result, RValue* args, bool report) {
    if (RValue* cell = GridCell(args, report)) SetValue(result, cell);
}
ZK_BUILTIN(F_DsGridSet) { GridSet(args, true); }
ZK_BUILTIN(F_DsGridGet) { GridGet(result, args, true); }
// Release mode keeps the bounds test and drops only the console line.
ZK_BUILTIN(F_DsGridSetRelease) { GridSet(args, false); }
ZK_BUILTIN(F_DsGridGetRelease) { GridGet(result, args, false); }
// The result is the value just stored. When the cell is out of bounds, the result is left as it
// was.
ZK_BUILTIN(F_DsGridSetPre) {
    if (RValue* cell = GridCell(args, true)) {
        DS_ApplyOp(1, cell, &args[3]);
        SetValue(result, &args[3]);
    }
}
// The old value is copied into the result before the op overwrites the cell. Swapping these two
// lines would return the new value instead.
ZK_BUILTIN(F_DsGridSetPost) {
    if (RValue* cell = GridCell(args, true)) {
        SetValue(result, cell);
        DS_ApplyOp(1, cell, &args[3]);
    }
}
ZK_BUILTIN(F_DsGridAdd) {
    if (RValue* cell = GridCell(args, true)) DS_ApplyOp(2, cell, &args[3]);
}
ZK_BUILTIN(F_DsGridMultiply) {
    if (RValue* cell = GridCell(args, true)) DS_ApplyOp(3, cell, &args[3]);
}
template <int Op>
void F_DsGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Arguments 1 to 4 and the value at argument 5 go to ApplyRegion as they are. Any clipping or
    // ordering of the corners is left to CDS_Grid.
    if (CDS_Grid* g = CheckedGrid(args, 0))
        g->ApplyRegion(Op, ZKGetInt32(args, 1), ZKGetInt32(args, 2), ZKGetInt32(args, 3), ZKGetInt32(args, 4), &args[5]);
}
template <int Op>
void F_DsGridDisk(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Grid* g = CheckedGrid(args, 0)) g->ApplyDisk(Op, ZKGetReal(args, 1), ZKGetReal(args, 2), ZKGetReal(args, 3), &args[4]);
}
template <int Op>
void F_DsGridGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The source grid is looked up only once the destination has been found, giving at most one
    // report.
    CDS_Grid* d = CheckedGrid(args, 0);
    CDS_Grid* s = d ? CheckedGrid(args, 1) : nullptr;
    if (s)
        d->ApplyGridRegion(Op, s, ZKGetInt32(args, 2), ZKGetInt32(args, 3), ZKGetInt32(args, 4), ZKGetInt32(args, 5),
                           ZKGetInt32(args, 6), ZKGetInt32(args, 7));
}
ZK_BUILTIN(F_DsGridGetSum) {
    if (CDS_Grid* g = CheckedGrid(args, 0))
        Function_SetReal(result, g->GetSum(ZKGetInt32(args, 1), ZKGetInt32(args, 2), ZKGetInt32(args, 3), ZKGetInt32(args, 4)));
}
ZK_BUILTIN(F_DsGridGetMean) {
    if (CDS_Grid* g = CheckedGrid(args, 0))
        Function_SetReal(result, g->GetMean(ZKGetInt32(args, 1), ZKGetInt32(args, 2), ZKGetInt32(args, 3), ZKGetInt32(args, 4)));
}
// A null best leaves the result untouched. The mixed-kinds warning prints only while
// DS_GridWarnings is on, which DS_SetGridAccessChecks switches.
void SetBest(RValue& result, const RValue* best, bool mixed, const char* name) {
    if (!best) return;
    if (mixed && DS_GridWarnings())
        dbg_csol->Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
    SetValue(result, best);
}
template <bool Max>
void F_DsGridGetBest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CDS_Grid* g = CheckedGrid(args, 0);
    if (!g) return;
    bool mixed = false;
    // GetBest sets mixed when the range holds both strings and numbers.
    const RValue* best = g->GetBest(Max, ZKGetInt32(args, 1), ZKGetInt32(args, 2), ZKGetInt32(args, 3), ZKGetInt32(args, 4), &mixed);
    SetBest(result, best, mixed, Max ? "ds_grid_get_max" : "ds_grid_get_min");
}
template <bool Max>
void F_DsGridGetDiskBest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CDS_Grid* g = CheckedGrid(args, 0);
    if (!g) return;
    bool mixed = false;
    const RValue* best = g->GetDiskBest(Max, ZKGetReal(args, 1), ZKGetReal(args, 2), ZKGetReal(args, 3), &mixed);
    SetBest(result, best, mixed, Max ? "ds_grid_get_max" : "ds_grid_get_disk_min");
}
ZK_BUILTIN(F_DsGridGetDiskSum) {
    if (CDS_Grid* g = CheckedGrid(args, 0))
        Function_SetReal(result, g->GetDiskSum(ZKGetReal(args, 1), ZKGetReal(args, 2), ZKGetReal(args, 3)));
}
ZK_BUILTIN(F_DsGridGetDiskMean) {
    if (CDS_Grid* g = CheckedGrid(args, 0))
        Function_SetReal(result, g->GetDiskMean(ZKGetReal(args, 1), ZKGetReal(args, 2), ZKGetReal(args, 3)));
}
// Searches: 0 = exists, 1 = x, 2 = y.
template <int What>
void F_DsGridValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CDS_Grid* g = CheckedGrid(args, 0);
    if (!g) return;
    // x and y start at -1. The script sees those values whenever FindValue leaves them as they
    // were.
    int x = -1, y = -1;
    bool found = g->FindValue(ZKGetInt32(args, 1), ZKGetInt32(args, 2), ZKGetInt32(args, 3), ZKGetInt32(args, 4), &args[5], &x, &y);
    // What 0 gives 1 or 0 for found, What 1 gives the column, and What 2 gives the row.
    Function_SetReal(result, What == 0 ? (found ? 1 : 0) : (What == 1 ? x : y));
}
template <int What>
void F_DsGridValueDisk(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CDS_Grid* g = CheckedGrid(args, 0);
    if (!g) return;
    int x = -1, y = -1;
    bool found = g->FindDiskValue(ZKGetReal(args, 1), ZKGetReal(args, 2), ZKGetReal(args, 3), &args[4], &x, &y);
    Function_SetReal(result, What == 0 ? (found ? 1 : 0) : (What == 1 ? x : y));
}
ZK_BUILTIN(F_DsGridShuffle) {
    if (CDS_Grid* g = CheckedGrid(args, 0)) g->Shuffle();
}
ZK_BUILTIN(F_DsGridWrite) {
    if (CDS_Grid* g = CheckedGrid(args, 0)) SetText(result, g->WriteToString());
}
void F_DsGridRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (CDS_Grid* g = CheckedGrid(args, 0)) g->ReadFromString(ZKGetString(args, 1).c_str(), LegacyFlag(argc, args));
}
ZK_BUILTIN(F_DsGridSort) {
    // The sort direction is passed as 1 when the boolean is true and -1 when it is false.
    if (CDS_Grid* g = CheckedGrid(args, 0)) g->Sort(ZKGetInt32(args, 1), ZKGetBool(args, 2) ? 1 : -1);
}


// The family's registration order fixes the built-ins' table indices.
const FunctionRow kEntries[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAddBuiltin, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},
    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},
    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridRegion<1>, 6},
    {"ds_grid_add_region", F_DsGridRegion<2>, 6},
    {"ds_grid_multiply_region", F_DsGridRegion<3>, 6},
    {"ds_grid_set_disk", F_DsGridDisk<1>, 5},
    {"ds_grid_add_disk", F_DsGridDisk<2>, 5},
    {"ds_grid_multiply_disk", F_DsGridDisk<3>, 5},
    {"ds_grid_set_grid_region", F_DsGridGridRegion<1>, 8},
    {"ds_grid_add_grid_region", F_DsGridGridRegion<2>, 8},
    {"ds_grid_multiply_grid_region", F_DsGridGridRegion<3>, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_max", F_DsGridGetBest<true>, 5},
    {"ds_grid_get_min", F_DsGridGetBest<false>, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskBest<true>, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskBest<false>, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_value_exists", F_DsGridValue<0>, 6},
    {"ds_grid_value_x", F_DsGridValue<1>, 6},
    {"ds_grid_value_y", F_DsGridValue<2>, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDisk<0>, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDisk<1>, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDisk<2>, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};

}  // namespace

// The native entry point for adding to a map. It holds the store lock itself, reports the index
// through ZKError when the map is missing, and returns Add's answer otherwise.
bool F_DsMapAdd(int index, const RValue* key, const RValue* value) {
    DsMutexGuard lock;
    CDS_Map* m = DS_FindMap(index);
    if (!m) {
        ZKError("Data structure with index %d, does not exist", index);
        return false;
    }
    return m->Add(key, value);
}

namespace {
// Runs one of this family's built-ins for native code, with the argument count it is registered
// with, into `result`. The arguments are released afterwards.
void RunBuiltin(TRoutine fn, RValue* args, RValue& result) {
    // The argument count is taken from the built-in's registered row, and stays 0 for a routine
    // that is not in kEntries. Variadic rows give -1, so the freeing loop below then frees
    // nothing.
    int argc = 0;
    for (const FunctionRow& e : kEntries)
        if (e.fn == fn) {
            argc = e.argc;
            break;
        }
    // There is no instance, so the built-in runs with null self and other.
    fn(result, nullptr, nullptr, argc, args);
    // Each registered argument is freed after the call, so ownership of the args array's contents
    // passes into this helper.
    for (int i = 0; i < argc; ++i) RValue_Free(&args[i]);
}

void RunBuiltin(TRoutine fn, RValue* args) {
    // A scratch result for callers that only want the side effect. Whatever the built-in put into
    // it is freed before returning.
    RValue result = RValue_MakeReal(0);
    RunBuiltin(fn, args, result);
    RValue_Free(&result);
}

// Builds a string value, with null treated as the empty string. It belongs to the args array it
// goes into, and RunBuiltin frees it.
RValue Text(const char* text) {
    RValue v = RValue_MakeUndefined();
    RValue_CreateString(&v, text ? text : "");
    return v;
}

void MapAdd(TRoutine fn, int index, const char* key, const RValue& value) {
    // The value is struct-copied into the third argument slot, so RunBuiltin's freeing covers it
    // too.
    RValue args[3] = {RValue_MakeReal(index), Text(key), value};
    RunBuiltin(fn, args);
}
}  // namespace

// Goes through the built-in rather than the map directly, so the clear runs under the store lock
// and a missing map is reported.
void DS_MapClear(int index) {
    RValue args[1] = {RValue_MakeReal(index)};
    RunBuiltin(F_DsMapClear, args);
}
// Ints are stored as reals, the same as DS_MapAddReal. Only DS_MapAddInt64 keeps an integer kind.
void DS_MapAddInt(int index, const char* key, int32_t value) { MapAdd(F_DsMapAddBuiltin, index, key, RValue_MakeReal(value)); }
void DS_MapAddReal(int index, const char* key, double value) { MapAdd(F_DsMapAddBuiltin, index, key, RValue_MakeReal(value)); }
void DS_MapAddInt64(int index, const char* key, int64_t value) {
    MapAdd(F_DsMapAddBuiltin, index, key, RValue_MakeInt64(value));
}
void DS_MapAddString(int index, const char* key, const char* value) { MapAdd(F_DsMapAddBuiltin, index, key, Text(value)); }
// Routed through F_DsMapAddList, so the list index must pass AddNested's real-kind and DS_Exists
// checks. A missing list reports "Invalid list index for value".
void DS_MapAddList(int index, const char* key, int listIndex) {
    MapAdd(F_DsMapAddList, index, key, RValue_MakeReal(listIndex));
}

void DS_ListClear(int index) {
    RValue args[1] = {RValue_MakeReal(index)};
    RunBuiltin(F_DsListClear, args);
}
// Adds directly through DS_GetListChecked, without going through a built-in or RunBuiltin.
void DS_ListAddInt64(int index, int64_t value) {
    RValue v = RValue_MakeInt64(value);
    if (CDS_List* l = DS_GetListChecked(index)) l->Add(&v);
}
// Adds the map index as a plain real, then tags the cell it landed in, at Size() - 1. For example,
// a list of 3 items grows to 4 and cell 3 is marked.
void DS_ListAddMap(int listIndex, int mapIndex) {
    RValue v = RValue_MakeReal(mapIndex);
    CDS_List* l = DS_GetListChecked(listIndex);
    if (!l) return;
    l->Add(&v);
    RValue args[2] = {RValue_MakeReal(listIndex), RValue_MakeReal(l->Size() - 1)};
    RunBuiltin(F_DsListMarkAsMap, args);
}

// A negative index returns without touching out. Otherwise the dequeued value, or undefined, goes
// straight into *out.
void DS_QueueDequeue(int index, RValue* out) {
    if (index < 0) return;
    RValue args[1] = {RValue_MakeReal(index)};
    RunBuiltin(F_DsQueueDequeue, args, *out);
}
// A negative index gives 0 without a lookup. For a missing queue, Checked reports and size stays
// at its preset 0.
int32_t DS_QueueSize(int index) {
    if (index < 0) return 0;
    RValue args[1] = {RValue_MakeReal(index)};
    RValue size = RValue_MakeReal(0);
    RunBuiltin(F_DsQueueSize, args, size);
    int32_t n = RValue_GetInt32(&size);
    RValue_Free(&size);
    return n;
}

// Swaps the routines registered under ds_grid_set and ds_grid_get between the reporting and silent
// versions. The same flag also switches the mixed-kind grid warnings.
void DS_SetGridAccessChecks(bool validate) {
    Function_Replace("ds_grid_set", validate ? F_DsGridSet : F_DsGridSetRelease);
    Function_Replace("ds_grid_get", validate ? F_DsGridGet : F_DsGridGetRelease);
    DS_SetGridWarnings(validate);
}

// Registers every row of kEntries in table order, which fixes each built-in's index.
void Function_Data_Structures_Init() {
    Function_AddRows(kEntries, 1);
}
