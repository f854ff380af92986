#include "javascript/JS_Main.h"

void JS_InitPrototypes() {}

void JS_CreateResourceObject() {}

void Function_JS_Init() {}
