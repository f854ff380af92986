#include "javascript/JS_Main.h"

#include "Code/Code_Function.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Iterator.h"
#include "javascript/JS_Object.h"

void JS_InitPrototypes() {
    // Function, the global object and Object come first when they exist; the others follow Array.
    JS_Array_Init();
}

void JS_CreateResourceObject() {}

void Function_JS_Init() {
    Function_Add("@@typeof@@", JS_TypeOf, 1, 1);
    Function_Add("@@NewArray@@", JS_NewArray, 0, 1);
    Function_Add("@@NewObject@@", JS_NewObject, 0, 1);
    Function_Add("@@NewProperty@@", JS_NewProperty, 0, 1);
    Function_Add("@@ForInIterator@@", JS_ForInIterator, 0, 1);
    Function_Add("@@ForInIteratorGetNext@@", JS_ForInIteratorGetNext, 0, 1);
    Function_Add("@@ForInIteratorDelete@@", JS_ForInIteratorDelete, 0, 1);
}
