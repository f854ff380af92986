#pragma once
// The sprite registry: sprites by index with their names, and the sprite name map from name to
// index. The registry writes each stored sprite's index and name pointer into it; each SPRT entry is
// read by its sprite.
#include <cstddef>
#include <cstdint>

class CSprite;
struct DataView;

// Empties the registry and starts a new name map.
void Sprite_Init();
// Frees the names, every sprite and the name map (shut-down).
void Sprite_Free();

// Takes ownership of a sprite record and stores it, without a name, in a new slot (null leaves the
// slot empty). Returns the slot's index and writes it into the sprite.
int Sprite_AddRecord(CSprite* sprite);

int Sprite_GetCount();               // slots, empty ones included
CSprite* Sprite_Find(int index);     // null when out of range or empty
bool Sprite_Exists(int index);
// Changes whenever Sprite_Exists may have changed its answer for some index.
uint32_t Sprite_Generation();
const char* Sprite_GetName(int index);   // "<undefined>" when there is no such sprite
// The index the name map holds for exactly this name (the lowest live one when several sprites
// share it), or -1.
int Sprite_FindByName(const char* name);
// Takes the name map's entry for the sprite at this index out of the map; other sprites of the same
// or a colliding name keep theirs.
void Sprite_RemoveNameEntry(int index);

// Reads the SPRT chunk (block, payload offset, payload length); false when it is damaged.
bool Sprite_Load(const DataView& block, size_t offset, size_t length);

// Creates the device textures of sprites that hold their own images once the device exists; sprites
// of the data file draw from its texture pages and need none.
void Sprite_InitTextures();

// ---- Run-time resources. An added sprite takes a new slot at the end (index = the count before),
// named "__newsprite%d"; deleted slots are never handed out again, except that a failed addition
// takes its slot back. File names are read from the save area, else the game's folder; a name that
// starts with "http://" or "https://" is downloaded instead.

// A sprite from an image file or URL; its index, or -1. A URL answers the index at once and leaves
// the sprite empty until the download arrives.
int Sprite_Add(const char* file, int frames, bool precise, bool transparent, bool smooth, bool preload,
               int xorig, int yorig);
// Loads the image into an existing index (an empty slot gets a sprite without a name); the load's
// result, false for a URL.
bool Sprite_Replace(int index, const char* file, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int xorig, int yorig);
// Empties the slot and takes its name out of the name map; false when no sprite is there.
bool Sprite_Delete(int index);
// A copy under a new index with frames of its own; -1 when no sprite is there.
int Sprite_Duplicate(int index);
// Makes the destination (an index in range) a copy of the source sprite.
bool Sprite_Assign(int destination, int source);
// A new empty sprite; its index.
int Sprite_CreateEmpty();
// Marks the instances of the current room showing the sprite (not those using it only as a mask) for
// a new bounding box.
void Sprite_RefreshInstances(int index);

// The record of a sprite download; flags: 1 precise, 2 transparent, 4 smooth, 8 preload.
struct SpriteUrlRequest {
    int32_t index;
    int32_t frames;
    int32_t xorig;
    int32_t yorig;
    uint32_t flags;
};
// The completion of a sprite download (main thread, async phase): the event map in *map, and the
// event number 60. Decodes the data into the sprite when the status is 200 and data came; data that
// does not decode (or whose size passes the cap) leaves the sprite as it was and writes "Failed to
// decode data in Sprite_Add %s".
int Sprite_OnUrlLoaded(const SpriteUrlRequest& request, const char* url, int httpStatus, const uint8_t* data,
                       int64_t length, int* map);
