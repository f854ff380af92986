#include "Sprite/Sprite_Class.h"

CSprite::CSprite() { Reset(); }

CSprite::~CSprite() { Reset(); }

void CSprite::Reset() {
    FreeMasks();
    frameCount = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    width = height = 1;
    transparent = true;
    bboxMode = 0;
    precise = true;
    xorigin = yorigin = 0;
    name = nullptr;
    index = 0;
    kind = SPRITE_KIND_BITMAP;
    // The packed masks belong to the game data; a reset sprite no longer refers to them.
    packedMaskCount = 0;
    packedMasks = nullptr;
}
