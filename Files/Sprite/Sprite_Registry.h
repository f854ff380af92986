#pragma once
// The sprite registry: sprites by index. This first form keeps the records and answers lookups;
// loading the sprite chunk, names and run-time creation come with the resource registries.
#include <cstddef>
#include <cstdint>

class CSprite;
struct DataView;

// Both empty the registry, deleting every sprite.
void Sprite_Init();
void Sprite_Free();

// Takes ownership of a sprite record and stores it in a new slot (null leaves the slot empty).
// Returns the slot's index and writes it into the sprite.
int Sprite_AddRecord(CSprite* sprite);

int Sprite_GetCount();
CSprite* Sprite_Find(int index);    // null when out of range or empty
bool Sprite_Exists(int index);

// Reads the SPRT chunk (block, payload offset, payload length). For now it accepts the chunk and
// keeps nothing.
bool Sprite_Load(const DataView& block, size_t offset, size_t length);

// Creates the device textures of every sprite once the device exists. No sprite holds images yet.
void Sprite_InitTextures();
