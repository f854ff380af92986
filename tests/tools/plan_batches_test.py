"""The batch planner keeps apart the files whose own names would meet in one compiler run."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "batches"))
import plan_batches  # noqa: E402


class PlanTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def together(self, a, b):
        """Whether two files, in this order, share a batch."""
        return any(a in batch and b in batch for batch in plan_batches.plan([a, b], 8))

    def test_files_meeting_by_name_go_apart_and_others_share(self):
        cases = [
            # (first file, second file, may share a batch)
            ("namespace {\nint Helper(int a) { return a; }\n}\n", "namespace {\nint Other() { return 1; }\n}\n", True),
            # the same helper with another signature would be a silent overload
            ("namespace {\nint Helper(int a) { return a; }\n}\n", "namespace {\ndouble Helper(double a) { return a; }\n}\n", False),
            # a name kept in the first file, spelled in the second one as a header's name
            ("namespace {\nbool Is(int v) { return v; }\n}\n", "#include \"h.h\"\nvoid F() { Is(1, 2); }\n", False),
            # several declarators in one line
            ("namespace {\nconstexpr double kA = 1, kB = 2;\n}\n", "namespace {\nconstexpr double kB = 3;\n}\n", False),
            # static and constant names at file scope, a pointer to a function
            ("static int Count() { return 0; }\n", "int g = Count();\n", False),
            ("namespace {\nlong (*g_clock)() = nullptr;\n}\n", "namespace {\nint g_clock;\n}\n", False),
            # a type and an unscoped enum's values
            ("namespace {\nstruct Row { int a; };\n}\n", "namespace {\nstruct Row { double b; };\n}\n", False),
            ("namespace {\nenum { kRed, kBlue };\n}\n", "void F() { int x = kBlue; }\n", False),
            # a definition made by a macro is known by its argument
            ("#define BI(n) void F_##n()\nnamespace {\nBI(play) {}\n}\n#undef BI\n", "namespace {\nBI2(play) {}\n}\n", False),
            # a macro left defined meets any use of its word; one undone at the end does not
            ("#define SIZE 4\n", "int a[SIZE];\n", False),
            ("#define SIZE 4\n#undef SIZE\n", "int a[SIZE];\n", True),
            # names inside bodies are not kept; the words of comments and texts are not spelled
            ("void F() { int Helper = 1; (void)Helper; }\n", "void G() { double Helper = 2; (void)Helper; }\n", True),
            ("// Helper\nconst char* t = \"Helper\";\n", "namespace {\nint Helper;\n}\n", True),
            # external functions and forward declarations keep nothing
            ("class CInstance;\nvoid Run(CInstance*);\nvoid Run(CInstance*) {}\n", "class CInstance;\nvoid Run(CInstance*);\n", True),
            # a default template argument is not an initializer that hides what follows
            ("namespace {\ntemplate <bool kFast = false> int Walk() { return 0; }\nint Later;\n}\n", "int Later2 = Later;\n", False),
        ]
        for index, (first, second, share) in enumerate(cases):
            a = self.write(f"a{index}.cpp", first)
            b = self.write(f"b{index}.cpp", second)
            self.assertEqual(self.together(a, b), share, f"case {index}: {first!r} / {second!r}")

    def test_using_directives_must_match_to_share(self):
        a = self.write("a.cpp", "using namespace parents;\nvoid F() {}\n")
        b = self.write("b.cpp", "void G() {}\n")
        c = self.write("c.cpp", "using namespace parents;\nvoid H() {}\n")
        batches = plan_batches.plan([a, b, c], 8)
        self.assertIn([a, c], batches)
        self.assertIn([b], batches)

    def test_unbalanced_file_compiles_alone_and_batches_keep_order_and_size(self):
        odd = self.write("odd.cpp", "namespace {\nvoid F() {\n")
        files = [self.write(f"f{i}.cpp", f"void F{i}() {{}}\n") for i in range(10)]
        batches = plan_batches.plan([files[0], odd] + files[1:], 4)
        self.assertIn([odd], batches)
        self.assertEqual([f for batch in batches for f in batch if f != odd], files)
        self.assertTrue(all(len(batch) <= 4 for batch in batches))


if __name__ == "__main__":
    unittest.main()
