// Other programs: an argument vector without a shell; known files opened by their full path, anything
// else handed to the opener as one argument.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "FileFamilyTest.h"
#include "Host/Process/HostProcess.h"
#include "IO/IO_Process.h"

namespace ZK_UNITY_ID {

namespace {

using builtin::Args;
using builtin::N;
using builtin::Number;
using builtin::S;

// The argument vectors Record captured while the recorder was installed, in call order. TearDown
// clears them between tests.
std::vector<std::vector<std::string>> g_recorded;
void Record(const std::vector<std::string>& argv) { g_recorded.push_back(argv); }

class ProcessTest : public FileFamilyTest {
protected:
    // The recorder is removed before the base teardown, so later tests start real programs instead
    // of recording.
    void TearDown() override {
        HostProcess_SetRecorder(nullptr);
        g_recorded.clear();
        FileFamilyTest::TearDown();
    }
};

// Only blanks and double quotes matter: ';', '|' and '$' stay inside words, \" gives a literal
// quote, a quoted empty string is one empty word, and empty text gives no words.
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

// touch receives the quoted name as one argument, so a file literally named "a b;c" appears and no
// file "a b" does. A program that cannot be found returns -1 and prints one line.
TEST_F(ProcessTest, ProgramsStartFromAnArgumentVector) {
    struct stat st;
    // One argument with blanks and shell characters reaches the program whole.
    const std::string odd = Save("a b;c");
    const std::string quoted = "\"" + odd + "\"";
    EXPECT_EQ(Number("execute_program", {S("touch"), S(quoted.c_str()), N(1)}), 0);
    EXPECT_EQ(stat(odd.c_str(), &st), 0) << odd;
    EXPECT_NE(stat(Save("a b").c_str(), &st), 0) << "the ';' ran nothing";
    EXPECT_EQ(console.text, "");
    EXPECT_EQ(Number("execute_program", {S("zk-no-such-program"), S(""), N(1)}), -1);
    EXPECT_EQ(console.text, "Cannot execute zk-no-such-program\n");
}

// An existing file goes to xdg-open as the full path Save gives. Any other text is passed
// unchanged as one argument, and the second argument is ignored. An empty target returns -1 and
// records nothing.
TEST_F(ProcessTest, ShellHandsOneArgumentToTheOpener) {
    HostProcess_SetRecorder(Record);
    { std::ofstream(Save("doc.txt")) << "x"; }
    EXPECT_EQ(Number("execute_shell", {S("doc.txt"), S("--ignored")}), 0);
    EXPECT_EQ(Number("execute_shell", {S("http://x/;reboot"), S("")}), 0);
    const std::vector<std::vector<std::string>> want{{"xdg-open", Save("doc.txt")}, {"xdg-open", "http://x/;reboot"}};
    EXPECT_EQ(g_recorded, want);
    EXPECT_EQ(Number("execute_shell", {S(""), S("")}), -1);
    EXPECT_EQ(g_recorded.size(), 2u);
}

}  // namespace

}  // namespace ZK_UNITY_ID
