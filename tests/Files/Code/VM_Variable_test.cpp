// push.v, pop.v and pop.i over the scopes, and with blocks in bytecode.
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Code/Code_StackPool.h"
#include "Code/Code_Support.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Handlers.h"
#include "Debug/Debug_VM.h"
#include "Files/Code/VmTestSupport.h"

#include <random>

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

std::vector<CInstance*> g_seen;
void Visit(RValue& r, CInstance* self, CInstance*, int, RValue*) {
    g_seen.push_back(self);
    r = RValue_MakeReal(0);
}

// What a run gives, compared across the loops: its report, its result's kind and bits, and the slots
// it leaves.
struct Outcome {
    std::string error;
    uint32_t kind = 0;
    uint64_t bits = 0;
    std::vector<uint64_t> state;
};

// Runs compared across the loops: what a run gives and the slots it leaves on self and the globals.
class VmOutcomes : public VmTest {
protected:
    // The bits a number, int32, int64 or bool holds (an int32 fills half the payload).
    static uint64_t NumberBits(const RValue* v) {
        uint32_t k = RValue_Kind(v);
        if (k == VALUE_INT32) return static_cast<uint32_t>(v->v32);
        return k == VALUE_REAL || k == VALUE_INT64 || k == VALUE_BOOL ? v->v64 : 0;
    }
    Outcome RunOnce(CCode* c, std::vector<RValue>& args, const std::vector<int>& ids, CInstance* self) {
        Outcome o;
        RValue r = RValue_MakeReal(-1);
        o.error = varstest::FatalMessageOf([&] { r = Run(c, args, self); });
        o.kind = RValue_Kind(&r);
        o.bits = NumberBits(&r);
        RValue_Free(&r);
        for (int id : ids) {
            for (RValue* s : {self->GetSlot(id - 100000), VM_GlobalSlot(id)}) {
                o.state.push_back(s ? (uint64_t{s->flags} << 32 | s->kind) : 99);
                o.state.push_back(s ? NumberBits(s) : 0);
            }
        }
        return o;
    }
    // Patches a break word over the start of one instruction of the code, picked by `rng`; answers
    // its place.
    static int PatchABreakWord(CCode* c, std::mt19937& rng) {
        auto* code = const_cast<uint8_t*>(c->m_pVM->m_pCode);
        std::vector<int> starts;
        for (int pc = 0; pc < c->m_pVM->m_size; pc += 4 + static_cast<int>(VM_FetchOperandSize(VM_Load<uint32_t>(code + pc))))
            starts.push_back(pc);
        Debug_VMInit();
        int at = starts[rng() % starts.size()];
        Debug_SetBreakpoint(code + at, nullptr, 0);
        return at;
    }
    static void ExpectAlike(const Outcome& plain, const Outcome& debugger, const Outcome& patched) {
        for (const Outcome* o : {&debugger, &patched}) {
            SCOPED_TRACE(o == &patched ? "under a break word" : "in the debugger's loop");
            EXPECT_EQ(plain.error, o->error);
            EXPECT_EQ(plain.kind, o->kind);
            EXPECT_EQ(plain.bits, o->bits);
            EXPECT_EQ(plain.state, o->state);
        }
    }
};

class VmVars : public VmOutcomes {
protected:
    void SetUp() override {
        VmTest::SetUp();
        g_seen.clear();
        visit = Function_Add("vm_visit", Visit, 0, 0) - 1;
        a = Object(0, "obj_a");
        Object(5, "obj_e");
        i1 = Make(100001, 0);
        i2 = Make(100002, 0);
        GlobalObject_Create(4);
    }
    CCode* Prog(const std::string& text) {
        GlobalObject_Create(4);
        return Direct(text);
    }
    std::string Text(const std::string& t) {
        std::string out = t;
        for (size_t p; (p = out.find("VISIT")) != std::string::npos;) out.replace(p, 5, "call.i " + std::to_string(visit) + " 0\npopz.v");
        return out;
    }
    CObject* a = nullptr;
    CInstance* i1 = nullptr;
    CInstance* i2 = nullptr;
    int visit = -1;

    Outcome RunOnce(CCode* c, std::vector<RValue>& args, const std::vector<int>& ids) {
        return VmOutcomes::RunOnce(c, args, ids, i1);
    }
    // Runs the program in the fast loop, in the debugger's plain loop, and in the fast loop with a
    // break word patched over one instruction; the results, errors and the self and global slots of
    // `ids` agree bit for bit. Answers whether the fast loop's run ended at an error.
    bool RunsAlike(const std::string& text, std::mt19937& rng, std::vector<RValue>& args, const std::vector<int>& ids,
                   int locals) {
        SCOPED_TRACE(text);
        Outcome plain[2];
        for (bool attached : {false, true}) {
            Debug_VMSetAttached(attached);
            GlobalObject_Create(4);
            plain[attached] = RunOnce(Direct(text, locals), args, ids);
        }
        Debug_VMSetAttached(false);
        // The same code with a break word over one instruction after its table was built.
        GlobalObject_Create(4);
        CCode* c = Direct(text, locals);
        RunOnce(c, args, ids);
        SCOPED_TRACE("break word at " + std::to_string(PatchABreakWord(c, rng)));
        Outcome patched = RunOnce(c, args, ids);
        Debug_RemoveBreakpoints();
        ExpectAlike(plain[0], plain[1], patched);
        return !plain[0].error.empty();
    }
};

TEST_F(VmVars, EachScopeReadsWhatItsStoreWrote) {
    struct Case {
        const char* store;
        const char* read;
    } cases[] = {
        {"self 100000", "self 100000"},
        {"other 100000", "other 100000"},
        {"global 100001", "global 100001"},
        {"local 100002", "local 100002"},
        {"localself 100000", "self 100000"},
        {"builtin 100000", "self 100000"},
        {"2 100000 inst", "2 100000 inst"},
        {"0 100000", "0 100000"},
        {"chain 100003", "global 100003"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.store);
        CCode* c = Prog(std::string("push.i.e 42\nconv.i.v\npop.v.v ") + k.store + "\npush.v " + k.read + "\nret.v");
        RValue r = Run(c, {}, i1, i2);
        EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
        EXPECT_EQ(r.val, 42.0);
    }
}

TEST_F(VmVars, ScopesReadAndWriteTheirTargets) {
    CCode* c = Prog("push.i.e 7\nconv.i.v\npop.v.v 0 100000\npush.i.e 9\nconv.i.v\npop.v.v other 100000\n"
                    "push.v self 100000\nret.v");
    EXPECT_EQ(RunNumber(c, {}, i1), 7.0);
    EXPECT_EQ(Hp(i1), 7.0);   // the object store reached both
    // other was null: the store did nothing and i2 kept 7.
    EXPECT_EQ(Hp(i2), 7.0);
    // A declared global: -6 reads and writes the global slot.
    c = Prog("push.i.e 3\nconv.i.v\npop.v.v builtin 100001\npush.v global 100001\nret.v");
    Variable_ResetDeclaredGlobals();
    Variable_SetDeclaredGlobal(100001, true);
    EXPECT_EQ(RunNumber(c, {}, i1), 3.0);
}

TEST_F(VmVars, FailedReadsAndWritesReportTheirTexts) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"push.v self 100000\nret.v", "Variable obj_a.hp(100000, -2147483648) not set before reading it."},
        {"push.v 5 100000\nret.v", "Unable to find any instance for object index '5' name 'obj_e'"},
        {"push.i.e 1\nconv.i.v\npop.v.v all 100000", "Pop :: Execution Error - Variable references invalid object (-3).hp"},
        {"push.i.e 1\nconv.i.v\npop.v.v -20 100000", "Pop :: Execution Error - Variable references invalid object (-20).hp"},
        {"push.i.e 1\nconv.i.v\npush.i 32000\npop.v.v self 100000 []\npush.i 64000\npush.v self 100000 []\nret.v",
         "Push :: Execution Error - Variable Index [2,0] out of range [2,0] - -1.hp(100000,64000)"},
        {"push.i.e 1\nconv.i.v\npop.v.f self 100000", "Pop :: Execution Engine"},
        {"push.i.e 1\nconv.i.v\n.word 0x45240000\n.word 0xA0000000", "Pop :: Execution Error - Instruction malformed"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        CCode* c = Prog(k.text);
        EXPECT_EQ(ErrorOf(c, i1), k.message);
    }
}

TEST_F(VmVars, IndexedStoresAddressRowsAndStoreKindsFollowTheForm) {
    // Index 32000 is row 1, column 0.
    CCode* c = Prog("push.i.e 5\nconv.i.v\npush.i 32000\npop.v.v self 100000 []\npush.i 32000\npush.v self 100000 []\nret.v");
    EXPECT_EQ(RunNumber(c, {}, i1), 5.0);
    RValue* hp = i1->GetSlot(hpSlot);
    ASSERT_EQ(RValue_Kind(hp), VALUE_ARRAY);
    EXPECT_EQ(hp->pRefArray->rowCount, 2);
    // pop.v.l stores a 64-bit integer, pop.i.l a number.
    c = Prog("push.l 12\npop.v.l local 100000\npush.v local 100000\nret.v");
    RValue r = Run(c);
    EXPECT_EQ(RValue_Kind(&r), VALUE_INT64);
    EXPECT_EQ(r.v64, 12);
    c = Prog("push.l 12\npop.i.l local 100000\npush.v local 100000\nret.v");
    r = Run(c);
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
    EXPECT_EQ(r.val, 12.0);
}

TEST_F(VmVars, DeletingAnUndefinedLocalPushesTrueAndBit28ClearsTheDeletableFlag) {
    CCode* c = Prog("pop.v.u local 100000\npop.v.~ local 100000\nret.v");
    RValue r = Run(c);
    EXPECT_EQ(RValue_Kind(&r), VALUE_BOOL);
    EXPECT_EQ(r.val, 1.0);
    c = Prog("push.i.e 1\nconv.i.v\npop.v.v local 100000\npop.v.~ local 100000\nret.v");
    r = Run(c);
    EXPECT_EQ(r.val, 0.0);
    // A global slot set once has the flags 7; a copy stored with bit 28 loses flag 2.
    for (bool clear : {false, true}) {
        c = Prog(std::string("push.i.e 1\nconv.i.v\npop.v.v global 100000\npush.g.v 100000\npop.v.v global 100001") +
                 (clear ? " nodel" : "") + "\npush.v global 100001\nret.v");
        Run(c);
        EXPECT_EQ(g_pGlobal->SlotAt(1)->flags, 7u);   // a global slot keeps its own flags
    }
}

TEST_F(VmVars, AStoredUndefinedEqualsUndefinedInEveryStore) {
    // Each store writes argument 0 (undefined) and reads it back; the comparison with the argument
    // itself sees two undefined values, which are equal only when both payloads are zero.
    struct Case {
        const char* store;   // after the value is pushed
        const char* read;
    } cases[] = {
        {"pop.v.v self 100000", "push.v self 100000"},
        {"pop.v.v global 100001", "push.v global 100001"},
        {"pop.v.v local 100002", "push.v local 100002"},
        {"push.i 3\npop.v.v self 100001 []", "push.i 3\npush.v self 100001 []"},
        {"push.i 32001\npop.v.v local 100003 []", "push.i 32001\npush.v local 100003 []"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.store);
        CCode* c = Prog(std::string("push.v args 0\n") + k.store + "\n" + k.read +
                        "\npush.v args 0\nset.v.v eq\nconv.b.v\nret.v");
        RValue r = Run(c, {RValue_MakeUndefined()}, i1);
        EXPECT_EQ(RValue_Kind(&r), VALUE_BOOL);
        EXPECT_EQ(r.val, 1.0);
    }
    RValue* stored = i1->GetSlot(hpSlot);
    ASSERT_EQ(RValue_Kind(stored), VALUE_UNDEFINED);
    EXPECT_EQ(stored->v64, 0);
}

TEST_F(VmVars, AnArgumentIdCountsLevelsUpInBits8To15InBothLoops) {
    // 300 arguments, argument i holding 1000 + i. Id 256 is argument 0 one level up: no enclosing
    // arguments object exists, so the read finds nothing; bits above 15 are not part of the id.
    std::vector<RValue> args;
    for (int i = 0; i < 300; ++i) args.push_back(RValue_MakeReal(1000 + i));
    const std::string unset =
        "Variable <unknown_object>.<unknown built-in variable>(256, -2147483648) not set before reading it.";
    struct Case {
        const char* text;
        double number;          // when no error
        const char* error;
    } cases[] = {
        {"push.v args 256\nret.v", 0, "%"},
        {"push.v args 256\npush.i.e 2\nadd.i.v\nret.v", 0, "%"},
        {"push.v args 256\npush.i.e 2\nset.i.v gt\nbt yes\npush.i.e 0\nret.i\nyes:\npush.i.e 1\nret.i", 0, "%"},
        {"push.v args 65539\nret.v", 1003, ""},
        {"push.v args 65539\npush.i.e 2\nmul.i.v\nret.v", 2006, ""},
        {"push.v args 3\npop.v.v args 259\npush.v args 3\nret.v", 0,
         "Unable to find any instance for argument scope '3 / 1'"},
        {"push.v args 4\npop.v.v args 65539\npush.v args 3\nret.v", 1004, ""},
    };
    for (bool attached : {false, true}) {
        Debug_VMSetAttached(attached);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(attached ? "debugger loop: " : "fast loop: ") + k.text);
            CCode* c = Prog(k.text);
            RValue r = RValue_MakeReal(-1);
            std::string error = varstest::FatalMessageOf([&] { r = Run(c, args, i1); });
            EXPECT_EQ(error, std::string(k.error) == "%" ? unset : std::string(k.error));
            if (!*k.error) {
                EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
                EXPECT_EQ(r.val, k.number);
            }
            RValue_Free(&r);
        }
    }
}

TEST_F(VmVars, PopIAndPopVTakeTheirOperandsInTheirOrders) {
    // pop.i: the value on top of [scope]; pop.v: the value under it.
    CCode* c = Prog("push.i.e -1\npush.i.e 8\npop.i.i stack 100000\npush.i.e 6\nconv.i.v\npush.i.e -1\n"
                    "pop.v.v stack 100001\npush.v self 100000\npush.v self 100001\nadd.v.v\nret.v");
    VariableName_GetSlot(false, "mp");
    EXPECT_EQ(RunNumber(c, {}, i1), 14.0);
}

TEST_F(VmTest, AWriteToLocalsWithoutALocalsObjectDoesNothing) {
    auto codes = Load({{"main", "call.i 100000 0\nret.v"},
                       {"nolocals", "push.i.e 1\nconv.i.v\npop.v.v local 100000\npush.i.e 2\nconv.i.v\nret.v"}},
                      {1});
    // Flag 4 of the argument word: the script has no locals object.
    codes[1]->m_argFlags = 4;
    Script_Find(0)->GetCode()->m_argFlags = 4;
    EXPECT_EQ(RunNumber(codes[0]), 2.0);
}

// --- with -------------------------------------------------------------------------------------------

TEST_F(VmVars, WithVisitsInTheBytecodeOrder) {
    Object(1, "obj_one");
    Object(3, "obj_three");
    CInstance* one = Make(100011, 1);
    CInstance* t1 = Make(100031, 3);
    CInstance* t2 = Make(100032, 3);
    CInstance* t3 = Make(100033, 3);
    CInstance* gone = Make(100040, 1);
    Deactivate(gone);
    using V = std::vector<CInstance*>;
    struct Case {
        const char* target;
        V seen;   // the body's visits, then self after the block
    } cases[] = {
        {"push.i.e 1", {one, i1}},
        {"push.i.e 0", {i1, i2, i1}},                 // two: first then second
        {"push.i.e 3", {t3, t2, t1, i1}},             // three: last to first
        {"push.i.e -3", {t3, t2, t1, one, i2, i1, i1}},
        {"push.i.e -4", {i1}},
        {"push.i 100040", {i1}},                      // deactivated
        {"push.i 100099", {i1}},                      // no such instance
        {"push.i.e -2", {i2, i1}},
        {"push.i.e -1", {i1, i1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.target);
        CCode* c = Prog(Text(std::string(k.target) + "\npushenv pe\nbody:\nVISIT\npe: popenv body\nVISIT"));
        g_seen.clear();
        Run(c, {}, i1, i2);
        EXPECT_EQ(g_seen, k.seen);
    }
}

TEST_F(VmVars, LeavingAWithBlockEarlyRestoresSelfForEachRecordShape) {
    Object(1, "obj_one");
    Object(3, "obj_three");
    Make(100011, 1);
    for (int id : {100031, 100032, 100033}) Make(id, 3);
    // Objects 1, 0 and 3 have one, two and three instances: the three record shapes.
    for (int target : {1, 0, 3}) {
        SCOPED_TRACE(target);
        CCode* c = Prog(Text("push.i.e " + std::to_string(target) +
                             "\npushenv pe\nbody:\nVISIT\npopenv exit\nb out\npe: popenv body\nout:\nVISIT"));
        g_seen.clear();
        Run(c, {}, i1, nullptr);
        ASSERT_EQ(g_seen.size(), 2u);
        EXPECT_EQ(g_seen[1], i1);
    }
}

TEST_F(VmVars, WithTargetsThatAreNotAllowedReportTheirTexts) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"push.i.e -7\npushenv pe\npe: popenv pe", "Cannot use local in with statement"},
        {"push.i.e -5\npushenv pe\npe: popenv pe", "Cannot use global in with statement"},
        {"push.i.e 3\nconv.i.v\npushenv.obj pe\npe: popenv pe", "FOo"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(ErrorOf(Prog(k.text), i1), k.message);
    }
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

TEST_F(VmVars, AnObjectWithBlockRunsOnceWithTheObjectAsSelf) {
    ZKObjectBase* target = ZKObjectBase_New(0, VALUE_UNSET, false);
    *g_pGlobal->SlotAt(0) = RValue_MakeObject(target);
    CCode* c = Direct(Text("push.g.v 100000\npushenv.obj pe\nbody:\nVISIT\npe: popenv body\nVISIT"));
    *g_pGlobal->SlotAt(0) = RValue_MakeObject(target);
    Run(c, {}, i1, i2);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(static_cast<ZKObjectBase*>(g_seen[0]), target);
    EXPECT_EQ(g_seen[1], i1);
    ZKObjectBase::Free(target);
}

TEST_F(VmVars, OuterLocalsFindTheFirstSetSlotAlongThePrototypes) {
    // The frame's locals lack the slot; the prototype's locals hold it.
    ZKObjectBase* outer = VM_CreateLocals(2);
    *outer->SlotAt(1) = RValue_MakeReal(8);
    outer->SlotAt(1)->flags = VALUE_FLAG_DELETABLE;
    ZKObjectBase* inner = VM_CreateLocals(2);
    inner->prototype = outer;
    CCode* c = Direct("push.v outer 100001\npush.i.e 2\nconv.i.v\nadd.v.v\npop.v.v outer 100001\n"
                      "push.v outer 100001\nret.v");
    RValue r = Run(c, {}, i1, nullptr, inner);
    EXPECT_EQ(r.val, 10.0);
    EXPECT_EQ(outer->SlotAt(1)->val, 10.0);
    EXPECT_EQ(RValue_Kind(inner->SlotAt(1)), VALUE_UNSET);
    // A deletable slot is deleted: true is pushed and the slot becomes undefined.
    c = Direct("pop.v.~ outer 100001\nret.v");
    outer->SlotAt(1)->flags = VALUE_FLAG_DELETABLE;
    r = Run(c, {}, i1, nullptr, inner);
    EXPECT_EQ(r.val, 1.0);
    EXPECT_EQ(RValue_Kind(outer->SlotAt(1)), VALUE_UNDEFINED);
    ZKObjectBase::Free(inner);
    ZKObjectBase::Free(outer);
}

// Random programs of the general variable forms (push.v and pop.v.v through local, self and global,
// push.d constants, operators and comparisons on .v and .d operands, and counted loops over a local
// with push.d constants).
TEST_F(VmVars, RandomProgramsOfTheGeneralFormsRunAlikeInBothLoopsAndUnderABreakWord) {
    std::mt19937 rng(20261214);
    auto pick = [&](auto const& list) { return list[rng() % std::size(list)]; };
    const char* vars[] = {"local 100000", "local 100001", "local 100002", "self 100000",
                          "self 100001",  "global 100000", "global 100001"};
    const char* constants[] = {"0", "1", "-1", "2.5", "7", "-7", "3", "0.0001", "1e300", "-0", "2147483648", "0.5"};
    const char* ops[] = {"add", "sub", "mul", "mod"};
    const char* cmps[] = {"lt", "le", "eq", "ne", "ge", "gt"};
    const char* bounds[] = {"0", "1", "2.5", "4"};
    std::vector<RValue> args = {varstest::Str("text")};
    auto statement = [&](int label) -> std::string {
        std::string v = pick(vars), a = pick(vars), b = pick(vars), k = pick(constants);
        switch (rng() % 9) {
        case 0: return "push.d " + k + "\nconv.d.v\npop.v.v " + v + "\n";
        case 1:
        case 2: return "push.v " + a + "\npush.d " + k + "\n" + pick(ops) + ".d.v\npop.v.v " + v + "\n";
        case 3: return "push.v " + a + "\npush.v " + b + "\n" + std::string(pick(ops)).substr(0, 3) + ".v.v\npop.v.v " + v + "\n";
        case 4:
        case 5: {
            std::string l = "l" + std::to_string(label);
            return "push.v " + a + "\npush.d " + k + "\nset.d.v " + pick(cmps) + "\n" + (rng() % 2 ? "bf " : "bt ") + l +
                   "\npush.v " + b + "\npush.d " + pick(constants) + "\nadd.d.v\npop.v.v " + v + "\n" + l + ":\n";
        }
        case 6: return rng() % 4 ? "push.v " + a + "\npush.v " + b + "\nset.v.v lt\npopz.b\n"
                                 : "push.v args 0\npop.v.v " + v + "\n";   // a text: later arithmetic fails
        case 7: return rng() % 6 ? "push.d " + k + "\npop.v.d " + v + "\n" : "push.v local 100003\npopz.v\n";
        default: {   // a counted loop over local 100003 whose jump back lands on its test
            std::string l = "c" + std::to_string(label);
            return "push.d 0\nconv.d.v\npop.v.v local 100003\n" + l + ":\npush.v local 100003\npush.d " +
                   pick(bounds) + "\nset.d.v lt\nbf " + l + "e\npush.v " + a + "\npush.d " + k + "\n" + pick(ops) +
                   ".d.v\npop.v.v " + v + "\npush.v local 100003\npush.d 1\nadd.d.v\npop.v.v local 100003\nb " + l + "\n" + l + "e:\n";
        }
        }
    };
    int withErrors = 0;
    for (int n = 0; n < 300; ++n) {
        std::string text;
        for (const char* v : vars) text += "push.d 1\nconv.d.v\npop.v.v " + std::string(v) + "\n";
        int count = 4 + static_cast<int>(rng() % 10);
        for (int s = 0; s < count; ++s) text += statement(s);
        text += "push.v " + std::string(pick(vars)) + "\nret.v";
        withErrors += RunsAlike(text, rng, args, {100000, 100001}, 4);
        if (HasFailure()) break;
    }
    EXPECT_GT(withErrors, 20) << "the programs reach the error paths too";
    EXPECT_LT(withErrors, 250) << "and mostly run to their end";
    // The text held by the variables goes with them; runs that ended at an error keep theirs.
    std::string clear;
    for (const char* v : vars) clear += "push.d 0\nconv.d.v\npop.v.v " + std::string(v) + "\n";
    Run(Prog(clear + "push.d 0\nret.d"), {}, i1);
    while (args[0].pRefString->m_refCount > 1) RefString_Release(args[0].pRefString);
    for (RValue& a : args) RValue_Free(&a);
}

// The same over integer and mixed constants as compiled code emits them: push.i.e (in the word),
// push.i (an int32 operand) and push.e with .i right operands, conv.i.v, int32 values stored by
// pop.v.i, locals read by push.v local and by push.l in the sequences the fast loop runs together
// (a local's operation on a constant, two locals and the operator of both, the store after them, a
// comparison with its branch), and counted loops that jump back to their test. The locals end in
// self's slots, so every one of them is compared.
TEST_F(VmVars, RandomProgramsOfIntegerAndMixedConstantsRunAlikeInBothLoopsAndUnderABreakWord) {
    std::mt19937 rng(20261215);
    auto pick = [&](auto const& list) { return list[rng() % std::size(list)]; };
    const char* locals[] = {"100000", "100001", "100002"};
    const char* others[] = {"self 100000", "global 100000", "global 100001"};
    const char* small[] = {"0", "1", "-1", "2", "3", "7", "-7", "16", "32767", "-32768"};
    const char* wide[] = {"0", "1", "-3", "7", "40000", "-100000", "2147483647", "-2147483648"};
    const char* doubles[] = {"0.5", "-2.5", "3", "1e300", "-0"};
    const char* ops[] = {"add", "sub", "mul", "mod"};
    const char* cmps[] = {"lt", "le", "eq", "ne", "ge", "gt"};
    std::vector<RValue> args = {varstest::Str("text"), RValue_MakeInt32(5), RValue_MakeReal(2.5)};
    // A read of a local, mostly through push.v local.
    auto readLocal = [&]() -> std::string {
        return rng() % 4 ? "push.v local " + std::string(pick(locals)) + "\n" : "push.l.v " + std::string(pick(locals)) + "\n";
    };
    auto read = [&]() -> std::string { return rng() % 3 ? readLocal() : "push.v " + std::string(pick(others)) + "\n"; };
    // An int32 constant in one of its three forms, with its .i type; now and then a double.
    auto constant = [&](std::string* type) -> std::string {
        *type = ".i.v";
        switch (rng() % 6) {
        case 0:
        case 1:
        case 2: return "push.i.e " + std::string(pick(small)) + "\n";
        case 3:
        case 4: return "push.i " + std::string(pick(wide)) + "\n";
        default:
            if (rng() % 2) return "push.e " + std::string(pick(small)) + "\n";
            *type = ".d.v";
            return "push.d " + std::string(pick(doubles)) + "\n";
        }
    };
    auto store = [&]() -> std::string {
        return rng() % 3 ? "pop.v.v local " + std::string(pick(locals)) + "\n" : "pop.v.v " + std::string(pick(others)) + "\n";
    };
    auto statement = [&](int label) -> std::string {
        std::string t, k;
        switch (rng() % 10) {
        case 0:   // x = k, as a number value or as an int32
            k = constant(&t);
            if (t == ".d.v") return k + "conv.d.v\n" + store();
            return k + (rng() % 3 ? "conv.i.v\n" + store() : "pop.v.i local " + std::string(pick(locals)) + "\n");
        case 1:
        case 2: {   // x = a op k
            std::string a = read();
            k = constant(&t);
            return a + k + pick(ops) + t + "\n" + store();
        }
        case 3:
        case 4: {   // x = a op2 (b op1 k), or the value left on the stack by it
            std::string a = read(), b = read();
            k = constant(&t);
            std::string op2 = std::string(pick(ops)).substr(0, 3);
            if (op2 == "mod") op2 = "add";
            return a + b + k + pick(ops) + t + "\n" + op2 + ".v.v\n" + (rng() % 4 ? store() : "popz.v\n");
        }
        case 5:
        case 6: {   // a comparison with a constant or another variable, with its branch
            std::string l = "l" + std::to_string(label), a = read();
            std::string test = rng() % 3 ? (k = constant(&t), a + k + "set" + t + " " + pick(cmps) + "\n")
                                         : a + read() + "set.v.v " + pick(cmps) + "\n";
            std::string body = read() + "push.i.e 1\nadd.i.v\n" + store();
            return test + (rng() % 2 ? "bf " : "bt ") + l + "\n" + body + l + ":\n";
        }
        case 7: {   // a counted loop of a few passes that jumps back to its test
            std::string c = "local 100003", top = "t" + std::to_string(label), end = "e" + std::to_string(label);
            std::string passes = std::to_string(1 + rng() % 4);
            std::string test = rng() % 2 ? "push.v " + c + "\npush.i " + passes + "\nset.i.v lt\n"
                                         : "push.v " + c + "\npush.l.v 100004\nset.v.v lt\n";
            std::string a = read();
            k = constant(&t);
            return "push.i.e " + passes + "\nconv.i.v\npop.v.v local 100004\npush.i.e 0\nconv.i.v\npop.v.v " + c +
                   "\n" + top + ":\n" + test + "bf " + end + "\n" + a + k +
                   pick(ops) + t + "\n" + store() + "push.v " + c + "\npush.i.e 1\nadd.i.v\npop.v.v " + c + "\nb " + top +
                   "\n" + end + ":\n";
        }
        case 8:   // an argument: a text (later arithmetic fails), an int32 or a number
            return "push.v args " + std::to_string(rng() % 3) + "\n" + store();
        default: {   // int32 arithmetic on items, its result made a value
            std::string k1, k2;
            k1 = constant(&t);
            if (t != ".i.v") return k1 + "conv.d.v\n" + store();
            k2 = constant(&t);
            if (t != ".i.v") return k2 + "conv.d.v\n" + store();
            return k1 + k2 + pick(ops) + ".i.i\nconv.i.v\n" + store();
        }
        }
    };
    int withErrors = 0;
    for (int n = 0; n < 300; ++n) {
        std::string text;
        for (const char* v : locals) text += "push.i.e 1\nconv.i.v\npop.v.v local " + std::string(v) + "\n";
        for (const char* v : others) text += "push.i.e 2\nconv.i.v\npop.v.v " + std::string(v) + "\n";
        int count = 4 + static_cast<int>(rng() % 10);
        for (int s = 0; s < count; ++s) text += statement(s);
        for (int i = 0; i < 3; ++i)
            text += "push.v local " + std::string(locals[i]) + "\npop.v.v self " + std::to_string(100001 + i) + "\n";
        text += read() + "ret.v";
        withErrors += RunsAlike(text, rng, args, {100000, 100001, 100002, 100003}, 5);
        if (HasFailure()) break;
    }
    EXPECT_GT(withErrors, 20) << "the programs reach the error paths too";
    EXPECT_LT(withErrors, 250) << "and mostly run to their end";
    std::string clear;
    for (const char* v : locals) clear += "push.d 0\nconv.d.v\npop.v.v local " + std::string(v) + "\n";
    for (const char* v : others) clear += "push.d 0\nconv.d.v\npop.v.v " + std::string(v) + "\n";
    for (int i = 1; i < 4; ++i) clear += "push.d 0\nconv.d.v\npop.v.v self " + std::to_string(100000 + i) + "\n";
    Run(Prog(clear + "push.d 0\nret.d"), {}, i1);
    while (args[0].pRefString->m_refCount > 1) RefString_Release(args[0].pRefString);
    for (RValue& a : args) RValue_Free(&a);
}

// Random programs of script calls with arguments and locals: a callee of three arguments and two
// locals, one that calls it again from inside a with block, and a recursive one that keeps a local
// at each level, called with numbers, int32s and a text (arithmetic on it fails mid-call, in the
// middle of nested levels). Each program runs in the fast loop, in the debugger's loop and with a
// break word over one instruction of any of its codes; results, errors and slots agree bit for bit,
// and every level's locals and stack are given back however the run ended.
using VmCalls = VmOutcomes;

TEST_F(VmCalls, RandomProgramsOfCallsWithArgumentsAndLocalsRunAlikeInBothLoopsAndUnderABreakWord) {
    std::mt19937 rng(20261216);
    auto pick = [&](auto const& list) { return list[rng() % std::size(list)]; };
    const char* small[] = {"0", "1", "-1", "2", "3", "7", "-7", "16"};
    const char* doubles[] = {"0.5", "-2.5", "3", "1e300", "-0"};
    const char* ops[] = {"add", "sub", "mul"};
    const char* selfSlots[] = {"self 100000", "self 100001", "self 100002"};
    std::vector<RValue> args = {varstest::Str("text"), RValue_MakeInt32(5), RValue_MakeReal(2.5)};
    // f(a, b, c) with locals 100000 and 100001; a local may be read before it is stored (an error).
    auto callee = [&]() {
        std::string text;
        auto arg = [&]() { return "push.v args " + std::to_string(rng() % 3) + "\n"; };
        auto local = [&]() { return std::string(rng() % 2 ? "100000" : "100001"); };
        if (rng() % 4) text += arg() + "pop.v.v local 100000\n" + arg() + "pop.v.v local 100001\n";
        for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) {
            switch (rng() % 4) {
            case 0: text += arg() + arg() + pick(ops) + ".v.v\npop.v.v local " + local() + "\n"; break;
            case 1: text += "push.v local " + local() + "\n" + arg() + pick(ops) + ".v.v\npop.v.v local " + local() + "\n"; break;
            case 2: text += arg() + "push.i.e " + pick(small) + "\n" + pick(ops) + ".i.v\npop.v.v local " + local() + "\n"; break;
            default: text += "push.v local " + local() + "\npush.d " + pick(doubles) + "\n" + pick(ops) + ".d.v\npop.v.v local " + local() + "\n";
            }
        }
        switch (rng() % 4) {
        case 0: return text + arg() + "ret.v";
        case 1: return text + "push.v local " + local() + "\n" + arg() + pick(ops) + ".v.v\nret.v";
        case 2: return text + "push.v local " + local() + "\nret.v";
        default: return text;   // off the end: the call gives 0
        }
    };
    // An argument for a call: a number, an int32, the text, a slot of self or one of main's locals.
    auto argument = [&]() -> std::string {
        switch (rng() % 6) {
        case 0: return "push.d " + std::string(pick(doubles)) + "\nconv.d.v\n";
        case 1:
        case 2: return "push.i.e " + std::string(pick(small)) + "\nconv.i.v\n";
        case 3: return rng() % 3 ? "push.v args 1\n" : "push.v args 0\n";
        case 4: return "push.v " + std::string(pick(selfSlots)) + "\n";
        default: return "push.v local 100000\n";
        }
    };
    // Program n's scripts f, g and r are scripts 3n, 3n + 1 and 3n + 2.
    std::string f, g, r;
    auto callF = [&]() { return argument() + argument() + argument() + "call.i " + f + " 3\n"; };
    auto statement = [&](int label) -> std::string {
        std::string store = "pop.v.v " + std::string(rng() % 3 ? pick(selfSlots) : "local 100000") + "\n";
        switch (rng() % 6) {
        case 0:
        case 1: return callF() + store;
        case 2: return callF() + callF() + pick(ops) + ".v.v\n" + store;
        case 3: return argument() + "call.i " + g + " 1\n" + store;
        case 4: return "push.i.e " + std::to_string(rng() % 25) + "\nconv.i.v\ncall.i " + r + " 1\n" + store;
        default: {   // a call from inside a with block over self
            std::string l = "w" + std::to_string(label);
            return "push.i.e -1\npushenv " + l + "e\n" + l + ":\n" + callF() + store + l + "e: popenv " + l + "\n";
        }
        }
    };
    constexpr int kPrograms = 150;
    std::vector<Program> programs;
    std::vector<int> scripts;
    for (int n = 0; n < kPrograms; ++n) {
        f = std::to_string(100000 + 3 * n), g = std::to_string(100001 + 3 * n), r = std::to_string(100002 + 3 * n);
        // g(x) calls f from inside a with block and combines its locals; r(n) = n <= 0 ? 0 : r(n - 1) + n * k.
        std::string gText = "push.v args 0\npop.v.v local 100000\npush.i.e -1\npushenv ge\ngb:\n"
                            "push.v local 100000\npush.i.e 2\nconv.i.v\npush.v args 0\ncall.i " + f + " 3\n"
                            "pop.v.v local 100001\nge: popenv gb\npush.v local 100001\npush.v local 100000\n" +
                            std::string(pick(ops)) + ".v.v\nret.v";
        std::string rText = "push.v args 0\npush.i.e 0\nset.i.v le\nbf more\npush.i.e 0\nconv.i.v\nret.v\nmore:\n"
                            "push.v args 0\npush.i.e " + std::string(pick(small)) + "\nmul.i.v\npop.v.v local 100000\n"
                            "push.v args 0\npush.i.e 1\nsub.i.v\ncall.i " + r + " 1\npush.v local 100000\nadd.v.v\nret.v";
        std::string main;
        for (const char* v : selfSlots) main += "push.i.e 1\nconv.i.v\npop.v.v " + std::string(v) + "\n";
        main += "push.d 0.5\nconv.d.v\npop.v.v local 100000\n";
        int count = 2 + static_cast<int>(rng() % 5);
        for (int s = 0; s < count; ++s) main += statement(s);
        main += "push.v self 100000\nret.v";
        programs.push_back({"main" + std::to_string(n), main, 1});
        programs.push_back({"f" + std::to_string(n), callee(), 2});
        programs.push_back({"g" + std::to_string(n), gText, 2});
        programs.push_back({"r" + std::to_string(n), rText, 1});
        for (int k = 1; k <= 3; ++k) scripts.push_back(4 * n + k);
    }
    // Loaded once, before the world's object and instance are made (a load replaces the objects).
    std::vector<CCode*> codes = Load(programs, scripts);
    Object(0, "obj_a");
    CInstance* self = Make(100001, 0);
    int withErrors = 0;
    for (int n = 0; n < kPrograms; ++n) {
        SCOPED_TRACE(programs[4 * n].text + "\n--- f:\n" + programs[4 * n + 1].text);
        CCode* main = codes[4 * static_cast<size_t>(n)];
        const int objects = g_ObjectTable.count;
        Outcome plain[2];
        for (bool attached : {false, true}) {
            Debug_VMSetAttached(attached);
            GlobalObject_Create(4);
            plain[attached] = RunOnce(main, args, {100000, 100001, 100002}, self);
        }
        Debug_VMSetAttached(false);
        // A break word over one instruction of one of the codes, their tables built by the runs above.
        CCode* c = rng() % 2 ? main : Script_Find(3 * n + static_cast<int>(rng() % 3))->GetCode();
        SCOPED_TRACE("break word at " + std::to_string(PatchABreakWord(c, rng)) + " of " +
                     std::string(c->m_pName ? c->m_pName : "?"));
        GlobalObject_Create(4);
        Outcome patched = RunOnce(main, args, {100000, 100001, 100002}, self);
        Debug_RemoveBreakpoints();
        ExpectAlike(plain[0], plain[1], patched);
        // Whatever the run met, no level's locals, stack block or object outlives it.
        EXPECT_EQ(VM_KeptLocalsInUse(), 0);
        EXPECT_EQ(VMStackPool_UsedCount(), 0);
        EXPECT_EQ(g_ObjectTable.count, objects);
        EXPECT_EQ(g_VMFrame, nullptr);
        withErrors += !plain[0].error.empty();
        if (HasFailure()) break;
    }
    EXPECT_GT(withErrors, 10) << "the programs reach the error paths too";
    EXPECT_LT(withErrors, 120) << "and mostly run to their end";
    for (int slot = 0; slot < 3; ++slot) RValue_Free(self->GetSlot(slot));
    while (args[0].pRefString->m_refCount > 1) RefString_Release(args[0].pRefString);
    for (RValue& a : args) RValue_Free(&a);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest
