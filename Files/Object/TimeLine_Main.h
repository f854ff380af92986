#pragma once
// Time lines as other parts of the engine look them up.

// The time line's name, or "<undefined>" when there is no such time line.
const char* TimeLine_GetName(int index);
