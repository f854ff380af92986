#include "gamedata/Draw.h"
#include "gamedata/Looks.h"
#include "level/Level_CollisionMap.h"

namespace gamedata {

bool PaintScene(const BackgroundRec& b, Image& img) {
    img = draw::Blank(b.width, b.height);
    if (b.grid > 0) {
        // An overlay: lines only, so what lies under it shows through.
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                if (x % b.grid == 0 || y % b.grid == 0) img.At(x, y) = 0x80ffffffu;
        return true;
    }
    if (b.tileSheet) {
        // Each 16x16 cell painted by its collision letter so edited levels read without art.
        for (int r = 0; r < level::kSheetRows && r * 16 < img.height; ++r)
            for (int col = 0; col < level::kSheetColumns && col * 16 < img.width; ++col) {
                const char letter = level::kCollisionMap[r * level::kSheetColumns + col];
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) {
                        uint32_t px = 0x30808080u;  // decoration: faint
                        switch (letter) {
                            case 'B': px = 0xff8b5a2bu; break;                         // solid
                            case 'C': px = y < 4 ? 0xffd2b48cu : 0x40d2b48cu; break;  // one-way top band
                            case 'D': px = (x % 5 == 1 || y % 4 == 0) ? 0xff3a7d2cu : 0x203a7d2cu; break;  // ladder
                            case 'E': px = 0x803060ffu; break;                         // water
                            case 'F': px = 0xffb0e0ffu; break;                         // ice
                            case 'G': case 'H': px = (x + y) % 4 < 2 ? 0xffff2020u : 0xff8b5a2bu; break;  // hurting
                            case 'I': if (draw::InShape("slope_br", x, y, 16, 16)) px = 0xff8b5a2bu; break;
                            case 'J': if (draw::InShape("slope_bl", x, y, 16, 16)) px = 0xff8b5a2bu; break;
                            case 'K': if (y >= 8 && draw::InShape("slope_br", x, y - 8, 16, 8)) px = 0xff8b5a2bu; break;
                            case 'L': if (y >= 8 && draw::InShape("slope_bl", x, y - 8, 16, 8)) px = 0xff8b5a2bu; break;
                            case 'M': if (draw::InShape("slope_tr", x, y, 16, 16)) px = 0xff8b5a2bu; break;
                            case 'N': if (draw::InShape("slope_tl", x, y, 16, 16)) px = 0xff8b5a2bu; break;
                            case 'O': if (y < 8 && draw::InShape("slope_tr", x, y, 16, 8)) px = 0xff8b5a2bu; break;
                            case 'P': if (y < 8 && draw::InShape("slope_tl", x, y, 16, 8)) px = 0xff8b5a2bu; break;
                            default: break;
                        }
                        img.At(col * 16 + x, r * 16 + y) = px;
                    }
            }
        return true;
    }
    return false;
}

}  // namespace gamedata
