// The instance rows of the built-in variable table (ids 0 to 84): each reads or writes self's record.
#include <cmath>

#include "Code/Code_Number.h"
#include "Code/Code_Variable.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Deferred.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Physics.h"
#include "Variable/Variable_Support.h"
#include "Variable/Variable_Values.h"

namespace {

// A single-precision field read as a number and written narrowed, nothing else.
#define ZK_FLOAT_FIELD(Name, field)                                          \
    bool GV_##Name(CInstance* self, int, RValue* result) {                   \
        Var_ResultReal(result, static_cast<double>(self->field));            \
        return true;                                                         \
    }                                                                        \
    bool SV_##Name(CInstance* self, int, RValue* value) {                    \
        self->field = Var_Narrow(Var_Number(value));                         \
        return true;                                                         \
    }

// A field read as a number whose setter calls an instance operation with the narrowed number.
#define ZK_FLOAT_CALL(Name, field, call)                                     \
    bool GV_##Name(CInstance* self, int, RValue* result) {                   \
        Var_ResultReal(result, static_cast<double>(self->field));            \
        return true;                                                         \
    }                                                                        \
    bool SV_##Name(CInstance* self, int, RValue* value) {                    \
        self->call(Var_Narrow(Var_Number(value)));                           \
        return true;                                                         \
    }

// Read-only getter: the expression is evaluated with self in scope and widened to double, and its
// rows are registered with a nullptr setter.
#define ZK_READ(Name, expr)                                                  \
    bool GV_##Name(CInstance* self, int, RValue* result) {                   \
        Var_ResultReal(result, static_cast<double>(expr));                   \
        return true;                                                         \
    }

// Each line expands to a GV_/SV_ pair named from its first argument; the ZK_FLOAT_CALL rows hand
// the narrowed value to an instance method instead of storing the field, so script assignments
// reach whatever else that method does.
ZK_FLOAT_FIELD(XPrevious, xprevious)
ZK_FLOAT_FIELD(YPrevious, yprevious)
ZK_FLOAT_FIELD(XStart, xstart)
ZK_FLOAT_FIELD(YStart, ystart)
ZK_FLOAT_CALL(HSpeed, hspeed, SetHSpeed)
ZK_FLOAT_CALL(VSpeed, vspeed, SetVSpeed)
ZK_FLOAT_CALL(Direction, direction, SetDirection)
ZK_FLOAT_CALL(Speed, speed, SetSpeed)
ZK_FLOAT_FIELD(Friction, friction)
ZK_FLOAT_FIELD(Gravity, gravity)
ZK_FLOAT_FIELD(GravityDirection, gravity_direction)
ZK_FLOAT_FIELD(ImageIndex, image_index)
ZK_FLOAT_CALL(ImageXScale, image_xscale, SetImageXScale)
ZK_FLOAT_CALL(ImageYScale, image_yscale, SetImageYScale)
ZK_FLOAT_CALL(ImageAngle, image_angle, SetImageAngle)
ZK_FLOAT_FIELD(ImageAlpha, image_alpha)
ZK_FLOAT_FIELD(ImageSpeed, image_speed)
ZK_FLOAT_CALL(PathPosition, path_position, SetPathPosition)
ZK_FLOAT_CALL(PathPositionPrevious, path_positionprevious, SetPathPositionPrevious)
ZK_FLOAT_CALL(PathSpeed, path_speed, SetPathSpeed)
ZK_FLOAT_FIELD(PathScale, path_scale)
ZK_FLOAT_FIELD(PathOrientation, path_orientation)
ZK_FLOAT_FIELD(TimelinePosition, timeline_position)
ZK_FLOAT_FIELD(TimelineSpeed, timeline_speed)
ZK_READ(ObjectIndex, self->object_index)
ZK_READ(Id, self->id)
ZK_READ(PathIndex, self->path_index)
ZK_READ(ImageNumber, self->GetImageNumber())

bool GV_X(CInstance* self, int, RValue* result) {
    // The float field is widened for reading; writes go through SetPosition rather than the field.
    Var_ResultReal(result, self->x);
    return true;
}
bool SV_X(CInstance* self, int, RValue* value) {
    // The unchanged y is passed back so SetPosition moves the instance only horizontally; SV_Y
    // mirrors this with x.
    self->SetPosition(Var_Narrow(Var_Number(value)), self->y);
    return true;
}
bool GV_Y(CInstance* self, int, RValue* result) {
    Var_ResultReal(result, self->y);
    return true;
}
bool SV_Y(CInstance* self, int, RValue* value) {
    self->SetPosition(self->x, Var_Narrow(Var_Number(value)));
    return true;
}

// Var_Slot folds any index outside 0 to kInstanceAlarmCount - 1, including kVarNoIndex, onto slot
// 0, so alarm[-1] and a bare alarm both read alarm[0].
bool GV_Alarm(CInstance* self, int index, RValue* result) {
    Var_ResultReal(result, self->GetAlarm(Var_Slot(index, kInstanceAlarmCount)));
    return true;
}
bool SV_Alarm(CInstance* self, int index, RValue* value) {
    // The value is narrowed to float, then rounded half to even, so 2.5 sets 2 and 3.5 sets 4; NaN
    // or an out-of-range number stores kVarIntegerIndefinite.
    self->SetAlarm(Var_Slot(index, kInstanceAlarmCount), Var_Round(Var_Narrow(Var_Number(value))));
    return true;
}

// Getters report 1 or 0. Setters use Var_FlagNarrowed, so any value that rounds to nonzero sets
// the flag: 0.5 rounds to 0 and clears, 0.6 sets, and -1 sets.
#define ZK_NARROWED_FLAG(Name, field)                                        \
    bool GV_##Name(CInstance* self, int, RValue* result) {                   \
        Var_ResultReal(result, self->field ? 1.0 : 0.0);                     \
        return true;                                                         \
    }                                                                        \
    bool SV_##Name(CInstance* self, int, RValue* value) {                    \
        self->field = Var_FlagNarrowed(Var_Number(value));                   \
        return true;                                                         \
    }
// Unlike the timeline flags further down, which use the rounded rule, -1 sets these three.
ZK_NARROWED_FLAG(Solid, solid)
ZK_NARROWED_FLAG(Visible, visible)
ZK_NARROWED_FLAG(Persistent, persistent)

bool GV_Depth(CInstance* self, int, RValue* result) {
    Var_ResultReal(result, self->depth);
    return true;
}
bool SV_Depth(CInstance* self, int, RValue* value) {
    // The comparison is made in single precision, so 10.00000001 narrows to 10.0f and counts as no
    // change.
    float depth = Var_Narrow(Var_Number(value));
    // An unchanged depth returns before the layer call and the queueing, so rewriting the same
    // depth each step costs nothing.
    if (depth == self->depth) return true;
    // The field is stored before Layer_InstanceDepthChanged runs, so the new depth is in place
    // during that call. AddUnique keeps the instance in DepthChangeList at most once, however many
    // depths are set before the list is used.
    self->depth = depth;
    Layer_InstanceDepthChanged(g_RunRoom, self);
    if (DepthChangeList) DepthChangeList->AddUnique(self);
    return true;
}

// The box is recomputed only when something changed it since it was last placed.
const CInstance* CleanBox(CInstance* self) {
    // Returning self lets the bbox getters read an edge straight off the call.
    if (self->bboxDirty) self->ComputeBoundingBox(true);
    return self;
}
// Every bbox read goes through CleanBox, so a read after anything set bboxDirty sees freshly
// computed edges instead of stale ones.
ZK_READ(BBoxLeft, CleanBox(self)->bbox_left)
ZK_READ(BBoxRight, CleanBox(self)->bbox_right)
ZK_READ(BBoxTop, CleanBox(self)->bbox_top)
ZK_READ(BBoxBottom, CleanBox(self)->bbox_bottom)

bool GV_SpriteIndex(CInstance* self, int, RValue* result) {
    Var_ResultReal(result, self->sprite_index);
    return true;
}
bool SV_SpriteIndex(CInstance* self, int, RValue* value) {
    // Converted with RValue_GetInt32 rather than Var_Round, then applied through SetSpriteIndex
    // rather than stored directly.
    self->SetSpriteIndex(RValue_GetInt32(value));
    return true;
}

bool GV_ImageSingle(CInstance* self, int, RValue* result) {
    // With image_index 3 and image_speed 0 this reads 3; any nonzero image_speed reads -1.
    Var_ResultReal(result, self->image_speed == 0 ? static_cast<double>(self->image_index) : -1.0);
    return true;
}
bool SV_ImageSingle(CInstance* self, int, RValue* value) {
    double d = Var_Number(value);
    // A negative value restarts animation at speed 1 and leaves the frame as it was. Any other
    // value freezes on that frame, so writing 2 sets image_index 2 and image_speed 0, and reading
    // back gives 2.
    if (d < 0) {
        self->image_speed = 1;
    } else {
        self->image_index = Var_Narrow(d);
        self->image_speed = 0;
    }
    return true;
}

// A sprite's integer measure times a scale, in double; 0 without the sprite.
double SpriteMeasure(const CInstance* self, int32_t CSprite::*measure, float scale) {
    // Sprite_Exists is checked first, so an index with no sprite yields 0 and never reaches
    // Sprite_Find.
    if (!Sprite_Exists(self->sprite_index)) return 0;
    const CSprite* s = Sprite_Find(self->sprite_index);
    // The integer passes through float before the multiply. For example, width 32 with
    // image_xscale -2 gives sprite_width -64, so a mirrored sprite reports a negative size.
    return static_cast<double>(static_cast<float>(s->*measure)) * static_cast<double>(scale);
}
// Each measure pairs with its own axis: width and x origin use image_xscale, while height and y
// origin use image_yscale.
ZK_READ(SpriteWidth, SpriteMeasure(self, &CSprite::width, self->image_xscale))
ZK_READ(SpriteHeight, SpriteMeasure(self, &CSprite::height, self->image_yscale))
ZK_READ(SpriteXOffset, SpriteMeasure(self, &CSprite::xorigin, self->image_xscale))
ZK_READ(SpriteYOffset, SpriteMeasure(self, &CSprite::yorigin, self->image_yscale))

// Scripts see colours as 0xBBGGRR; the record keeps red in bits 16-23.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

bool GV_ImageBlend(CInstance* self, int, RValue* result) {
    // Swapping bytes 0 and 2 is its own inverse, so one helper converts both ways while bits 8-15
    // and 24-31 pass through: script 0x123456 is stored as 0x563412.
    Var_ResultReal(result, SwapRedBlue(self->image_blend));
    return true;
}
bool SV_ImageBlend(CInstance* self, int, RValue* value) {
    // The number goes through Number_TruncInt64 and is then cast to uint32_t, which keeps only the
    // low 32 bits before the swap.
    self->image_blend = SwapRedBlue(static_cast<uint32_t>(Number_TruncInt64(Var_Number(value))));
    return true;
}

bool GV_MaskIndex(CInstance* self, int, RValue* result) {
    Var_ResultReal(result, self->mask_index);
    return true;
}
bool SV_MaskIndex(CInstance* self, int, RValue* value) {
    // Rounding is half to even after narrowing, so 1.5 gives mask 2 and 0.5 gives mask 0.
    self->SetMaskIndex(Var_Round(Var_Narrow(Var_Number(value))));
    return true;
}

bool GV_PathEndAction(CInstance* self, int, RValue* result) {
    Var_ResultReal(result, self->path_endaction);
    return true;
}
bool SV_PathEndAction(CInstance* self, int, RValue* value) {
    // This setter and the timeline_index setter only store the rounded field; no instance method
    // is called.
    self->path_endaction = Var_Round(Var_Narrow(Var_Number(value)));
    return true;
}
bool GV_TimelineIndex(CInstance* self, int, RValue* result) {
    Var_ResultReal(result, self->timeline_index);
    return true;
}
bool SV_TimelineIndex(CInstance* self, int, RValue* value) {
    self->timeline_index = Var_Round(Var_Narrow(Var_Number(value)));
    return true;
}

// Var_FlagRounded sets the flag only when the rounded value is 1 or more: 0.5 rounds to 0 and
// clears, 1.5 sets, and -1 clears.
#define ZK_ROUNDED_FLAG(Name, field)                                         \
    bool GV_##Name(CInstance* self, int, RValue* result) {                   \
        Var_ResultReal(result, self->field ? 1.0 : 0.0);                     \
        return true;                                                         \
    }                                                                        \
    bool SV_##Name(CInstance* self, int, RValue* value) {                    \
        self->field = Var_FlagRounded(Var_Number(value));                    \
        return true;                                                         \
    }
ZK_ROUNDED_FLAG(TimelineRunning, timeline_running)
ZK_ROUNDED_FLAG(TimelineLoop, timeline_loop)

bool GV_Layer(CInstance* self, int, RValue* result) {
    // This returns the stored id even when the current room has no such layer.
    Var_ResultReal(result, self->layerId);
    return true;
}
bool SV_Layer(CInstance* self, int, RValue* value) {
    // A layer that the current room does not have is kept as the id while the instance is on none.
    Layer_DetachInstance(g_RunRoom, self);
    // Detaching happens while layerId still names the old layer. The new id comes from
    // Number_TruncInt32, not Var_Round.
    self->layerId = Number_TruncInt32(Var_Number(value));
    if (CLayer* layer = Layer_Find(g_RunRoom, self->layerId)) AddInstanceToLayer(g_RunRoom, layer, self);
    return true;
}

#undef ZK_FLOAT_FIELD
#undef ZK_FLOAT_CALL
#undef ZK_READ
#undef ZK_NARROWED_FLAG
#undef ZK_ROUNDED_FLAG

}  // namespace

// The row counts match the ranges in the file comments: the 53 rows through event_data take ids 0
// to 52, the 28 physics rows take 53 to 80, and the last four take 81 to 84. Moving or inserting a
// call shifts every later row.
void Variable_BuiltIn_InitInstance() {
    Variable_BuiltIn_Add("x", GV_X, SV_X);
    Variable_BuiltIn_Add("y", GV_Y, SV_Y);
    Variable_BuiltIn_Add("xprevious", GV_XPrevious, SV_XPrevious);
    Variable_BuiltIn_Add("yprevious", GV_YPrevious, SV_YPrevious);
    Variable_BuiltIn_Add("xstart", GV_XStart, SV_XStart);
    Variable_BuiltIn_Add("ystart", GV_YStart, SV_YStart);
    Variable_BuiltIn_Add("hspeed", GV_HSpeed, SV_HSpeed);
    Variable_BuiltIn_Add("vspeed", GV_VSpeed, SV_VSpeed);
    Variable_BuiltIn_Add("direction", GV_Direction, SV_Direction);
    Variable_BuiltIn_Add("speed", GV_Speed, SV_Speed);
    Variable_BuiltIn_Add("friction", GV_Friction, SV_Friction);
    Variable_BuiltIn_Add("gravity", GV_Gravity, SV_Gravity);
    Variable_BuiltIn_Add("gravity_direction", GV_GravityDirection, SV_GravityDirection);
    // A nullptr setter makes the row read-only for scripts.
    Variable_BuiltIn_Add("object_index", GV_ObjectIndex, nullptr);
    Variable_BuiltIn_Add("id", GV_Id, nullptr);
    Variable_BuiltIn_Add("alarm", GV_Alarm, SV_Alarm);
    Variable_BuiltIn_Add("solid", GV_Solid, SV_Solid);
    Variable_BuiltIn_Add("visible", GV_Visible, SV_Visible);
    Variable_BuiltIn_Add("persistent", GV_Persistent, SV_Persistent);
    Variable_BuiltIn_Add("depth", GV_Depth, SV_Depth);
    Variable_BuiltIn_Add("bbox_left", GV_BBoxLeft, nullptr);
    Variable_BuiltIn_Add("bbox_right", GV_BBoxRight, nullptr);
    Variable_BuiltIn_Add("bbox_top", GV_BBoxTop, nullptr);
    Variable_BuiltIn_Add("bbox_bottom", GV_BBoxBottom, nullptr);
    Variable_BuiltIn_Add("sprite_index", GV_SpriteIndex, SV_SpriteIndex);
    Variable_BuiltIn_Add("image_index", GV_ImageIndex, SV_ImageIndex);
    Variable_BuiltIn_Add("image_single", GV_ImageSingle, SV_ImageSingle);
    Variable_BuiltIn_Add("image_number", GV_ImageNumber, nullptr);
    Variable_BuiltIn_Add("sprite_width", GV_SpriteWidth, nullptr);
    Variable_BuiltIn_Add("sprite_height", GV_SpriteHeight, nullptr);
    Variable_BuiltIn_Add("sprite_xoffset", GV_SpriteXOffset, nullptr);
    Variable_BuiltIn_Add("sprite_yoffset", GV_SpriteYOffset, nullptr);
    Variable_BuiltIn_Add("image_xscale", GV_ImageXScale, SV_ImageXScale);
    Variable_BuiltIn_Add("image_yscale", GV_ImageYScale, SV_ImageYScale);
    Variable_BuiltIn_Add("image_angle", GV_ImageAngle, SV_ImageAngle);
    Variable_BuiltIn_Add("image_alpha", GV_ImageAlpha, SV_ImageAlpha);
    Variable_BuiltIn_Add("image_blend", GV_ImageBlend, SV_ImageBlend);
    Variable_BuiltIn_Add("image_speed", GV_ImageSpeed, SV_ImageSpeed);
    Variable_BuiltIn_Add("mask_index", GV_MaskIndex, SV_MaskIndex);
    Variable_BuiltIn_Add("path_index", GV_PathIndex, nullptr);
    Variable_BuiltIn_Add("path_position", GV_PathPosition, SV_PathPosition);
    Variable_BuiltIn_Add("path_positionprevious", GV_PathPositionPrevious, SV_PathPositionPrevious);
    Variable_BuiltIn_Add("path_speed", GV_PathSpeed, SV_PathSpeed);
    Variable_BuiltIn_Add("path_scale", GV_PathScale, SV_PathScale);
    Variable_BuiltIn_Add("path_orientation", GV_PathOrientation, SV_PathOrientation);
    Variable_BuiltIn_Add("path_endaction", GV_PathEndAction, SV_PathEndAction);
    Variable_BuiltIn_Add("timeline_index", GV_TimelineIndex, SV_TimelineIndex);
    Variable_BuiltIn_Add("timeline_position", GV_TimelinePosition, SV_TimelinePosition);
    Variable_BuiltIn_Add("timeline_speed", GV_TimelineSpeed, SV_TimelineSpeed);
    Variable_BuiltIn_Add("timeline_running", GV_TimelineRunning, SV_TimelineRunning);
    Variable_BuiltIn_Add("timeline_loop", GV_TimelineLoop, SV_TimelineLoop);
    // These getters read global values and are declared in Variable_Values.h, but registering them
    // here puts their ids in the instance range.
    Variable_BuiltIn_Add("async_load", GV_AsyncLoad, nullptr);
    Variable_BuiltIn_Add("event_data", GV_EventData, nullptr);
    // The physics rows go exactly here, between event_data and display_aa, so their ids fall
    // inside the instance range.
    Variable_BuiltIn_InitPhysics();
    Variable_BuiltIn_Add("display_aa", GV_DisplayAA, nullptr);
    Variable_BuiltIn_Add("delta_time", GV_DeltaTime, nullptr);
    Variable_BuiltIn_Add("webgl_enabled", GV_WebGLEnabled, nullptr);
    Variable_BuiltIn_Add("layer", GV_Layer, SV_Layer);
}
