// Motion grids: the table, cell edits, the search and its clean-up, and the outputs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Files/Run/CollisionTestSupport.h"
#include "Motion/Motion_Grid.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"

using namespace collisiontest;

namespace {

// Each test gets a fresh path that successful searches write into. ExpectClean checks that a
// search, whether it succeeds or fails, leaves every cell either free (0) or forbidden (-1).
class GridTest : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        path = Path_Insert(Path_New());
    }
    std::vector<std::pair<float, float>> Points() {
        std::vector<std::pair<float, float>> out;
        const CPath* p = Path_Find(path);
        for (int k = 0; k < p->controlCount; ++k) out.push_back({p->controlPoints[k].x, p->controlPoints[k].y});
        return out;
    }
    void ExpectClean(int grid) {
        const CGrid* g = MotionGrid_Find(grid);
        for (int h = 0; h < g->hcells; ++h)
            for (int v = 0; v < g->vcells; ++v) {
                const int c = MotionGrid_GetCell(grid, h, v);
                // Any other value would be a search mark left behind in a cell.
                ASSERT_TRUE(c == 0 || c == -1) << h << "," << v;
            }
    }
    int path = 0;
};

TEST_F(GridTest, CreateReusesTheLowestFreeSlotAndRefusesBadSizes) {
    // Slots are handed out in order and freed ones are reused lowest first. Destroying slot 1 does
    // not shrink the table, which stays 3 long.
    EXPECT_EQ(MotionGrid_Create(0, 0, 2, 2, 8, 8), 0);
    EXPECT_EQ(MotionGrid_Create(0, 0, 2, 2, 8, 8), 1);
    EXPECT_EQ(MotionGrid_Create(0, 0, 2, 2, 8, 8), 2);
    MotionGrid_Destroy(1);
    EXPECT_EQ(MotionGrid_Create(0, 0, 2, 2, 8, 8), 1);
    EXPECT_EQ(MotionGrid_TableLength(), 3);
    struct Bad {
        int hcells, vcells, cw, ch;
    };
    // Zero or negative counts and sizes are refused, as are counts whose cell total overflows 32
    // bits. 46341² is 2147488281, just past INT32_MAX, while 65536² is 2^32.
    for (const Bad& b : {Bad{0, 2, 8, 8}, Bad{2, -1, 8, 8}, Bad{2, 2, 0, 8}, Bad{2, 2, 8, -3}, Bad{65536, 65536, 1, 1},
                         Bad{46341, 46341, 1, 1}, Bad{INT32_MAX, 2, 1, 1}})
        EXPECT_EQ(MotionGrid_Create(0, 0, b.hcells, b.vcells, b.cw, b.ch), -1) << b.hcells << "x" << b.vcells;
    EXPECT_EQ(MotionGrid_TableLength(), 3);
    // Unknown grids and cells outside 0..hcells-1 read as -1, the same as forbidden.
    EXPECT_EQ(MotionGrid_GetCell(7, 0, 0), -1);
    EXPECT_EQ(MotionGrid_GetCell(0, 2, 0), -1);
}

TEST_F(GridTest, PathsRunThroughCellCentresBetweenTheExactEnds) {
    const int g = MotionGrid_Create(0, 0, 5, 1, 32, 32);
    // The ends 10 and 150 lie in cells 0 and 4 of 32-wide cells. The cells between contribute
    // their centres, 48, 80 and 112 at y 16, while the ends keep their exact coordinates.
    ASSERT_TRUE(MotionGrid_Path(g, path, 10, 10, 150, 10, false));
    EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{10, 10}, {48, 16}, {80, 16}, {112, 16}, {150, 10}}));
    // Start and goal share cell 0, so the path is just the two ends.
    ASSERT_TRUE(MotionGrid_Path(g, path, 3, 4, 20, 30, true));  // one cell
    EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{3, 4}, {20, 30}}));
    ExpectClean(g);
}

// A point a rounding step inside the far edge divides to the cell count itself; it belongs to the
// last column and row.
TEST_F(GridTest, PointsJustInsideTheFarEdgeAreInTheLastCell) {
    // The origin is -50, and 14 cells of 40 end at 510. For edge, (edge + 50) / 40 rounds to 14.0,
    // which must count as cell 13, not as outside the grid.
    const int g = MotionGrid_Create(-50, -50, 14, 14, 40, 40);  // far edges at 510
    const double edge = 509.99999999999994;
    ASSERT_LT(edge, 510.0);
    ASSERT_TRUE(MotionGrid_Path(g, path, edge, edge, 400, 490, false));
    // The stored start is 510 because the control points are float. Cell (12,13) has its centre at
    // -50 + 12×40 + 20 = 450 and -50 + 13×40 + 20 = 490. The goal (400,490) lies in that same
    // column range's neighbour, cell (11,13).
    EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{510, 510}, {450, 490}, {400, 490}}));
    ASSERT_TRUE(MotionGrid_Path(g, path, 400, 490, edge, edge, false));
    EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{400, 490}, {450, 490}, {510, 510}}));
    MotionGrid_AddCell(g, 13, 13);
    EXPECT_FALSE(MotionGrid_Path(g, path, edge, edge, 400, 490, false)) << "the last cell is forbidden";
    EXPECT_FALSE(MotionGrid_Path(g, path, 400, 490, edge, edge, false));
    ExpectClean(g);
}

TEST_F(GridTest, DiagonalsNeverCutAForbiddenCorner) {
    const int g = MotionGrid_Create(0, 0, 2, 2, 10, 10);
    MotionGrid_AddCell(g, 1, 0);
    // With (1,0) forbidden, the diagonal from (0,0) to (1,1) would cut its corner. The route goes
    // through (0,1) instead, whose centre is (5,15).
    ASSERT_TRUE(MotionGrid_Path(g, path, 5, 5, 15, 15, true));
    EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{5, 5}, {5, 15}, {15, 15}}));  // down, then right

    // The walk back meets a diagonal neighbour of the right distance beside a forbidden cell.
    const int w = MotionGrid_Create(0, 0, 5, 3, 10, 10);
    MotionGrid_AddCell(w, 0, 2);
    MotionGrid_AddCell(w, 2, 1);
    // The start is in cell (3,1) and the goal in (0,1), with (2,1) blocked. The last step, from
    // (1,0) to (0,1), is a diagonal whose side cells (0,0) and (1,1) are both free.
    ASSERT_TRUE(MotionGrid_Path(w, path, 35, 15, 5, 15, true));
    EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{35, 15}, {35, 5}, {25, 5}, {15, 5}, {5, 15}}));
    ExpectClean(w);
}

TEST_F(GridTest, RandomGridsGiveRoutesOfFreeAdjacentCellsAndStayClean) {
    // A fixed seed, so every run checks the same 200 grids.
    std::mt19937 rng(3);
    const int g = MotionGrid_Create(0, 0, 12, 9, 10, 10);
    for (int round = 0; round < 200; ++round) {
        MotionGrid_ClearAll(g);
        for (int k = 0; k < 30; ++k) MotionGrid_AddCell(g, rng() % 12, rng() % 9);
        const float sx = rng() % 120, sy = rng() % 90, gx = rng() % 120, gy = rng() % 90;
        if (!MotionGrid_Path(g, path, sx, sy, gx, gy, true)) {
            ExpectClean(g);
            continue;
        }
        const auto pts = Points();
        for (size_t k = 1; k < pts.size(); ++k) {
            // The origin is 0 and the cells are 10 wide, so truncating division gives each point's
            // cell. The random ends are never negative.
            const int h0 = static_cast<int>(pts[k - 1].first) / 10, v0 = static_cast<int>(pts[k - 1].second) / 10;
            const int h1 = static_cast<int>(pts[k].first) / 10, v1 = static_cast<int>(pts[k].second) / 10;
            ASSERT_LE(std::abs(h1 - h0), 1);
            ASSERT_LE(std::abs(v1 - v0), 1);
            // Every point after the start, the goal included, must lie in a free cell.
            ASSERT_EQ(MotionGrid_GetCell(g, h1, v1), 0);
            if (h1 != h0 && v1 != v0) {  // a diagonal: both side cells free
                ASSERT_EQ(MotionGrid_GetCell(g, h1, v0), 0);
                ASSERT_EQ(MotionGrid_GetCell(g, h0, v1), 0);
            }
        }
        ExpectClean(g);
    }
}

TEST_F(GridTest, FailedSearchesLeaveThePathAlone) {
    const int g = MotionGrid_Create(0, 0, 4, 1, 10, 10);
    ASSERT_TRUE(MotionGrid_Path(g, path, 5, 5, 35, 5, false));
    // Failed searches below must leave these points in place.
    const auto before = Points();
    MotionGrid_AddCell(g, 3, 0);
    EXPECT_FALSE(MotionGrid_Path(g, path, 5, 5, 35, 5, false));   // goal forbidden
    EXPECT_FALSE(MotionGrid_Path(g, path, -1, 5, 15, 5, false));  // start outside
    EXPECT_FALSE(MotionGrid_Path(g, path, 5, 5, 40, 5, false));   // goal outside
    MotionGrid_ClearCell(g, 3, 0);
    MotionGrid_AddCell(g, 2, 0);
    // Cell (2,0) cuts the one-row grid in two, so no route exists, even with diagonals allowed.
    EXPECT_FALSE(MotionGrid_Path(g, path, 5, 5, 35, 5, true));    // no route
    EXPECT_EQ(Points(), before);
    ExpectClean(g);
}

TEST_F(GridTest, RectanglesAndInstancesAreClippedAfterTruncatingDivisions) {
    const int g = MotionGrid_Create(100, 0, 4, 4, 10, 10);
    // The corners are normalised to x 112..125 and y 12..35. With origin 100 these give cells h
    // 1..2 and v 1..3.
    MotionGrid_AddRectangle(g, 125, 35, 112, 12);  // corners swapped
    for (int h = 0; h < 4; ++h)
        for (int v = 0; v < 4; ++v) EXPECT_EQ(MotionGrid_GetCell(g, h, v), (h >= 1 && h <= 2 && v >= 1) ? -1 : 0) << h << v;
    MotionGrid_ClearRectangle(g, 0, 0, 1000, 1000);
    Objects({Obj("thing")}, BoxSprite());
    // The box's left edge gives -2 and its right edge gives (95 - 100) / 10 = -0.5, which
    // truncates to 0. So column 0 is marked even though the box ends left of the grid, and rows
    // 0..1 are marked as asserted.
    CInstance* i = At(0, 80, 0);  // box 80..95: ends just left of the grid
    MotionGrid_AddInstances(g, i, false);
    EXPECT_EQ(MotionGrid_GetCell(g, 0, 0), -1);
    EXPECT_EQ(MotionGrid_GetCell(g, 0, 1), -1);
    EXPECT_EQ(MotionGrid_GetCell(g, 0, 2), 0);
    EXPECT_EQ(MotionGrid_GetCell(g, 1, 0), 0);
}

TEST_F(GridTest, CopyingIntoADsGridChecksBothGridsAndTheSize) {
    const int g = MotionGrid_Create(0, 0, 3, 2, 10, 10);
    MotionGrid_AddCell(g, 2, 1);
    std::vector<double> cells(6, 7.0);
    // Writes value at v×3 + h into the vector, so the grid's only forbidden cell, (2,1), lands at
    // index 5.
    MotionGridTarget target{3, 2, [](void* grid, int32_t h, int32_t v, double value) {
                                (*static_cast<std::vector<double>*>(grid))[static_cast<size_t>(v * 3 + h)] = value;
                            },
                            &cells};
    MotionGridTarget wrong = target;
    wrong.width = 2;
    auto reported = [] { return std::string(Error_LastText() ? Error_LastText() : ""); };
    // A target width of 2 against 3 columns is reported as a size mismatch, and nothing is
    // written.
    MotionGrid_ToDSGrid(g, &wrong);
    EXPECT_NE(reported().find("\nError, grid sizes do not match (mp_grid_to_ds_grid) \n"), std::string::npos) << reported();
    MotionGrid_ToDSGrid(g + 1, &target);
    EXPECT_NE(reported().find("\nInvalid source or destination grid\n"), std::string::npos) << reported();
    // A null target writes nothing, so every value stays 7.
    MotionGrid_ToDSGrid(g, nullptr);
    EXPECT_EQ(cells, std::vector<double>(6, 7.0));
    MotionGrid_ToDSGrid(g, &target);
    EXPECT_EQ(cells, (std::vector<double>{0, 0, 0, 0, 0, -1}));
}

}  // namespace
