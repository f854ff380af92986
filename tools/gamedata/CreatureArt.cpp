// The looks of enemies, their parts, bosses and hazards: a sprite's name tells its family (the first
// rule whose word it contains, or whose name it is), the family's painter draws it in the family's
// colours, and a colour word in the name (red, blue, green, hyper ...) recolours it.
#include <string>

#include "gamedata/CreatureKit.h"
#include "gamedata/Looks.h"

namespace gamedata {

namespace {
using namespace creature;

// A rule ties a name test to the painter and base tones used when the test succeeds. PaintCreature
// scans kRules in order and takes the first match, so a longer word such as "quenna_egg" must come
// before "quenna". The last entry's empty word matches every name.
struct Rule {
    // A leading '=' switches Matches from a substring search to whole-name equality. "=spr_axe"
    // then matches only that exact name, not a longer name that contains it.
    const char* word;  // a word of the name; "=name" for the whole name
    // Called with the Job built from the sprite, the frame and the recoloured tones; it draws into
    // the image PaintCreature was given.
    Painter paint;
    // The family's default tones, which Recolour replaces when the name carries a colour word.
    Tones tones;
};

// Order matters: the specific words before the general ones they contain.
const Rule kRules[] = {
    // Masks and states
    {"mask", PaintMask, tone::kGrey},
    {"frozenenemy", PaintIce, tone::kIce},
    {"shellbump", PaintFlash, tone::kGhost},
    {"lavasplash", PaintRubble, tone::kLava},
    {"crumble", PaintRubble, tone::kBone},
    {"durglemole_dirt", PaintRubble, tone::kBrown},
    // Bosses
    {"trimbo", PaintCaster, tone::kGreen},
    {"havrel", PaintCaster, tone::kRed},
    {"lisquet", PaintCaster, tone::kBlue},
    {"nozek", PaintCaster, tone::kPurple},
    {"galk", PaintCaster, tone::kOrange},
    {"wobrin", PaintCaster, tone::kCyan},
    {"ambrisk", PaintCaster, tone::kGold},
    {"bossdoor", PaintBossDoor, tone::kStone},
    {"bridge", PaintBridge, tone::kBrown},
    {"=spr_axe", PaintAxe, tone::kGold},
    {"endboss", PaintOrb, tone::kPurple},
    {"malgrix_wheel", PaintWheel, tone::kStone},
    {"malgrix_platform", PaintPlatform, tone::kStone},
    {"malgrix_fire", PaintFire, tone::kFire},
    {"statue_fire", PaintFire, tone::kFire},
    {"grothmarfire", PaintFire, tone::kFire},
    {"grothmarstatue", PaintStatue, tone::kStone},
    {"grothmar", PaintBigBoss, tone::kGreen},
    {"vumbavumba", PaintBigBoss, tone::kOrange},
    {"quenna_egg", PaintEgg, tone::kGhost},
    {"quenna", PaintBigBoss, {palette::kPurple, palette::kPink, palette::kWhite}},
    {"vintrob", PaintBigBoss, tone::kGreen},
    {"=spr_malgrix", PaintBigBoss, tone::kRed},
    {"quazzel", PaintCaster, tone::kPurple},
    // Hazards and machinery
    {"diacannon", PaintCannon, tone::kStone},
    {"sidecannon", PaintCannon, tone::kStone},
    {"quadcannon", PaintCannon, tone::kStone},
    {"grinder", PaintBlade, tone::kGrey},
    {"giantspike", PaintGiantSpike, tone::kStone},
    {"=spr_chain", PaintChain, tone::kGrey},
    {"firemawgrit_fire", PaintFire, tone::kFire},
    {"mawgrit", PaintBiter, tone::kNight},
    {"krumpf", PaintCrusher, tone::kStone},
    {"krimpel", PaintCrusher, tone::kStone},
    {"torpedo", PaintLauncher, tone::kStone},
    {"flyingzenk", PaintPlatform, tone::kGreen},
    {"engine", PaintJet, tone::kFire},
    {"sauroflame", PaintJet, tone::kFire},
    {"lightning", PaintBolt, tone::kGold},
    // Shots
    {"=spr_hammer", PaintSpinner, tone::kGrey},
    {"=spr_boomerang", PaintSpinner, tone::kGold},
    {"=spr_wrench", PaintSpinner, tone::kGrey},
    {"bulletkrabbo", PaintBullet, tone::kNight},
    {"megakrabbo", PaintBullet, tone::kNight},
    {"magic", PaintMagic, tone::kPurple},
    {"spindral", PaintMagic, tone::kIce},
    {"nimbal_egg", PaintEgg, tone::kGhost},
    {"nimbal_ball", PaintEgg, tone::kRed},
    {"cannonbomb", PaintBomb, tone::kNight},
    {"bombguy", PaintBomb, tone::kNight},
    {"dulgam_bomb", PaintBomb, tone::kNight},
    {"fusko_hold", PaintBomb, tone::kNight},
    {"ball", PaintShot, tone::kNight},  // cannonballs, spiked, pollen and puffnik balls, ball and chain
    {"bubble2", PaintShot, tone::kIce},
    {"shard", PaintShot, tone::kBrown},
    {"fumbrelfire", PaintFire, tone::kFire},
    {"sumoflame", PaintFire, tone::kFire},
    {"firesnake", PaintFire, tone::kFire},
    // Ghosts and fliers
    {"sprook", PaintGhost, tone::kGhost},
    {"vizmark", PaintGhost, tone::kGhost},
    {"parachute", PaintParachute, tone::kBrown},
    {"orvippa", PaintWinged, tone::kRed},
    {"flintak", PaintWinged, tone::kPurple},
    {"murvo", PaintWinged, tone::kPurple},
    {"spark", PaintSpark, tone::kGold},
    {"scorchsun", PaintSun, tone::kFire},
    {"nimbal", PaintCloudRider, tone::kGreen},
    // Swimmers and lava dwellers
    {"finbo", PaintFish, tone::kRed},
    {"ripglornfish", PaintFish, tone::kPurple},
    {"gulmor", PaintFish, tone::kLava},
    {"tazhlipuffer", PaintPuffer, tone::kGold},
    {"squelm", PaintSquid, tone::kGhost},
    {"magmo", PaintLavaBubble, tone::kLava},
    // Plants
    {"morvash", PaintPipePlant, tone::kGreen},
    {"morvasg", PaintPipePlant, tone::kGreen},
    {"fumbrel", PaintFlower, tone::kRed},
    {"blossom", PaintFlower, tone::kOrange},
    {"snibble", PaintFlower, tone::kGreen},
    {"crawmel_flower", PaintFlower, tone::kGhost},
    {"stakko", PaintCactus, tone::kOlive},
    {"crawmel", PaintCaterpillar, tone::kGold},
    // Shelled
    {"krenno", PaintTurtle, tone::kGreen},
    {"fluvrek", PaintTurtle, tone::kGreen},
    {"=spr_ossik", PaintTurtle, tone::kBone},
    {"ossikbeetle", PaintBeetle, tone::kBone},
    {"shell", PaintShell, tone::kGreen},
    {"quenek_dead", PaintShell, tone::kRed},
    {"tolvicbeetle", PaintBeetle, tone::kBlue},
    {"quenek", PaintBeetle, tone::kRed},
    {"harnobbeetle", PaintBeetle, tone::kOlive},
    {"pelmunk", PaintBeetle, tone::kPurple},
    {"varnox", PaintBeetle, tone::kOrange},
    {"urchin", PaintUrchin, tone::kPurple},
    // Upright and heavy walkers
    {"hammerzenk", PaintUpright, tone::kGreen},
    {"firezenk", PaintUpright, tone::kRed},
    {"boomerangzenk", PaintUpright, tone::kBlue},
    {"bruntzenk", PaintUpright, tone::kOlive},
    {"sumozenk", PaintHeavy, tone::kGreen},
    {"chargingtunbar", PaintHeavy, tone::kOrange},
    {"_sq", PaintSquashed, tone::kBrown},
    {"saurotorch", PaintDino, tone::kRed},
    {"hushloguy", PaintMaskedWalker, tone::kRed},
    // Walkers: the family for any body on feet
    {"sauvro", PaintWalker, tone::kPurple},
    {"puffnik", PaintWalker, tone::kRed},
    {"zibbit", PaintWalker, tone::kGreen},
    {"flitzo", PaintWalker, tone::kOrange},
    {"glazzo", PaintWalker, tone::kIce},
    {"quillop", PaintWalker, tone::kOlive},
    {"=spr_spike", PaintWalker, tone::kGreen},
    {"spike_throw", PaintWalker, tone::kGreen},
    {"dulgam", PaintWalker, tone::kGreen},
    {"fusko", PaintWalker, tone::kNight},
    {"tinkrel", PaintWalker, tone::kGold},
    {"durglemole", PaintWalker, tone::kBrown},
    {"korrip", PaintWalker, tone::kBrown},
    {"", PaintWalker, tone::kBrown},
};

bool Matches(const std::string& name, const char* word) {
    // Comparing against word + 1 skips the '='. "=spr_chain" equals only spr_chain, so a longer
    // name containing it falls through to later rules.
    if (word[0] == '=') return name == word + 1;
    // Plain words match anywhere in the name. An empty word matches every name, since find("")
    // returns 0.
    return name.find(word) != std::string::npos;
}

// True when s ends in tail. The size check runs first, so the compare offset never goes below
// zero. Example: "spr_x_b" with "_b" has sizes 7 >= 2, compares from offset 5, and matches.
bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// A colour word in the name recolours the family: the kinds of one family differ by colour.
Tones Recolour(const std::string& name, const Tones& t) {
    // The tests run in order and the first hit decides, so a name holding both "_red" and "hyper"
    // comes out red. "spr_red" counts only at the very start (find == 0); "_red" counts anywhere.
    if (name.find("_red") != std::string::npos || name.find("spr_red") == 0) return tone::kRed;
    // "hyper" anywhere in the name gives the same blue tones as a blue word.
    if (name.find("hyper") != std::string::npos) return tone::kBlue;
    if (name.find("green") != std::string::npos) return tone::kGreen;
    // "_blue" may sit anywhere, but "_b" counts only as the final characters. A name with "_b" in
    // the middle keeps its family's tones unless another test hits.
    if (name.find("_blue") != std::string::npos || EndsWith(name, "_b")) return tone::kBlue;
    // A trailing "_g" means grey, not green; a spelled-out "green" was already caught two tests
    // above.
    if (EndsWith(name, "_g")) return tone::kGrey;
    // With no colour word, the rule's own tones stand.
    return t;
}
}  // namespace

// Finds the sprite's family by name, paints the given frame into img and returns true once a rule
// has painted.
bool PaintCreature(const SpriteRec& s, const LookInfo&, int frame, Image& img) {
    for (const Rule& r : kRules) {
        // Each rule is tried in array order against the sprite's name; a miss moves on to the
        // next, more general rule.
        if (!Matches(s.name, r.word)) continue;
        // The tones come from Recolour on the sprite's name, so a colour word overrides the rule's
        // default. For example, "sauvro" alone would draw purple, but a name containing "sauvro"
        // and "green" matches the same rule and draws with tone::kGreen.
        const Job job{s, frame, Recolour(s.name, r.tones)};
        r.paint(job, img);
        // Returning at the first match means no later, more general rule paints over this image.
        return true;
    }
    return false;
}

}  // namespace gamedata
