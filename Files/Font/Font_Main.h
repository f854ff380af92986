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

// Added fonts take a new slot at the end named "__newfont%d" (the arrays grow by 5 slots).
// font_add: a TrueType font from a file (save area, else the game's folder); its index. A file that
// does not open still gives a font.
int Font_Add(const char* fileName, int size, bool bold, bool italic, int first, int last);
// font_add_sprite: one character per frame from code `first` on; -1 without the sprite or when a
// code would fall outside 0 .. 0xFFFF.
int Font_AddSprite(int sprite, int first, bool proportional, int separation);
// font_add_sprite_ext: frame i shows character i of `characters` (UTF-8); -1 without the sprite.
int Font_AddSpriteExt(int sprite, const char* characters, bool proportional, int separation);
// Rebuild an index in range (an empty slot too) from a sprite; the name stays. False out of range,
// without the sprite or with codes outside 0 .. 0xFFFF.
bool Font_ReplaceSprite(int font, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int font, int sprite, const char* characters, bool proportional, int separation);
// Destroys the font and empties its slot; false when no font is there.
bool Font_Delete(int font);

// The side that TrueType glyph-cache pages start from (font_texture_page_size; 1024 by default).
void Font_SetTexturePageSize(int size);
int Font_GetTexturePageSize();
// Whether TrueType fonts added from now on render anti-aliased (font_add_enable_aa; on by default).
void Font_SetEnableAA(bool on);
bool Font_GetEnableAA();
