#pragma once
// Getters of global values registered in the instance range (their ids lie below the first global id).
#include "Code/Code_Variable.h"

bool GV_AsyncLoad(CInstance* self, int index, RValue* result);
bool GV_EventData(CInstance* self, int index, RValue* result);
bool GV_DisplayAA(CInstance* self, int index, RValue* result);
bool GV_DeltaTime(CInstance* self, int index, RValue* result);
bool GV_WebGLEnabled(CInstance* self, int index, RValue* result);

// Folder texts as scripts see them: a '/' is appended when the text ends in neither separator; an
// empty text stays empty.
void Var_ResultDirectory(RValue* result, const char* folder);
