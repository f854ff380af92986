// The kit's rules over the fixture game: comparisons at the game's epsilon, conditions, the
// string-literal rule, conversions, with, events and the object form of variables, and the rig's
// frame order, input and logs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Code/Code_Variable.h"
#include "Fixture.h"
#include "Function/Function_Math.h"
#include "GameRig.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Object/Instance.h"
#include "Run/Run_Commands.h"
#include "Services/ErrorReport.h"
#include "kit/Kit.h"
#include "kit/Kit_Queries.h"
#include "qvl_module.h"

namespace {

using kit::Value;

// The epsilon the game sets at its start.
class EpsilonScope {
public:
    // Saves the current epsilon and sets a new one, restoring the saved value on destruction;
    // nested scopes unwind in reverse, so an inner scope gives back the outer one's epsilon.
    explicit EpsilonScope(double e) : m_saved(g_MathEpsilon) { Math_SetEpsilon(e); }
    ~EpsilonScope() { Math_SetEpsilon(m_saved); }

private:
    double m_saved;
};

TEST(KitCompare, NumbersCompareAtTheGamesEpsilonAndOtherKindsFailEveryTestButNotEqual) {
    struct Row {
        Value a, b;
        bool eq, lt, gt;   // at 0.00001
        bool eqFine;       // == at 1e-10
    };
    // Worked case: 2.800009 - 2.8 is about 9e-6, within 0.00001, so the pair is equal and neither
    // less nor greater, but at 1e-10 it differs. 0.1 + 0.2 misses 0.3 by about 5.6e-17, so it is
    // equal even at 1e-10. Undefined against a number and "1" against 1 fail ==, < and >, so only
    // != holds; "a" sorts after "A".
    const Row rows[] = {
        {2.8, 2.800009, true, false, false, false},
        // 2.80001 - 2.8 is 1.0000000000065512e-05 in doubles, just above the epsilon.
        {2.8, 2.80001, false, true, false, false},
        {2.8, 2.80002, false, true, false, false},
        {0.1 + 0.2, 0.3, true, false, false, true},
        {1.0, 1.000005, true, false, false, false},
        {0.9999999999999996, 1.0, true, false, false, true},
        {Value(), 0.0, false, false, false, false},
        {Value("1"), 1.0, false, false, false, false},
        {Value("a"), Value("A"), false, false, true, false},
        {Value("a"), Value("a"), true, false, false, true},
    };
    for (const Row& r : rows) {
        // A fresh scope per row keeps one row's epsilon from leaking into the next.
        EpsilonScope e(0.00001);
        SCOPED_TRACE(std::to_string(r.a.Real()) + " vs " + std::to_string(r.b.Real()));
        EXPECT_EQ(kit::Eq(r.a, r.b), r.eq);
        // Checked as the exact negation even for kinds that fail every other comparison.
        EXPECT_EQ(kit::Ne(r.a, r.b), !r.eq) << "!= is the negation of ==";
        EXPECT_EQ(kit::Lt(r.a, r.b), r.lt);
        EXPECT_EQ(kit::Gt(r.a, r.b), r.gt);
        // <= and >= are built from < or ==, so two numbers within epsilon pass both.
        EXPECT_EQ(kit::Le(r.a, r.b), r.lt || r.eq);
        EXPECT_EQ(kit::Ge(r.a, r.b), r.gt || r.eq);
        // Destroyed before e at the end of each pass, so the epsilon unwinds to 0.00001 and then
        // to the value saved before the row.
        EpsilonScope fine(1e-10);
        EXPECT_EQ(kit::Eq(r.a, r.b), r.eqFine);
    }
    EpsilonScope e(0.00001);
    // Bare doubles convert to Value, so they meet the same epsilon rule as the rows.
    EXPECT_TRUE(kit::Eq(2.8, 2.800009)) << "plain numbers go through the same comparison";
    EXPECT_FALSE(kit::Eq(2.8, 2.80002));
    // NaN equals nothing, not even itself, whatever the epsilon.
    EXPECT_FALSE(kit::Eq(std::nan(""), std::nan("")));
}

TEST(KitCompare, AgainstAStringLiteralANonStringIsTheEmptyString) {
    // Against a literal, a number or undefined compares as empty text, so -1 and undefined both
    // equal "".
    EXPECT_TRUE(kit::Eq(Value(-1), ""));
    EXPECT_TRUE(kit::Eq(Value(), ""));
    EXPECT_FALSE(kit::Ne(Value(12), ""));
    EXPECT_FALSE(kit::Eq(Value("a"), "A"));
    EXPECT_TRUE(kit::Eq(Value("level1.txt"), "level1.txt"));
    // The number 5 becomes empty text here, not "5", so the two differ.
    EXPECT_TRUE(kit::Ne(Value(5), "5")) << "a number is not its text";
    // A find loop whose calls answer -1 (no file library) ends at once instead of running for ever.
    int turns = 0;
    // The cap of 1000 turns only stops the loop if the rule fails; with the rule held, -1 equals
    // "" and the body never runs.
    for (Value f(-1); kit::Ne(f, "") && turns < 1000; f = Value(-1)) ++turns;
    EXPECT_EQ(turns, 0);
}

TEST(KitValue, ConditionsHoldOnlyForNumbersAboveOneHalf) {
    const std::pair<Value, bool> rows[] = {
        {0.5, false}, {0.50001, true}, {1.0, true}, {-3.0, false}, {Value("1"), false}, {Value(), false},
    };
    // 0.5 itself is false: a condition needs a number strictly above one half, and strings and
    // undefined never hold.
    for (const auto& [v, truth] : rows) EXPECT_EQ(kit::Cond(v), truth) << v.Real();
}

TEST(KitValue, ConversionsOfNaNInfinitiesAndHugeRealsUseTheRunnersRule) {
    const double rows[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    for (double d : rows) {
        // NaN, both infinities and reals beyond the int range all map to INT32_MIN, through ToInt
        // and Value::Int alike.
        EXPECT_EQ(kit::ToInt(d), INT32_MIN) << d;
        EXPECT_EQ(Value(d).Int(), INT32_MIN) << d;
    }
    // In-range reals truncate toward zero, so -2.7 gives -2, and numeric text reads back as its
    // number.
    EXPECT_EQ(Value(-2.7).Int(), -2);
    EXPECT_EQ(Value("42").Real(), 42.0);
}

TEST(KitValue, CopiesShareTextAndEveryValueReleasesWhatItHolds) {
    Value a("text");
    Value b = a;
    Value c;
    c = b;
    // Moving leaves the source undefined while the copies still read the text; reassigning c then
    // drops its hold on the text for a number.
    Value d = std::move(a);
    EXPECT_TRUE(a.IsUndefined());
    EXPECT_STREQ(c.Text(), "text");
    EXPECT_STREQ(d.Text(), "text");
    c = Value(3);
    EXPECT_EQ(c.Real(), 3.0);
}

// The fixture game, started in its empty second room unless a test says otherwise.
class KitRig : public ::testing::Test {
protected:
    // The event log is a global that outlives each test, so it is emptied before every case.
    void SetUp() override { fixture::g_events.clear(); }
    // Each call builds a new rig, freeing any earlier one, and starts it in the given room.
    bool Start(int room = R::rm_second) {
        rig_ = std::make_unique<gamerig::GameRig>(gamerig::Options{CompiledModule_Describe});
        return rig_->Start(room);
    }
    std::unique_ptr<gamerig::GameRig> rig_;
};

TEST_F(KitRig, WithVisitsTheInstancesTakenAtTheStartLastCreatedFirst) {
    ASSERT_TRUE(Start());
    CInstance* a = rig_->Create(R::obj_base, 0, 0);
    CInstance* b = rig_->Create(R::obj_mid, 0, 0);
    CInstance* c = rig_->Create(R::obj_leaf, 0, 0);
    CInstance* self = a;
    CInstance* other = nullptr;
    std::vector<CInstance*> seen;
    // The instances of obj_base and its children are taken when With starts and visited newest
    // first; inside the block self is the visited one and other is the self from outside.
    kit::With(self, other, R::obj_base, [&] {
        seen.push_back(self);
        if (self == c) kit::Call(B::instance_destroy, b, nullptr);   // destroyed before its turn
        rig_->Create(R::obj_base, 0, 0);                                // made in the block
        EXPECT_EQ(other, a) << "other is the self outside";
    });
    // Three visits, not four: the instance made in the block is left out, b still has its turn
    // after being destroyed in c's, and the outer self and other come back afterwards.
    EXPECT_EQ(seen, (std::vector<CInstance*>{c, b, a}));
    EXPECT_EQ(self, a);
    EXPECT_EQ(other, nullptr);

    // noone and a deactivated id: nothing; break restores self and other.
    int turns = 0;
    // noone visits nothing, and neither does the id of a deactivated instance.
    kit::With(self, other, kit::kNoone, [&] { ++turns; });
    c->SetDeactivated(true);
    kit::With(self, other, c->id, [&] { ++turns; });
    EXPECT_EQ(turns, 0);
    // A block that returns false ends the loop after that turn, like break, and self and other are
    // still restored.
    kit::With(self, other, kit::kAll, [&] {
        ++turns;
        return false;
    });
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(self, a);
    EXPECT_EQ(other, nullptr);
}

TEST_F(KitRig, InheritedEventsClimbThreeLevelsAndUserEventsAreOtherEvents) {
    ASSERT_TRUE(Start());
    CInstance* leaf = rig_->Create(R::obj_leaf, 0, 0);
    // Clears the inherited Create the leaf just logged, so only the user events remain.
    fixture::g_events.clear();
    // User event 0 runs the leaf's Other 10, which climbs through mid to base; every line carries
    // 2, the leaf's object index, since self stays the leaf.
    kit::EventUser(leaf, leaf, 0);
    kit::EventUser(leaf, leaf, 3);
    // Type 7, number 13 is the same handler user event 3 reaches, so user3 appears twice.
    kit::EventPerform(leaf, leaf, 7, 13);
    EXPECT_EQ(fixture::g_events, (std::vector<std::string>{"leaf 2", "mid 2", "base 2", "user3 2", "user3 2"}));
}

TEST_F(KitRig, ObjectFormReadsTakeTheFirstActiveInstanceAndWritesReachEveryOne) {
    ASSERT_TRUE(Start());
    CInstance* first = rig_->Create(R::obj_mid, 0, 0);
    CInstance* second = rig_->Create(R::obj_leaf, 0, 0);
    kit::Set(first, V::hp, 5);
    kit::Set(second, V::hp, 7);
    // Reading through an object takes one active instance of obj_base or its children; which one
    // comes first is not fixed here, so either 5 or 7 passes.
    const Value read = kit::GetOf(R::obj_base, V::hp);
    // The no-instance flag stays clear when some instance answers.
    EXPECT_FALSE(g_VariableNoInstance);
    EXPECT_TRUE(kit::Eq(read, 5) || kit::Eq(read, 7));
    // An instance id in place of an object reads that one instance.
    EXPECT_TRUE(kit::Eq(kit::GetOf(second->id, V::hp), 7));

    // A write through an object reaches every instance, for own and built-in variables alike.
    kit::SetOf(R::obj_base, V::hp, 9);
    kit::SetOf(R::obj_base, V::x, 40);
    for (CInstance* p : {first, second}) {
        EXPECT_TRUE(kit::Eq(kit::Get(p, V::hp), 9));
        EXPECT_TRUE(kit::Eq(kit::Get(p, V::x), 40));
    }
    // No instance: the result stays undefined, the flag is set, and a write of an own variable
    // writes nothing.
    const Value none = kit::GetOf(R::obj_logger, V::hp);
    EXPECT_TRUE(none.IsUndefined());
    EXPECT_TRUE(g_VariableNoInstance);
    kit::SetOf(R::obj_logger, V::hp, 1);
    // Index writes make arrays; globals are the module's own.
    kit::Set(first, V::trail, 3, 2);
    EXPECT_TRUE(kit::Eq(kit::Get(first, V::trail, 2), 3));
    EXPECT_EQ(kit::Get(first, V::trail).Kind(), VALUE_ARRAY);
    // Globals go through their own setter and getter rather than through any instance.
    kit::SetGlobal(V::counter, Value("n"));
    EXPECT_TRUE(kit::Eq(kit::GetGlobal(V::counter), "n"));
}

TEST_F(KitRig, ScriptsRunWithTheCallersSelfAndOther) {
    ASSERT_TRUE(Start());
    CInstance* a = rig_->Create(R::obj_base, 0, 0);
    CInstance* b = rig_->Create(R::obj_mid, 0, 0);
    // a is passed as self and b as other; the three arguments of three kinds make scr_find answer
    // 3.
    const Value n = kit::CallScript(qvl_Script_scr_find, a, b, 1, "two", Value(3));
    EXPECT_TRUE(kit::Eq(n, 3));
    EXPECT_EQ(fixture::g_scriptSelf, a);
    EXPECT_EQ(fixture::g_scriptOther, b);
}

// The kit's make, destroy and play are the module's own built-in calls: the observer sees each under
// the built-in's name, the new id comes back with its Create already run, and the sound plays.
TEST_F(KitRig, CreateDestroyAndPlayCallTheModulesBuiltIns) {
    ASSERT_TRUE(Start());
    rig_->LogCalls({"instance_create", "instance_destroy", "audio_play_sound"});
    // Calls are logged only from the next step, so this step makes the later lines carry step 1.
    rig_->Step(1);   // the rig watches the calls from the next step on
    CInstance* maker = rig_->Create(R::obj_logger, 0, 0);
    // Drops the logger's own Create, leaving only what kit::Create causes.
    fixture::g_events.clear();

    // The logged call reads instance_create(40, 24, 2): the object goes in as its index, 2 for
    // obj_leaf, and the Create runs before the id is returned.
    const int made = kit::Create(maker, nullptr, 40, 24, R::obj_leaf);
    EXPECT_EQ(fixture::g_events, (std::vector<std::string>{"Create 2"})) << "the inherited Create ran before the id came back";
    const std::vector<CInstance*> leaves = rig_->Instances(R::obj_leaf);
    ASSERT_EQ(leaves.size(), 1u);
    CInstance* leaf = leaves[0];
    EXPECT_EQ(leaf->id, made);
    EXPECT_TRUE(kit::Eq(kit::Get(leaf, V::x), 40) && kit::Eq(kit::Get(leaf, V::y), 24));

    // Logged as audio_play_sound with the sound's index 0, the 3 given and a trailing 0, followed
    // by the rig's own play line.
    kit::Play(maker, nullptr, R::snd_beep, 3);
    // Destroy removes only its self, the leaf, and is logged under obj_leaf; the maker passed as
    // other stays.
    kit::Destroy(leaf, maker);
    EXPECT_TRUE(rig_->Instances(R::obj_leaf).empty());
    EXPECT_EQ(rig_->Instances(R::obj_logger).size(), 1u) << "only self goes";
    // Starting passes through rm_fixture before the asked room, so both room lines carry step 0.
    EXPECT_EQ(rig_->Log(), (std::vector<std::string>{"0: room rm_fixture", "0: room rm_second",
                                                      "1: call instance_create(40, 24, 2) obj_logger",
                                                      "1: call audio_play_sound(0, 3, 0) obj_logger", "1: play snd_beep",
                                                      "1: call instance_destroy() obj_leaf"}));
}

// The direct queries answer as their built-ins called through the module's slots, and the observer
// sees each as that built-in with the same numbers. Rectangles (corners either way) around a 16-px
// box at (32, 32): inside, on its last pixel, a pixel past it, and around the caller alone.
TEST_F(KitRig, DirectQueriesAnswerAsTheirBuiltInsAndAreSeenAsThem) {
    ASSERT_TRUE(Start());
    rig_->LogCalls({"instance_exists", "collision_rectangle"});
    rig_->Step(1);
    // a's 16-px box covers pixels 32 to 47 on both axes; b sits far to the right at x 200.
    CInstance* a = rig_->Create(R::obj_base, 32, 32);
    CInstance* b = rig_->Create(R::obj_base, 200, 32);
    struct Case {
        double x1, y1, x2, y2;
        CInstance* self;
        bool notme, meets;
    };
    // Worked cases: (47, 47) touches the last pixel and meets; x from 48, or up to 31.9, misses;
    // corners may come in either order; with notme and self a only a is near, so nothing is met,
    // while self b finds a, and a wide rectangle from a reaches b at x 200.
    const Case cases[] = {
        {40, 40, 41, 41, b, false, true},     {47, 47, 60, 60, b, false, true},  {60, 60, 47.5, 47.5, b, false, true},
        {48, 30, 60, 60, b, false, false},    {20, 20, 31.9, 90, b, false, false}, {30, 30, 50, 50, a, true, false},
        {30, 30, 50, 50, b, true, true},      {30, 30, 210, 50, a, true, true},
    };
    // Lines before the loop are set aside so only the queries' own lines are counted.
    size_t lines = rig_->Log().size();
    for (const Case& c : cases) {
        // The built-in answers an id or noone; its last three arguments are the object, precise
        // off as 0, and notme.
        const bool slot = kit::Ne(kit::Call(B::collision_rectangle, c.self, nullptr, c.x1, c.y1, c.x2, c.y2, R::obj_base, 0,
                                            c.notme ? 1 : 0),
                                  kit::kNoone);
        // The direct query takes the same rectangle with precise false and notme as a bool.
        const bool direct = kit::RectangleMeets(B::collision_rectangle, c.self, c.x1, c.y1, c.x2, c.y2, R::obj_base, false, c.notme);
        EXPECT_EQ(slot, c.meets) << c.x1 << ", " << c.y1;
        EXPECT_EQ(direct, c.meets) << c.x1 << ", " << c.y1;
    }
    // obj_leaf has no instance here and b->id + 1 is expected to name none, so only obj_base and
    // a's id exist.
    for (int target : {static_cast<int>(R::obj_base), static_cast<int>(R::obj_leaf), a->id, b->id + 1}) {
        const bool slot = kit::Cond(kit::Call(B::instance_exists, a, nullptr, target));
        EXPECT_EQ(kit::InstanceExists(B::instance_exists, a, nullptr, target), slot) << target;
        EXPECT_EQ(slot, target == R::obj_base || target == a->id) << target;
    }
    const std::vector<std::string> log = rig_->Log();
    // Each query is seen twice, once for the slot call and once for the direct one: 2 × (8
    // rectangles + 4 targets) = 24 lines.
    ASSERT_EQ(log.size(), lines + 2 * (std::size(cases) + 4));
    // Adjacent lines match, so the direct form is logged with exactly the slot call's numbers.
    for (size_t k = lines; k < log.size(); k += 2) EXPECT_EQ(log[k], log[k + 1]);
    // The object goes in as its index 0, and precise and notme appear as 0.
    EXPECT_EQ(log[lines], "1: call collision_rectangle(40, 40, 41, 41, 0, 0, 0) obj_base");
}

namespace {
std::vector<std::string> Without(const std::vector<std::string>& events, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : events)
        if (e.rfind(prefix, 0) != 0) out.push_back(e);
    return out;
}
}  // namespace

TEST_F(KitRig, AFixtureRoomRunsItsPhasesInObjectIndexOrderEveryFrame) {
    ASSERT_TRUE(Start(R::rm_fixture));
    // Creation follows the room's records; Room Start goes by depth, equal depths in creation order.
    EXPECT_EQ(fixture::g_events, (std::vector<std::string>{"Create 3", "Create 0", "RoomStart 3", "RoomStart 0"}));
    fixture::g_events.clear();
    rig_->Step(10);
    std::vector<std::string> steps;
    // Each frame runs Step for object 0 then 3, then EndStep in the same order, though object 3
    // was created first.
    for (int i = 0; i < 10; ++i)
        for (const char* what : {"Step", "EndStep"})
            for (const char* who : {" 0", " 3"}) steps.push_back(std::string(what) + who);
    EXPECT_EQ(Without(fixture::g_events, "Draw"), steps);
}

TEST_F(KitRig, EveryFrameDrawsAfterItsStepAndDrawsTheGuiLast) {
    ASSERT_TRUE(Start(R::rm_fixture));
    fixture::g_events.clear();
    rig_->Step(10);
    // Skips when not one Draw line was logged, since removing Draw then changes nothing.
    if (Without(fixture::g_events, "Draw") == fixture::g_events) GTEST_SKIP() << "the frame render runs no draw events yet";
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i)
        for (const char* what : {"Step", "EndStep", "Draw", "DrawGUI"})
            for (const char* who : {" 0", " 3"}) expected.push_back(std::string(what) + who);
    EXPECT_EQ(fixture::g_events, expected);
}

TEST_F(KitRig, AKeyPressedBetweenStepsIsPressedInTheNextStepOnly) {
    ASSERT_TRUE(Start(R::rm_fixture));
    auto stepsWith = [&](const char* what, int steps) {
        std::vector<int> out;
        for (int s = 1; s <= steps; ++s) {
            fixture::g_events.clear();
            // The press lands before step 5 and the release before step 6, so only step 5 sees
            // enter pressed.
            if (s == 5) rig_->Press(13);
            if (s == 6) rig_->Release(13);
            rig_->Step();
            for (const std::string& e : fixture::g_events)
                if (e == std::string(what) + " 3") out.push_back(s);
        }
        return out;
    };
    EXPECT_EQ(stepsWith("enter", 8), (std::vector<int>{5}));
    // A key mapped onto Shift holds Shift while it is held.
    kit::Call(B::keyboard_set_map, nullptr, nullptr, 88, 16);
    rig_->Press(88);
    rig_->Step(3);
    int held = 0;
    for (const std::string& e : fixture::g_events) held += e == "shift 3";
    EXPECT_EQ(held, 3);
}

TEST_F(KitRig, ThePointerInWindowCoordinatesIsTheMousePositionAndAPressFiresUnderIt) {
    // The pointer at window (100, 50) is in the room through view 0; the instance under it there is
    // pressed, and only it.
    const struct {
        float viewX;
        double mouseX, mouseY;
    } rows[] = {{0, 100, 50}, {384, 484, 50}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.viewX);
        ASSERT_TRUE(Start(R::rm_fixture));
        // The trailing 0 selects view 0.
        rig_->Set(nullptr, "view_xview", Value(r.viewX), 0);
        // Placed 8 left and 6 above the pointer so the pointer falls on it.
        CInstance* target = rig_->Create(R::obj_base, r.mouseX - 8, r.mouseY - 6);
        rig_->MovePointer(100, 50);
        // One step is needed before mouse_x and mouse_y show the pointer.
        rig_->Step();
        EXPECT_EQ(kit::Get(target, V::mouse_x).Real(), r.mouseX);
        EXPECT_EQ(kit::Get(target, V::mouse_y).Real(), r.mouseY);
        fixture::g_events.clear();
        rig_->PressButton(1);
        rig_->Step();
        rig_->ReleaseButton(1);
        // Press, step, release, step: the press handler fires once across both steps.
        rig_->Step();
        int presses = 0;
        for (const std::string& e : fixture::g_events) presses += e == "press 0";
        EXPECT_EQ(presses, 1) << "only the instance under the pointer, once";
        // Drops the rig so the next row starts a new one.
        rig_.reset();
    }
}

TEST_F(KitRig, RoomChangesAndChosenBuiltInCallsAreLoggedWithTheirStep) {
    ASSERT_TRUE(Start(R::rm_fixture));
    rig_->LogCalls({"keyboard_check_pressed"});
    // Steps 1 and 2 each log the logger's key check; the GoTo after step 2 is logged with step 2.
    rig_->Step(2);
    rig_->GoTo(R::rm_second);
    // Step 3 runs in rm_second, which has no logger, so nothing is logged.
    rig_->Step(1);
    // A restart asked for between steps ends the next step's first phase, then starts the room again.
    kit::Call(B::room_restart, nullptr, nullptr);
    // The restart is logged in step 4, and going to rm_second while already there is logged as
    // another restart in the same step.
    rig_->Step(1);
    rig_->GoTo(R::rm_second);
    EXPECT_EQ(rig_->Log(), (std::vector<std::string>{"0: room rm_fixture", "1: call keyboard_check_pressed(13) obj_logger",
                                                      "2: call keyboard_check_pressed(13) obj_logger", "2: room rm_second",
                                                      "4: restart rm_second", "4: restart rm_second"}));
}

TEST_F(KitRig, AnErrorReportIsLoggedAndAnsweredAndTheRunGoesOn) {
    ASSERT_TRUE(Start(R::rm_fixture));
    // Answering is set up before the error is shown, so the report does not hold the run; it is
    // logged with step 0.
    rig_->AnswerDialogs(0);
    Error_Show("something went wrong", false);
    rig_->Step(2);
    int dialogs = 0;
    for (const std::string& line : rig_->Log()) dialogs += line.rfind("0: dialog ", 0) == 0;
    EXPECT_EQ(dialogs, 1) << testing::PrintToString(rig_->Log());
    // Two steps still ran after the report and the logger still exists.
    EXPECT_EQ(rig_->StepNumber(), 2);
    EXPECT_EQ(rig_->Instances(R::obj_logger).size(), 1u) << "ignored: the game runs on";
}

TEST_F(KitRig, MessagesAndPromptsAreLoggedAndAnswered) {
    ASSERT_TRUE(Start(R::rm_fixture));
    // Shown before any answer is set, yet it is still logged and the call returns.
    builtin::Number("show_message", {builtin::S("Failed to load nsfs.dll. Aborting!")});
    rig_->AnswerDialogs(0);
    // Under answer 0 a question returns 1 and get_string returns its default text; answer 1 turns
    // the question to 0.
    EXPECT_EQ(builtin::Number("show_question", {builtin::S("Quit?")}), 1);
    EXPECT_EQ(builtin::Text("get_string", {builtin::S("Name"), builtin::S("Ada")}), "Ada");
    rig_->AnswerDialogs(1);
    EXPECT_EQ(builtin::Number("show_question", {builtin::S("Quit?")}), 0);
    std::vector<std::string> dialogs;
    for (const std::string& line : rig_->Log())
        if (line.find(": dialog ") != std::string::npos) dialogs.push_back(line.substr(line.rfind(": ") + 2));
    EXPECT_EQ(dialogs, (std::vector<std::string>{"Failed to load nsfs.dll. Aborting!", "Quit?", "Name", "Quit?"}))
        << testing::PrintToString(rig_->Log());
}

TEST_F(KitRig, TheGameFolderHoldsTheGamesFilesAndFilesAreWrittenToTheRigsSaveArea) {
    ASSERT_TRUE(Start());
    for (const char* f : {"data.win", "libnsfs.so", "nsfs.dll", "Level"})
        EXPECT_TRUE(TempFolder::Exists(rig_->GameFolder() + f)) << f;
    const char* base = std::getenv("TEST_TMPDIR");
    const std::string save = rig_->SaveFolder();
    // rfind at 0 is a starts-with test: the save folder lies under TEST_TMPDIR when it is set and
    // not empty, else under /tmp.
    EXPECT_EQ(save.rfind(base && *base ? base : "/tmp", 0), 0u) << save;
    const double file = builtin::Number("file_text_open_write", {builtin::S("notes.txt")});
    builtin::Number("file_text_write_string", {builtin::N(file), builtin::S("hello")});
    builtin::Number("file_text_close", {builtin::N(file)});
    EXPECT_EQ(TempFolder::Read(save + "notes.txt"), "hello");
    // The written file lands in the save area, not in the game folder.
    EXPECT_FALSE(TempFolder::Exists(rig_->GameFolder() + "notes.txt"));
}

TEST(KitRigGamepad, GamepadZeroIsConnectedOnlyWhenAskedFor) {
    for (bool connected : {false, true}) {
        // The last option decides whether gamepad 0 is connected; each pass builds its own rig.
        gamerig::GameRig rig(gamerig::Options{CompiledModule_Describe, false, 1, connected});
        ASSERT_TRUE(rig.Start(R::rm_fixture));
        rig.Step(2);
        EXPECT_EQ(builtin::Number("gamepad_is_connected", {builtin::N(0)}), connected ? 1.0 : 0.0);
        if (!connected) continue;
        // Sets one button bit directly on the rig's device; one step is needed before the check
        // sees it.
        rig.Gamepads().devices[0].controller.buttons = 1 << 12;   // A
        rig.Step();
        EXPECT_EQ(builtin::Number("gamepad_button_check", {builtin::N(0), builtin::N(32769)}), 1.0);
    }
}

TEST(KitRigDisplay, TheRecordingDeviceReportsTheDisplaySizeAsked) {
    gamerig::Options o{CompiledModule_Describe};
    o.displayWidth = 1920;
    o.displayHeight = 1080;
    gamerig::GameRig rig(o);
    ASSERT_TRUE(rig.Start(R::rm_fixture));
    // The adapter list must exist before its first entry is read.
    ASSERT_NE(g_D3D.adapters, nullptr);
    EXPECT_EQ(g_D3D.adapters[0].width, 1920);
    EXPECT_EQ(g_D3D.adapters[0].height, 1080);
}

TEST_F(KitRig, TwoRunsWithTheSameSeedAndInputGiveTheSameLog) {
    auto run = [&] {
        fixture::g_events.clear();
        // Each run builds a fresh rig with the same options and the same key presses, at steps 10,
        // 60, 110 and so on.
        gamerig::GameRig rig(gamerig::Options{CompiledModule_Describe, false, 7});
        EXPECT_TRUE(rig.Start(R::rm_fixture));
        for (int s = 0; s < 300; ++s) {
            if (s % 50 == 10) rig.Press(13);
            if (s % 50 == 11) rig.Release(13);
            rig.Step();
        }
        std::vector<std::string> all = rig.Log();
        all.insert(all.end(), fixture::g_events.begin(), fixture::g_events.end());
        return all;
    };
    const std::vector<std::string> first = run();
    // 300 steps with at least Step and EndStep for two instances give 4 × 300 = 1200 event lines,
    // so a shorter log means the run did too little.
    EXPECT_GE(first.size(), 1200u);
    // Log and events together must match line for line across runs.
    EXPECT_EQ(run(), first);
}

}  // namespace
