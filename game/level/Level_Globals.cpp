// The game's run-wide state: the start values of the globals and the built-in lives, score and
// health. The carried item, the mount kept by shallihold, the level music, the fonts and the file
// library's handles are the controller's and stay as they are.
#include "kit/Kit.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"

RValue& qvl_Script_scr_init_globals(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    QVL_TRACE();
    kit::SetGlobal(V::coins, 0);
    kit::Set(self, V::lives, 5);
    kit::Set(self, V::score, 0);
    kit::Set(self, V::health, 3);
    kit::SetGlobal(V::vorlostart, 0);
    kit::SetGlobal(V::clear, 0);
    kit::SetGlobal(V::powerup, 1);
    kit::SetGlobal(V::checkpoint_x, -4);
    kit::SetGlobal(V::checkpoint_y, -4);
    kit::SetGlobal(V::checkpoint_section, kit::Value("MAIN"));
    kit::SetGlobal(V::post_section, kit::Value(""));
    kit::SetGlobal(V::postchange, -1);
    kit::SetGlobal(V::pallik, 0);
    kit::SetGlobal(V::ycolor, 0);
    kit::SetGlobal(V::died, 0);
    kit::SetGlobal(V::pswitch, 0);
    kit::SetGlobal(V::star, 0);
    kit::SetGlobal(V::onoffblock, 0);
    // The tree and the list are nobody's once their holders say none: they go first.
    level::DestroyLevelData(self, other);
    kit::SetGlobal(V::leveldata, -4);
    level::DestroyLevelList(self, other);
    kit::SetGlobal(V::level_list, -4);
    kit::SetGlobal(V::levelname, kit::Value(""));
    kit::SetGlobal(V::section, kit::Value("MAIN"));
    kit::SetGlobal(V::gamemode, 0);
    kit::SetGlobal(V::challenge, 0);
    kit::SetGlobal(V::challenge_count, 0);
    kit::SetGlobal(V::rememberview, 0, 0);
    kit::SetGlobal(V::rememberview, 0, 1);
    return kit::Return(result, kit::Value(0));
}
