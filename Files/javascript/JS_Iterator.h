#pragma once
// Property enumeration of script objects: the property iterator and the for-in loop's registered
// functions.
//
// An iterator walks its object's slot map in the map's own order (mostly by slot id), then the
// elements of an "Array" or "Arguments" object by index. For-in iterators go on along the prototype
// chain and produce a prototype's name only when no nearer object shadows it.
#include <cstdint>
#include <vector>

struct RValue;
class ZKObjectBase;
class CInstance;

struct JSPropertyIterator {
    ZKObjectBase* object = nullptr;
    int state = 2;              // 0 slot map, 1 elements, 2 finished
    int32_t position = 0;
    uint32_t mask = 0;          // bit 0: enumerable properties only
    bool walkPrototypes = false;
    bool includeInternal = false;
    ZKObjectBase* root = nullptr;                     // where a prototype walk began
    JSPropertyIterator* prototypeIterator = nullptr;  // made on demand
    char elementName[12] = {};                        // the text of the last element index
    // The list of live for-in loops, whose objects the collector keeps while they are walked.
    JSPropertyIterator* previousLive = nullptr;
    JSPropertyIterator* nextLive = nullptr;
};

void JS_PropertyIterator_Init(JSPropertyIterator* it, ZKObjectBase* object, uint32_t mask);
// Enumerable names along the prototype chain.
void JS_ForInIterator_Init(JSPropertyIterator* it, ZKObjectBase* object);
// Frees the prototype iterators (the iterator itself is the caller's).
void JS_PropertyIterator_Release(JSPropertyIterator* it);
// One raw step: a slot-map entry or an element, named (null when nameless) with a view of its value.
// False only when already finished.
bool JS_PropertyIterator_NextRaw(JSPropertyIterator* it, const char** name, RValue* value);
// The next name to produce, valid until the next call; false at the end.
bool JS_PropertyIterator_Next(JSPropertyIterator* it, const char** name);
// The name of a slot id on the object (null when the tables know none).
const char* JS_SlotName(ZKObjectBase* object, int32_t id);
// "[[" and at least one more character.
bool JS_IsInternalName(const char* name);

// Marks the objects every live for-in loop walks (a collector root: a loop's object may be held by
// nothing else).
void JS_MarkLiveIterators(uint32_t* bits, int32_t bitCount);
// Frees the for-in iterators no loop deleted (a loop left by an exception), with the objects they
// point at about to go.
void JS_ReleaseLiveIterators();

// "@@ForInIterator@@", "@@ForInIteratorGetNext@@" and "@@ForInIteratorDelete@@".
void JS_ForInIterator(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ForInIteratorGetNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ForInIteratorDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
