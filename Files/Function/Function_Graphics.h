#pragma once
// The graphics family registers in one table whose order fixes the built-ins' indices; its surface,
// tile and skeleton members live in their own files and add their rows at their place in that order.
void Function_Graphics_AddTiles();
void Function_Graphics_AddSurfaces();
void Function_Graphics_AddSkeletons();
