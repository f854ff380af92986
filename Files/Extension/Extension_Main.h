#pragma once
// The extension packages of the game, in chunk order, and function lookup by name. First form of the
// extension loader: the EXTN chunk is read into packages; defining and calling their functions come
// with the extension calls.
#include <cstddef>

class CExtensionPackage;
struct DataView;

// Both destroy every package.
void Extension_Init();
void Extension_Free();

// Appends a package (owned from then on); answers its place.
int Extension_AddPackage(CExtensionPackage* package);
int Extension_GetPackageCount();
CExtensionPackage* Extension_GetPackage(int n);  // null out of range or for a skipped entry

// The id of the first function with that name, asking the packages in order, each its files in
// order, each its functions in order; -1 when none has it.
int Extension_FindFunction(const char* name);

struct RValue;
// An extension function's implementation: (result, argument count, arguments).
using ExtensionRoutine = void (*)(RValue& result, int argc, RValue* args);
// Binds the implementation of function `id` (first form: the calls of the packages' functions are
// bound by whoever provides them; tests here).
void Extension_SetRoutine(int id, ExtensionRoutine routine);
// Calls extension function `id` with the arguments into result; false when it has no implementation.
bool Extension_Call(int id, int argc, RValue* args, RValue* result);

// Reads the EXTN chunk (block, payload offset, payload length): a u32 count and that many package
// offsets (0 skips the entry). Replaces the packages held. False when the chunk or a record is
// damaged.
bool Extension_Load(const DataView& block, size_t offset, size_t length);

// Defines the packages' constants and functions at start-up; false when a package cannot be
// prepared. First form: nothing is defined yet.
bool Extension_Prepare();

// Runs every file's initialisation (finalisation): packages and files in order, a script of the name
// first, else the package's function of that name, with no arguments. A failing script or a name
// found nowhere is shown as an aborting error and ends the walk: false.
bool Extension_RunInit();
bool Extension_RunFinal();
