#pragma once
// The script registry: the game's scripts by index, loaded from the script chunk. This is the
// registry's first form: loading, lookups and release. Preparing every script and running scripts
// come with the resource registries.
#include <cstddef>

struct DataView;
struct RValue;
class CInstance;
class CScript;

// Frees every script and empties the registry.
void Script_Init();
void Script_Free();

// Reads the script chunk (`length` bytes at `offset` of the block): a u32 count, then one entry
// reference per script index (0 = no script at that index). False when the chunk or an entry does
// not fit the block; the scripts read so far stay.
bool Script_Load(const DataView& block, size_t offset, size_t length);

int Script_GetCount();
CScript* Script_Find(int index);         // null when out of range or empty
bool Script_Exists(int index);
const char* Script_GetName(int index);   // "<undefined>" for an empty or out-of-range index
// The index of the last script (searching from the highest index down) with that name, or -1.
int Script_FindByName(const char* name);
// The script named by `codeName`; when it is one, the last script (from the highest index down)
// whose code object starts at 0 and has bytecode of the same size as the named script's. Null when
// the name is no script.
CScript* Script_FindByCodeName(const char* codeName);

// Runs script `index` with self and other and `argc` argument values (null when none) into result.
// False when the index holds no script or the run failed; true when it ran or had nothing to run
// (compiled-function code object or empty bytecode: the arguments are then left as they are).
// Otherwise the arguments are current while it runs, the caller's are current again afterwards,
// and every argument value is released and left undefined.
bool Script_Execute(int index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args);

// Prepares every script and runs the global initialisation code; false when a script cannot be
// prepared. First form: preparing comes with the resource registries, so this succeeds.
bool Script_Prepare();
