#pragma once
// The font registry: fonts by index with their names. Font bodies are read by the fonts themselves;
// until then a loaded slot holds an empty font with its name.
#include <cstddef>

class CFontQV;
struct DataView;

CFontQV* Font_Find(int index);            // null out of range or for an empty slot
bool Font_Exists(int index);
const char* Font_GetName(int index);      // "<undefined>" when there is no such font
int Font_GetCount();                      // slots, empty ones included
int Font_FindByName(const char* name);    // lowest index with the name, or -1

// Empties the registry.
void Font_Init();
// Reads the FONT chunk (block, payload offset, payload length); the bytes after the list are not
// read. False when it is damaged.
bool Font_Load(const DataView& block, size_t offset, size_t length);
// Destroys every font and name (shut-down).
void Font_Free();
// Creates the device textures of every font once the device exists. No font holds glyphs yet.
void Font_InitTextures();
