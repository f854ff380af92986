#pragma once
// The table of named constants: the built-in constants registered at start-up, then the game's
// macros and the extensions' constants entered while the game is prepared. Entries are only
// appended; a name may stand more than once and the lookups let the last entry answer.
#include <cstdint>

struct RValue;

// Appends a constant holding a copy of the value (strings and arrays gain a reference).
void Code_Constant_Add(const char* name, const RValue* value);
// Appends a number constant.
void Code_Constant_AddReal(const char* name, double value);
// The value of the last entry whose name equals the text regardless of ASCII letter case, or null.
const RValue* Code_Constant_Find(const char* name);
// Asset lookup by name: the registries first (sprites, legacy sounds, objects, audio assets,
// backgrounds, paths, fonts, time lines, scripts, rooms), then the constants by exact name, last entry
// first. True with the index or a copy of the constant's value in *result; false with -1.
bool Code_Constant_ResolveName(const char* name, RValue* result);
// The asset kinds a name resolves to, in the order Code_Constant_ResolveName asks them.
enum AssetNameKind {
    ASSET_NAME_SPRITE, ASSET_NAME_SOUND, ASSET_NAME_OBJECT, ASSET_NAME_AUDIO, ASSET_NAME_BACKGROUND,
    ASSET_NAME_PATH, ASSET_NAME_FONT, ASSET_NAME_TIMELINE, ASSET_NAME_SCRIPT, ASSET_NAME_ROOM,
    ASSET_NAME_SHADER, ASSET_NAME_KINDS
};
// Enters a registry's look-up by name (index or -1). The registries of the media and the rooms enter
// theirs when the program starts; a kind without a look-up resolves nothing.
void Code_Constant_SetAssetFinder(AssetNameKind kind, int (*find)(const char* name));
// A letter or '_' followed by letters, digits or '_' (ASCII only).
bool Code_Constant_IsValidName(const char* text);
// Enters a macro under the trimmed name; an invalid name shows "Constant name %s  is not valid." and
// answers false. The value is a number when the whole trimmed value text reads as one, 0 when it is
// empty, and the text itself otherwise.
bool Code_Constant_DefineMacro(const char* name, const char* valueText);

// Registers the built-in constants (start-up, before the data file is read), then the platform's.
void Code_Constant_Init();
// Enters the game's macros from the options chunk; false at the first that fails.
bool Code_Constant_Prepare();
// Frees the table (shut-down).
void Code_Constant_Free();

// Entries in the table, and the name and value of one (registration order), for inspection.
int32_t Code_Constant_Count();
const char* Code_Constant_NameAt(int32_t index);
const RValue* Code_Constant_ValueAt(int32_t index);
