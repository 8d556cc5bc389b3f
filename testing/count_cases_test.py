#!/usr/bin/env python3
"""count-cases.py on small sources: the most cases each can hold, never fewer than Google Test runs.

Prints "N passed, N failed" at the end.
"""

import importlib.util
import os
import sys

found = importlib.util.spec_from_file_location("count_cases", os.path.join(os.path.dirname(__file__), "count-cases.py"))
cc = importlib.util.module_from_spec(found)
found.loader.exec_module(cc)

FIXTURE = "class F : public ::testing::TestWithParam<int> {};\n"

CASES = [
    ("plain and fixture cases", "TEST(A, B) {}\nTEST_F(Fx, C) {\n  EXPECT_TRUE(true);\n}\n", 2),
    ("disabled suite or case", "TEST(A, DISABLED_B) {}\nTEST(DISABLED_A, C) {}\nTEST(A, D) {}\n", 1),
    ("comments, strings and #if branches",
     '// TEST(A, Commented) {}\n/* TEST(A, Block) {} */\nconst char* s = "TEST(A, InString)";\n'
     "#ifdef _WIN32\nTEST(A, Windows) {}\n#else\nTEST(A, Other) {}\n#endif\n", 2),
    ("values, names and a generator's commas inside brackets",
     FIXTURE + "TEST_P(F, A) {}\nTEST_P(F, B) {}\n"
     "INSTANTIATE_TEST_SUITE_P(V, F, ::testing::Values(Make(1, 2), 3, {4, 5}), [](auto& i) { return f(i, 0); });\n", 6),
    ("two instantiations, Bool, Range, Combine",
     FIXTURE + "TEST_P(F, A) {}\nINSTANTIATE_TEST_SUITE_P(One, F, testing::Bool());\n"
     "INSTANTIATE_TEST_SUITE_P(Two, F, ::testing::Range(0, 10, 3));\n"
     "INSTANTIATE_TEST_SUITE_P(Three, F, ::testing::Combine(::testing::Bool(), ::testing::Values(1, 2, 3)));\n",
     2 + 4 + 6),
    ("ValuesIn of a written array, its last comma trailing",
     'const Case kCases[] = {\n    {"a", 1},\n    {"b", {2, 3}},\n    {"c", 4},\n};\n' + FIXTURE +
     "TEST_P(F, A) {}\nINSTANTIATE_TEST_SUITE_P(V, F, ::testing::ValuesIn(kCases));\n", 3),
    ("ValuesIn of a function's result", FIXTURE + "TEST_P(F, A) {}\nINSTANTIATE_TEST_SUITE_P(V, F, ::testing::ValuesIn(List()));\n",
     None),
    ("a parameterised case never instantiated", FIXTURE + "TEST_P(F, A) {}\nTEST(A, B) {}\n", 1),
    ("typed cases, the types named by a using",
     "using Kinds = ::testing::Types<int, std::map<int, char>, char>;\nTYPED_TEST_SUITE(T, Kinds);\n"
     "TYPED_TEST(T, A) {}\nTYPED_TEST(T, B) {}\n", 6),
    ("type-parameterised cases, two instantiations",
     "TYPED_TEST_SUITE_P(T);\nTYPED_TEST_P(T, A) {}\nREGISTER_TYPED_TEST_SUITE_P(T, A);\n"
     "INSTANTIATE_TYPED_TEST_SUITE_P(One, T, ::testing::Types<int, char>);\n"
     "INSTANTIATE_TYPED_TEST_SUITE_P(Two, T, int);\n", None),
    ("a macro of its own around TEST", "#define CASE(n) TEST(A, n) {}\nCASE(One)\nCASE(Two)\n", None),
]


def main():
    passed = failed = 0
    for what, source, expected in CASES:
        got = cc.count([cc.strip(source)])
        if got == expected:
            passed += 1
        else:
            failed += 1
            print("FAILED (%s): counted %s, expected %s" % (what, "unbounded" if got is None else got,
                                                          "unbounded" if expected is None else expected))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
