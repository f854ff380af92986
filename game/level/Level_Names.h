#pragma once
// The level format's three vocabularies, each held once, in its own order: the object types of an
// "OBJECTS" entry, the item names of a "MODIFIERS" entry and the marker names of a "MARKERS" entry.
// Other tables (the editor's looks and palettes) are keyed by the position in these lists.

namespace level {

int ObjectTypeCount();
const char* ObjectTypeName(int index);   // null outside the list
int ObjectTypeIndex(const char* name);   // exact bytes; -1 for none (and for null)

int ItemCount();
const char* ItemName(int index);
int ItemIndex(const char* name);

int MarkerCount();
const char* MarkerName(int index);
int MarkerIndex(const char* name);

// A section's "MUSIC" and "BACKGROUND" names in their matching order (the editor's panels list them).
int MusicCount();
const char* MusicName(int index);        // null outside the list
int BackgroundCount();
const char* BackgroundName(int index);   // null outside the list

}  // namespace level
