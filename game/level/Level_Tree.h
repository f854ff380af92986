#pragma once
// The level tree and the readers the section builders share.
//
// A level is one line of JSON in "Level/<name>.json" (json_encode's text, then "\n"); in memory it is
// a tree of maps held by global.leveldata:
//
//   level map      section name (string) -> section map, nested (ds_map_add_map); "MAIN" is always
//                  there and is where play starts.
//   section map    "KEEP_POWERUP" 0/1, "HEIGHT" cells (27), "WIDTH" cells (192), "MUSIC" ("LAND"),
//                  "BACKGROUND" ("CLASSIC"), "RAIN" 0/1, "SNOW" 0/1 (may be missing),
//                  "CLASSIC_SCROLL" 0/1, "DAREDEVIL" 0/1 (may be missing), and five nested entry
//                  maps: "TILES", "TILES_BG", "OBJECTS", "MODIFIERS", "MARKERS".
//   entry map      cell key "X,Y" (16-px grid column and row, whole numbers as `string` prints
//                  them; "12,3" is pixels (192, 48)) -> value:
//                    TILES, TILES_BG   sheet cell "C,R" of bg_tiles (column 0-50, row 0-31)
//                    OBJECTS           object-type name
//                    MARKERS           marker name
//                    MODIFIERS         item name, or "TEXT:...", "DESTINATION:...", "MESSAGE:..."
//
// Numbers are written "%lf" (27.000000), members in the map's own (bucket) order; reading accepts
// any order, spacing and integer spelling. A file from elsewhere may lack any member or hold other
// types: builders read through SectionMap and the readers below, which refuse what does not fit.

#include <string>
#include <vector>

class CInstance;

namespace level {

struct CellPos {
    double x = 0;
    double y = 0;
};

// A cell key "X,Y": the text before the first comma is the column, every later non-comma character
// the row, each read by `real` and multiplied by 16. False when either is not finite or lies beyond
// ±2^24 pixels (the builders then skip the entry); the position is set either way.
bool ReadCellKey(const char* key, CellPos* out);
// A tile value "C,R": the same split, not multiplied (sheet column and row). False when either is
// not finite or beyond ±2^20 (so C × 16 stays within the cell key's range).
bool ReadSheetCell(const char* value, CellPos* out);

// The map of the named section of global.leveldata: its index when global.leveldata is an existing
// map holding that member as a nested map that still exists, else -1.
int SectionMap(const char* name);
// The nested map under `key` of an existing map (a section's entry map), else -1.
int NestedMap(int map, const char* key);

// The nested map or list an existing map owns under `key` (decoded from a file, or added with
// ds_map_add_map or ds_map_add_list) destroyed with all it holds; the entry stays, naming nothing, for
// the caller to replace or delete. Deleting or replacing the entry alone would leave the structure
// alive with no holder. A plain number is never followed: it may be the index of someone else's.
void DestroyNested(CInstance* self, CInstance* other, int map, const char* key);

// The entry `key` of an existing map deleted, with the nested map or list it owns (DestroyNested):
// what every eraser of the editor does, so that no structure is left without a holder.
void DeleteEntry(CInstance* self, CInstance* other, int map, const char* key);

// Every plain number that is not finite, anywhere under an existing map (through the maps and lists
// it owns), taken out: a map's entry deleted, a list's item removed. JSON has no spelling for such a
// number, so a tree holding one would be written as no strict reader reads it. `where` gets one path
// per removal, `path` and the keys (a list item by its position) joined by "/".
void DropNonFinite(int map, const std::string& path, std::vector<std::string>* where);

// What an existing map holds under `key`, for settings read from files: nothing, a plain number
// (`*number` set, finite or not), a text, or anything else (a nested map or list, an undefined).
enum class Held { Nothing, Number, Text, Other };
Held HeldAt(int map, const char* key, double* number);

// A section's "WIDTH" or "HEIGHT" as play builds it and the editor keeps it: a plain finite number
// of cells from 1 to 2^20 (fractions included), so the room is at least one cell and at most 2^24
// pixels a side. Anything else is no size: play refuses the section and the editor replaces it.
enum class SectionSize { Usable, Missing, NoNumber, BelowOneCell, TooLarge };
constexpr double kMaxSectionCells = 1048576;   // 2^20
SectionSize ReadSectionSize(int section, const char* key, double* cells);

// global.leveldata destroyed when it names a map (its nested maps go with it), and global.level_list
// when it names a list. The holders are left for the caller to set.
void DestroyLevelData(CInstance* self, CInstance* other);
void DestroyLevelList(CInstance* self, CInstance* other);

}  // namespace level
