#pragma once
// The background registry: backgrounds by index with their names; each BGND entry is read by its
// background.
#include <cstddef>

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
