// The interpreter's typed operators: results, their stack items, the error texts and the
// integer edge cases that must not trap.
#include <cmath>
#include <limits>

#include "Files/Code/VmTestSupport.h"
#include "Function/Function_Math.h"

namespace vmtest {
namespace {

constexpr uint32_t kNoKind = 0xFFFFFFFFu;

struct Row {
    const char* text;      // pushes and the operator; the left operand is pushed first
    char ret;              // type of the result item: d, i, l or v
    double value;          // expected result (NaN rows compare as NaN)
    uint32_t kind;         // the kind of a ".v" result, kNoKind otherwise
    const char* error;     // the report instead, or null
};

class VmOperators : public VmTest {
protected:
    // Argument values the rows read with "push.v args N".
    std::vector<RValue> Args() {
        return {RValue_MakeInt32(-8), RValue_MakeInt64(5), RValue_MakeUndefined(),
                RValue_MakePtr(reinterpret_cast<void*>(0x10))};
    }
    void Check(const std::vector<Row>& rows) {
        for (const Row& k : rows) {
            SCOPED_TRACE(k.text);
            if (k.error) {
                CCode* c = Load1(std::string(k.text) + "\nret.v");
                std::string message = varstest::FatalMessageOf([&] {
                    RValue r = Run(c, Args());
                    RValue_Free(&r);
                });
                EXPECT_EQ(message, k.error);
                continue;
            }
            CCode* c = Load1(std::string(k.text) + "\nret." + k.ret);
            RValue r = Run(c, Args());
            if (k.kind != kNoKind) {
                EXPECT_EQ(RValue_Kind(&r), k.kind);
            }
            double got = RValue_Kind(&r) == VALUE_INT32   ? r.v32
                         : RValue_Kind(&r) == VALUE_INT64 ? static_cast<double>(r.v64)
                                                          : r.val;
            if (std::isnan(k.value)) EXPECT_TRUE(std::isnan(got));
            else EXPECT_EQ(got, k.value);
            RValue_Free(&r);
            // The result item has its type's size: an item under it is still in place after popping it.
            CCode* sized = Load1(std::string("push.i 99\n") + k.text + "\npopz." + k.ret + "\nret.i");
            EXPECT_EQ(RunNumber(sized, Args()), 99.0);
        }
    }
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST_F(VmOperators, Div) {
    Check({
        {"push.i 7\npush.i 2\ndiv.i.i", 'i', 3, kNoKind, nullptr},
        {"push.i -7\npush.i 2\ndiv.i.i", 'i', -3, kNoKind, nullptr},
        {"push.i -2147483648\npush.i -1\ndiv.i.i", 'i', -2147483648.0, kNoKind, nullptr},
        {"push.l -9223372036854775808\npush.l -1\ndiv.l.l", 'l', -9223372036854775808.0, kNoKind, nullptr},
        {"push.i 7\npush.l 2\ndiv.l.i", 'l', 3, kNoKind, nullptr},
        {"push.i 7\npush.d 2\ndiv.d.i", 'd', 3.5, kNoKind, nullptr},
        {"push.d 1\npush.d 0\ndiv.d.d", 'd', kInf, kNoKind, nullptr},
        {"push.i 7\npush.i 2\nconv.i.v\ndiv.v.i", 'v', 3.5, VALUE_REAL, nullptr},
        {"push.v args 0\npush.i 2\ndiv.i.v", 'v', -4, VALUE_INT32, nullptr},
        {"push.v args 1\npush.i 2\ndiv.i.v", 'v', 2, VALUE_INT64, nullptr},
        {"push.i 1\npush.i 0\ndiv.i.i", 'i', 0, kNoKind, "DoDiv :: Divide by zero"},
        {"push.v args 2\npush.i 2\ndiv.i.v", 'v', 0, kNoKind, "DoDiv :2: undefined value"},
        {"push.i 2\npush.v args 3\ndiv.v.i", 'v', 0, kNoKind, "DoDiv :1: illegal pointer use"},
        // The right operand is examined first.
        {"push.v args 2\npush.v args 3\ndiv.v.v", 'v', 0, kNoKind, "DoDiv :1: illegal pointer use"},
        {"push.f 1.5\npush.i 2\ndiv.i.f", 'v', 0, kNoKind, "DoDiv :: Execution Error"},
    });
}

TEST_F(VmOperators, RemAndModNeverTrapAtTheMinimum) {
    Check({
        {"push.i 7\npush.i 2\nrem.i.i", 'i', 3, kNoKind, nullptr},
        {"push.d 7.9\npush.d 2.9\nrem.d.d", 'd', 3, kNoKind, nullptr},
        {"push.i 7\npush.l 2\nrem.l.i", 'l', 3, kNoKind, nullptr},
        {"push.d 7\npush.l 2\nrem.l.d", 'l', 3, kNoKind, nullptr},
        {"push.i 7\npush.d 2.5\nrem.d.i", 'd', 3, kNoKind, nullptr},
        {"push.i 9\npush.v args 0\nrem.v.i", 'v', -1, VALUE_INT32, nullptr},
        {"push.i -2147483648\npush.i -1\nrem.i.i", 'i', -2147483648.0, kNoKind, nullptr},
        {"push.l -9223372036854775808\npush.l -1\nrem.l.l", 'l', -9223372036854775808.0, kNoKind, nullptr},
        {"push.i -2147483648\npush.i -1\nmod.i.i", 'i', 0, kNoKind, nullptr},
        {"push.l -9223372036854775808\npush.l -1\nmod.l.l", 'l', 0, kNoKind, nullptr},
        {"push.d 7\npush.d 0.5\nrem.d.d", 'd', 0, kNoKind, "DoRem :: Divide by zero"},
        {"push.i 7\npush.d 5e9\nrem.d.i", 'd', 0, kNoKind, nullptr},
        {"push.i 7\npush.i 0\nrem.i.i", 'i', 0, kNoKind, "DoRem :: Divide by zero"},
        {"push.v args 3\npush.i 1\nrem.i.v", 'v', 0, kNoKind, "DoRem :2: illegal pointer use"},
    });
}

TEST_F(VmOperators, BitwiseAndBools) {
    Check({
        {"push.i 12\npush.i 10\nand.i.i", 'i', 8, kNoKind, nullptr},
        {"push.i 12\npush.i 10\nor.i.i", 'i', 14, kNoKind, nullptr},
        {"push.i 12\npush.i 10\nxor.i.i", 'i', 6, kNoKind, nullptr},
        {"push.d 12.7\npush.i 10\nand.i.d", 'd', 8, kNoKind, nullptr},
        {"push.l 12\npush.i 10\nor.i.l", 'l', 14, kNoKind, nullptr},
        {"push.i 1\nconv.i.b\npush.i 0\nconv.i.b\nor.b.b", 'i', 1, kNoKind, nullptr},
        {"push.i 1\nconv.i.b\npush.i 0\nconv.i.b\nand.b.b", 'i', 0, kNoKind, nullptr},
        {"push.d 3\npush.i 1\nconv.i.b\nand.b.d", 'd', 1, kNoKind, nullptr},
        {"push.d 3\npush.i 1\nconv.i.b\nxor.b.d", 'd', 0, kNoKind, "DoXor :: Execution Error"},
        {"push.i 1\npush.v args 2\nand.v.i", 'v', 0, kNoKind, "DoAnd :1: undefined value"},
    });
}

TEST_F(VmOperators, ShiftCountsAreBoundedAndNeverReachTheWidth) {
    Check({
        {"push.i 1\npush.i 33\nshl.i.i", 'i', 2, kNoKind, nullptr},
        {"push.i 1\npush.i 32\nshl.i.i", 'i', 1, kNoKind, nullptr},
        {"push.i 1\npush.i -1\nshl.i.i", 'i', -2147483648.0, kNoKind, nullptr},
        {"push.l 1\npush.i 64\nshl.i.l", 'l', 0, kNoKind, nullptr},
        {"push.l 1\npush.i 200\nshl.i.l", 'l', 0, kNoKind, nullptr},
        {"push.l 1\npush.i 257\nshl.i.l", 'l', 2, kNoKind, nullptr},
        {"push.l -8\npush.i 200\nshr.i.l", 'l', -1, kNoKind, nullptr},
        {"push.i 1\npush.d 1e300\nshl.d.i", 'd', 1, kNoKind, nullptr},
        {"push.i 1\npush.d nan\nshl.d.i", 'd', 1, kNoKind, nullptr},
        {"push.i -8\npush.i 1\nshr.i.i", 'i', -4, kNoKind, nullptr},
        {"push.i -8\npush.d 1\nshr.d.i", 'd', 4294967292.0, kNoKind, nullptr},
        {"push.d -8\npush.i 1\nshr.i.d", 'd', 18446744073709551616.0, kNoKind, nullptr},
        {"push.v args 3\npush.i 1\nshl.i.v", 'v', 0, kNoKind, "DoShl :2: illegal pointer use"},
        {"push.i 1\npush.v args 3\nshl.v.i", 'v', 0, kNoKind, "DoShl :: illegal pointer use"},
    });
}

TEST_F(VmOperators, NegAndNotWorkInPlace) {
    Check({
        {"push.i -2147483648\nneg.i.i", 'i', -2147483648.0, kNoKind, nullptr},
        {"push.l -9223372036854775808\nneg.l.l", 'l', -9223372036854775808.0, kNoKind, nullptr},
        {"push.d 2.5\nneg.d.d", 'd', -2.5, kNoKind, nullptr},
        {"push.v args 0\nneg.v.v", 'v', 8, VALUE_INT32, nullptr},
        {"push.i 1\nconv.i.b\nneg.b.b", 'i', -1, kNoKind, nullptr},
        {"push.v args 2\nneg.v.v", 'v', 0, kNoKind, "DoNeg :1: undefined value"},
        {"push.i 5\nnot.i.i", 'i', -6, kNoKind, nullptr},
        {"push.d 5.7\nnot.d.d", 'd', -6, kNoKind, nullptr},
        {"push.l 0\nnot.l.l", 'l', -1, kNoKind, nullptr},
        {"push.i 0\nconv.i.b\nnot.b.b", 'i', 1, kNoKind, nullptr},
        {"push.v args 1\nnot.v.v", 'v', -6, VALUE_INT64, nullptr},
        {"push.v args 3\nnot.v.v", 'v', 0, kNoKind, "DoNot :: Malformed variable"},
    });
    // neg of 0.0 flips the sign bit.
    RValue r = Run(Load1("push.d 0\nneg.d.d\nret.d"));
    EXPECT_TRUE(std::signbit(r.val));
}

TEST_F(VmOperators, ComparisonOrdersIntegersWithoutWrapAndDoublesByTheEpsilon) {
    Math_ResetEpsilon();
    Check({
        {"push.i 2147483647\npush.i -1\nset.i.i gt", 'i', 1, kNoKind, nullptr},
        {"push.i -2147483648\npush.i 2147483647\nset.i.i lt", 'i', 1, kNoKind, nullptr},
        {"push.l 9223372036854775807\npush.l -9223372036854775808\nset.l.l gt", 'i', 1, kNoKind, nullptr},
        {"push.d 1\npush.d 1.00000000001\nset.d.d eq", 'i', 1, kNoKind, nullptr},
        {"push.d 1\npush.d 1.000000001\nset.d.d eq", 'i', 0, kNoKind, nullptr},
        {"push.d 1\nconv.d.v\npush.d 1.00000000001\nconv.d.v\nset.v.v eq", 'i', 1, kNoKind, nullptr},
        {"push.d 1\nconv.d.v\npush.d 1.00000000001\nconv.d.v\nset.v.v lt", 'i', 0, kNoKind, nullptr},
        {"push.d nan\npush.d 1\nset.d.d ne", 'i', 0, kNoKind, nullptr},
        {"push.f 1\npush.f 1\nset.f.f ne", 'i', 1, kNoKind, nullptr},
        {"push.f 1\npush.f 1\nset.f.f eq", 'i', 0, kNoKind, nullptr},
        {"push.l 1\npush.i 1\nconv.i.b\nset.b.l ne", 'i', 1, kNoKind, nullptr},
        {"push.d 1.7\npush.i 1\nconv.i.b\nset.b.d eq", 'i', 1, kNoKind, nullptr},
    });
}

TEST_F(VmOperators, TheEpsilonSetterKeepsItsRange) {
    Math_ResetEpsilon();
    EXPECT_EQ(Math_GetEpsilon(), 1e-10);
    Math_SetEpsilon(0);
    EXPECT_EQ(Math_GetEpsilon(), 1e-11);
    Math_SetEpsilon(0.5);
    EXPECT_EQ(Math_GetEpsilon(), 0.5);
    for (double ignored : {-1.0, kNaN, 1.0, 2.0}) Math_SetEpsilon(ignored);
    EXPECT_EQ(Math_GetEpsilon(), 0.5);
    // The comparison follows the setting.
    EXPECT_EQ(RunNumber(Load1("push.d 1\npush.d 1.4\nset.d.d eq\nret.i")), 1.0);
    Math_ResetEpsilon();
    EXPECT_EQ(RunNumber(Load1("push.d 1\npush.d 1.4\nset.d.d eq\nret.i")), 0.0);
}

}  // namespace
}  // namespace vmtest
