// A crawmel just after turning at a wall with its body folding back, a spike in its throw pose with
// the ball rising over it and a pelmunk going down its vine upside down, on the offscreen OpenGL
// device, kept as a picture in the artefacts. Each segment is drawn where its x says, pinned ones at
// head.x − offset × direct: its frame (mirrored by its facing) shows wherever nothing nearer the
// front covers it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "EditorShot.h"
#include "EnemyKit.h"
#include "GameArt.h"
#include "GameShot.h"

namespace ZK_UNITY_ID {

// An instance's frame as drawn at (x, y) with its origin, mirrored by its `direct`.
struct Stamp {
    gameart::Art art;
    int ox, oy, x, y, scale;
    static Stamp Of(gamerig::GameRig& rig, CInstance* i, int ox, int oy, double x, double y) {
        const int frame = static_cast<int>(rig.Num(i, "image_index")) % 4;
        return {gameart::SpriteArt(gameart::DataFile(), i->sprite_index, frame), ox, oy, static_cast<int>(x), static_cast<int>(y),
                rig.Num(i, "direct") < 0 ? -1 : 1};
    }
    // The frame's pixel that lands on (px, py), clear outside the frame. Mirrored, pixel column c
    // covers x − (c − ox) − 1: the frame turns about the origin's left edge.
    uint32_t At(int px, int py) const {
        const int c = scale > 0 ? ox + (px - x) : ox - 1 - (px - x), r = oy + (py - y);
        if (c < 0 || r < 0 || c >= art.width || r >= art.height) return 0;
        return art.pixels[static_cast<size_t>(r) * static_cast<size_t>(art.width) + static_cast<size_t>(c)];
    }
};

TEST(CrawlersPictureTest, FoldedCrawmelThrowingSpikeAndPelmunkUpsideDown) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows(13, std::string(24, '.'));
    rows[12] = std::string(24, '#');
    rows[10][4] = '#';  // the wall the crawmel turns at
    rows[11][4] = '#';
    rows[11][13] = 'c';
    for (int r = 5; r <= 10; ++r) rows[static_cast<size_t>(r)][22] = '|';
    rows[5][22] = 'u';
    rows[11][1] = 'P';
    const std::map<char, gamerig::Cell> cells = {{'c', {"CRAWMEL", "", "", ""}}, {'u', {"PURPLE PELMUNK", "", "", ""}}};
    ASSERT_NE(enemykit::BuildSection(rig, rows, cells), nullptr);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", 1);
    enemykit::PlaceView(rig, 0, 0);
    rig.Create(R::obj_vine, 352, 80);
    ASSERT_EQ(rig.Instances(R::obj_crawmel).size(), 1u);
    ASSERT_EQ(rig.Instances(R::obj_pelmunk).size(), 1u);
    CInstance* head = rig.Instances(R::obj_crawmel)[0];
    CInstance* pelmunk = rig.Instances(R::obj_pelmunk)[0];
    std::vector<CInstance*> segs;
    for (int i = 0; i < 4; ++i)
        for (CInstance* s : rig.Instances(R::obj_crawmel_body))
            if (s->id == static_cast<int>(rig.Num(head, "mybody", i))) segs.push_back(s);
    ASSERT_EQ(segs.size(), 4u);

    int steps = 0;
    while (rig.Num(head, "hspeed") <= 0 && steps < 400) {
        rig.Step();
        ++steps;
    }
    ASSERT_LT(steps, 400) << "turned at the wall";
    rig.Step(28);
    CInstance* spike = enemykit::Spawn(rig, R::obj_spike, 296, 176);
    rig.Set(spike, "alarm", -1, 10);
    rig.Set(spike, "alarm", 1, 0);
    rig.Step(10);
    for (CInstance* i : segs) rig.Set(i, "image_speed", 0);
    rig.Set(head, "image_speed", 0);
    rig.Set(pelmunk, "y", 120);
    rig.Set(pelmunk, "vspeed", 1.5);
    rig.Set(pelmunk, "direct", -1);
    rig.Step(2);
    ASSERT_EQ(rig.Num(pelmunk, "direct"), -1);
    ASSERT_EQ(spike->sprite_index, R::spr_spike_throw);
    ASSERT_EQ(rig.Instances(R::obj_spikeball).size(), 1u);
    EXPECT_LT(rig.Instances(R::obj_spikeball)[0]->y, spike->y - 4) << "the ball rises over the spike";

    const double hx = head->x, direct = rig.Num(head, "direct");
    ASSERT_EQ(direct, 1);
    int pinned = 0, turning = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (rig.Num(segs[i], "direct") == rig.Num(segs[i], "nextdirect")) {
            ++pinned;
            EXPECT_EQ(segs[i]->x, hx - rig.Num(segs[i], "offset") * direct) << i;
        } else {
            ++turning;
        }
    }
    EXPECT_GT(pinned, 0);
    EXPECT_GT(turning, 0) << "still folding";

    const editortest::Shot shot = editortest::Take();
    ASSERT_EQ(shot.w, 384);
    gameshot::KeepPicture(ZK_FAMILY_ARTEFACTS, "crawlers.png", shot.px, shot.w, shot.h);

    // The head covers everything of the crawmel, each segment the ones after it: where a nearer
    // part's frame is opaque, the segment behind does not show.
    std::vector<Stamp> front{Stamp::Of(rig, head, 8, 10, std::nearbyint(hx), head->y)};
    int shown = 0;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CInstance* s = segs[i];
        const Stamp me = Stamp::Of(rig, s, 6, 1, std::nearbyint(s->x), std::nearbyint(s->y));
        ASSERT_EQ(me.art.width, 13);
        ASSERT_EQ(me.art.height, 17);
        int compared = 0, fits = 0;
        for (int py = me.y - 1; py < me.y + 16; ++py)
            for (int px = me.x - 7; px <= me.x + 6; ++px) {
                const uint32_t art = me.At(px, py);
                if (art >> 24 != 0xFF) continue;
                bool covered = false;
                for (const Stamp& f : front) covered |= f.At(px, py) >> 24 != 0;
                if (covered) continue;
                ++compared;
                fits += gameart::Distance(shot.At(px, py), art) <= 2;
            }
        EXPECT_EQ(fits, compared) << "segment " << i << " at " << s->x;
        shown += compared;
        front.push_back(me);
    }
    EXPECT_GT(shown, 40) << "the segments show";
}

}  // namespace
