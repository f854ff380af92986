#pragma once
// The script-object runtime. First form: the set-up steps that loading calls, doing nothing yet.

// Builds the runtime's prototypes (script-object mode).
void JS_InitPrototypes();
// Forgets every prototype the runtime made (the collector has freed them at shut-down), so objects
// made afterwards never link to freed ones.
void JS_ForgetPrototypes();
// Makes the object of resource names (script-object mode, after every chunk is loaded).
void JS_CreateResourceObject();
// Registers the runtime's own built-in functions.
void Function_JS_Init();
