// The bytecode assembler: words as the interpreter reads them, names as it gives them, errors.
#include <gtest/gtest.h>

#include "Code/VM.h"
#include "vmasm/VmAsm.h"

namespace ZK_UNITY_ID {

namespace {

// Each line must assemble without an error string into exactly these words. Some instructions take
// one or two extra operand words after their first word.
TEST(VmAsm, InstructionsAssembleToTheirWords) {
    struct Case {
        const char* text;
        std::vector<uint32_t> words;
    } cases[] = {
        {"push.i 7", {0xC0020000, 7}},
        {"push.d 1.0", {0xC0000000, 0, 0x3FF00000}},
        {"push.i.e -2", {0x840FFFFE}},
        {"push.l.v 100001", {0xC1050000, 100001}},
        {"push.v self 100000", {0xC005FFFF, 0xA00186A0}},
        {"pop.v.i local 100002 []", {0x4525FFF9, 0x200186A2}},
        {"pop.v.v stack 5 inst nodel", {0x45550000, 0xD0000005}},
        {"popv.v.v other", {0x0555FFFE}},
        {"pop.e.v 2 1", {0x455F0102}},
        {"add.i.v", {0x0C520000}},
        {"set.v.v ge", {0x15550500}},
        {"call.i 100000 2", {0xD9020002, 100000}},
        {"call.v 1", {0x99050001}},
        {"a: b a", {0xB6000000}},
        {"popenv exit", {0xBBF00000}},
        {"break -1", {0xFF0FFFFF}},
        {".word 0x12345678", {0x12345678}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        vmasm::Result r = vmasm::Assemble(k.text);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.words, k.words);
    }
}

TEST(VmAsm, LabelsCountWordsFromTheBranch) {
    // push.d fills words 0 through 2, so bf is word 3, pushenv.obj word 4 and popenv word 5. A
    // branch offset counts words from the branch itself: top is -3 from bf, end is +1 from pushenv
    // and top is -5 from popenv.
    auto words = vmasm::AssembleOrThrow("top: push.d 1.0\nbf top\npushenv.obj end\nend: popenv top");
    EXPECT_EQ(VM_BranchOffset(words[3]), -3);
    EXPECT_EQ(words[4] & (1u << 23), 1u << 23);
    EXPECT_EQ(VM_BranchOffset(words[4]), 1);
    EXPECT_EQ(VM_BranchOffset(words[5]), -5);
}

TEST(VmAsm, DisassemblyUsesTheInterpretersNames) {
    // "0x0" is used as a label name here. The listing gives byte offsets, 4 per word, so bf at 12
    // targets 16.
    auto words = vmasm::AssembleOrThrow("push.i.e 3\nconv.i.v\nset.i.v lt\nbf 0x0\n0x0: ret.v");
    std::string text = vmasm::Disassemble(words);
    EXPECT_NE(text.find("0: push.i.e #3"), std::string::npos) << text;
    EXPECT_NE(text.find("4: conv.i.v"), std::string::npos) << text;
    EXPECT_NE(text.find("8: set.i.v #256 lt"), std::string::npos) << text;
    EXPECT_NE(text.find("12: bf -> 16"), std::string::npos) << text;
    // Every opcode byte's name from VM_OpcodeName must appear somewhere in the listing.
    for (uint32_t w : words) {
        std::string name = VM_OpcodeName(w >> 24);
        EXPECT_NE(text.find(name), std::string::npos) << name;
    }
}

TEST(VmAsm, MistakesAreReportedWithTheirLine) {
    // Errors name the 1-based source line. A missing operand only needs some error, and
    // AssembleOrThrow turns an error into std::runtime_error.
    EXPECT_EQ(vmasm::Assemble("push.i 1\nfrob.i").error, "line 2: unknown instruction frob.i");
    EXPECT_EQ(vmasm::Assemble("b nowhere").error, "line 1: unknown label nowhere");
    EXPECT_EQ(vmasm::Assemble("pop.v.v self 100000 ?").error, "line 1: unknown flag ?");
    EXPECT_NE(vmasm::Assemble("push.i").error, "");
    EXPECT_THROW(vmasm::AssembleOrThrow("add.q.v"), std::runtime_error);
}

}  // namespace

}  // namespace ZK_UNITY_ID
