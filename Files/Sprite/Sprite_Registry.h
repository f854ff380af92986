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
