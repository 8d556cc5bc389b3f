// Values and services of the class library that need no window: strings, containers, run-time
// classes, the command line, the registry profile and threads.
#include <gtest/gtest.h>

#include <atomic>

#include "classlib/classlib.h"

namespace {

// The application object gives the profile test its profile name: values are written under the
// registry key, then this name, then the section.
class CProfileApp : public CWinApp {
 public:
  CProfileApp() : CWinApp(L"ClasslibCoreTest") {}
};
// The single global application object; the profile test reaches it as g_app.
CProfileApp g_app;

TEST(CStringTest, FormatFollowsTheWindowsRunTime) {
  CString s;
  // In a wide format %S takes a narrow string, and %4f keeps the default six decimals, so 1.5
  // prints as "1.500000".
  s.Format(L"%s|%d|%4f|%S", L"wide", 7, 1.5, "narrow");
  EXPECT_STREQ(s, L"wide|7|1.500000|narrow");
  CStringA a;
  a.Format("%s-%.2x", "md5", 0xab);
  EXPECT_STREQ(a, "md5-ab");
  // Longer than the first buffer.
  CString big;
  // Two 300-character arguments give 600 characters, and the length shows that the whole output
  // was kept.
  big.Format(L"%s%s", CString(L'x', 300).GetString(), CString(L'y', 300).GetString());
  EXPECT_EQ(big.GetLength(), 600);
}

TEST(CStringTest, SearchAndSlices) {
  CString s(L"prog.exe|C:\\a b.pdf|");
  // Indexes are zero-based: "prog.exe" is eight characters long, so the first bar is at 8.
  EXPECT_EQ(s.Find(L'|'), 8);
  EXPECT_EQ(s.ReverseFind(L'|'), s.GetLength() - 1);
  // The last bar is at 19, so Mid(9, 19 - 9) takes the ten characters of the path between the
  // bars.
  EXPECT_STREQ(s.Mid(9, s.ReverseFind(L'|') - 9), L"C:\\a b.pdf");
  // Counts that run past the end are clamped: Left(100) gives the whole string, and Right(0) or
  // Mid(100) give an empty one.
  EXPECT_STREQ(s.Left(100), s.GetString());
  EXPECT_STREQ(s.Right(0), L"");
  EXPECT_STREQ(s.Mid(100), L"");
  EXPECT_EQ(CString(L"ABC").CompareNoCase(L"abc"), 0);
  EXPECT_LT(CString(L"abc").CompareNoCase(L"abd"), 0);
  CString r(L"a\\tb\\tc");
  // Replace returns how many matches it replaced; the pattern is a backslash followed by t, and
  // each match becomes a real tab.
  EXPECT_EQ(r.Replace(L"\\t", L"\t"), 2);
  EXPECT_STREQ(r, L"a\tb\tc");
  // Tokenize reads from pos and moves it past the token; comma and space are both delimiters, so
  // runs of them are skipped and " two " yields "two".
  int pos = 0;
  CString t(L" one, two ,three");
  EXPECT_STREQ(t.Tokenize(L", ", pos), L"one");
  EXPECT_STREQ(t.Tokenize(L", ", pos), L"two");
  EXPECT_STREQ(t.Tokenize(L", ", pos), L"three");
  // Once no token remains, pos becomes -1.
  t.Tokenize(L", ", pos);
  EXPECT_EQ(pos, -1);
}

TEST(CStringTest, BufferAndConversion) {
  CString s;
  // GetBuffer(10) gives room for ten characters; ReleaseBuffer with no length takes it from the
  // terminating zero, so the length is 3.
  wchar_t* p = s.GetBuffer(10);
  wcscpy(p, L"abc");
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 3);
  // Constructing a string of the other character width converts it, in both directions.
  CStringA narrow(s);
  EXPECT_STREQ(narrow, "abc");
  CString back(narrow);
  EXPECT_STREQ(back, L"abc");
  // A null pointer gives an empty string.
  CString null(static_cast<const wchar_t*>(nullptr));
  EXPECT_TRUE(null.IsEmpty());
}

TEST(Collections, ArrayAndList) {
  CArray<int, int> a;
  for (int i = 0; i < 5; ++i) a.Add(i);
  // RemoveAt(1, 2) takes elements 1 and 2 out of 0..4, leaving 0, 3, 4; InsertAt(0, 9) then gives
  // 9, 0, 3, 4.
  a.RemoveAt(1, 2);
  a.InsertAt(0, 9);
  ASSERT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a[0], 9);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[2], 3);

  CPtrList list;
  int x = 1, y = 2, z = 3;
  list.AddTail(&x);
  // The POSITION returned by AddTail is kept so that this node can be removed later.
  POSITION py = list.AddTail(&y);
  list.AddTail(&z);
  list.RemoveAt(py);
  EXPECT_EQ(list.Find(&y), nullptr);
  POSITION pos = list.GetHeadPosition();
  // GetNext returns the element at pos and moves pos on; after the last element pos is null.
  EXPECT_EQ(list.GetNext(pos), &x);
  EXPECT_EQ(list.GetNext(pos), &z);
  EXPECT_EQ(pos, nullptr);
  list.InsertBefore(list.GetHeadPosition(), &y);
  EXPECT_EQ(list.GetHead(), &y);
  EXPECT_EQ(list.GetCount(), 3);
}

// Two dynamically creatable classes, CDerived below CBase, for the kind checks and for creation by
// name.
class CBase : public CObject {
  DECLARE_DYNCREATE(CBase)
};
IMPLEMENT_DYNCREATE(CBase, CObject)
class CDerived : public CBase {
  DECLARE_DYNCREATE(CDerived)
};
IMPLEMENT_DYNCREATE(CDerived, CBase)

TEST(RuntimeClass, KindAndCreationByName) {
  // The class is found by the name that IMPLEMENT_DYNCREATE registered.
  CObject* o = CRuntimeClass::CreateObject("CDerived");
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CBase)));
  EXPECT_FALSE(o->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_NE(DYNAMIC_DOWNCAST(CDerived, o), nullptr);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CWnd, o), nullptr);
  EXPECT_STREQ(o->GetRuntimeClass()->m_lpszClassName, "CDerived");
  delete o;
  EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
  EXPECT_EQ(RUNTIME_CLASS(CWnd)->CreateObject(), nullptr);  // not dynamic-creatable
}

// One case: the arguments, whether each one was a flag, and the shell command and file name
// expected.
struct CmdLineCase {
  std::vector<const wchar_t*> args;  // as ParseCommandLine hands them: flag marker removed
  std::vector<bool> flags;
  int command;
  const wchar_t* file;
};

TEST(CommandLine, ShellCommands) {
  // Flags match in any case; "p" followed by a file prints it; with two files only the first is
  // kept; no arguments means a new file.
  const CmdLineCase cases[] = {
      {{}, {}, CCommandLineInfo::FileNew, L""},
      {{L"C:\\x.pdf"}, {false}, CCommandLineInfo::FileOpen, L"C:\\x.pdf"},
      {{L"register"}, {true}, CCommandLineInfo::AppRegister, L""},
      {{L"REGSERVER"}, {true}, CCommandLineInfo::AppRegister, L""},
      {{L"Unregister"}, {true}, CCommandLineInfo::AppUnregister, L""},
      {{L"p", L"C:\\x.pdf"}, {true, false}, CCommandLineInfo::FilePrint, L"C:\\x.pdf"},
      {{L"C:\\x.pdf", L"C:\\y.pdf"}, {false, false}, CCommandLineInfo::FileOpen, L"C:\\x.pdf"},
  };
  for (const CmdLineCase& c : cases) {
    CCommandLineInfo info;
    // One ParseParam call per argument, with its flag bit and whether it is the last one.
    for (size_t i = 0; i < c.args.size(); ++i) info.ParseParam(c.args[i], c.flags[i], i + 1 == c.args.size());
    EXPECT_EQ(static_cast<int>(info.m_nShellCommand), c.command);
    EXPECT_STREQ(info.m_strFileName, c.file);
  }
}

TEST(Profile, WritesUnderTheRegistryKeyAndProfileName) {
  g_app.SetCurrentHandles(GetModuleHandleW(nullptr), nullptr, SW_SHOW);
  EXPECT_EQ(g_app.GetAppRegistryKey(), nullptr);  // no registry key: nothing is touched
  EXPECT_FALSE(g_app.WriteProfileInt(L"S", L"I", 1));
  // From here on, values go under HKEY_CURRENT_USER\Software, then the key, then the profile name,
  // then the section; the backslash in "Sect\Sub" makes a nested key.
  g_app.SetRegistryKey(L"TolmarkClasslibTest");
  ASSERT_TRUE(g_app.WriteProfileInt(L"Sect\\Sub", L"Int", -5));
  ASSERT_TRUE(g_app.WriteProfileString(L"Sect", L"Str", L"value"));
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TolmarkClasslibTest\\ClasslibCoreTest\\Sect\\Sub", 0,
                          KEY_READ, &h),
            ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_EQ(static_cast<int>(g_app.GetProfileInt(L"Sect\\Sub", L"Int", 0)), -5);
  EXPECT_STREQ(g_app.GetProfileString(L"Sect", L"Str"), L"value");
  EXPECT_STREQ(g_app.GetProfileString(L"Sect", L"Missing", L"dflt"), L"dflt");
  // Writing a null value removes the entry, so the next read falls back to its default.
  EXPECT_TRUE(g_app.WriteProfileString(L"Sect", L"Str", nullptr));
  EXPECT_STREQ(g_app.GetProfileString(L"Sect", L"Str", L"gone"), L"gone");

  // Recent files: most recent first, no duplicates (ignoring case), at most the list size.
  g_app.LoadStdProfileSettings(2);
  g_app.AddToRecentFileList(L"C:\\a.pdf");
  g_app.AddToRecentFileList(L"C:\\b.pdf");
  // With room for two: a, then b, gives b, a; "C:\A.PDF" matches a when case is ignored and moves
  // to the front with its new spelling (A.PDF, b); c then pushes b out (c, A.PDF).
  g_app.AddToRecentFileList(L"C:\\A.PDF");
  g_app.AddToRecentFileList(L"C:\\c.pdf");
  // The list is saved as File1, File2 under "Recent File List"; there is no File3 because the list
  // holds two.
  g_app.SaveStdProfileSettings();
  EXPECT_STREQ(g_app.GetProfileString(L"Recent File List", L"File1"), L"C:\\c.pdf");
  EXPECT_STREQ(g_app.GetProfileString(L"Recent File List", L"File2"), L"C:\\A.PDF");
  EXPECT_STREQ(g_app.GetProfileString(L"Recent File List", L"File3", L"none"), L"none");
  // Deletes the test's registry tree so that the next run starts with no values.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TolmarkClasslibTest");
}

// Atomic because the worker thread writes it and the test thread reads it.
std::atomic<int> g_ran{0};
// Thread function: adds the int it points to to g_ran and returns 7, which the test reads as the
// exit code.
UINT Worker(LPVOID p) {
  g_ran += *static_cast<int*>(p);
  return 7;
}

TEST(Threads, BeginThreadRunsTheFunctionWithItsParameter) {
  int value = 3;
  // The thread is created suspended so that auto-delete can be turned off before it can run and
  // end.
  CWinThread* t = AfxBeginThread(&Worker, &value, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);
  t->m_bAutoDelete = FALSE;  // keep the object past the thread's end
  t->ResumeThread();
  // Waits up to ten seconds for the thread handle to be signalled.
  ASSERT_EQ(WaitForSingleObject(t->m_hThread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t->m_hThread, &code);
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(g_ran.load(), 3);
  // With auto-delete off, the test deletes the thread object itself.
  delete t;
}

}  // namespace
