#pragma once
// The background registry: backgrounds by index with their names; each BGND entry is read by its
// background.
#include <cstddef>
#include <cstdint>

class CBackground;
struct DataView;

CBackground* Background_Find(int index);        // null out of range or for an empty slot
bool Background_Exists(int index);
const char* Background_GetName(int index);      // "<undefined>" when there is no such background
int Background_GetCount();                      // slots, empty ones included
int Background_FindByName(const char* name);    // lowest index with the name, or -1

// Empties the registry.
void Background_Init();
// Reads the BGND chunk (block, payload offset, payload length); false when it is damaged.
bool Background_Load(const DataView& block, size_t offset, size_t length);
// Deletes every background and frees the names and arrays (shut-down).
void Background_Free();
// Creates the device textures of backgrounds that hold their own images once the device exists;
// backgrounds of the data file draw from its texture pages and need none.
void Background_InitTextures();

// ---- Run-time resources: the slot rules and file/URL handling of the sprite registry; added
// backgrounds are named "__newbackground%d".

// A background from an image file or URL; its index, or -1.
int Background_Add(const char* file, bool transparent, bool smooth, bool preload);
// Loads into an existing index (an empty slot gets a background); the result, false for a URL.
bool Background_Replace(int index, const char* file, bool transparent, bool smooth, bool preload);
bool Background_Delete(int index);
// A copy with an image of its own; -1 when no background is there.
int Background_Duplicate(int index);
bool Background_Assign(int destination, int source);
int Background_CreateEmpty();

// The record of a background download; flags: 1 transparent, 2 smooth, 4 preload.
struct BackgroundUrlRequest {
    int32_t index;
    uint32_t flags;
};
// The completion of a background download: the event map in *map, result 60. Data that does not
// decode leaves the background as it was and writes "Failed to decode data in Sprite_Add %s".
int Background_OnUrlLoaded(const BackgroundUrlRequest& request, const char* url, int httpStatus,
                           const uint8_t* data, int64_t length, int* map);
