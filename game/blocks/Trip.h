#pragma once
// A trip to another section: how the player will arrive (0 door, 1 pipe, 2 warp note block, 3 vine),
// the section to build and the destination to arrive at, then the room starts again. Every sender
// calls this in one event; the room change comes when the event phase ends.
#include "kit/Kit.h"

namespace blocks {

enum TripKind { kByDoor = 0, kByPipe = 1, kByNoteBlock = 2, kByVine = 3 };

void SendTrip(CInstance* self, CInstance* other, int kind, const kit::Value& section, const kit::Value& destination);

}  // namespace blocks
