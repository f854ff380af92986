// Other programs: off unless allowed, an argument vector without a shell, files opened only from the
// save area or the game folder.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "FileFamilyTest.h"
#include "Host/Process/HostProcess.h"
#include "IO/IO_Process.h"

namespace {

using builtin::Args;
using builtin::N;
using builtin::Number;
using builtin::S;

std::vector<std::vector<std::string>> g_recorded;
void Record(const std::vector<std::string>& argv) { g_recorded.push_back(argv); }

class ProcessTest : public FileFamilyTest {
protected:
    void TearDown() override {
        Process_SetAllowedPrograms("");
        HostProcess_SetRecorder(nullptr);
        g_recorded.clear();
        FileFamilyTest::TearDown();
    }
};

TEST(ProcessWords, QuotesGroupAndNothingElseIsSpecial) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x;rm -rf $HOME|y", {"x;rm", "-rf", "$HOME|y"}},
        {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(HostProcess_SplitWords(text), words) << text;
}

TEST_F(ProcessTest, ProgramsAreOffUntilAllowed) {
    EXPECT_EQ(Number("execute_program", {S("touch"), S(Save("made").c_str()), N(1)}), -1);
    EXPECT_EQ(console.text, "Cannot execute touch\n");
    struct stat st;
    EXPECT_NE(stat(Save("made").c_str(), &st), 0) << "nothing started";

    Process_SetAllowedPrograms("true, touch");
    // One argument with blanks and shell characters reaches the program whole.
    const std::string odd = Save("a b;c");
    const std::string quoted = "\"" + odd + "\"";
    EXPECT_EQ(Number("execute_program", {S("touch"), S(quoted.c_str()), N(1)}), 0);
    EXPECT_EQ(stat(odd.c_str(), &st), 0) << odd;
    EXPECT_EQ(Number("execute_program", {S("sh"), S("-c true"), N(1)}), -1) << "sh is not on the list";
}

TEST_F(ProcessTest, ShellOpensOnlyKnownFilesWithTheOpener) {
    HostProcess_SetRecorder(Record);
    { std::ofstream(Save("doc.txt")) << "x"; }
    EXPECT_EQ(Number("execute_shell", {S("doc.txt"), S("")}), -1) << "the opener is not allowed";
    Process_SetAllowedPrograms("xdg-open");
    EXPECT_EQ(Number("execute_shell", {S("doc.txt"), S("--ignored")}), 0);
    ASSERT_EQ(g_recorded.size(), 1u);
    EXPECT_EQ(g_recorded[0], (std::vector<std::string>{"xdg-open", Save("doc.txt")}));
    EXPECT_EQ(Number("execute_shell", {S("http://x/;reboot"), S("")}), -1);
    EXPECT_EQ(Number("execute_shell", {S("missing.txt"), S("")}), -1);
    EXPECT_EQ(g_recorded.size(), 1u);
    EXPECT_NE(console.text.find("Cannot execute missing.txt\n"), std::string::npos);
}

}  // namespace
