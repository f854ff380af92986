/*
 * Makes a sprite's item through scr_sprite_make_object and hands on only answers that are real
 * instance ids.
 */
#include "forms/ItemRelease.h"

#include "qvl_module.h"

int forms::ReleaseItem(CInstance* self, CInstance* other, double x, double y, const kit::Value& sprite) {
    const kit::Value made = kit::CallScript(qvl_Script_scr_sprite_make_object, self, other, x, y, sprite);
    if (!made.IsNumber() || made.Real() < kFirstInstanceId) return kit::kNoone;
    return made.Int();
}
