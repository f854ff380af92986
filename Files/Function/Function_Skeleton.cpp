// The skeleton built-ins, on the calling instance's skeleton animation or on skeleton sprites.
// Without a skeleton each built-in returns its fixed "no skeleton" value.
#include <vector>

#include "Animation/Animation_Skeleton.h"
#include "Animation/Skeleton_Instance.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Graphics.h"
#include "Code/Code_Result.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Room/Room_Class.h"
#include "Run/Run_Event.h"
#include "Room/Room_Main.h"
#include "Services/FrameTimer.h"
#include "Services/RunSettings.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Data_Structures.h"

namespace {

// Unlike the shader family, self is named here because most built-ins act on the calling instance.
#define F(name) void F_##name(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)

// A null caller counts as having no skeleton, so every built-in takes its no-skeleton path.
CSkeletonInstance* SkeletonOf(CInstance* self) { return self ? self->GetSkeleton() : nullptr; }

// The skeleton sprite of a sprite index, or null.
CSkeletonSprite* SkeletonSprite(int index) {
    CSprite* s = Sprite_Find(index);
    // Only a sprite whose kind is skeleton yields a pointer. A missing index or an ordinary sprite
    // gives null.
    return s && s->kind == SPRITE_KIND_SKELETON ? s->skeleton : nullptr;
}

void SetText(RValue& result, const char* text) {
    // The old content of result is freed before the string is written, and a null text becomes an
    // empty string.
    RValue_Free(&result);
    RValue_SetString(&result, text ? text : "");
}

// Texts for the skeleton: a missing or empty animation or skin name means the default.
const char* OrNull(const ZKStringArg& s) { return s.c_str() && *s.c_str() ? s.c_str() : nullptr; }

// These pass argc to the getters, so reads of arguments beyond those passed go through the
// argc-aware forms.
int Int(const RValue* args, int argc, int i) { return ZKGetInt32(argc, args, i); }
float Real(const RValue* args, int argc, int i) { return ZKGetFloat(argc, args, i); }

// ---- the calling instance's skeleton ----------------------------------------------------------------

F(skeleton_animation_set) {
    CSkeletonInstance* sk = SkeletonOf(self);
    // 1 with a skeleton, 0 without; the other setters of this family answer -1 without one.
    Function_SetReal(result, sk ? 1 : 0);
    if (!sk) return;
    ZKStringArg name = ZKGetString(argc, args, 0);
    sk->SetAnimation(name.c_str());
    // The instance's frame index restarts at 0 after the animation changes.
    self->image_index = 0;
}

// Track 0, or the track given when exactly one argument is passed.
F(skeleton_animation_get) {
    CSkeletonInstance* sk = SkeletonOf(self);
    // skeleton_animation_get_ext(2) reads track 2, and skeleton_animation_get() with no arguments
    // reads track 0; both names share this function in the table.
    SetText(result, sk ? sk->GetAnimation(argc == 1 ? Int(args, argc, 0) : 0) : "");
}

F(skeleton_animation_mix) {
    CSkeletonInstance* sk = SkeletonOf(self);
    Function_SetReal(result, sk ? 1 : -1);
    if (!sk) return;
    ZKStringArg from = ZKGetString(argc, args, 0), to = ZKGetString(argc, args, 1);
    // The third argument goes to SetMix as a real.
    sk->SetMix(from.c_str(), to.c_str(), Real(args, argc, 2));
}

F(skeleton_animation_set_ext) {
    CSkeletonInstance* sk = SkeletonOf(self);
    Function_SetReal(result, sk ? 1 : -1);
    if (!sk) return;
    ZKStringArg name = ZKGetString(argc, args, 0);
    const int track = Int(args, argc, 1);
    sk->SetAnimationOnTrack(name.c_str(), track);
    // Only a change on track 0 resets the instance's frame index; other tracks leave it.
    if (track == 0) self->image_index = 0;
}

F(skeleton_animation_get_duration) {
    CSkeletonInstance* sk = SkeletonOf(self);
    ZKStringArg name = ZKGetString(argc, args, 0);
    // The name is read even without a skeleton, and the answer is then 0.
    Function_SetReal(result, sk ? sk->GetAnimationDuration(name.c_str()) : 0);
}

F(skeleton_animation_get_frames) {
    CSkeletonInstance* sk = SkeletonOf(self);
    ZKStringArg name = ZKGetString(argc, args, 0);
    Function_SetReal(result, sk ? sk->GetAnimationFrames(name.c_str()) : 0);
}

F(skeleton_animation_clear) {
    Function_SetReal(result, 0);
    // The result is 0 whether or not a skeleton exists or a track was cleared.
    if (CSkeletonInstance* sk = SkeletonOf(self)) sk->ClearTrack(Int(args, argc, 0));
}

F(skeleton_skin_set) {
    CSkeletonInstance* sk = SkeletonOf(self);
    Function_SetReal(result, sk ? 1 : -1);
    if (!sk) return;
    ZKStringArg name = ZKGetString(argc, args, 0);
    sk->SetSkin(name.c_str());
}

F(skeleton_skin_get) {
    CSkeletonInstance* sk = SkeletonOf(self);
    SetText(result, sk ? sk->GetSkin() : "");
}

// A string names the attachment; a number is a sprite whose frame 0 becomes an attachment named
// after the sprite (made once per slot); a number naming no sprite empties the slot.
F(skeleton_attachment_set) {
    CSkeletonInstance* sk = SkeletonOf(self);
    Function_SetReal(result, sk ? 1 : -1);
    if (!sk) return;
    ZKStringArg slot = ZKGetString(argc, args, 0);
    if (argc > 1 && RValue_Kind(&args[1]) == VALUE_STRING) {
        ZKStringArg name = ZKGetString(argc, args, 1);
        sk->SetAttachment(slot.c_str(), name.c_str());
        return;
    }
    // A non-string second argument is taken as a sprite index.
    const int index = Int(args, argc, 1);
    const CSprite* sprite = Sprite_Find(index);
    const char* name = sprite ? Sprite_GetName(index) : nullptr;
    // The attachment is created only when the slot has none under the sprite's name. It uses frame
    // 0, the sprite's origin, and the constants 1, 1, 0 for the last three values.
    if (sprite && !sk->FindAttachment(slot.c_str(), name))
        sk->CreateAttachment(name, index, 0, static_cast<float>(sprite->xorigin), static_cast<float>(sprite->yorigin),
                             1, 1, 0);
    sk->SetAttachment(slot.c_str(), name);
}

F(skeleton_attachment_get) {
    CSkeletonInstance* sk = SkeletonOf(self);
    ZKStringArg slot = ZKGetString(argc, args, 0);
    SetText(result, sk ? sk->GetAttachment(slot.c_str()) : "");
}

F(skeleton_attachment_create) {
    Function_SetReal(result, -1);
    CSkeletonInstance* sk = SkeletonOf(self);
    const int sprite = Int(args, argc, 1), frame = Int(args, argc, 2);
    // -1 is kept for a missing skeleton, a missing sprite or a negative frame; 1 follows a create.
    if (!sk || !Sprite_Exists(sprite) || frame < 0) return;
    ZKStringArg name = ZKGetString(argc, args, 0);
    sk->CreateAttachment(name.c_str(), sprite, frame, Real(args, argc, 3), Real(args, argc, 4), Real(args, argc, 5),
                         Real(args, argc, 6), Real(args, argc, 7));
    Function_SetReal(result, 1);
}

F(skeleton_collision_draw_set) {
    CSkeletonInstance* sk = SkeletonOf(self);
    Function_SetReal(result, sk ? 1 : -1);
    // Argument 0 is read as a bool; the result is 1 with a skeleton and -1 without.
    if (sk) sk->SetDrawCollision(ZKGetBool(argc, args, 0));
}

// The four bone built-ins: the bone name and a ds_map index, 1 or 0 for the skeleton's answer.
template <bool (CSkeletonInstance::*Op)(const char*, int)>
void BoneOp(RValue& result, CInstance* self, int argc, RValue* args) {
    CSkeletonInstance* sk = SkeletonOf(self);
    if (!sk) {
        Function_SetReal(result, -1);
        return;
    }
    ZKStringArg bone = ZKGetString(argc, args, 0);
    // The answer is -1 with no skeleton, otherwise 1 or 0 from the member function chosen by the
    // template argument.
    Function_SetReal(result, (sk->*Op)(bone.c_str(), Int(args, argc, 1)) ? 1 : 0);
}
// These four built-ins differ only in the member pointer given to BoneOp.
F(skeleton_bone_data_get) { BoneOp<&CSkeletonInstance::GetBoneData>(result, self, argc, args); }
F(skeleton_bone_data_set) { BoneOp<&CSkeletonInstance::SetBoneData>(result, self, argc, args); }
F(skeleton_bone_state_get) { BoneOp<&CSkeletonInstance::GetBoneState>(result, self, argc, args); }
F(skeleton_bone_state_set) { BoneOp<&CSkeletonInstance::SetBoneState>(result, self, argc, args); }

// ---- skeleton sprites -------------------------------------------------------------------------------

F(draw_skeleton) {
    // The result stays -1 on every path, drawn or not.
    Function_SetReal(result, -1);
    CSkeletonSprite* sprite = SkeletonSprite(Int(args, argc, 0));
    if (!sprite) return;
    ZKStringArg animation = ZKGetString(argc, args, 1), skin = ZKGetString(argc, args, 2);
    // Argument 3 is read as an integer and then widened, so a fractional frame loses its fraction.
    // Argument 9 is passed as an unsigned 32-bit value, and the calling instance goes last.
    sprite->Draw(OrNull(animation), OrNull(skin), static_cast<float>(Int(args, argc, 3)), Real(args, argc, 4),
                 Real(args, argc, 5), Real(args, argc, 6), Real(args, argc, 7), Real(args, argc, 8),
                 static_cast<uint32_t>(Int(args, argc, 9)), Real(args, argc, 10), self);
}

F(draw_skeleton_time) {
    Function_SetReal(result, -1);
    CSkeletonSprite* sprite = SkeletonSprite(Int(args, argc, 0));
    if (!sprite) return;
    ZKStringArg animation = ZKGetString(argc, args, 1), skin = ZKGetString(argc, args, 2);
    // Unlike draw_skeleton, argument 3 is passed as a real. No calling instance is given.
    sprite->DrawAtTime(OrNull(animation), OrNull(skin), Real(args, argc, 3), Real(args, argc, 4), Real(args, argc, 5),
                       Real(args, argc, 6), Real(args, argc, 7), Real(args, argc, 8),
                       static_cast<uint32_t>(Int(args, argc, 9)), Real(args, argc, 10));
}

F(draw_skeleton_instance) {
    Function_SetReal(result, -1);
    const int id = Int(args, argc, 0);
    // A missing instance or one without skeleton data prints to the debug console and returns -1
    // without an error report.
    CInstance* other = Instance_FindById(id);
    if (!other) {
        dbg_csol->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSkeletonInstance* sk = other->GetSkeleton();
    if (!sk) {
        dbg_csol->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // The skeleton sprite comes from the other instance's sprite_index, and that instance's own
    // skeleton state is what is drawn.
    CSkeletonSprite* sprite = SkeletonSprite(other->sprite_index);
    if (!sprite) return;
    ZKStringArg animation = ZKGetString(argc, args, 1), skin = ZKGetString(argc, args, 2);
    sprite->DrawInstance(sk, OrNull(animation), OrNull(skin), Real(args, argc, 3), Real(args, argc, 4),
                         Real(args, argc, 5), Real(args, argc, 6), Real(args, argc, 7), Real(args, argc, 8),
                         static_cast<uint32_t>(Int(args, argc, 9)), Real(args, argc, 10));
}

F(draw_skeleton_collision) {
    Function_SetReal(result, -1);
    CSkeletonSprite* sprite = SkeletonSprite(Int(args, argc, 0));
    if (!sprite) return;
    ZKStringArg animation = ZKGetString(argc, args, 1);
    // There is no skin argument, so every later argument sits one place earlier than in
    // draw_skeleton. Argument 2 is the frame, read as an integer.
    sprite->DrawCollision(OrNull(animation), static_cast<float>(Int(args, argc, 2)), Real(args, argc, 3),
                          Real(args, argc, 4), Real(args, argc, 5), Real(args, argc, 6), Real(args, argc, 7),
                          static_cast<uint32_t>(Int(args, argc, 8)));
}

// The three list built-ins: a skeleton sprite and an existing ds_list, else the error.
void ListInto(RValue& result, int argc, RValue* args, const char* notSkeleton, void (CSkeletonSprite::*list)(int)) {
    // The sprite is checked before the list, so a bad sprite reports only its own message. The
    // result is -1 on every path, including success.
    Function_SetReal(result, -1);
    CSkeletonSprite* sprite = SkeletonSprite(Int(args, argc, 0));
    if (!sprite) {
        Error_Report(notSkeleton, false);
        return;
    }
    const int index = Int(args, argc, 1);
    if (DS_FindList(index) == nullptr) {
        Error_Report("Data structure with index does not exist.", false);
        return;
    }
    (sprite->*list)(index);
}
F(skeleton_animation_list) {
    ListInto(result, argc, args, "skeleton_animation_list: Sprite is not a Skeleton", &CSkeletonSprite::ListAnimations);
}
F(skeleton_skin_list) {
    ListInto(result, argc, args, "skeleton_skin_list: Sprite is not a Skeleton", &CSkeletonSprite::ListSkins);
}
F(skeleton_slot_data) {
    ListInto(result, argc, args, "skeleton_slot_map: Sprite is not a Skeleton", &CSkeletonSprite::ListSlots);
}

F(skeleton_animation_get_frame) {
    CSkeletonInstance* sk = SkeletonOf(self);
    // The track is argument 0; the answer is -1 without a skeleton.
    Function_SetReal(result, sk ? sk->GetFrame(Int(args, argc, 0)) : -1);
}

F(skeleton_animation_set_frame) {
    Function_SetReal(result, 0);
    // The result is 0 whether or not a frame was set; the track is argument 0 and the frame
    // argument 1.
    if (CSkeletonInstance* sk = SkeletonOf(self)) sk->SetFrame(Int(args, argc, 0), Int(args, argc, 1));
}

F(skeleton_get_minmax) {
    float box[4] = {0, 0, 0, 0};
    CSkeletonInstance* sk = SkeletonOf(self);
    // A failing GetMinMax also zeroes the box, so the caller always gets four numbers.
    if (!sk || !sk->GetMinMax(box)) box[0] = box[1] = box[2] = box[3] = 0;
    // The floats are widened to double for the real-array result.
    const double values[4] = {box[0], box[1], box[2], box[3]};
    F_ReturnRealArray(result, 4, values);
}

F(skeleton_get_num_bounds) {
    CSkeletonInstance* sk = SkeletonOf(self);
    Function_SetReal(result, sk ? sk->GetBoundsCount() : 0);
}

// The polygon's point count, its attachment name, then its points as x, y pairs; a real 0 and an
// empty string when there is no such polygon.
F(skeleton_get_bounds) {
    CSkeletonInstance* sk = SkeletonOf(self);
    const int index = Int(args, argc, 0);
    const char* name = nullptr;
    int count = 0;
    // The first call passes no buffer and only learns the count and name. The second fills count *
    // 2 floats. A count of 3 yields 8 values: 3, the name, then x0, y0, x1, y1, x2, y2.
    if (sk && sk->GetBounds(index, &name, &count, nullptr) && count >= 0) {
        std::vector<float> points(static_cast<size_t>(count) * 2);
        sk->GetBounds(index, &name, &count, points.data());
        std::vector<MixedValue> values;
        values.reserve(points.size() + 2);
        values.push_back({static_cast<double>(count), nullptr});
        values.push_back({0, name ? name : ""});
        for (float p : points) values.push_back({p, nullptr});
        F_ReturnMixedArray(result, static_cast<int>(values.size()), values.data());
        return;
    }
    const MixedValue none[2] = {{0, nullptr}, {0, ""}};
    F_ReturnMixedArray(result, 2, none);
}

#undef F

#define E(name, argc) {#name, F_##name, argc}
// skeleton_animation_get_ext reuses F_skeleton_animation_get with a count of 1; that function
// picks the track from argc.
constexpr FunctionRow kEntries[] = {
    E(skeleton_animation_set, 1),
    E(skeleton_animation_get, 0),
    E(skeleton_animation_mix, 3),
    E(skeleton_animation_set_ext, 2),
    {"skeleton_animation_get_ext", F_skeleton_animation_get, 1},
    E(skeleton_animation_get_duration, 1),
    E(skeleton_animation_get_frames, 1),
    E(skeleton_animation_clear, 1),
    E(skeleton_skin_set, 2),
    E(skeleton_skin_get, 2),
    E(skeleton_attachment_set, 2),
    E(skeleton_attachment_get, 2),
    E(skeleton_attachment_create, 1),
    E(skeleton_collision_draw_set, 1),
    E(skeleton_bone_data_get, 2),
    E(skeleton_bone_data_set, 2),
    E(skeleton_bone_state_get, 2),
    E(skeleton_bone_state_set, 2),
    E(draw_skeleton, 11),
    E(draw_skeleton_time, 11),
    E(draw_skeleton_instance, 4),
    E(draw_skeleton_collision, 9),
    E(skeleton_animation_list, 2),
    E(skeleton_skin_list, 2),
    E(skeleton_slot_data, 2),
    E(skeleton_animation_get_frame, 1),
    E(skeleton_animation_set_frame, 2),
    E(skeleton_get_minmax, 0),
    E(skeleton_get_num_bounds, 0),
    E(skeleton_get_bounds, 1),
};
#undef E

}  // namespace

// Frames of skeleton animations count at the frame timer's rate with layers, else at the room's speed.
static int SkeletonGameSpeed() {
    if (g_General.layerMode) return static_cast<int>(g_FrameTimer.GetFPS());
    // Without a running room the speed is 30.
    return g_RunRoom != nullptr ? g_RunRoom->speed : 30;
}

// The animation update (58) and animation event (59) other events of an instance.
static void SkeletonEvent(CInstance* instance, int number) { Instance_PerformEvent(instance, instance, EVENT_OTHER, number); }

void Function_Graphics_AddSkeletons() {
    // After registering the rows, the two callbacks are handed to the skeleton code, which then
    // asks for the game speed and runs instance events through them.
    Function_AddRows(kEntries, 1);
    Skeleton_SetGameSpeedSource(SkeletonGameSpeed);
    Skeleton_SetEventPerformer(SkeletonEvent);
}
