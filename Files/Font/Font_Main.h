#pragma once
// The font registry: fonts by index with their names, read from the FONT chunk or added at run time
// (font_add, font_add_sprite), and the settings those additions read.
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
// Reads the FONT chunk (block, payload offset, payload length): one font per entry. The bytes after
// the list are not read. False when the list is damaged; a damaged entry leaves an empty font.
bool Font_Load(const DataView& block, size_t offset, size_t length);
// Destroys every font and name and releases FreeType (shut-down).
void Font_Free();
// Creates the device textures of every font once the device exists.
void Font_InitTextures();

// font_add: a TrueType font from a file (save area, else the game's folder); its index.
int Font_AddTrueType(const char* fileName, int size, bool bold, bool italic, int first, int last);
// font_add_sprite: a font from a sprite's frames, `characters` in UTF-8; its index, -1 without the
// sprite.
int Font_AddSprite(int sprite, const char* characters, bool proportional, int separation);

// The side that TrueType glyph-cache pages start from (font_texture_page_size; 1024 by default).
void Font_SetTexturePageSize(int size);
int Font_GetTexturePageSize();
// Whether TrueType fonts added from now on render anti-aliased (font_add_enable_aa; on by default).
void Font_SetEnableAA(bool on);
bool Font_GetEnableAA();
