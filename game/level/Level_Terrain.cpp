// Tiles of a section and the terrain under them: a tile entry becomes a room tile of bg_tiles and,
// for the front layer of the play room, the terrain objects its sheet cell's collision letter names.
#include <cmath>

#include "level/Level_Build.h"
#include "level/Level_CollisionMap.h"
#include "qvl_resources.h"

namespace {

// The letter of sheet cell (c, r) as a character position reads it: positions below the first
// read the first letter, positions past the last read nothing ('\0').
char CollisionLetter(double c, double r) {
    int pos = kit::ToInt(r * level::kSheetColumns + c + 1);
    if (pos < 1) pos = 1;
    if (pos > level::kSheetColumns * level::kSheetRows) return '\0';
    return level::kCollisionMap[pos - 1];
}

}  // namespace

// scr_gen_tile(key, value, depth): key "X,Y" is the room cell, value "C,R" the sheet cell.
RValue& qvl_Script_scr_gen_tile(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value key = level::Arg(argc, args, 0), value = level::Arg(argc, args, 1), depth = level::Arg(argc, args, 2);
    level::CellPos at, cell;
    // Files the game writes hold strings only; a number or a cell the readers refuse adds nothing.
    if (!level::EntryCell(key, &at) || !value.IsString() || !level::ReadSheetCell(value.Text(), &cell))
        return kit::Return(result, kit::Value(0));
    // The depth goes in as a number: a text depth still places its tile (and makes no terrain).
    kit::Call(B::tile_add, self, other, R::bg_tiles, cell.x * 16, cell.y * 16, 16, 16, at.x, at.y, depth.Real());
    // Terrain only for the front layer while the play room runs: the editor shows tiles alone.
    if (depth.IsNumber() && kit::Eq(depth, 9) && kit::Eq(kit::Get(self, V::room), R::rm_template))
        kit::CallScript(qvl_Script_scr_gen_collision, self, other, at.x, at.y, cell.x, cell.y);
    return kit::Return(result, kit::Value(0));
}

// scr_gen_collision(x, y, c, r): the terrain of sheet cell (c, r) at room position (x, y).
RValue& qvl_Script_scr_gen_collision(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value y = level::Arg(argc, args, 1);
    const double x = level::Arg(argc, args, 0).Real(), yy = y.Real();
    const double c = level::Arg(argc, args, 2).Real(), r = level::Arg(argc, args, 3).Real();
    // A position or cell that is not a finite number would reach integer conversions: nothing.
    if (!std::isfinite(x) || !std::isfinite(yy) || !std::isfinite(c) || !std::isfinite(r))
        return kit::Return(result, kit::Value(0));
    switch (CollisionLetter(c, r)) {
        case 'B':
            // The top row of the room holds a stop block (a kind of solid that the merge leaves alone).
            kit::Create(self, other, x, yy, y.IsNumber() && kit::Eq(y, 0) ? R::obj_stopblock : R::obj_solid);
            break;
        case 'C': kit::Create(self, other, x, yy, R::obj_solidtop); break;
        case 'D': kit::Create(self, other, x, yy, kit::Gt(c, 40) ? R::obj_climb : R::obj_climb_net); break;
        case 'E': kit::Create(self, other, x, yy, R::obj_swim); break;
        case 'F': kit::Create(self, other, x, yy, R::obj_slippery); break;
        case 'G':
            kit::Create(self, other, x, yy, R::obj_solid);
            kit::Create(self, other, x, yy - 16, R::obj_hurtsolid);
            break;
        case 'H':
            kit::Create(self, other, x, yy, R::obj_solid);
            kit::Create(self, other, x, yy, R::obj_hurtsolid);
            break;
        case 'I': kit::Create(self, other, x, yy, R::obj_slope_r); break;
        case 'J': kit::Create(self, other, x, yy, R::obj_slope_l); break;
        case 'K': kit::Create(self, other, x, yy, R::obj_slope_sr); break;
        case 'L': kit::Create(self, other, x, yy, R::obj_slope_sl); break;
        case 'M': kit::Create(self, other, x, yy, R::obj_islope_r); break;
        case 'N': kit::Create(self, other, x, yy, R::obj_islope_l); break;
        case 'O': kit::Create(self, other, x, yy, R::obj_islope_sr); break;
        case 'P': kit::Create(self, other, x, yy, R::obj_islope_sl); break;
        default: break;   // A (decoration) and cells past the sheet
    }
    return kit::Return(result, kit::Value(0));
}
