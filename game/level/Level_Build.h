#pragma once
// What the section builders of this folder share: arguments as kit values and an entry's cell read
// from its key.
#include "kit/Kit.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"

namespace level {

// Argument i of a script call (undefined when the caller passed fewer).
inline kit::Value Arg(int argc, RValue** args, int i) {
    kit::Value v;
    if (i < argc && args && args[i]) RValue_Assign(v.get(), args[i]);
    return v;
}

// The pixel position of an entry's cell key; false for a key the reader refuses (the entry is
// skipped). A key that is not a string reads as the empty one.
inline bool EntryCell(const kit::Value& key, CellPos* at) { return ReadCellKey(key.IsString() ? key.Text() : "", at); }

}  // namespace level
