#!/usr/bin/env python3
"""count-cases.py on small sources: the most cases each can hold, never fewer than Google Test runs;
and the script as the configure step runs it, on a test folder with a SHARDS file: a count above
the cases its sources hold stops configuring, one they can fill does not.

    count_cases_test.py <cmake> <generator>

Prints "N passed, N failed" at the end.
"""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile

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


# A project that registers one folder of test sources the way the build does
# (cmake/ProjectTests.cmake), with stand-ins for the libraries a test program links.
PROJECT = """cmake_minimum_required(VERSION 3.20)
project(shards_check CXX)
foreach(name tolmark_flags tolmark_testsupport)
  add_library(${name} INTERFACE)
endforeach()
foreach(name GTest::gtest GTest::gtest_main)
  add_library(${name} INTERFACE IMPORTED)
endforeach()
include(%s)
tolmark_add_test_groups(${CMAKE_CURRENT_SOURCE_DIR}/tests PREFIX check)
"""

THREE = FIXTURE + "TEST(A, B) {}\nTEST_P(F, C) {}\nINSTANTIATE_TEST_SUITE_P(V, F, ::testing::Values(1, 2));\n"

# (what, {file: source}, SHARDS file, the stop's words or None where configuring goes through)
CONFIGURE_CASES = [
    ("as many shards as cases", {"a.cpp": THREE}, "3\n", None),
    ("one shard more than the cases", {"a.cpp": THREE}, "4\n", "4 shards, but its sources in this build hold at most 3"),
    ("a Windows-only file's cases left out natively",
     {"a.cpp": "TEST(A, B) {}\nTEST(A, C) {}\n", "b_win.cpp": "TEST(W, A) {}\nTEST(W, B) {}\n"}, "3\nwindows 4\n",
     "3 shards, but its sources in this build hold at most 2"),
    ("cases that cannot be bounded",
     {"a.cpp": FIXTURE + "TEST_P(F, A) {}\nINSTANTIATE_TEST_SUITE_P(V, F, ::testing::ValuesIn(List()));\n"}, "40\n",
     None),
]


def configure_cases(cmake, generator):
    """Failures of the configure step's check, one message for each case that failed."""
    failures = []
    work = tempfile.mkdtemp(prefix="count-cases-")
    try:
        source, build = os.path.join(work, "source"), os.path.join(work, "build")
        folder = os.path.join(source, "tests", "group")
        os.makedirs(folder)
        rules = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "ProjectTests.cmake")
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT % os.path.abspath(rules).replace("\\", "/"))
        for what, files, shards, stop in CONFIGURE_CASES:
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
            for name, text in list(files.items()) + [("SHARDS", shards)]:
                with open(os.path.join(folder, name), "w") as f:
                    f.write(text)
            # The same build folder each time: the compiler is looked at once.
            run = subprocess.run([cmake, "-S", source, "-B", build, "-G", generator], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, universal_newlines=True)
            said = " ".join(run.stdout.split())
            if stop is None and run.returncode != 0:
                failures.append("%s: configuring stopped:\n%s" % (what, run.stdout))
            elif stop is not None and (run.returncode == 0 or stop not in said):
                failures.append("%s: configuring %s, expected it to stop with '%s':\n%s" % (
                    what, "went through" if run.returncode == 0 else "stopped otherwise", stop, run.stdout))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return failures


def main(argv):
    if len(argv) != 3:
        print("usage: count_cases_test.py <cmake> <generator>")
        return 2
    passed = failed = 0
    for what, source, expected in CASES:
        got = cc.count([cc.strip(source)])
        if got == expected:
            passed += 1
        else:
            failed += 1
            print("FAILED (%s): counted %s, expected %s" % (what, "unbounded" if got is None else got,
                                                          "unbounded" if expected is None else expected))
    failures = configure_cases(argv[1], argv[2])
    for message in failures:
        print("FAILED (configure step) %s" % message)
    failed += len(failures)
    passed += len(CONFIGURE_CASES) - len(failures)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
