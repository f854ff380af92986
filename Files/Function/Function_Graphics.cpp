#include "Function/Function_Families.h"
#include "Function/Function_Graphics.h"

void Function_Graphics_Init() {
    Function_Graphics_AddTiles();
    Function_Graphics_AddSurfaces();
    Function_Graphics_AddSkeletons();
}
