// The block, item and enemy palettes: icon buttons over slices of the level format's object type
// list (the names a section's "OBJECTS" map stores), so a palette never holds a second copy of them.
// The item and enemy palettes sort their slice into tabs on the title row; a tab click rebuilds the
// entries, an entry click hands its name to a new placement cursor and closes the window.
#include "editor_palettes/Palette.h"
#include "level/Level_Build.h"
#include "level/Level_Names.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

// A slice of the object type list: its first position and length.
struct Slice {
    int first, count;
};
// The blocks, the items and the enemies: the list's entries after the eight starts and goals.
constexpr Slice kBlocks{108, 38}, kItems{8, 100}, kEnemies{146, 161};

// One tab: its button's name and x on the title row, its entries (a run of the palette's slice; the
// icon frames follow the same positions), the window frame its rows need and the title.
struct Tab {
    const char* name;
    int x, first, count, frame;
    const char* title;
};
struct Tabbed {
    Slice slice;
    int icons;
    const Tab* tabs;
    int tabCount;
};

constexpr Tab kItemTabs[] = {
    {"MAIN", 229, 0, 31, 2, "ITEM"},
    {"PLATFORMS", 253, 31, 21, 1, "ITEM - PLATFORM"},
    {"DROWSK", 277, 52, 14, 0, "ITEM - DROWSK"},
    {"ANIMATED TILES", 301, 66, 15, 0, "ITEM - ANIMATED TILES"},
    {"NPC", 325, 81, 19, 1, "ITEM - NPC"},
};
constexpr Tab kEnemyTabs[] = {
    {"MAIN", 205, 0, 42, 2, "ENEMY"},
    {"CAVE", 229, 42, 31, 2, "ENEMY - CAVE"},
    {"DROWSK", 253, 73, 17, 1, "ENEMY - DROWSK"},
    {"CASTLE", 277, 90, 49, 3, "ENEMY - CASTLE"},
    {"PERSISTENT", 301, 139, 7, 0, "ENEMY - PERSISTENT"},
    {"BOSS", 325, 146, 15, 0, "ENEMY - BOSS"},
};

const Tabbed& Items() {
    static const Tabbed t{kItems, R::spr_editor_item_icons, kItemTabs, 5};
    return t;
}
const Tabbed& Enemies() {
    static const Tabbed t{kEnemies, R::spr_editor_enemy_icons, kEnemyTabs, 6};
    return t;
}

// The entry buttons of the slice's positions [first, first + count), at entry places 0, 1, ...
void AddEntries(CInstance* self, CInstance* other, Slice slice, int first, int count, int icons) {
    for (int i = 0; i < count; ++i)
        palette::AddButton(self, other, palette::EntryX(i), palette::EntryY(i),
                           level::ObjectTypeName(slice.first + first + i), icons, first + i);
}

// The note names an entry of the slice (exact bytes; a note that is no text names none).
bool Names(const kit::Value& note, Slice slice) {
    for (int i = 0; i < slice.count; ++i)
        if (kit::Eq(note, level::ObjectTypeName(slice.first + i))) return true;
    return false;
}

// Every click sounds; an entry's name becomes a cursor; anything else that is no tab closes.
void Pick(CInstance* self, CInstance* other, Slice slice, const Tabbed* tabbed) {
    kit::Call(B::audio_play_sound, self, other, R::snd_correct, 0, 0);
    const kit::Value note = kit::Get(self, V::note);
    if (tabbed) {
        for (int k = 0; k < tabbed->tabCount; ++k) {
            if (!kit::Eq(note, tabbed->tabs[k].name)) continue;
            palette::SwitchTab(self, other, k);
            return;
        }
    }
    if (Names(note, slice)) palette::HandOver(self, other, note);
    kit::Call(B::instance_destroy, self, other);
}

void CreateTabbed(CInstance* self, CInstance* other, const Tabbed& t) {
    kit::EventInherited(self, other);
    kit::Set(self, V::num_options, t.tabCount);
    kit::Set(self, V::tab, 0);
    for (int k = 0; k < t.tabCount; ++k)
        palette::AddButton(self, other, t.tabs[k].x, palette::kTabY, t.tabs[k].name, t.icons, t.tabs[k].first);
    kit::EventUser(self, other, 1);
}

// The tab shown: its frame, title and entries; a `tab` that is no tab's number shows nothing new.
void ShowTab(CInstance* self, CInstance* other, const Tabbed& t) {
    const kit::Value tab = kit::Get(self, V::tab);
    for (int k = 0; k < t.tabCount; ++k) {
        if (!tab.IsNumber() || !kit::Eq(tab, k)) continue;
        const Tab& row = t.tabs[k];
        kit::Set(self, V::image_index, row.frame);
        kit::Set(self, V::text, kit::Value(row.title));
        AddEntries(self, other, t.slice, row.first, row.count, t.icons);
        return;
    }
}

}  // namespace

void qvl_Object_obj_ewindow_block_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::image_index, 2);
    AddEntries(self, other, kBlocks, 0, kBlocks.count, R::spr_editor_block_icons);
}

void qvl_Object_obj_ewindow_block_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Pick(self, other, kBlocks, nullptr);
}

void qvl_Object_obj_ewindow_item_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CreateTabbed(self, other, Items());
}
void qvl_Object_obj_ewindow_item_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ShowTab(self, other, Items());
}
void qvl_Object_obj_ewindow_item_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Pick(self, other, kItems, &Items());
}

void qvl_Object_obj_ewindow_enemy_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CreateTabbed(self, other, Enemies());
}
void qvl_Object_obj_ewindow_enemy_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ShowTab(self, other, Enemies());
}
void qvl_Object_obj_ewindow_enemy_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Pick(self, other, kEnemies, &Enemies());
}
