#pragma once
// The script registry: the game's scripts by index, loaded from the script chunk; preparing them at
// start, running one by index with arguments, and finding the script that contains a function.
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
// Changes whenever a script is made, loaded, prepared or freed, so what a caller resolved from a
// script index (its code object) holds while the count is the same.
extern unsigned g_ScriptGeneration;
bool Script_Exists(int index);
const char* Script_GetName(int index);   // "<undefined>" for an empty or out-of-range index
// The index of the last script (searching from the highest index down) with that name, or -1.
int Script_FindByName(const char* name);
// The top-level script whose code holds the script named `name`: the last script (from the highest
// index down) whose code object defines no function of its own and whose bytecode is the named
// script's. Null when the name is no script, it has no bytecode or no such script exists.
CScript* Script_FindContainer(const char* name);

// Runs script `index` with self and other and `argc` argument values (null when none) into result.
// False when the index holds no script or the run failed; true when it ran or had nothing to run
// (compiled-function code object or empty bytecode: the arguments are then left as they are).
// Otherwise the arguments are current while it runs, the caller's are current again afterwards,
// and every argument value is released and left undefined. A failed bytecode run leaves the result
// undefined and the pending error text "In script <name>:\n<the run's error text>".
bool Script_Execute(int index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args);

// Prepares every script in index order; at the first that cannot be prepared shows
// "COMPILATION ERROR in Script: <name>\n<pending error text>" and answers false. Then runs the
// GLOB chunk's global initialisation blocks with the global object as self and other, and, with
// script objects in use, the top-level code of every script that has a code object.
bool Script_Prepare();
