/*
 * Tests the path module: building paths point by point, straight and smoothed line generation,
 * length, time and position queries, edits and transforms, the index registry, loading a PATH
 * chunk from a writer-made file, and drawing onto a recording graphics device. TestPath wraps
 * Path_New and Path_Delete and copies the generated line points or the entered control points out
 * for comparison. LoadPaths writes a file holding a PATH chunk and a string pool and passes the
 * chunk's body to Path_Load. The PathDraw fixture opens a recording rig, begins a frame for each
 * test and reads back every draw call's vertices as position, depth and colour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Code_DataView.h"
#include "Files/Code/RunWideTest.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Draw.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "datafile/DataFileWriter.h"

namespace {

using Path = RunWideTest;

// A path owning its record, made from points (x, y, speed 100) with the given shape.
struct TestPath {
    // Closed defaults to false here, unlike Path_New, which starts closed; every point gets speed
    // 100.
    explicit TestPath(std::initializer_list<std::pair<float, float>> points, bool closed = false, int kind = 0,
                      int precision = 4) {
        p = Path_New();
        Path_SetClosed(p, closed);
        Path_SetKind(p, kind);
        Path_SetPrecision(p, precision);
        for (auto [x, y] : points) Path_AddPoint(p, x, y, 100);
    }
    ~TestPath() { Path_Delete(p); }
    // The generated points, which Path_GetPosition and the length work from, as opposed to
    // Control's entered points.
    std::vector<std::pair<float, float>> Line() const {
        std::vector<std::pair<float, float>> out;
        for (int i = 0; i < p->lineCount; ++i) out.emplace_back(p->linePoints[i].x, p->linePoints[i].y);
        return out;
    }
    std::vector<std::pair<float, float>> Control() const {
        std::vector<std::pair<float, float>> out;
        for (int i = 0; i < p->controlCount; ++i) out.emplace_back(p->controlPoints[i].x, p->controlPoints[i].y);
        return out;
    }
    // Owned by this wrapper and deleted in the destructor.
    CPath* p;
};

using Points = std::vector<std::pair<float, float>>;

TEST_F(Path, AClosedStraightPathReturnsToItsStart) {
    CPath* p = Path_New();
    EXPECT_TRUE(p->closed);
    Path_AddPoint(p, 0, 0, 100);
    Path_AddPoint(p, 100, 0, 100);
    // Closing adds a third line point back at the start, so the length is 100 out plus 100 back.
    EXPECT_EQ(p->lineCount, 3);
    EXPECT_FLOAT_EQ(Path_GetLength(p), 200);
    PathPoint q = Path_GetPosition(p, 0.25f);
    EXPECT_FLOAT_EQ(q.x, 50);
    EXPECT_FLOAT_EQ(q.y, 0);
    // 0.75 of 200 is 150, which is 50 along the return leg, so x is 50 again.
    q = Path_GetPosition(p, 0.75f);
    EXPECT_FLOAT_EQ(q.x, 50);
    EXPECT_EQ(Path_GetX(p, 1), 0.0f);
    Path_Delete(p);
}

TEST_F(Path, AnOpenPathInterpolatesSpeedAndTimesBySpeed) {
    CPath* p = Path_New();
    Path_SetClosed(p, false);
    Path_AddPoint(p, 0, 0, 100);
    Path_AddPoint(p, 100, 0, 50);
    EXPECT_FLOAT_EQ(Path_GetLength(p), 100);
    // The time matches length over the mean of the end speeds: 100 / ((100 + 50) / 2) = 133.33.
    EXPECT_NEAR(Path_GetTime(p), 133.33333, 1e-3);
    EXPECT_FLOAT_EQ(Path_GetSpeed(p, 0.5f), 75);
    // Positions outside 0..1 clamp to the ends.
    EXPECT_EQ(Path_GetX(p, -1), 0.0f);
    EXPECT_EQ(Path_GetX(p, 2), 100.0f);
    // Inserting at count appends; beyond it nothing happens.
    Path_InsertPoint(p, 2, 100, 100, 100);
    Path_InsertPoint(p, 4, 0, 0, 100);
    EXPECT_EQ(p->controlCount, 3);
    EXPECT_FLOAT_EQ(Path_GetLength(p), 200);
    // Control points are now (0,0), (100,0), (100,100); 0.75 of 200 is 150, which is 50 up the
    // second leg.
    EXPECT_FLOAT_EQ(Path_GetY(p, 0.75f), 50);
    // Both end speeds 0: the time has no end.
    Path_ChangePoint(p, 0, 0, 0, 0);
    Path_ChangePoint(p, 1, 100, 0, 0);
    // A stretch whose speeds are all 0 can never be crossed, so the time comes out infinite.
    EXPECT_TRUE(std::isinf(Path_GetTime(p)));
    Path_Delete(p);
}

TEST_F(Path, SmoothPathsSubdivideToThePrecision) {
    TestPath one({{0, 0}, {100, 0}, {100, 100}}, false, 1, 1);
    // The middle point is the quadratic curve through the leg midpoints (50,0) and (100,50) with
    // (100,0) as its control, at t = 0.5: x = 0.25*50 + 0.5*100 + 0.25*100 = 87.5, y = 0.25*50 =
    // 12.5. Open ends are kept as they are.
    EXPECT_EQ(one.Line(), (Points{{0, 0}, {87.5f, 12.5f}, {100, 100}}));
    TestPath none({{0, 0}, {100, 0}, {100, 100}}, false, 1, 0);
    EXPECT_EQ(none.Line(), (Points{{0, 0}, {100, 100}}));
    // Short legs stop the splitting before the depth runs out.
    TestPath tiny({{0, 0}, {4, 0}, {4, 4}}, false, 1, 8);
    // The same construction scaled down: 0.25*2 + 0.5*4 + 0.25*4 = 3.5.
    EXPECT_EQ(tiny.Line(), (Points{{0, 0}, {3.5f, 0.5f}, {4, 4}}));
    // Each level can double the points of a piece: 2^precision - 1 at most per control point.
    TestPath deep({{0, 0}, {1000, 0}, {1000, 1000}}, false, 1, 8);
    // Two kept ends plus 2^8 - 1 = 255 points for the one inner control point.
    EXPECT_EQ(deep.p->lineCount, 2 + 255);
    // Closed: every control point gets a piece and the curve closes on its first line point.
    TestPath ring({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true, 1, 1);
    // Each of the four corners gives one point by the same rule, and the first is repeated to
    // close the ring.
    EXPECT_EQ(ring.Line(), (Points{{87.5f, 12.5f}, {87.5f, 87.5f}, {12.5f, 87.5f}, {12.5f, 12.5f}, {87.5f, 12.5f}}));
    // Closed at precision 0 makes no points at all.
    TestPath flat({{0, 0}, {100, 0}, {100, 100}}, true, 1, 0);
    EXPECT_EQ(flat.p->lineCount, 0);
    EXPECT_EQ(Path_GetLength(flat.p), 0.0f);
    // Speeds are smoothed alike.
    CPath* s = Path_New();
    Path_SetClosed(s, false);
    Path_SetKind(s, 1);
    Path_SetPrecision(s, 1);
    Path_AddPoint(s, 0, 0, 0);
    Path_AddPoint(s, 100, 0, 100);
    Path_AddPoint(s, 100, 100, 200);
    // The speed is smoothed with the same weights: 0.25*50 + 0.5*100 + 0.25*150 = 100.
    EXPECT_FLOAT_EQ(s->linePoints[1].speed, 100);
    Path_Delete(s);
}

TEST_F(Path, SettersClampAndEditsOutsideTheRangeDoNothing) {
    TestPath t({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    struct {
        int in, precision, kind;
    } cases[] = {{12, 8, 0}, {-3, 0, 0}, {5, 5, 0}, {2, 2, 0}, {-1, 0, 0}, {1, 1, 1}, {0, 0, 0}};
    for (auto c : cases) {
        Path_SetPrecision(t.p, c.in);
        Path_SetKind(t.p, c.in);
        EXPECT_EQ(Path_GetPrecision(t.p), c.precision) << c.in;
        EXPECT_EQ(Path_GetKind(t.p), c.kind) << c.in;
    }
    // With four points, indices 4 and -1 are out of range, so these calls and the delete leave the
    // points as they were.
    Path_ChangePoint(t.p, 4, 1, 1, 1);
    Path_ChangePoint(t.p, -1, 1, 1, 1);
    Path_DeletePoint(t.p, 4);
    EXPECT_EQ(t.Control(), (Points{{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    Path_DeletePoint(t.p, 1);
    EXPECT_EQ(t.Control(), (Points{{0, 0}, {20, 0}, {30, 0}}));
    Path_ChangePoint(t.p, 2, 20, 40, 50);
    // The points are now (0,0), (20,0) and (20,40), giving legs of 20 and 40.
    EXPECT_FLOAT_EQ(Path_GetLength(t.p), 20 + 40);
    // An index past the end gives a point at x 0 with speed 1, not the path's default speed of
    // 100.
    PathPoint outside = Path_GetPoint(t.p, 3);
    EXPECT_EQ(outside.x, 0.0f);
    EXPECT_EQ(outside.speed, 1.0f);
    EXPECT_EQ(Path_GetPoint(t.p, 2).speed, 50.0f);
}

TEST_F(Path, AppendAssignAndReverse) {
    TestPath a({{0, 0}, {10, 0}});
    TestPath b({{10, 10}, {0, 10}}, true, 1, 2);
    Path_Append(a.p, b.p);
    EXPECT_EQ(a.Control(), (Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // a stays open and straight, so its length is the three legs of 10 each, even though b is
    // closed and smoothed.
    EXPECT_FLOAT_EQ(Path_GetLength(a.p), 30);
    Path_Append(a.p, nullptr);
    // Appending a path to itself doubles its four points to eight, the last being (0,10).
    Path_Append(a.p, a.p);   // onto itself: the points twice
    EXPECT_EQ(a.p->controlCount, 8);
    EXPECT_EQ(a.p->controlPoints[7].y, 10.0f);
    Path_Reverse(b.p);
    EXPECT_EQ(b.Control(), (Points{{0, 10}, {10, 10}}));
    Path_Assign(b.p, a.p);
    EXPECT_EQ(b.Control(), a.Control());
    // Assign copies the closed flag and kind along with the points, so b takes a's open, straight
    // shape.
    EXPECT_FALSE(Path_GetClosed(b.p));
    EXPECT_EQ(Path_GetKind(b.p), 0);
    EXPECT_EQ(Path_GetLength(b.p), Path_GetLength(a.p));
    TestPath four({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    Path_Reverse(four.p);
    EXPECT_EQ(four.Control(), (Points{{3, 0}, {2, 0}, {1, 0}, {0, 0}}));
}

TEST_F(Path, TransformsWorkAboutTheBoundingBoxCentre) {
    TestPath t({{0, 0}, {10, 0}});
    float cx, cy;
    Path_GetCentre(t.p, &cx, &cy);
    EXPECT_EQ(cx, 5.0f);
    EXPECT_EQ(cy, 0.0f);
    // The centre of the bounding box is (5,0), so the offsets (-5,0) and (5,0) turn into (0,5) and
    // (0,-5).
    Path_Rotate(t.p, 90);
    EXPECT_NEAR(t.p->controlPoints[0].x, 5, 1e-5);
    EXPECT_NEAR(t.p->controlPoints[0].y, 5, 1e-5);
    EXPECT_NEAR(t.p->controlPoints[1].x, 5, 1e-5);
    EXPECT_NEAR(t.p->controlPoints[1].y, -5, 1e-5);
    TestPath u({{0, 0}, {10, 20}, {4, 2}});
    Path_Mirror(u.p);
    // Mirroring maps x to 10 - x over the box from 0 to 10; flipping then maps y to 20 - y.
    EXPECT_EQ(u.Control(), (Points{{10, 0}, {0, 20}, {6, 2}}));
    Path_Flip(u.p);
    EXPECT_EQ(u.Control(), (Points{{10, 20}, {0, 0}, {6, 18}}));
    Path_Rescale(u.p, 2, 0.5f);
    // Scaling is about the centre (5,10): (10,20) has offsets (5,10), which become (10,5), so the
    // point moves to (15,15).
    EXPECT_EQ(u.Control(), (Points{{15, 15}, {-5, 5}, {7, 14}}));
    Path_Shift(u.p, 1, -1);
    EXPECT_EQ(u.Control(), (Points{{16, 14}, {-4, 4}, {8, 13}}));
    EXPECT_FLOAT_EQ(Path_GetX(u.p, 0), 16);   // line points follow
    TestPath empty({});
    // A path with no points reports its centre as (0,0).
    Path_GetCentre(empty.p, &cx, &cy);
    EXPECT_EQ(cx, 0.0f);
    EXPECT_EQ(cy, 0.0f);
}

TEST_F(Path, RegistryFindsByIndexAndAnEmptyPathIsAtTheOrigin) {
    CPath* p = Path_New();
    int index = Path_Insert(p);
    EXPECT_EQ(Path_Find(index), p);
    // Only the index that Path_Insert returned finds the path; the next index and -1 give null.
    EXPECT_EQ(Path_Find(index + 1), nullptr);
    EXPECT_EQ(Path_Find(-1), nullptr);
    PathPoint q = Path_GetPosition(p, 0.5f);
    EXPECT_EQ(q.x, 0.0f);
    // A path with no points sits at the origin and keeps the default speed of 100.
    EXPECT_EQ(q.speed, 100.0f);
    EXPECT_EQ(Path_GetLength(p), 0.0f);
}

// The PATH chunk of a writer file, loaded into the registry.
bool LoadPaths(std::vector<uint8_t>* file, const std::vector<zkdata::PathEntry>& paths) {
    zkdata::DataFileWriter w;
    w.PathChunk(paths);
    w.StringPoolChunk();
    *file = w.Finish();
    // The chunk has a tag, then a 32-bit length at +4, then its body from +8.
    auto at = zkdata::FindChunk(*file, "PATH");
    if (!at) return false;
    DataView v;
    v.base = file->data();
    v.size = file->size();
    uint32_t length = 0;
    v.U32(*at + 4, &length);
    return Path_Load(v, *at + 8, length);
}

TEST_F(Path, EntriesLoadWithTheirShapeAndAForgedPrecisionIsClamped) {
    std::vector<uint8_t> file;
    // The second entry is an empty slot: it still counts toward Path_GetCount but finds no path at
    // index 1.
    ASSERT_TRUE(LoadPaths(&file, {{"pth_line", 0, 0, 4, {{0, 0, 100}, {100, 0, 50}}},
                                  {"", 0, 0, 0, {}, false},
                                  {"pth_curve", 1, 0, 1, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}},
                                  {"pth_forged", 1, 1, 1000000, {{0, 0, 100}, {1000, 0, 100}, {1000, 1000, 100}}}}));
    ASSERT_EQ(Path_GetCount(), 4);
    CPath* line = Path_Find(Path_FindByName("pth_line"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(Path_GetClosed(line));
    EXPECT_NEAR(Path_GetTime(line), 133.333, 1e-3);
    EXPECT_EQ(Path_Find(1), nullptr);
    CPath* curve = Path_Find(2);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->lineCount, 3);
    EXPECT_FLOAT_EQ(curve->linePoints[1].x, 87.5f);
    CPath* forged = Path_Find(3);
    ASSERT_NE(forged, nullptr);
    EXPECT_EQ(Path_GetPrecision(forged), 8);
    // Closed with three control points, the path is limited by the clamped precision to at most
    // 255 points per control point, plus the closing one.
    EXPECT_LE(forged->lineCount, 3 * 255 + 1);
}

TEST_F(Path, DamagedEntriesAreRefused) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(LoadPaths(&file, {{"pth", 0, 0, 4, {{0, 0, 100}, {1, 1, 100}}}}));
    auto at = zkdata::FindChunk(file, "PATH");
    DataView v;
    v.base = file.data();
    v.size = file.size();
    uint32_t length = 0, record = 0;
    v.U32(*at + 4, &length);
    // The 32-bit value after the first one in the chunk body is read as the entry's offset; the
    // point count sits at +16 and 12-byte points start at +20.
    v.U32(*at + 12, &record);
    // A count that runs past the end of the block, then one far beyond it.
    for (uint32_t count : {uint32_t((file.size() - record - 20) / 12 + 1), 0x40000000u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> bad = file;
        std::memcpy(bad.data() + record + 16, &count, 4);
        v.base = bad.data();
        EXPECT_FALSE(Path_Load(v, *at + 8, length)) << count;
        CPath probe;
        Path_Construct(&probe);
        // A refused entry must leave the probe with no control points.
        EXPECT_FALSE(Path_ReadEntry(&probe, v, record));
        EXPECT_EQ(probe.controlCount, 0);
        Path_Clear(&probe);
    }
    // An entry whose header is cut off by the end of the block.
    CPath probe;
    Path_Construct(&probe);
    v.base = file.data();
    // Only 8 bytes are left before the end, which is too few for the entry's header.
    EXPECT_FALSE(Path_ReadEntry(&probe, v, file.size() - 8));
    Path_Clear(&probe);
}

// Drawing on the recording device: the strip's vertices in the current colour and depth.
class PathDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 64));
        // Each test draws inside one frame, which TearDown ends.
        ASSERT_TRUE(GR_D3D_BeginFrame());
        GR_Draw_SetColour(0x0000FF);
    }
    void TearDown() override { GR_D3D_EndFrame(false); }
    struct V {
        float x, y, z;
        uint32_t colour;
    };
    std::vector<V> Drawn() {
        // Batched vertices are flushed first so that the recording holds every draw made so far.
        GR_Draw_Flush();
        std::vector<V> out;
        gpu::RecordingDevice* d = r.Recording();
        for (size_t i = 0; i < d->drawCount(); ++i) {
            std::vector<uint8_t> b = d->drawVertices(i);
            for (size_t k = 0; k + sizeof(V) <= b.size(); k += sizeof(V)) {
                V v;
                std::memcpy(&v, b.data() + k, sizeof v);
                out.push_back(v);
            }
        }
        // The recorded calls are cleared so that the next Drawn returns only newer vertices.
        d->clearCalls();
        return out;
    }
    rig::EngineRig r{GR_Backend::Recording};
};

TEST_F(PathDraw, TheStripReachesTheEndOfThePath) {
    struct {
        float length;
        bool closed;
        std::vector<float> xs;   // vertex x positions (the paths lie on the x axis from 0)
    } cases[] = {
        {10, false, {0, 5, 10}},
        {1, false, {0, 1}},
        {4, true, {0, 8.0f / 3, 8.0f / 3, 0}},   // out and back: length 8, one segment more for closing
        {12, false, {0, 4, 8, 12}},
        {0, false, {}},
    };
    // The expected counts match max(1, floor(length / 4)) segments, with one more when the path is
    // closed; a length of 0 draws nothing.
    for (const auto& c : cases) {
        TestPath t({{0, 0}, {c.length, 0}}, c.closed);
        Path_Draw(t.p, 0, 0, true);
        std::vector<V> v = Drawn();
        ASSERT_EQ(v.size(), c.xs.size()) << c.length;
        for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i].x, c.xs[i], 1e-4) << c.length << " #" << i;
    }
    // Closed length 8 (a square of side 2): 4 vertices at 0, 1/3, 2/3 and 1 of the way round.
    TestPath sq({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true);
    Path_Draw(sq.p, 0, 0, true);
    std::vector<V> v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    // Vertex 1 lies 8/3 of the way round: 2 along the bottom, then 2/3 up the right side.
    EXPECT_NEAR(v[1].x, 2, 1e-4);
    EXPECT_NEAR(v[1].y, 2.0f / 3, 1e-4);
    EXPECT_NEAR(v[3].x, 0, 1e-4);
    EXPECT_NEAR(v[3].y, 0, 1e-4);
}

TEST_F(PathDraw, RelativeDrawingStartsAtThePositionInTheDrawColour) {
    TestPath t({{10, 10}, {18, 10}});
    // When the last argument is false, the path's start is placed at (100,50); when it is true,
    // (100,50) is added to the path's own coordinates, which gives (110,60).
    Path_Draw(t.p, 100, 50, false);
    std::vector<V> v = Drawn();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].x, 100);
    EXPECT_FLOAT_EQ(v[0].y, 50);
    EXPECT_FLOAT_EQ(v[2].x, 108);
    EXPECT_EQ(v[0].colour, GR_Draw_GetColourWord());
    EXPECT_EQ(v[0].z, GR_Draw_GetDepth());
    Path_Draw(t.p, 100, 50, true);
    v = Drawn();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].x, 110);
    EXPECT_FLOAT_EQ(v[0].y, 60);
}

TEST_F(PathDraw, ALongPathGoesOutInStripsTheBatchCanHold) {
    TestPath t({{0, 0}, {400000, 0}});   // 100,000 segments
    Path_Draw(t.p, 0, 0, true);
    std::vector<V> v = Drawn();
    // 100,000 segments need 100,001 vertices, plus the one vertex that the second strip repeats.
    ASSERT_EQ(v.size(), 100001u + 1u);   // the second strip repeats the first one's last vertex
    EXPECT_FLOAT_EQ(v.back().x, 400000);
    // The first strip ends at vertex 65535, and the second starts again from that position.
    EXPECT_FLOAT_EQ(v[65535].x, v[65536].x);
}

}  // namespace
