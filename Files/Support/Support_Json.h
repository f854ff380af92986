#pragma once
// JSON text of the data-structure store: maps (with the lists and maps their values mark as owned)
// become JSON text in the level files' layout, and JSON text becomes new maps and lists. json_decode
// reads JSON with its own reader (Support_JsonReader.h), anything else through json-c; the printer is
// ours so the text is the same byte for byte whatever json-c version is installed.
#include <cstdint>
#include <string>

#include "Code/Code_RValue.h"

struct json_object;

// Deepest nesting a parse accepts; deeper text is a parse error.
constexpr int JSON_PARSE_DEPTH = 64;

// Appends the JSON of one value (the encoding rules of the store's kinds and marks) to `out`; false,
// with nothing appended, when the value makes no JSON value. Containers already on the walk's path
// print as null, so a structure that holds itself ends.
bool Json_FromValue(const RValue* value, std::string* out);
// Appends the JSON object of the map of `index`; false when the index names no map.
bool Json_FromMap(int index, std::string* out);
// Appends the JSON array of the list of `index`; false when the index names no list.
bool Json_FromList(int index, std::string* out);
// Appends the JSON array of an array value's elements, row after row.
bool Json_FromArray(const RValue* array, std::string* out);

// The text of json_encode: the map's JSON, or "" when the index names no map.
std::string Json_EncodeMapText(int index);
// Replaces the memory-manager text in `slot` (the old one is freed) with the map's JSON; the slot is
// left as it is when the index names no map.
void Json_EncodeMap(int index, char** slot);

// Parses one JSON value and nothing else but white space after it; null (a parse error) otherwise.
// `parsed`, when given, tells a parse error from the JSON null, which gives null too. Integers beyond
// the 64-bit ranges are read as doubles. The caller releases the result with json_object_put.
json_object* Json_Parse(const char* text, size_t length, bool* parsed = nullptr);
// The parse of JSON.parse: the same tokener set-up, the text's terminating zero counted so a
// top-level number or word ends. When the tokener stopped before the end of the text (a syntax error
// inside it, or something after a whole value), *stop is that offset (after white space) and the
// answer null; otherwise *stop is SIZE_MAX. *parsed tells a parse error from the JSON null.
json_object* Json_ParseReporting(const char* text, size_t length, bool* parsed, size_t* stop);
// Parses the text as it is. -1 on a parse error or when it is not an object. An index below 0: a new
// map is made and its index returned; otherwise the members are added to that existing map and -1
// is returned.
int Json_DecodeMap(const char* text, int index);
// json_decode: text that is not an object is wrapped under "default" first (an array as the value,
// anything else as a string, once more as a string when the first parse fails). The new map's index
// or -1.
int Json_Decode(const char* text);
// How many object texts json_decode and Json_DecodeMap have read through json-c's tree rather than
// directly (text the reader does not take, malformed text above all).
uint64_t Json_TreeDecodes();
// The text json_decode reads for a number argument: the number as a string under "default".
std::string Json_NumberText(double number);

// A new map (its index) filled from a JSON object by the object rule: null members are left out, a
// name already in the map keeps its first value, objects and arrays become owned maps and lists.
int Json_ToMap(json_object* object);
// Adds the object's members to the map of `index` by the object rule.
void Json_FillMap(json_object* object, int index);
// A new list (its index) of the array that is the named member of the value, or the value itself
// when `member` is null; -1 when that is not an array.
int Json_ToList(json_object* value, const char* member);
// The scalar rows: booleans and numbers become numbers, strings strings; false for anything else.
bool Json_ToScalar(json_object* value, RValue* out);
