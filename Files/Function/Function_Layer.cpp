// The layer, tilemap and tile built-ins: thin readers of their arguments over the layer model in
// Room/Room_Layers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Graphics_API/GR_Layers.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Object/Instance.h"
#include "Object/Instance_Geometry.h"
#include "Object/Object_Class.h"
#include "Room/Room_Class.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Deferred.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"

namespace {

// Every handler gets the same five-parameter signature under the name F_<name>. ROW, further down,
// pairs that function with the string "<name>", so a handler and its script name come from one
// token.
#define F(name) void F_##name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// ---- shared readers ----------------------------------------------------------------------------------

void Debug(const char* text) { dbg_output_csol->Output("%s", text); }

// Shows "<name>() - wrong number of arguments" (quoted: "\"<name>\"() - ...") when argc is not `want`.
bool WrongCount(int argc, int want, const char* name, bool quoted = false) {
    // Returns true after showing the error, so that callers can return at once. For example,
    // "layer_x" with quoted false shows "layer_x() - wrong number of arguments"; snprintf cuts a
    // name too long for the 128-byte buffer.
    if (argc == want) return false;
    char text[128];
    std::snprintf(text, sizeof text, quoted ? "\"%s\"() - wrong number of arguments" : "%s() - wrong number of arguments",
                  name);
    Error_Show(text, false);
    return true;
}
// The same with a message of its own.
bool WrongCountSaying(int argc, int want, const char* message) {
    // Like WrongCount, but it shows the caller's own message as given, with no formatting.
    if (argc == want) return false;
    Error_Show(message, false);
    return true;
}

// Frees whatever the result held before storing the boolean; tilemap_set and the setter form of
// TilemapAtPixel answer through this.
void SetBool(RValue& result, bool v) {
    RValue_Free(&result);
    result = RValue_MakeBool(v);
}

// Passes the values to Function_SetNumbers for several array-returning handlers:
// layer_get_id_at_depth, layer_get_all, layer_get_all_elements and layer_tile_get_region.
void SetNumbers(RValue& result, const std::vector<double>& values) { Function_SetNumbers(result, values); }

bool IsString(const RValue* v) { return RValue_Kind(v) == VALUE_STRING; }

// A layer argument: a name when the value is a string, else an id.
CLayer* LayerArg(CRoom* room, RValue* args, int index) {
    // A missing target room gives null, so each caller's not-found path also covers having no
    // room.
    if (room == nullptr) return nullptr;
    // The kind of the value decides the lookup. A string such as "Instances" is found by name; any
    // other value is read as an int32 id, so 5 finds layer 5.
    if (IsString(&args[index])) {
        ZKStringArg name = ZKGetString(args, index);
        return Layer_FindByName(room, name.c_str());
    }
    return Layer_Find(room, ZKGetInt32(args, index));
}

// An element argument of one kind (another kind counts as not found).
template <typename T>
T* ElementArg(CRoom* room, RValue* args, int index, int kind, CLayer** layer = nullptr) {
    // The element is found by id anywhere in the room, and its layer is reported through the
    // optional out pointer. A match of another kind gives null, so a sprite id passed to a tilemap
    // handler reads as not found.
    CLayerElement* e = FindLayerElement(room, ZKGetInt32(args, index), layer);
    return e && e->kind == kind ? static_cast<T*>(e) : nullptr;
}

// ---- layers ------------------------------------------------------------------------------------------

F(layer_get_id) {
    // The -1 is set before the count check, so every early return in this handler answers -1.
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, "layer_get_id")) return;
    ZKStringArg name = ZKGetString(args, 0);
    // Only a lookup by name is done here, because argument 0 is always read as a string.
    if (CLayer* l = Layer_FindByName(Layer_GetTargetRoom(), name.c_str())) Function_SetReal(result, l->id);
}

F(layer_get_id_at_depth) {
    std::vector<double> ids;
    CRoom* room = Layer_GetTargetRoom();
    if (argc != 1) {
        Error_Show("layer_get_id_at_depth() - takes a single argument", false);
    } else if (room) {
        const int32_t depth = ZKGetInt32(args, 0);
        // The walk continues while a layer's depth is at most the one asked for, so it relies on
        // room->layers being kept in ascending depth. Dynamic layers never count.
        for (CLayer* l = room->layers.first; l && l->depth <= depth; l = l->next)
            if (l->depth == depth && !l->dynamic) ids.push_back(l->id);
    }
    // With no match, or a wrong argument count, the array holds a single -1. The result is
    // therefore always an array.
    if (ids.empty()) ids.push_back(-1);
    SetNumbers(result, ids);
}

// The layer may be given by name or by id. A miss prints a console line and leaves -1.
F(layer_get_depth) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, "layer_get_depth")) return;
    if (CLayer* l = LayerArg(Layer_GetTargetRoom(), args, 0)) Function_SetReal(result, l->depth);
    else Debug("layer_get_depth() - layer not found in current room\n");
}

// Only the depth in argument 0 is required; without a second argument, the name passed is a
// default ZKStringArg's c_str().
F(layer_create) {
    Function_SetReal(result, -1);
    if (argc < 1) {
        Error_Show("layer_create() - must have at least 1 argument", false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    ZKStringArg name = argc >= 2 ? ZKGetString(args, 1) : ZKStringArg();
    // The answer is the new layer's id, or -1 when Layer_Create gives null.
    if (CLayer* l = Layer_Create(room, ZKGetInt32(args, 0), name.c_str())) Function_SetReal(result, l->id);
}

F(layer_destroy) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, "layer_destroy")) return;
    CRoom* room = Layer_GetTargetRoom();
    // The layer is destroyed by its id within the target room; a miss only prints a console line.
    if (CLayer* l = LayerArg(room, args, 0)) Layer_Destroy(room, l->id);
    else Debug("layer_destroy() - layer not found in current room\n");
}

F(layer_destroy_instances) {
    Function_SetReal(result, -1);
    if (WrongCountSaying(argc, 1, "layer_destroy_instances() - takes one argument")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Debug("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    // The id is saved because the layer pointer may no longer be valid once destroy events have
    // run.
    const int32_t layerId = layer->id;
    int32_t rounds = 0;
    // Each instance element adds 1 through the bool, so a layer with three instance elements and
    // two sprite elements allows three rounds.
    for (CLayerElement* e = layer->elements.first; e; e = e->next) rounds += e->kind == LAYER_ELEMENT_INSTANCE;
    // Each round takes the first instance element of the layer as the destroy events left it; the
    // rounds are bounded by the instances the layer held, and the layer may go away meanwhile.
    for (; rounds > 0; --rounds) {
        // The layer is looked up again by id each round, since the previous destruction may have
        // removed it.
        layer = Layer_Find(room, layerId);
        if (layer == nullptr) return;
        CLayerElement* e = layer->elements.first;
        while (e && e->kind != LAYER_ELEMENT_INSTANCE) e = e->next;
        if (e == nullptr) return;
        Layer_DestroyElement(room, layer, e, true);
    }
}

F(layer_add_instance) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "layer_add_instance")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = LayerArg(room, args, 0);
    // A layer that is being deleted counts as not found.
    if (layer == nullptr || layer->deleting) {
        Error_Show("layer_add_instance() - could not find specified layer in current room", false);
        return;
    }
    const int32_t id = ZKGetInt32(args, 1);
    // In the running room the instance must exist and not be marked. It is detached from whatever
    // layer holds it before being added here, so it is never on two layers at once.
    if (room == g_RunRoom) {
        CInstance* p = Instance_FindById(id);
        if (p == nullptr || p->marked) {
            Error_Show("layer_add_instance() - could not find specified instance", false);
            return;
        }
        Layer_DetachInstance(room, p);
        AddInstanceToLayer(room, layer, p);
        return;
    }
    // For any other room only ids are stored. The id's element on its current layer is removed
    // first, then a new instance element holding that id is linked to this layer.
    const int32_t onLayer = Layer_GetInstanceLayerId(room, id);
    if (onLayer != -1) Layer_RemoveInstanceId(room, Layer_Find(room, onLayer), id);
    if (Layer_Find(room, layer->id) != layer) return;   // the removal took an emptied dynamic layer
    CLayerInstanceElement* e = Layer_NewInstanceElement();
    e->instanceId = id;
    // The new element takes the counter's current value, and the counter then moves on, so ids
    // handed out this way do not repeat.
    e->id = g_Layers.nextElementId++;
    Layer_LinkElement(room, layer, e, false);
}

F(layer_has_instance) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "layer_has_instance")) return;
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) {
        Debug("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    const int32_t target = ZKGetInt32(args, 1);
    // Values of 100000 and above are taken as instance ids, and lower values as object indices.
    // For example, 100005 checks one instance, while 3 matches any instance on the layer of object
    // 3 or of an object inheriting from it.
    if (target >= 100000) {
        CInstance* p = Instance_FindById(target);
        if (p == nullptr || p->marked) {
            Debug("layer_has_instance() - could not find specified instance\n");
            return;
        }
        // For an instance id, the instance's own onLayer and layerId decide the answer; the
        // element list is not walked.
        if (p->onLayer && p->layerId == layer->id) Function_SetReal(result, 1);
        return;
    }
    for (CLayerElement* e = layer->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* p = static_cast<CLayerInstanceElement*>(e)->instance;
        // Instance elements with a null instance pointer are skipped.
        if (p && (p->object_index == target || Object_InheritsFrom(p->objectDef, target))) {
            Function_SetReal(result, 1);
            return;
        }
    }
}

F(layer_set_visible) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "layer_set_visible")) return;
    // The visibility flag is read as a bool from argument 1; the result stays -1 whether or not
    // the layer was found.
    if (CLayer* l = LayerArg(Layer_GetTargetRoom(), args, 0)) l->visible = ZKGetBool(args, 1);
    else Debug("layer_set_visible() - could not find specified layer in current room\n");
}

F(layer_get_visible) {
    Function_SetReal(result, 0);
    if (WrongCount(argc, 1, "layer_get_visible")) return;
    // A layer that is not found answers 0, the same as an invisible layer; only the console line
    // tells them apart.
    if (CLayer* l = LayerArg(Layer_GetTargetRoom(), args, 0)) Function_SetReal(result, l->visible ? 1 : 0);
    else Debug("layer_get_visible() - could not find specified layer in current room\n");
}

F(layer_exists) {
    Function_SetReal(result, 0);
    if (WrongCount(argc, 1, "layer_exists")) return;
    // Answers 1 or 0 and never prints a message.
    if (LayerArg(Layer_GetTargetRoom(), args, 0)) Function_SetReal(result, 1);
}

// Layer field setters and getters without messages.
template <float CLayer::*Field>
void SetLayerFloat(RValue& result, int argc, RValue* args, const char* name) {
    // The result stays -1 even when the field is written.
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, name)) return;
    if (CLayer* l = LayerArg(Layer_GetTargetRoom(), args, 0)) l->*Field = ZKGetFloat(args, 1);
}
template <float CLayer::*Field>
void GetLayerFloat(RValue& result, int argc, RValue* args, const char* name) {
    // A layer that is not found, or a wrong count, reads 0 here; GetLayerInt below answers -1 in
    // those cases.
    Function_SetReal(result, 0);
    if (WrongCount(argc, 1, name)) return;
    if (CLayer* l = LayerArg(Layer_GetTargetRoom(), args, 0)) Function_SetReal(result, l->*Field);
}
template <int32_t CLayer::*Field>
void SetLayerInt(RValue& result, int argc, RValue* args, const char* name) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, name)) return;
    CLayer* l = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (l == nullptr) return;
    l->*Field = ZKGetInt32(args, 1);
    // The comparison of Field is fixed per instantiation. In the begin and end script setters, any
    // value other than -1 calls Layer_EnsureScriptInstance. For example, layer_script_begin(l, 7)
    // calls it and layer_script_begin(l, -1) does not; layer_shader never calls it.
    if (Field != &CLayer::shader && l->*Field != -1) Layer_EnsureScriptInstance();
}
template <int32_t CLayer::*Field>
void GetLayerInt(RValue& result, int argc, RValue* args, const char* name) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, name)) return;
    if (CLayer* l = LayerArg(Layer_GetTargetRoom(), args, 0)) Function_SetReal(result, l->*Field);
}

// Each layer field built-in is a one-line wrapper that binds a member pointer and its own name for
// the error text.
F(layer_x) { SetLayerFloat<&CLayer::xOffset>(result, argc, args, "layer_x"); }
F(layer_y) { SetLayerFloat<&CLayer::yOffset>(result, argc, args, "layer_y"); }
F(layer_get_x) { GetLayerFloat<&CLayer::xOffset>(result, argc, args, "layer_get_x"); }
F(layer_get_y) { GetLayerFloat<&CLayer::yOffset>(result, argc, args, "layer_get_y"); }
F(layer_hspeed) { SetLayerFloat<&CLayer::hSpeed>(result, argc, args, "layer_hspeed"); }
F(layer_vspeed) { SetLayerFloat<&CLayer::vSpeed>(result, argc, args, "layer_vspeed"); }
F(layer_get_hspeed) { GetLayerFloat<&CLayer::hSpeed>(result, argc, args, "layer_get_hspeed"); }
F(layer_get_vspeed) { GetLayerFloat<&CLayer::vSpeed>(result, argc, args, "layer_get_vspeed"); }
F(layer_script_begin) { SetLayerInt<&CLayer::beginScript>(result, argc, args, "layer_script_begin"); }
F(layer_script_end) { SetLayerInt<&CLayer::endScript>(result, argc, args, "layer_script_end"); }
F(layer_shader) { SetLayerInt<&CLayer::shader>(result, argc, args, "layer_shader"); }
F(layer_get_script_begin) { GetLayerInt<&CLayer::beginScript>(result, argc, args, "layer_get_script_begin"); }
F(layer_get_script_end) { GetLayerInt<&CLayer::endScript>(result, argc, args, "layer_get_script_end"); }
F(layer_get_shader) { GetLayerInt<&CLayer::shader>(result, argc, args, "layer_get_shader"); }

// The room id is stored without any check, and only when an argument is given; with no argument
// the target is unchanged.
F(layer_set_target_room) {
    if (argc >= 1) g_Layers.targetRoom = ZKGetInt32(args, 0);
}
F(layer_get_target_room) { Function_SetReal(result, g_Layers.targetRoom); }
// -1 is the reset value.
F(layer_reset_target_room) { g_Layers.targetRoom = -1; }

// Dynamic layers are left out. When no layer qualifies the array is simply empty, and no -1 is
// added as in layer_get_id_at_depth.
F(layer_get_all) {
    Function_SetReal(result, -1);
    if (argc != 0) {
        Error_Show("layer_get_all() - doesn't take any arguments", false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    std::vector<double> ids;
    for (CLayer* l = room->layers.first; l; l = l->next)
        if (!l->dynamic) ids.push_back(l->id);
    SetNumbers(result, ids);
}

// Every element is included, of any kind, in the layer's list order.
F(layer_get_all_elements) {
    Function_SetReal(result, -1);
    if (WrongCountSaying(argc, 1, "layer_get_all_elements() - takes one argument")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Debug("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    std::vector<double> ids;
    for (CLayerElement* e = layer->elements.first; e; e = e->next) ids.push_back(e->id);
    SetNumbers(result, ids);
}

// The old result is freed before the name is stored. A layer with a null name answers the empty
// text.
F(layer_get_name) {
    Function_SetReal(result, -1);
    if (WrongCountSaying(argc, 1, "layer_get_name() - takes a layer name or ID")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Debug("layer_get_name() - can't find specified layer\n");
        return;
    }
    RValue_Free(&result);
    RValue_SetString(&result, layer->name ? layer->name : "");
}

// An unchanged depth returns at once. Otherwise the layer is re-placed through Layer_SetDepth, and
// each instance on it takes the new depth as a float and is added once to DepthChangeList, when
// that list exists.
F(layer_depth) {
    Function_SetReal(result, -1);
    if (WrongCountSaying(argc, 2, "layer_depth() - wrong number of parameters")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Debug("layer_depth() - can't find specified layer\n");
        return;
    }
    const int32_t depth = ZKGetInt32(args, 1);
    if (depth == layer->depth) return;
    Layer_SetDepth(room, layer, depth);
    for (CLayerElement* e = layer->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
        if (CInstance* p = static_cast<CLayerInstanceElement*>(e)->instance) {
            p->depth = static_cast<float>(depth);
            if (DepthChangeList) DepthChangeList->AddUnique(p);
        }
    }
}

// Only the layer found through FindLayerElement's out pointer is reported. The two misses print
// separate console lines and answer -1.
F(layer_get_element_layer) {
    Function_SetReal(result, -1);
    if (WrongCountSaying(argc, 1, "layer_get_element_layer() - takes a single parameter")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) {
        Debug("layer_get_element_layer() - room is invalid\n");
        return;
    }
    CLayer* layer = nullptr;
    if (FindLayerElement(room, ZKGetInt32(args, 0), &layer) == nullptr) Debug("layer_get_element_layer() - can't find specified element\n");
    else if (layer == nullptr) Debug("layer_get_element_layer() - element is not on a valid layer\n");
    else Function_SetReal(result, layer->id);
}

F(layer_get_element_type) {
    Function_SetReal(result, -1);
    if (WrongCountSaying(argc, 1, "layer_get_element_type() - takes a single parameter")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) {
        Debug("layer_get_element_type() - room is invalid\n");
        return;
    }
    // The answer is the element's kind number as stored.
    if (CLayerElement* e = FindLayerElement(room, ZKGetInt32(args, 0), nullptr)) Function_SetReal(result, e->kind);
    else Debug("layer_get_element_type() - can't find specified element\n");
}

F(layer_element_move) {
    Function_SetReal(result, -1);
    if (WrongCountSaying(argc, 2, "layer_element_move() - takes two parameters")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) {
        Debug("layer_element_move() - room is invalid\n");
        return;
    }
    CLayerElement* e = FindLayerElement(room, ZKGetInt32(args, 0), nullptr);
    if (e == nullptr) {
        Debug("layer_element_move() - can't find specified element\n");
        return;
    }
    // The target layer is looked up only by id through Layer_Find, so a layer name does not work
    // here, unlike the LayerArg handlers.
    CLayer* layer = Layer_Find(room, ZKGetInt32(args, 1));
    if (layer == nullptr) {
        Debug("layer_element_move() - can't find target layer\n");
        return;
    }
    Layer_MoveElement(room, e, layer);
}

// The flag and the depth are always stored together, and the result stays -1.
F(layer_force_draw_depth) {
    Function_SetReal(result, -1);
    if (WrongCountSaying(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
    g_Layers.forceDepth = ZKGetBool(args, 0);
    g_Layers.forcedDepth = ZKGetInt32(args, 1);
}
F(layer_is_draw_depth_forced) { Function_SetReal(result, g_Layers.forceDepth ? 1 : 0); }
F(layer_get_forced_depth) { Function_SetReal(result, g_Layers.forcedDepth); }

// -4 is the answer when the element is missing or is not an instance element. Otherwise the stored
// instanceId is returned as is.
F(layer_instance_get_instance) {
    Function_SetReal(result, -4);
    if (WrongCount(argc, 1, "layer_instance_get_instance")) return;
    if (auto* e = ElementArg<CLayerInstanceElement>(Layer_GetTargetRoom(), args, 0, LAYER_ELEMENT_INSTANCE))
        Function_SetReal(result, e->instanceId);
}

// Deactivation walks from the front and stops at the first instance already deactivated (they stand
// at the end); activation mirrors it from the end.
void SwitchLayerInstances(RValue& result, int argc, RValue* args, bool deactivate, const char* name) {
    Function_SetReal(result, 0);
    if (WrongCount(argc, 1, name)) return;
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) return;
    CLayerElement* next;
    // next is taken before the instance switches, because the switch moves its element to the far
    // end of the list.
    for (CLayerElement* e = deactivate ? layer->elements.first : layer->elements.last; e; e = next) {
        next = deactivate ? e->next : e->prev;
        CInstance* p = e->kind == LAYER_ELEMENT_INSTANCE ? static_cast<CLayerInstanceElement*>(e)->instance : nullptr;
        if (p == nullptr) continue;
        // For example, deactivating [A,B,C] turns the list into [B,C,A'], then [C,A',B'], then
        // [A',B',C']. The next element reached is A', already deactivated, so the walk stops
        // there.
        if (p->deactivated == deactivate) return;
        p->SetDeactivated(deactivate);   // its element moves to the other end
        // Each switched instance is also added to ActivationList, when that list exists.
        if (ActivationList) ActivationList->Add(p);
    }
}
F(instance_deactivate_layer) { SwitchLayerInstances(result, argc, args, true, "instance_deactivate_layer"); }
F(instance_activate_layer) { SwitchLayerInstances(result, argc, args, false, "instance_activate_layer"); }

// ---- element creation and destruction ----------------------------------------------------------------

// Adds a made element to the layer argument or reports it; the element goes back when not added.
void AddMade(RValue& result, CRoom* room, CLayer* layer, CLayerElement* e, const char* notFound) {
    // When the layer is missing or being deleted, the new element is freed here and the caller's
    // -1 stays.
    if (layer == nullptr || layer->deleting) {
        Debug(notFound);
        Layer_FreeElement(e);
        return;
    }
    // The answer is Layer_AddElement's return value. The last argument is true only when the
    // target room is the running room.
    Function_SetReal(result, Layer_AddElement(room, layer, e, room == g_RunRoom));
}

// The element is made before AddMade checks the layer, so a missing layer still creates an element
// and then frees it.
F(layer_background_create) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "layer_background_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = LayerArg(room, args, 0);
    CLayerBackgroundElement* e = Layer_NewBackgroundElement();
    // The sprite number goes into the background record that the element points to, not into the
    // element itself.
    e->background->sprite = ZKGetInt32(args, 1);
    AddMade(result, room, layer, e, "layer_background_create() - could not find specified layer in current room");
}

F(layer_sprite_create) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 4, "layer_sprite_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = LayerArg(room, args, 0);
    CLayerSpriteElement* e = Layer_NewSpriteElement();
    e->x = ZKGetFloat(args, 1);
    e->y = ZKGetFloat(args, 2);
    e->sprite = ZKGetInt32(args, 3);
    AddMade(result, room, layer, e, "layer_sprite_create() - could not find specified layer in current room\n");
}

F(layer_tilemap_create) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 6, "layer_tilemap_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = LayerArg(room, args, 0);
    const int32_t width = ZKGetInt32(args, 4), height = ZKGetInt32(args, 5);
    // The size is checked before any element exists, so a rejected size allocates nothing.
    if (!Tilemap_SizeFits(width, height)) {
        Debug("layer_tilemap_create() - tilemap size out of range\n");
        return;
    }
    CLayerTilemapElement* e = Layer_NewTilemapElement();
    e->x = ZKGetFloat(args, 1);
    e->y = ZKGetFloat(args, 2);
    e->tileset = ZKGetInt32(args, 3);
    e->width = width;
    e->height = height;
    // The product is formed in size_t. For example, a 4 by 3 map gets 12 cells, all zeroed by the
    // () initialiser.
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    // With a zero size no array is allocated and ownsCells is left unset here. tilemap_set later
    // reports such a map as 0 by 0.
    if (n > 0) {
        e->cells = new uint32_t[n]();
        e->ownsCells = true;
    }
    AddMade(result, room, layer, e, "layer_tilemap_create() - could not find specified layer in current room\n");
}

// A tile needs all eight arguments: layer, position, sprite and the source region given as left,
// top, width and height. It starts out visible.
F(layer_tile_create) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 8, "layer_tile_create", true)) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = LayerArg(room, args, 0);
    CLayerTileElement* e = Layer_NewTileElement();
    e->visible = true;
    e->x = ZKGetFloat(args, 1);
    e->y = ZKGetFloat(args, 2);
    e->sprite = ZKGetInt32(args, 3);
    e->left = ZKGetInt32(args, 4);
    e->top = ZKGetInt32(args, 5);
    e->width = ZKGetInt32(args, 6);
    e->height = ZKGetInt32(args, 7);
    AddMade(result, room, layer, e, "layer_tile_create() - could not find specified layer in current room\n");
}

// Each of the four destroys the element of that id, whatever its kind; an emptied dynamic layer goes.
void DestroyElementArg(RValue& result, int argc, RValue* args, const char* name, bool quoted) {
    Function_SetReal(result, -1);
    // layer_tile_destroy passes quoted true, so its count error names the function in quotes.
    if (WrongCount(argc, 1, name, quoted)) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    Layer_DeleteElement(room, ZKGetInt32(args, 0), true, false);
}
F(layer_background_destroy) { DestroyElementArg(result, argc, args, "layer_background_destroy", false); }
F(layer_sprite_destroy) { DestroyElementArg(result, argc, args, "layer_sprite_destroy", false); }
F(layer_tilemap_destroy) { DestroyElementArg(result, argc, args, "layer_tilemap_destroy", false); }
F(layer_tile_destroy) { DestroyElementArg(result, argc, args, "layer_tile_destroy", true); }

// ---- element field setters and getters ---------------------------------------------------------------

enum class Read { Bool, Float, Int };

// The record function leads from the element to the struct that holds the field: Bg for
// backgrounds, Self for everything else. how picks the reader. For example,
// layer_background_alpha(id, 0.5) reads a float and stores 0.5 in the background's alpha.
template <typename E, typename Rec, typename V>
void SetField(RValue& result, int argc, RValue* args, const char* name, int kind, Rec* (*record)(E*), V Rec::*field,
              Read how, bool quoted = false) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, name, quoted)) return;
    E* e = ElementArg<E>(Layer_GetTargetRoom(), args, 0, kind);
    Rec* r = e ? record(e) : nullptr;
    if (r == nullptr) return;
    switch (how) {
        // The bool, float or int read is cast to the field's own type V before it is stored.
        case Read::Bool: r->*field = static_cast<V>(ZKGetBool(args, 1)); break;
        case Read::Float: r->*field = static_cast<V>(ZKGetFloat(args, 1)); break;
        case Read::Int: r->*field = static_cast<V>(ZKGetInt32(args, 1)); break;
    }
}
template <typename E, typename Rec, typename V>
void GetField(RValue& result, int argc, RValue* args, const char* name, int kind, Rec* (*record)(E*), V Rec::*field,
              double fallback, bool quoted = false) {
    // A wrong count answers -1; a missing element, or one of another kind, answers the fallback.
    // For example, layer_sprite_get_xscale on an unknown id gives 1.
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, name, quoted)) return;
    Function_SetReal(result, fallback);
    E* e = ElementArg<E>(Layer_GetTargetRoom(), args, 0, kind);
    Rec* r = e ? record(e) : nullptr;
    if (r) Function_SetReal(result, static_cast<double>(r->*field));
}

// Background elements keep their fields in a separate background record; sprites, tiles and
// tilemaps keep theirs on the element itself.
CLayerBackground* Bg(CLayerBackgroundElement* e) { return e->background; }
template <typename E>
E* Self(E* e) { return e; }

// #fn supplies both the name string for the error text and, through F, the F_<fn> function name,
// so the two always match.
#define BG_SET(fn, field, how) \
    F(fn) { SetField(result, argc, args, #fn, LAYER_ELEMENT_BACKGROUND, Bg, &CLayerBackground::field, Read::how); }
#define BG_GET(fn, field, fallback) \
    F(fn) { GetField(result, argc, args, #fn, LAYER_ELEMENT_BACKGROUND, Bg, &CLayerBackground::field, fallback); }
#define SP_SET(fn, field, how)                                                                                     \
    F(fn) {                                                                                                        \
        SetField(result, argc, args, #fn, LAYER_ELEMENT_SPRITE, Self<CLayerSpriteElement>, &CLayerSpriteElement::field, \
                 Read::how);                                                                                       \
    }
#define SP_GET(fn, field, fallback)                                                                                \
    F(fn) {                                                                                                        \
        GetField(result, argc, args, #fn, LAYER_ELEMENT_SPRITE, Self<CLayerSpriteElement>, &CLayerSpriteElement::field, \
                 fallback);                                                                                        \
    }
// The tile macros pass quoted true, so their count errors read "\"layer_tile_x\"() - wrong number
// of arguments".
#define TL_SET(fn, field, how)                                                                                   \
    F(fn) {                                                                                                      \
        SetField(result, argc, args, #fn, LAYER_ELEMENT_TILE, Self<CLayerTileElement>, &CLayerTileElement::field, \
                 Read::how, true);                                                                               \
    }
#define TL_GET(fn, field, fallback)                                                                              \
    F(fn) {                                                                                                      \
        GetField(result, argc, args, #fn, LAYER_ELEMENT_TILE, Self<CLayerTileElement>, &CLayerTileElement::field, \
                 fallback, true);                                                                                \
    }

// Each line below defines one whole handler. Background and sprite getters use fallbacks of -1 for
// sprite and index, 1 for the scales, and 0 for everything else; background visibility falls back
// to 1.
BG_SET(layer_background_visible, visible, Bool)
BG_SET(layer_background_htiled, htiled, Bool)
BG_SET(layer_background_vtiled, vtiled, Bool)
BG_SET(layer_background_stretch, stretch, Bool)
BG_SET(layer_background_xscale, xscale, Float)
BG_SET(layer_background_yscale, yscale, Float)
BG_SET(layer_background_blend, blend, Int)
BG_SET(layer_background_alpha, alpha, Float)
BG_SET(layer_background_index, imageIndex, Float)
BG_SET(layer_background_speed, imageSpeed, Float)
BG_SET(layer_background_sprite, sprite, Int)
BG_GET(layer_background_get_visible, visible, 1)
BG_GET(layer_background_get_sprite, sprite, -1)
BG_GET(layer_background_get_htiled, htiled, 0)
BG_GET(layer_background_get_vtiled, vtiled, 0)
BG_GET(layer_background_get_stretch, stretch, 0)
BG_GET(layer_background_get_xscale, xscale, 1)
BG_GET(layer_background_get_yscale, yscale, 1)
BG_GET(layer_background_get_blend, blend, 0)   // signed: all bits set reads -1
BG_GET(layer_background_get_alpha, alpha, 0)
BG_GET(layer_background_get_index, imageIndex, -1)
BG_GET(layer_background_get_speed, imageSpeed, 0)

SP_SET(layer_sprite_change, sprite, Int)
SP_SET(layer_sprite_index, imageIndex, Float)
SP_SET(layer_sprite_speed, imageSpeed, Float)
SP_SET(layer_sprite_xscale, xscale, Float)
SP_SET(layer_sprite_yscale, yscale, Float)
SP_SET(layer_sprite_angle, angle, Float)
SP_SET(layer_sprite_blend, blend, Int)
SP_SET(layer_sprite_alpha, alpha, Float)
SP_SET(layer_sprite_x, x, Float)
SP_SET(layer_sprite_y, y, Float)
SP_GET(layer_sprite_get_sprite, sprite, -1)
SP_GET(layer_sprite_get_index, imageIndex, -1)
SP_GET(layer_sprite_get_speed, imageSpeed, 0)
SP_GET(layer_sprite_get_xscale, xscale, 1)
SP_GET(layer_sprite_get_yscale, yscale, 1)
SP_GET(layer_sprite_get_angle, angle, 0)
SP_GET(layer_sprite_get_alpha, alpha, 0)
SP_GET(layer_sprite_get_x, x, 0)
SP_GET(layer_sprite_get_y, y, 0)

F(layer_sprite_get_blend) {
    // Unsigned: all bits set reads 4294967295.
    Function_SetReal(result, -1);
    // A wrong count answers -1, and an element that is not found answers 0.
    if (WrongCount(argc, 1, "layer_sprite_get_blend")) return;
    Function_SetReal(result, 0);
    if (auto* e = ElementArg<CLayerSpriteElement>(Layer_GetTargetRoom(), args, 0, LAYER_ELEMENT_SPRITE))
        Function_SetReal(result, static_cast<uint32_t>(e->blend));
}

// The tile getters fall back to 0 for visibility, so a missing tile reads as invisible.
TL_SET(layer_tile_change, sprite, Int)
TL_SET(layer_tile_xscale, xscale, Float)
TL_SET(layer_tile_yscale, yscale, Float)
TL_SET(layer_tile_alpha, alpha, Float)
TL_SET(layer_tile_x, x, Float)
TL_SET(layer_tile_y, y, Float)
TL_GET(layer_tile_get_sprite, sprite, -1)
TL_GET(layer_tile_get_xscale, xscale, 1)
TL_GET(layer_tile_get_yscale, yscale, 1)
TL_GET(layer_tile_get_alpha, alpha, 0)
TL_GET(layer_tile_get_x, x, 0)
TL_GET(layer_tile_get_y, y, 0)
TL_GET(layer_tile_get_visible, visible, 0)

uint32_t SwapBytes02(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

// Any nonzero value counts as visible, so 0.5 sets it, unlike the 0.5 threshold in SetFlag.
F(layer_tile_visible) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "layer_tile_visible", true)) return;
    if (auto* t = ElementArg<CLayerTileElement>(Layer_GetTargetRoom(), args, 0, LAYER_ELEMENT_TILE))
        t->visible = ZKGetFloat(args, 1) != 0.0f;
}
// The value is truncated to int32, and then bytes 0 and 2 are swapped before storing. For example,
// 0x0000FF is stored as 0xFF0000.
F(layer_tile_blend) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "layer_tile_blend", true)) return;
    if (auto* t = ElementArg<CLayerTileElement>(Layer_GetTargetRoom(), args, 0, LAYER_ELEMENT_TILE))
        t->blend = static_cast<int32_t>(SwapBytes02(static_cast<uint32_t>(Instance_TruncToInt32(ZKGetFloat(args, 1)))));
}
// The same swap undoes the setter's, so 0xFF0000 stored reads back as 0x0000FF. The answer is
// unsigned, so all bits set reads 4294967295.
F(layer_tile_get_blend) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, "layer_tile_get_blend", true)) return;
    Function_SetReal(result, 0);
    if (auto* t = ElementArg<CLayerTileElement>(Layer_GetTargetRoom(), args, 0, LAYER_ELEMENT_TILE))
        Function_SetReal(result, SwapBytes02(static_cast<uint32_t>(t->blend)));
}
// The four region values are stored as given, without any check against the sprite.
F(layer_tile_region) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 5, "layer_tile_region")) return;
    if (auto* t = ElementArg<CLayerTileElement>(Layer_GetTargetRoom(), args, 0, LAYER_ELEMENT_TILE)) {
        t->left = ZKGetInt32(args, 1);
        t->top = ZKGetInt32(args, 2);
        t->width = ZKGetInt32(args, 3);
        t->height = ZKGetInt32(args, 4);
    }
}
// The answer is the array [left, top, width, height] when the tile is found; otherwise it stays
// the number -1.
F(layer_tile_get_region) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, "layer_tile_get_region")) return;
    if (auto* t = ElementArg<CLayerTileElement>(Layer_GetTargetRoom(), args, 0, LAYER_ELEMENT_TILE))
        SetNumbers(result, {static_cast<double>(t->left), static_cast<double>(t->top), static_cast<double>(t->width),
                            static_cast<double>(t->height)});
}
// With one argument, any element with that id anywhere in the room counts, whatever its kind. With
// two, the layer (by name or id) must hold an element with that id, and it must be a tile.
F(layer_tile_exists) {
    Function_SetReal(result, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (argc == 1) {
        if (FindLayerElement(room, ZKGetInt32(args, 0), nullptr)) Function_SetReal(result, 1);
    } else if (argc == 2) {
        CLayerElement* e = Layer_FindElementInLayer(LayerArg(room, args, 0), ZKGetInt32(args, 1));
        if (e && e->kind == LAYER_ELEMENT_TILE) Function_SetReal(result, 1);
    } else {
        Error_Show("layer_tile_exists() - takes one or two parameters", false);
    }
}

// ---- element lookups by layer ------------------------------------------------------------------------

// The element of the layer named as the layer (or as `name`) when it is of the kind.
void ElementIdByName(RValue& result, CLayer* layer, const char* name, int kind) {
    // Answers the found element's id only when the element matches the kind; otherwise the
    // caller's default stays.
    CLayerElement* e = Layer_FindElementByName(layer, name);
    if (e && e->kind == kind) Function_SetReal(result, e->id);
}
// 1 when the first element with that id in the layer is of the kind.
void ElementExists(RValue& result, CLayer* layer, int32_t id, int kind) {
    // Answers 1 only when the element found by id is of the kind; otherwise the caller's 0 stays.
    CLayerElement* e = Layer_FindElementInLayer(layer, id);
    if (e && e->kind == kind) Function_SetReal(result, 1);
}

// The background is looked up under the layer's own name, not under a name given by the script.
F(layer_background_get_id) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, "layer_background_get_id")) return;
    if (CLayer* l = LayerArg(Layer_GetTargetRoom(), args, 0)) ElementIdByName(result, l, l->name, LAYER_ELEMENT_BACKGROUND);
}
F(layer_background_exists) {
    Function_SetReal(result, 0);
    if (WrongCount(argc, 2, "layer_background_exists")) return;
    ElementExists(result, LayerArg(Layer_GetTargetRoom(), args, 0), ZKGetInt32(args, 1), LAYER_ELEMENT_BACKGROUND);
}
// Unlike the background and tilemap lookups, the sprite is found under the name in argument 1.
F(layer_sprite_get_id) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "layer_sprite_get_id")) return;
    ZKStringArg name = ZKGetString(args, 1);
    if (CLayer* l = LayerArg(Layer_GetTargetRoom(), args, 0)) ElementIdByName(result, l, name.c_str(), LAYER_ELEMENT_SPRITE);
}
F(layer_sprite_exists) {
    Function_SetReal(result, 0);
    if (WrongCount(argc, 2, "layer_sprite_exists")) return;
    ElementExists(result, LayerArg(Layer_GetTargetRoom(), args, 0), ZKGetInt32(args, 1), LAYER_ELEMENT_SPRITE);
}
// The tilemap is looked up under the layer's own name; a missing layer prints a console line.
F(layer_tilemap_get_id) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, "layer_tilemap_get_id")) return;
    if (CLayer* l = LayerArg(Layer_GetTargetRoom(), args, 0)) ElementIdByName(result, l, l->name, LAYER_ELEMENT_TILEMAP);
    else Debug("layer_tilemap_get_id() - specified tilemap not found\n");
}
F(layer_tilemap_exists) {
    Function_SetReal(result, 0);
    if (WrongCount(argc, 2, "layer_tilemap_exists")) return;
    if (CLayer* l = LayerArg(Layer_GetTargetRoom(), args, 0)) ElementExists(result, l, ZKGetInt32(args, 1), LAYER_ELEMENT_TILEMAP);
    else Debug("layer_tilemap_exists() - specified tilemap not found\n");
}

// ---- tilemaps ----------------------------------------------------------------------------------------

CLayerTilemapElement* TilemapArg(RValue* args, CLayer** layer = nullptr) {
    // Argument 0 must be the id of a tilemap element. The optional out pointer receives its layer,
    // which the pixel and clear handlers need.
    return ElementArg<CLayerTilemapElement>(Layer_GetTargetRoom(), args, 0, LAYER_ELEMENT_TILEMAP, layer);
}

// The tilemap setters store the value unchecked and always leave -1 as the answer.
F(tilemap_tileset) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "tilemap_tileset")) return;
    if (auto* t = TilemapArg(args)) t->tileset = ZKGetInt32(args, 1);
}
F(tilemap_x) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "tilemap_x")) return;
    if (auto* t = TilemapArg(args)) t->x = ZKGetFloat(args, 1);
}
F(tilemap_y) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "tilemap_y")) return;
    if (auto* t = TilemapArg(args)) t->y = ZKGetFloat(args, 1);
}
// Every tilemap getter falls back to -1, including for x and y.
F(tilemap_get_tileset) { GetField(result, argc, args, "tilemap_get_tileset", LAYER_ELEMENT_TILEMAP, Self<CLayerTilemapElement>, &CLayerTilemapElement::tileset, -1); }
F(tilemap_get_width) { GetField(result, argc, args, "tilemap_get_width", LAYER_ELEMENT_TILEMAP, Self<CLayerTilemapElement>, &CLayerTilemapElement::width, -1); }
F(tilemap_get_height) { GetField(result, argc, args, "tilemap_get_height", LAYER_ELEMENT_TILEMAP, Self<CLayerTilemapElement>, &CLayerTilemapElement::height, -1); }
F(tilemap_get_x) { GetField(result, argc, args, "tilemap_get_x", LAYER_ELEMENT_TILEMAP, Self<CLayerTilemapElement>, &CLayerTilemapElement::x, -1); }
F(tilemap_get_y) { GetField(result, argc, args, "tilemap_get_y", LAYER_ELEMENT_TILEMAP, Self<CLayerTilemapElement>, &CLayerTilemapElement::y, -1); }

void TileSize(RValue& result, int argc, RValue* args, bool width) {
    const char* name = width ? "tilemap_get_tile_width" : "tilemap_get_tile_height";
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, name)) return;
    auto* t = TilemapArg(args);
    if (t == nullptr) return;
    // The tile size comes from the tileset found by the map's tileset number. A missing tileset
    // shows an error rather than a console line.
    if (CBackground* set = Background_Find(t->tileset)) Function_SetReal(result, width ? set->tileWidth : set->tileHeight);
    else Error_Show(width ? "tilemap_get_tile_width() - could not find tileset for this map"
                          : "tilemap_get_tile_height() - could not find tileset for this map",
                    false);
}
F(tilemap_get_tile_width) { TileSize(result, argc, args, true); }
F(tilemap_get_tile_height) { TileSize(result, argc, args, false); }

F(tilemap_set_width) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "tilemap_set_width")) return;
    // Only one dimension changes; the other is passed back as it is, and Tilemap_Resize does the
    // work.
    if (auto* t = TilemapArg(args)) Tilemap_Resize(t, ZKGetInt32(args, 1), t->height);
}
F(tilemap_set_height) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "tilemap_set_height")) return;
    if (auto* t = TilemapArg(args)) Tilemap_Resize(t, t->width, ZKGetInt32(args, 1));
}

// The tile index of a word under the tilemap's and the global mask.
uint32_t MaskedIndex(const CLayerTilemapElement* t, uint32_t word) { return word & t->mask & g_Layers.tileMask & kTileIndexMask; }

F(tilemap_set) {
    SetBool(result, false);
    // The arguments are the tilemap id, the tile word, then column and row. The result stays false
    // until a cell is written.
    if (WrongCountSaying(argc, 4, "tilemap_set() - wrong number of arguments\n")) return;
    auto* t = TilemapArg(args);
    if (t == nullptr) {
        Debug("tilemap_set() - couldn't find specified tilemap\n");
        return;
    }
    if (t->cells == nullptr) {
        Debug("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    const int32_t cx = ZKGetInt32(args, 2), cy = ZKGetInt32(args, 3);
    // Out-of-range cells return silently, and the answer stays false.
    if (cx < 0 || cx >= t->width || cy < 0 || cy >= t->height) return;
    const uint32_t word = static_cast<uint32_t>(ZKGetInt32(args, 1));
    // The index is checked only when the tileset exists; without one the word is stored unchecked.
    // With a tileCount of 16, a masked index of 15 passes and 16 is refused. A negative tileCount
    // becomes 0, which refuses every index.
    if (CBackground* set = Background_Find(t->tileset)) {
        if (MaskedIndex(t, word) >= static_cast<uint32_t>(std::max(set->tileCount, 0))) {
            Debug("tilemap_set() - tile index outside tile set size\n");
            return;
        }
    }
    // Cells are stored row by row: with a width of 10, cell (3,2) is index 23. The whole word is
    // stored, flag bits included.
    t->cells[static_cast<size_t>(cy) * static_cast<size_t>(t->width) + static_cast<size_t>(cx)] = word;
    SetBool(result, true);
}

F(tilemap_get) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 3, "tilemap_get")) return;
    auto* t = TilemapArg(args);
    if (t == nullptr) {
        Debug("tilemap_get() - couldn't find specified tilemap\n");
        return;
    }
    // A null cell array is reported here as an error; tilemap_set only prints a console line for
    // the same case.
    if (t->cells == nullptr) {
        Error_Show("tilemap_get() - tilemap element corrupted", false);
        return;
    }
    const int32_t cx = ZKGetInt32(args, 1), cy = ZKGetInt32(args, 2);
    if (cx < 0 || cx >= t->width || cy < 0 || cy >= t->height) return;
    // The full stored word is returned, without masking.
    Function_SetReal(result, t->cells[static_cast<size_t>(cy) * static_cast<size_t>(t->width) + static_cast<size_t>(cx)]);
}

// The cell under a room position. False (after any message) when there is none; the column and row
// come back unclamped.
enum class AtPixel { SetCell, GetCell, CellX, CellY };
void TilemapAtPixel(RValue& result, int argc, RValue* args, AtPixel what, const char* name) {
    const bool setting = what == AtPixel::SetCell;
    // The setter answers a bool, as tilemap_set does; the three readers answer -1 until they find
    // a cell.
    if (setting) SetBool(result, false);
    else Function_SetReal(result, -1);
    if (WrongCount(argc, setting ? 4 : 3, name)) return;
    CLayer* layer = nullptr;
    auto* t = TilemapArg(args, &layer);
    char text[160];
    if (t == nullptr || layer == nullptr) {
        std::snprintf(text, sizeof text, "%s() - couldn't find specified tilemap\n", name);
        Debug(text);
        return;
    }
    // Only the setter's error texts end with a line break.
    const char* end = setting ? "\n" : "";
    CBackground* set = Background_Find(t->tileset);
    if (t->cells == nullptr || set == nullptr) {
        std::snprintf(text, sizeof text, t->cells == nullptr ? "%s() - tilemap element corrupted%s"
                                                             : "%s() - could not find tileset for this map%s",
                      name, end);
        Error_Show(text, false);
        return;
    }
    // In the setter the tile word sits at argument 1, so the position starts at argument 2; in the
    // readers it starts at argument 1.
    const int at = setting ? 2 : 1;
    // The position is made relative to the map's origin plus the layer's offset. For example, t->x
    // = 32, xOffset = 16 and an argument of 100 give px = 52.
    const float px = ZKGetFloat(args, at) - (t->x + layer->xOffset);
    const float py = ZKGetFloat(args, at + 1) - (t->y + layer->yOffset);
    const double tw = set->tileWidth, th = set->tileHeight;
    // The negated tests also reject NaN. Positions beyond the map are rejected too: with a tile
    // width of 16 and 10 columns, px = 160 returns with the default answer.
    if (!(px >= 0) || !(py >= 0) || px >= tw * t->width || py >= th * t->height || tw <= 0 || th <= 0) return;
    // Positions are scaled by the reciprocal of the tile size. For example, px = 52 with a tile
    // width of 16 gives 52 × 0.0625 = 3.25, which floors to column 3.
    const float rx = static_cast<float>(1.0 / tw), ry = static_cast<float>(1.0 / th);
    const int32_t column = Instance_ClampToInt32(std::floor(static_cast<float>(px * rx)));
    const int32_t row = Instance_ClampToInt32(std::floor(static_cast<float>(py * ry)));
    if (what == AtPixel::CellX) {
        Function_SetReal(result, column);
        return;
    }
    if (what == AtPixel::CellY) {
        Function_SetReal(result, row);
        return;
    }
    // Row and column are clamped into the grid before indexing, so a float product that rounds up
    // to the width or height still reads the last cell.
    const size_t cell = static_cast<size_t>(std::clamp(row, 0, t->height - 1)) * static_cast<size_t>(t->width) +
                        static_cast<size_t>(std::clamp(column, 0, t->width - 1));
    if (!setting) {
        Function_SetReal(result, t->cells[cell]);
        return;
    }
    const uint32_t word = static_cast<uint32_t>(ZKGetInt32(args, 1));
    // The setter checks the masked index against the tileset found above, and answers true only
    // when it stores the word.
    if (MaskedIndex(t, word) < static_cast<uint32_t>(std::max(set->tileCount, 0))) {
        t->cells[cell] = word;
        SetBool(result, true);
    } else {
        Debug("tilemap_set_at_pixel() - tile index outside tile set count\n");
    }
}
F(tilemap_set_at_pixel) { TilemapAtPixel(result, argc, args, AtPixel::SetCell, "tilemap_set_at_pixel"); }
F(tilemap_get_at_pixel) { TilemapAtPixel(result, argc, args, AtPixel::GetCell, "tilemap_get_at_pixel"); }
F(tilemap_get_cell_x_at_pixel) { TilemapAtPixel(result, argc, args, AtPixel::CellX, "tilemap_get_cell_x_at_pixel"); }
F(tilemap_get_cell_y_at_pixel) { TilemapAtPixel(result, argc, args, AtPixel::CellY, "tilemap_get_cell_y_at_pixel"); }

F(tilemap_clear) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "tilemap_clear")) return;
    CLayer* layer = nullptr;
    auto* t = TilemapArg(args, &layer);
    if (t == nullptr || layer == nullptr) return;
    if (t->cells == nullptr) {
        Error_Show("tilemap_clear() - tilemap element corrupted", false);
        return;
    }
    // Every cell takes the same word, with no check against the tileset, and the answer stays -1.
    const uint32_t word = static_cast<uint32_t>(ZKGetInt32(args, 1));
    std::fill(t->cells, t->cells + static_cast<size_t>(t->width) * static_cast<size_t>(t->height), word);
}

F(draw_tilemap) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 3, "draw_tilemap")) return;
    auto* t = TilemapArg(args);
    if (t == nullptr) {
        Debug("draw_tilemap() - couldn't find specified tilemap\n");
        return;
    }
    if (t->cells == nullptr) {
        Error_Show("draw_tilemap() - tilemap element corrupted", false);
        return;
    }
    // The map is drawn at the two position arguments, clipped to the visible rectangle held in
    // g_D3D. The caller's depth is used when there is a self instance, and 0 otherwise.
    GR_Tilemap_Draw(GR_VisibleRect{g_D3D.visibleLeft, g_D3D.visibleTop, g_D3D.visibleRight, g_D3D.visibleBottom}, nullptr,
                    t, ZKGetFloat(args, 1), ZKGetFloat(args, 2), self ? self->depth : 0.0f);
}

F(draw_tile) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 5, "draw_tile")) return;
    CBackground* set = Background_Find(ZKGetInt32(args, 0));
    if (set == nullptr) {
        Debug("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t word = static_cast<uint32_t>(ZKGetInt32(args, 1));
    // Only kTileIndexMask is applied here; neither the per-map mask nor the global mask takes
    // part, since no tilemap is involved.
    if ((word & kTileIndexMask) >= static_cast<uint32_t>(std::max(set->tileCount, 0))) {
        Debug("draw_tile() - tile index outside tile set count\n");
        return;
    }
    GR_Tilemap_DrawTile(ZKGetInt32(args, 0), word, ZKGetInt32(args, 2), ZKGetFloat(args, 3), ZKGetFloat(args, 4),
                 self ? self->depth : 0.0f);
}

F(tilemap_set_global_mask) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, "tilemap_set_global_mask")) return;
    // The global mask is ANDed with each map's own mask in MaskedIndex, so clearing a bit here
    // hides it from every map's index check.
    g_Layers.tileMask = ZKGetUint32(args, 0);
}
F(tilemap_get_global_mask) { Function_SetReal(result, g_Layers.tileMask); }

F(tilemap_set_mask) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 2, "tilemap_set_mask")) return;
    // The per-map mask is stored unsigned; tilemap_get_mask reads back the same number.
    if (auto* t = TilemapArg(args)) t->mask = ZKGetUint32(args, 1);
    else Debug("tilemap_set_mask() - couldn't find specified tilemap\n");
}
F(tilemap_get_mask) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, "tilemap_get_mask")) return;
    if (auto* t = TilemapArg(args)) Function_SetReal(result, t->mask);
    else Debug("tilemap_get_mask() - couldn't find specified tilemap\n");
}
F(tilemap_get_frame) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, 1, "tilemap_get_frame")) return;
    // The frame is only read here; nothing in this file writes it.
    if (auto* t = TilemapArg(args)) Function_SetReal(result, t->frame);
    else Debug("tilemap_get_frame() - couldn't find specified tilemap\n");
}

// ---- tile data ---------------------------------------------------------------------------------------

// Reads the word and answers the computed word as an int32 number.
template <typename Compute>
void TileWord(RValue& result, int argc, RValue* args, int want, const char* name, Compute compute) {
    Function_SetReal(result, -1);
    if (WrongCount(argc, want, name)) return;
    // The word is taken from argument 0 as a uint32, and the result goes back as an int32. A word
    // with its top bit set therefore reads as negative: 0x80000001 gives -2147483647.
    const uint32_t word = static_cast<uint32_t>(ZKGetInt32(args, 0));
    Function_SetReal(result, static_cast<int32_t>(compute(word)));
}
// Argument 1 above 0.5 sets the bit, and anything else clears it, so 1 sets it while 0.5 clears
// it.
uint32_t SetFlag(uint32_t word, uint32_t bit, RValue* args) { return ZKGetFloat(args, 1) > 0.5f ? word | bit : word & ~bit; }

// Only the index bits are cleared; flip, mirror and rotate bits are kept.
F(tile_set_empty) { TileWord(result, argc, args, 1, "tile_set_empty", [](uint32_t w) { return w & ~kTileIndexMask; }); }
F(tile_set_index) {
    // The old index bits are cleared and the new index is ORed in. For example, a word holding
    // index 5 with its flags, given index 9, keeps the flags and now holds 9.
    TileWord(result, argc, args, 2, "tile_set_index",
             [&](uint32_t w) { return (w & ~kTileIndexMask) | static_cast<uint32_t>(ZKGetInt32(args, 1)); });
}
F(tile_set_flip) { TileWord(result, argc, args, 2, "tile_set_flip", [&](uint32_t w) { return SetFlag(w, kTileFlip, args); }); }
F(tile_set_mirror) { TileWord(result, argc, args, 2, "tile_set_mirror", [&](uint32_t w) { return SetFlag(w, kTileMirror, args); }); }
F(tile_set_rotate) { TileWord(result, argc, args, 2, "tile_set_rotate", [&](uint32_t w) { return SetFlag(w, kTileRotate, args); }); }
// Answers 1 when the index bits are all zero, whatever the flags hold.
F(tile_get_empty) {
    TileWord(result, argc, args, 1, "tilemap_tile_get_empty", [](uint32_t w) { return (w & kTileIndexMask) == 0 ? 1u : 0u; });
}
F(tile_get_index) { TileWord(result, argc, args, 1, "tilemap_tile_get_index", [](uint32_t w) { return w & kTileIndexMask; }); }
// The getters read flip from bit 29, mirror from bit 28 and rotate from bit 30 of the word.
F(tile_get_flip) { TileWord(result, argc, args, 1, "tilemap_tile_get_flip", [](uint32_t w) { return (w >> 29) & 1u; }); }
F(tile_get_mirror) { TileWord(result, argc, args, 1, "tilemap_tile_get_mirror", [](uint32_t w) { return (w >> 28) & 1u; }); }
F(tile_get_rotate) { TileWord(result, argc, args, 1, "tilemap_tile_get_rotate", [](uint32_t w) { return (w >> 30) & 1u; }); }

#undef F

// Each row pairs the stringised name with F_<name> and its argument count. layer_background_change
// is written out by hand because it reuses the handler of layer_background_sprite.
#define ROW(name, argc) {#name, F_##name, argc}

// The registration order is the built-ins' index contract.
const FunctionRow kEntries[] = {
    ROW(layer_get_id, 1), ROW(layer_get_id_at_depth, 1), ROW(layer_get_depth, 1), ROW(layer_create, 2),
    ROW(layer_destroy, 1), ROW(layer_destroy_instances, 1), ROW(layer_add_instance, 2), ROW(layer_has_instance, 2),
    ROW(layer_set_visible, 2), ROW(layer_get_visible, 1), ROW(layer_exists, 1), ROW(layer_x, 2), ROW(layer_y, 2),
    ROW(layer_get_x, 1), ROW(layer_get_y, 1), ROW(layer_hspeed, 2), ROW(layer_vspeed, 2), ROW(layer_get_hspeed, 1),
    ROW(layer_get_vspeed, 1), ROW(layer_script_begin, 2), ROW(layer_script_end, 2), ROW(layer_shader, 2),
    ROW(layer_get_script_begin, 1), ROW(layer_get_script_end, 1), ROW(layer_get_shader, 1),
    ROW(layer_set_target_room, 1), ROW(layer_get_target_room, 0), ROW(layer_reset_target_room, 0),
    ROW(layer_get_all, 0), ROW(layer_get_all_elements, 1), ROW(layer_get_name, 1), ROW(layer_depth, 2),
    ROW(layer_get_element_layer, 1), ROW(layer_get_element_type, 1), ROW(layer_element_move, 2),
    ROW(layer_force_draw_depth, 2), ROW(layer_is_draw_depth_forced, 0), ROW(layer_get_forced_depth, 0),
    ROW(layer_background_get_id, 1), ROW(layer_background_exists, 2), ROW(layer_background_create, 2),
    ROW(layer_background_destroy, 1), ROW(layer_background_visible, 2), ROW(layer_background_htiled, 2),
    ROW(layer_background_vtiled, 2), ROW(layer_background_xscale, 2), ROW(layer_background_yscale, 2),
    ROW(layer_background_stretch, 2), ROW(layer_background_blend, 2), ROW(layer_background_alpha, 2),
    ROW(layer_background_index, 2), ROW(layer_background_speed, 2), ROW(layer_background_sprite, 2),
    {"layer_background_change", F_layer_background_sprite, 2}, ROW(layer_background_get_visible, 1),
    ROW(layer_background_get_sprite, 1), ROW(layer_background_get_htiled, 1), ROW(layer_background_get_vtiled, 1),
    ROW(layer_background_get_xscale, 1), ROW(layer_background_get_yscale, 1), ROW(layer_background_get_stretch, 1),
    ROW(layer_background_get_blend, 1), ROW(layer_background_get_alpha, 1), ROW(layer_background_get_index, 1),
    ROW(layer_background_get_speed, 1), ROW(layer_sprite_get_id, 2), ROW(layer_sprite_exists, 2),
    ROW(layer_sprite_create, 4), ROW(layer_sprite_destroy, 1), ROW(layer_sprite_change, 2), ROW(layer_sprite_index, 2),
    ROW(layer_sprite_speed, 2), ROW(layer_sprite_xscale, 2), ROW(layer_sprite_yscale, 2), ROW(layer_sprite_angle, 2),
    ROW(layer_sprite_blend, 2), ROW(layer_sprite_alpha, 2), ROW(layer_sprite_x, 2), ROW(layer_sprite_y, 2),
    ROW(layer_sprite_get_sprite, 1), ROW(layer_sprite_get_index, 1), ROW(layer_sprite_get_speed, 1),
    ROW(layer_sprite_get_xscale, 1), ROW(layer_sprite_get_yscale, 1), ROW(layer_sprite_get_angle, 1),
    ROW(layer_sprite_get_blend, 1), ROW(layer_sprite_get_alpha, 1), ROW(layer_sprite_get_x, 1),
    ROW(layer_sprite_get_y, 1), ROW(instance_activate_layer, 1), ROW(instance_deactivate_layer, 1),
    ROW(layer_tilemap_get_id, 1), ROW(layer_tilemap_exists, 2), ROW(layer_tilemap_create, 6),
    ROW(layer_tilemap_destroy, 1), ROW(tilemap_tileset, 2), ROW(tilemap_x, 2), ROW(tilemap_y, 2), ROW(tilemap_set, 4),
    ROW(tilemap_set_at_pixel, 4), ROW(tilemap_get_tileset, 1), ROW(tilemap_get_tile_width, 1),
    ROW(tilemap_get_tile_height, 1), ROW(tilemap_get_width, 1), ROW(tilemap_get_height, 1), ROW(tilemap_set_width, 1),
    ROW(tilemap_set_height, 1), ROW(tilemap_get_x, 1), ROW(tilemap_get_y, 1), ROW(tilemap_get, 3),
    ROW(tilemap_get_at_pixel, 3), ROW(tilemap_get_cell_x_at_pixel, 3), ROW(tilemap_get_cell_y_at_pixel, 3),
    ROW(tilemap_clear, 2), ROW(draw_tilemap, 3), ROW(draw_tile, 5), ROW(tilemap_set_global_mask, 1),
    ROW(tilemap_get_global_mask, 0), ROW(tilemap_set_mask, 2), ROW(tilemap_get_mask, 1), ROW(tilemap_get_frame, 1),
    ROW(tile_set_empty, 1), ROW(tile_set_index, 2), ROW(tile_set_flip, 2), ROW(tile_set_mirror, 2),
    ROW(tile_set_rotate, 2), ROW(tile_get_empty, 1), ROW(tile_get_index, 1), ROW(tile_get_flip, 1),
    ROW(tile_get_mirror, 1), ROW(tile_get_rotate, 1), ROW(layer_tile_exists, 2), ROW(layer_tile_create, 8),
    ROW(layer_tile_destroy, 1), ROW(layer_tile_change, 2), ROW(layer_tile_xscale, 2), ROW(layer_tile_yscale, 2),
    ROW(layer_tile_blend, 2), ROW(layer_tile_alpha, 2), ROW(layer_tile_x, 2), ROW(layer_tile_y, 2),
    ROW(layer_tile_region, 5), ROW(layer_tile_visible, 2), ROW(layer_tile_get_sprite, 1),
    ROW(layer_tile_get_xscale, 1), ROW(layer_tile_get_yscale, 1), ROW(layer_tile_get_blend, 1),
    ROW(layer_tile_get_alpha, 1), ROW(layer_tile_get_x, 1), ROW(layer_tile_get_y, 1), ROW(layer_tile_get_region, 1),
    ROW(layer_tile_get_visible, 1), ROW(layer_instance_get_instance, 1),
};
#undef ROW
// Adding or removing a row without updating 153 stops the build, which guards the index order. The
// alias row counts as one entry.
static_assert(sizeof kEntries / sizeof kEntries[0] == 153, "the layer family has 153 entries");

}  // namespace

void Function_Layer_Init() {
    // Every row of kEntries is registered in array order in a single call.
    Function_AddRows(kEntries, 1);
}
