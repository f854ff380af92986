#pragma once
// The script-object runtime's set-up: the prototypes, the global object and its qv object, the
// resource object, and the runtime's registered built-ins.
#include <cstdint>

// Builds the runtime's prototypes (script-object mode).
void JS_InitPrototypes();
// Fills the global object (undefined, NaN, Infinity, the global functions, "qv", "global") and makes
// the qv object: the built-in functions, the built-in constants and the global built-in variables.
void JS_InitGlobalObject();
// The qv object of the last set-up (null before one and after JS_ForgetPrototypes).
extern class ZKObjectBase* g_JSQVObject;
// Forgets every prototype the runtime made (the collector has freed them at shut-down), so objects
// made afterwards never link to freed ones.
void JS_ForgetPrototypes();
// Marks, for the collector, what the runtime keeps and hands out whatever scripts store into the
// globals that name it: the prototypes of new values and the qv object (bits as ZKObjectBase::Mark).
void JS_MarkKeptObjects(uint32_t* bits, int32_t bitCount);
// Makes the object of resource names (script-object mode, after every chunk is loaded).
void JS_CreateResourceObject();
// One kind of resource as the resource object lists it: its slot count, whether a slot holds one and
// its name.
struct JSResourceKind {
    int (*count)();
    bool (*exists)(int index);
    const char* (*name)(int index);
};
// The kinds in listing order (objects, sprites, sounds, audio, backgrounds, paths, fonts, time lines,
// scripts, rooms, shaders); the registries stand above this runtime, so start-up enters them.
void JS_SetResourceKinds(const JSResourceKind* kinds, int count);
// Registers the runtime's own built-in functions.
void Function_JS_Init();
