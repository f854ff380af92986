// libFuzzer target: the text readers of every data structure, and the value reader in its three
// modes, over arbitrary input. The first byte chooses the reader, the legacy flag and whether the
// rest is given as text (the map's colon form) or as the hex of its bytes in upper or lower case.
// No read may leave its block or leak, and what a reader accepted must write a text that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Stream.h"

namespace {

std::string Hex(const uint8_t* data, size_t size, bool lower) {
    const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Reads the text into a new structure of the kind. What was accepted must write a text that reads
// back, and from then on the text must be stable (a colon-form map may lose repeated keys once).
template <typename T, typename Create, typename Find, typename Read>
void ReadBack(Create create, Find find, Read read, const std::string& text) {
    T* s = find(create());
    if (!read(s, text.c_str())) return;
    char* written[3] = {s->WriteToString(), nullptr, nullptr};
    for (int round = 1; round < 3; ++round) {
        s = find(create());
        if (!read(s, written[round - 1])) std::abort();
        written[round] = s->WriteToString();
    }
    if (std::strcmp(written[1], written[2]) != 0) std::abort();
    for (char* w : written) MM_Free(w);
}

void ReadValues(const std::string& text, int mode) {
    CStream s(0);
    s.FromHexString(text.c_str());
    RValue v = RValue_MakeUndefined();
    for (int i = 0; i < 64 && DS_ReadValue(&v, &s, mode); ++i) {
        CStream out(0);
        DS_WriteValue(&out, &v);
        RValue_Free(&v);
    }
    RValue_Free(&v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Options_Reset();
    g_OptHeadless = true;
    RunWide_Init();
    const uint8_t how = data[0];
    const std::string text = (how & 0x80) ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                          : Hex(data + 1, size - 1, (how & 0x40) != 0);
    const bool legacy = (how & 0x20) != 0;
    switch (how % 7) {
    case 0:
        ReadBack<CDS_List>(DS_CreateList, DS_FindList,
                           [legacy](CDS_List* l, const char* t) { return l->ReadFromString(t, legacy); }, text);
        break;
    case 1:
        ReadBack<CDS_Stack>(DS_CreateStack, DS_FindStack,
                            [legacy](CDS_Stack* s, const char* t) { return s->ReadFromString(t, legacy); }, text);
        break;
    case 2:
        ReadBack<CDS_Queue>(DS_CreateQueue, DS_FindQueue,
                            [legacy](CDS_Queue* q, const char* t) { return q->ReadFromString(t, legacy); }, text);
        break;
    case 3:
        ReadBack<CDS_Map>([] { return DS_CreateMap(); }, DS_FindMap,
                          [](CDS_Map* m, const char* t) { return m->ReadFromString(t); }, text);
        break;
    case 4:
        ReadBack<CDS_Grid>([] { return DS_CreateGrid(0, 0); }, DS_FindGrid,
                           [legacy](CDS_Grid* g, const char* t) { return g->ReadFromString(t, legacy); }, text);
        break;
    case 5:
        ReadBack<CDS_Priority>(DS_CreatePriority, DS_FindPriority,
                               [legacy](CDS_Priority* p, const char* t) { return p->ReadFromString(t, legacy); }, text);
        break;
    default:
        ReadValues(text, (how >> 3) % 3);
        break;
    }
    RunWide_Release();
    return 0;
}
