#pragma once
// Object definitions as other parts of the engine look them up.

// The object's name, or "<undefined>" when there is no such object.
const char* Object_GetName(int index);
