// The saved state of an instance inside a game save: 64 four-byte values in a fixed order, then the
// instance variables as stored values.
#include <initializer_list>

#include "Buffer/Buffer_Items.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_Array.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_StoredValue.h"
#include "Code/Code_VariableNames.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Services/Console.h"

namespace {

// The blend colour is the only field written through the typed item writer, as an unsigned 32-bit
// item; ReadState reads it back with the reader's unsigned call.
void Put(IBuffer* b, int type, double v) { Buffer_PutItem(b, type, v); }
void PutInt(IBuffer* b, int32_t v) { Buffer_PutInt(b, v); }
void PutBool(IBuffer* b, bool v) { Buffer_PutBool(b, v); }
void PutFloat(IBuffer* b, float v) { Buffer_PutFloat(b, v); }
using Reader = BufferItemReader;

// How many stored values the unread bytes can still hold (each takes at least its four-byte kind).
int32_t ValuesLeft(const IBuffer* b) {
    // A position past the used size gives a negative count, which is clamped to zero. For example,
    // 10 unread bytes can hold at most 2 values.
    int left = b->usedSize - b->position;
    return left > 0 ? left / 4 : 0;
}

}  // namespace

// The box is recomputed first when it is dirty, so the four box words hold the current extent.
// Every field is written in the exact order ReadState reads it, so adding or moving a field means
// changing both.
void CInstance::WriteState(IBuffer* b) {
    if (bboxDirty) ComputeBoundingBox(true);
    PutInt(b, id);
    PutBool(b, deactivated);
    PutInt(b, object_index);
    PutInt(b, sprite_index);
    PutFloat(b, image_index);
    PutFloat(b, image_speed);
    PutFloat(b, image_xscale);
    PutFloat(b, image_yscale);
    PutFloat(b, image_angle);
    PutFloat(b, image_alpha);
    Put(b, BUFFER_U32, image_blend);
    PutInt(b, mask_index);
    PutFloat(b, depth);
    PutBool(b, preciseCollision);
    // Thirteen floats; ReadState fills the same thirteen members through pointers in this same
    // order.
    for (float v : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravity_direction,
                    gravity, hspeed, vspeed})
        PutFloat(b, v);
    for (int32_t v : {bbox_left, bbox_right, bbox_top, bbox_bottom}) PutInt(b, v);
    PutBool(b, visible);
    PutBool(b, solid);
    PutBool(b, persistent);
    // One int per alarm element; the count comes from the array's size, so the reader and the
    // writer must agree on it.
    for (int32_t a : alarm) PutInt(b, a);
    PutBool(b, marked);
    PutInt(b, path_index);
    for (float v : {path_position, path_positionprevious, path_speed, path_scale, path_orientation}) PutFloat(b, v);
    PutInt(b, path_endaction);
    PutFloat(b, pathOriginX);
    PutFloat(b, pathOriginY);
    PutInt(b, timeline_index);
    PutFloat(b, timelinePositionPrevious);
    PutFloat(b, timeline_position);
    PutFloat(b, timeline_speed);
    PutBool(b, timeline_running);
    PutBool(b, timeline_loop);
    PutBool(b, wasOutside);
    PutInt(b, layerId);
    // With no variable slots, neither the count nor any value is written. ReadState skips the
    // block under the same test of its own slotCount.
    if (slotCount == 0) return;
    const int32_t n = VariableNames_InstanceCount();
    PutInt(b, n);
    for (int32_t i = 0; i < n; ++i) RValue_WriteToBuffer(SlotAt(i), b);
}

// Returns false when the data runs short or a stored value cannot be read. Fields assigned before
// the failure keep their new values.
bool CInstance::ReadState(IBuffer* b, bool joinObjectLists) {
    Reader r(b);
    id = r.Int();
    deactivated = r.Bool();
    const int32_t objectIndex = r.Int();
    // Checked before SetObjectIndex, so a header cut short never changes the object.
    if (!r.ok) return false;
    // The object's defaults are applied here and then overwritten by the stored fields.
    SetObjectIndex(objectIndex, joinObjectLists && !deactivated);
    sprite_index = r.Int();
    image_index = r.Float();
    image_speed = r.Float();
    image_xscale = r.Float();
    image_yscale = r.Float();
    image_angle = r.Float();
    image_alpha = r.Float();
    image_blend = r.Unsigned();
    mask_index = r.Int();
    depth = r.Float();
    preciseCollision = r.Bool();
    for (float* v : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed, &friction,
                     &gravity_direction, &gravity, &hspeed, &vspeed})
        *v = r.Float();
    for (int32_t* v : {&bbox_left, &bbox_right, &bbox_top, &bbox_bottom}) *v = r.Int();
    // Reported once, after all four box words are restored.
    Instance_NoteBoxChange(this);
    visible = r.Bool();
    solid = r.Bool();
    persistent = r.Bool();
    for (int32_t& a : alarm) a = r.Int();
    marked = r.Bool();
    if (marked) ++g_RoomPendingRemovals;  // the purge looks for it
    path_index = r.Int();
    for (float* v : {&path_position, &path_positionprevious, &path_speed, &path_scale, &path_orientation})
        *v = r.Float();
    path_endaction = r.Int();
    pathOriginX = r.Float();
    pathOriginY = r.Float();
    timeline_index = r.Int();
    timelinePositionPrevious = r.Float();
    timeline_position = r.Float();
    timeline_speed = r.Float();
    timeline_running = r.Bool();
    timeline_loop = r.Bool();
    wasOutside = r.Bool();
    layerId = r.Int();
    // A single check after the last fixed field covers every read above it.
    if (!r.ok) return false;
    if (slotCount == 0) return true;

    const int32_t n = r.Int();
    // A count the remaining bytes cannot hold is refused before anything is made for it.
    if (!r.ok || n < 0 || n > ValuesLeft(b)) return false;
    // A mismatch only warns. Loading goes on with the stored count.
    if (n != VariableNames_InstanceCount())
        dbg_output_csol->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    for (int32_t i = 0; i < n; ++i) {
        RValue value;
        value.flags = 0;
        // A failure here leaves the slots before `i` already replaced.
        if (!RValue_ReadFromBuffer(&value, b)) return false;
        RValue* slot = SlotAt(i);
        // The slot's old value is freed before it is overwritten.
        RValue_Free(slot);
        *slot = value;
        // An array read into the local `value` names that local as its owner. The owner is moved
        // to the slot, because `value` goes out of scope at the end of the iteration.
        if (RValue_Kind(slot) == VALUE_ARRAY && slot->pRefArray && slot->pRefArray->pOwner == &value)
            slot->pRefArray->pOwner = slot;
    }
    return true;
}
