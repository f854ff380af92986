#include "Graphics_API/GR_Frame.h"

void GR_Frame_Render() {}
