/*
 * Queues buffer save and load entries in one process-wide Group and hands each batch to the
 * request list as a single Request. The request's perStep callback does the file I/O, its result
 * callback builds the event map, and its cleanUp callback deletes the Request. Outside a group,
 * each call starts its own request under the folder "default". Between GroupBegin and GroupEnd,
 * entries pile up, and GroupEnd starts one request whose name prefixes every file path. A group
 * holds only saves or only loads.
 */
#include "Buffer/Buffer_Async.h"

#include <cstring>
#include <string>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_Result.h"
#include "IO/IO_Http.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Support/Support_Data_Structures.h"
#include "Platform/Thread.h"

namespace {

// A single file of a request. Saves use name and bytes, and loads use name, bufferIndex, size and
// offset.
struct Entry {
    std::string name;
    std::vector<unsigned char> bytes;   // saves: the copy taken at the call
    int bufferIndex = -1;               // loads
    int size = -1;                      // loads: the count to copy, -1 for the whole file
    int offset = 0;                     // loads: the destination offset
};

// The state of the group being built. The options set by GroupOption are kept here across groups.
struct Group {
    bool open = false;
    std::string name;
    std::vector<Entry> saves, loads;   // newest first
    std::string subtitle, slotTitle;
    bool showDialog = false;
    std::vector<std::string> tempLocations;
    int savePadIndex = 0, saveSlotSize = 0, outOfSpaceMessage = 0, accountIndex = -1;
};
Group* g_group = nullptr;

Group& State() {
    // The group is created on first use and deleted by BufferAsync_Release, so a call after a
    // release starts with an empty, closed group.
    if (!g_group) g_group = new Group();
    return *g_group;
}

struct Request {
    std::vector<Entry> entries;   // newest first
    std::string group;
    bool save = false;
    // Starts at 1, and any failed file sets it to 0 while the other entries still run.
    int status = 1;
    bool isGroup = false;   // made by buffer_async_group_end
};

// The save area first, then the game's folder; false when the file is in neither.
bool ReadFrom(const std::string& name, uint8_t** bytes, size_t* size) {
    if (LoadSave_SaveFileExists(name.c_str())) *bytes = LoadSave_ReadSaveFile(name.c_str(), size);
    else if (LoadSave_BundleFileExists(name.c_str())) *bytes = LoadSave_ReadBundleFile(name.c_str(), size);
    else return false;
    // A file that exists but reads back as null also counts as missing.
    return *bytes != nullptr;
}

// Whether a load reads the entry from the game's folder: the place the work finds it first.
bool ReadsFromBundle(const std::string& group, const std::string& name) {
    // The group-prefixed path is checked before the bare name, in the order that Work reads. For
    // example, group "default" and name "a.bin" check "default/a.bin" and then "a.bin". A
    // save-area hit at either step answers false.
    for (const std::string& n : {group + "/" + name, name}) {
        if (LoadSave_SaveFileExists(n.c_str())) return false;
        if (LoadSave_BundleFileExists(n.c_str())) return true;
    }
    return false;
}

void Work(HttpRequest* r) {
    auto* q = static_cast<Request*>(r->data);
    // The finished state stops a second call from redoing the I/O.
    if (!q || r->state.load() == HTTP_STATE_FINISHED) return;
    if (q->save) {
        for (const Entry& e : q->entries) {   // newest first
            // Saves always write "group/name" into the save area, with no bare-name form.
            const std::string path = q->group + "/" + e.name;
            if (!LoadSave_WriteSaveFile(path.c_str(), e.bytes.data(), e.bytes.size())) q->status = 0;
        }
    } else {
        for (const Entry& e : q->entries) {
            uint8_t* bytes = nullptr;
            size_t size = 0;
            // A load falls back from "group/name" to the bare name. A file found in neither place
            // marks the request failed and moves on to the next entry.
            if (!ReadFrom(q->group + "/" + e.name, &bytes, &size) && !ReadFrom(e.name, &bytes, &size)) {
                q->status = 0;
                continue;
            }
            // The buffer is looked up only now, so a buffer deleted since the call counts as a
            // failed load.
            IBuffer* buffer = Buffer_Find(e.bufferIndex);
            // A size of -1 copies the whole file: for a 100-byte file, all 100 bytes go to the
            // buffer at the entry's offset.
            const int64_t count = e.size < 0 ? static_cast<int64_t>(size) : e.size;
            if (!buffer || Buffer_CopyFromMemory(buffer, bytes, static_cast<int64_t>(size), 0, count, e.offset, true,
                                                 false, false) < 0)
                q->status = 0;
            // The read bytes are freed whether the copy succeeded or not.
            MM_Free(bytes);
        }
    }
    r->state.store(HTTP_STATE_FINISHED);
}

int Complete(HttpRequest* r, int* map) {
    const auto* q = static_cast<const Request*>(r->data);
    *map = DS_CreateMapFromPairs(3, "id", static_cast<double>(r->id), nullptr, "status",
                                 static_cast<double>(q ? q->status : 0), nullptr, "error", 0.0, nullptr);
    return 72;
}

void CleanUp(HttpRequest* r) {
    delete static_cast<Request*>(r->data);
    r->data = nullptr;
}

int32_t Start(bool save, std::vector<Entry> entries, const std::string& group, bool isGroup) {
    Group& g = State();
    // Starting any request empties both pending lists of the group.
    g.saves.clear();
    g.loads.clear();
    if (!save) {
        int bundle = 0;
        for (const Entry& e : entries) {
            dbg_csol->Output("LOAD: checking file %s\n", e.name.c_str());
            bundle += ReadsFromBundle(group, e.name);
        }
        dbg_csol->Output("LOAD: numFiles %d, numBundleFiles %d\n", static_cast<int>(entries.size()), bundle);
        // A load group must read entirely from the game's folder or entirely from the save area.
        // With 3 entries of which 1 comes from the bundle, 0 < 1 < 3 holds, so the group is
        // refused with -1 and no request is made.
        if (bundle > 0 && bundle < static_cast<int>(entries.size())) {
            ZKError("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    auto* q = new Request{std::move(entries), group, save, 1, isGroup};
    HttpRequest* r = Http_AddRequest(nullptr, true);
    MutexLock lock(Http_Mutex());
    // The callbacks and data are filled in under the HTTP mutex.
    r->data = q;
    r->perStep = Work;
    r->result = Complete;
    r->cleanUp = CleanUp;
    r->done = true;
    return r->id;
}

}  // namespace

int32_t BufferAsync_Save(IBuffer* buffer, const char* name, int offset, int size) {
    Group& g = State();
    // A save cannot join a group that already holds loads.
    if (!g.loads.empty()) {
        ZKError("mixing async save and loads in the same group");
        return -1;
    }
    Entry e;
    e.name = name ? name : "";
    int length = 0;
    // The range is copied out now, so later writes to the buffer do not change what is saved. A
    // null buffer or a failed extraction still queues the entry, with no bytes.
    if (unsigned char* block = buffer ? buffer->ExtractRange(offset, size, &length) : nullptr) {
        e.bytes.assign(block, block + length);
        MM_Free(block);
    }
    g.saves.insert(g.saves.begin(), std::move(e));
    // Inside a group, the entry waits for GroupEnd and -1 is returned.
    if (g.open) return -1;
    return Start(true, std::move(g.saves), "default", false);
}

int32_t BufferAsync_Load(int bufferIndex, const char* name, int offset, int size) {
    Group& g = State();
    if (!g.saves.empty()) {
        ZKError("mixing async save and loads in the same group");
        return -1;
    }
    Entry e;
    e.name = name ? name : "";
    e.bufferIndex = bufferIndex;
    e.size = size;
    e.offset = offset;
    g.loads.insert(g.loads.begin(), std::move(e));
    if (g.open) return -1;
    // Outside a group, the single load starts at once under the folder "default".
    return Start(false, std::move(g.loads), "default", false);
}

void BufferAsync_GroupBegin(const char* name) {
    Group& g = State();
    // The name becomes a path segment "name/file", so names with whitespace or slashes are
    // refused, as is a second group while one is open.
    if (g.open) return ZKError("only one buffer group at a time");
    if (!name || std::strpbrk(name, " \t\r\n\\/"))
        return ZKError("Group name should not contain whitespace or slash characters.");
    g.open = true;
    g.name = name;
}

int BufferAsync_GroupOption(const char* option, const char* text, double number) {
    if (!option) return 0;
    Group& g = State();
    const std::string o = option;
    if (o == "subtitle") g.subtitle = text ? text : "";
    else if (o == "slottitle") g.slotTitle = text ? text : "";
    else if (o == "showdialog") g.showDialog = number > 0.5;
    else if (o == "temprloc") g.tempLocations.push_back(text ? text : "");
    else if (o == "savepadindex") g.savePadIndex = static_cast<int>(number);
    else if (o == "saveslotsize") g.saveSlotSize = static_cast<int>(number);
    else if (o == "vita_outofspace_msg") g.outOfSpaceMessage = static_cast<int>(number);
    else if (o == "accountindex") g.accountIndex = static_cast<int>(number);
    else dbg_csol->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    // Every known option is stored, but only subtitle, slottitle and showdialog answer 1.
    // Showdialog is on for numbers above 0.5.
    return o == "subtitle" || o == "slottitle" || o == "showdialog" ? 1 : 0;
}

int32_t BufferAsync_GroupEnd() {
    Group& g = State();
    if (!g.open) {
        ZKError("no matching buffer_group_begin");
        return -1;
    }
    int32_t id = -1;
    // Loads are checked before saves. A group with neither reports an error, answers -1, and is
    // still closed.
    if (!g.loads.empty()) id = Start(false, std::move(g.loads), g.name, true);
    else if (!g.saves.empty()) id = Start(true, std::move(g.saves), g.name, true);
    else ZKError("no content in group to save");
    // Closing resets only the account index and the name. Subtitle, slot title, dialog flag, pad
    // index, slot size, message and temp locations carry over to the next group.
    g.accountIndex = -1;
    g.name.clear();
    g.open = false;
    return id;
}

void BufferAsync_Release() {
    delete g_group;
    g_group = nullptr;
}

namespace {

IBuffer* FindOrFatal(int index) {
    IBuffer* b = Buffer_Find(index);
    if (!b) ZKError("Illegal Buffer Index %d", index);
    return b;
}

ZK_BUILTIN(F_BufferSaveAsync) {
    Function_SetReal(result, -1);
    // The result is preset to -1, so an invalid index leaves -1 after the fatal error.
    IBuffer* b = FindOrFatal(ZKGetInt32(args, 0));
    if (!b) return;
    ZKStringArg name = ZKGetString(args, 1);
    Function_SetReal(result, BufferAsync_Save(b, name.c_str(), ZKGetInt32(args, 2), ZKGetInt32(args, 3)));
}
ZK_BUILTIN(F_BufferLoadAsync) {
    Function_SetReal(result, -1);
    const int index = ZKGetInt32(args, 0);
    // The index is only checked here, and the buffer is looked up again when the work runs.
    if (!FindOrFatal(index)) return;
    ZKStringArg name = ZKGetString(args, 1);
    Function_SetReal(result, BufferAsync_Load(index, name.c_str(), ZKGetInt32(args, 2), ZKGetInt32(args, 3)));
}
ZK_BUILTIN(F_BufferAsyncGroupBegin) {
    ZKStringArg name = ZKGetString(args, 0);
    BufferAsync_GroupBegin(name.c_str());
}
ZK_BUILTIN(F_BufferAsyncGroupOption) {
    ZKStringArg option = ZKGetString(args, 0);
    const char* text = RValue_GetCString(&args[1]);
    const uint32_t kind = RValue_Kind(&args[1]);
    // A string or undefined second argument never reaches ZKGetReal, so its number is 0.
    const double number = kind == VALUE_STRING || kind == VALUE_UNDEFINED ? 0 : ZKGetReal(args, 1);
    Function_SetReal(result, BufferAsync_GroupOption(option.c_str(), text, number));
}
ZK_BUILTIN(F_BufferAsyncGroupEnd) { Function_SetReal(result, BufferAsync_GroupEnd()); }

}  // namespace

void Function_BufferAsync_Init() {
    Function_Add("buffer_save_async", F_BufferSaveAsync, 4, 0);
    Function_Add("buffer_load_async", F_BufferLoadAsync, 4, 0);
    Function_Add("buffer_async_group_begin", F_BufferAsyncGroupBegin, 1, 0);
    Function_Add("buffer_async_group_option", F_BufferAsyncGroupOption, 2, 0);
    Function_Add("buffer_async_group_end", F_BufferAsyncGroupEnd, 0, 0);
}
