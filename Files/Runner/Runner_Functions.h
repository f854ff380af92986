#pragma once
// Registration of every built-in family, once at start-up while the general chunk is read (before
// the window exists, after the built-in variables). Each step writes its progress text to the
// debug console and then calls its families; the list ends with "Fini\n".
void InitQVLFunctions();

// Release mode. The data-structure grid built-ins (ds_grid_set, ds_grid_get) and the vertex writers
// come in two forms: one that tests its arguments (grid index, coordinates, buffer) and one that
// takes them as valid. Registration installs the testing forms and sets validation on; the switch
// records the choice and has each of those families install the matching forms under the same names
// (Function_Replace), so indices already bound keep working.
void Runner_SetReleaseMode(bool validate);
// True while the forms that test their arguments are installed.
bool Runner_ValidatesArguments();
