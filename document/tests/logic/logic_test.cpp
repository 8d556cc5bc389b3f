// The undo manager's history, capacity and groups; the save pause's timing across a wrap of the
// tick counter; percent escapes in document titles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/QuandorDoc.h"
#include "document/SaveProgress.h"
#include "document/UndoManager.h"

namespace {

// Every Undo and Redo of a LoggedAction appends "undo <name>" or "redo <name>" here. The vector
// lives across tests, so each test that checks it clears it first.
std::vector<std::string> g_log;

// A test action with an optional counter that goes up when the action is made and down when it is
// destroyed. The counter's value shows how many actions the manager still holds unreleased.
class LoggedAction final : public IQndEdt_UndoAction {
 public:
  explicit LoggedAction(std::string name, int* alive = nullptr) : name_(std::move(name)), alive_(alive) {
    if (alive_) ++*alive_;
  }
  // The destructor is private, so Release, which deletes the object, is the only way to destroy an
  // action.
  void Release() override { delete this; }
  CString& GetName(CString& name) override {
    name = CString(CStringA(name_.c_str()));
    return name;
  }
  void Undo() override { g_log.push_back("undo " + name_); }
  void Redo() override { g_log.push_back("redo " + name_); }

 private:
  ~LoggedAction() override {
    if (alive_) --*alive_;
  }
  std::string name_;
  int* alive_;
};

// Reads an action's caption through GetName and narrows it, so it can be compared with std::string
// literals.
std::string Caption(IQndEdt_UndoAction* action) {
  CString name;
  return std::string(CStringA(action->GetName(name)).GetString());
}

}  // namespace

TEST(UndoManager, TheThousandAndFirstActionDropsTheOldest) {
  int alive = 0;
  {
    CUndoManager manager(nullptr);
    // 1001 adds go into a capacity of 1000. The first action, "a0", is dropped and destroyed, so
    // index 0 holds "a1" and alive is 1000.
    for (int i = 0; i < 1001; ++i) manager.AddAction(new LoggedAction("a" + std::to_string(i), &alive));
    EXPECT_EQ(manager.GetActionCount(), 1000);
    EXPECT_EQ(manager.GetPosition(), 1000);
    EXPECT_EQ(alive, 1000);
    EXPECT_EQ(Caption(manager.GetAction(0)), "a1");
    // A whole group counts as one action against the capacity.
    manager.BeginGroup(L"group", 7);
    manager.AddAction(new LoggedAction("g1", &alive));
    manager.AddAction(new LoggedAction("g2", &alive));
    manager.EndGroup();
    // The finished group enters as a single action. The count stays at 1000, so another oldest
    // action leaves to make room.
    EXPECT_EQ(manager.GetActionCount(), 1000);
    EXPECT_EQ(Caption(manager.GetAction(999)), "group");
    EXPECT_EQ(manager.GetGroupValue(), 7);
  }
  EXPECT_EQ(alive, 0) << "the manager releases what it holds";
}

TEST(UndoManager, UndoRedoAndANewActionDropTheUndoneOnes) {
  g_log.clear();
  int alive = 0;
  CUndoManager manager(nullptr);
  EXPECT_FALSE(manager.CanUndo());
  manager.Undo();  // nothing to undo: nothing happens
  for (const char* name : {"a", "b", "c"}) manager.AddAction(new LoggedAction(name, &alive));
  manager.Undo();
  manager.Undo();
  EXPECT_EQ(manager.GetPosition(), 1);
  EXPECT_TRUE(manager.CanRedo());
  manager.Redo();
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo c", "undo b", "redo b"}));
  // After undoing c and b and redoing b, the position is 2. Adding d discards the undone c,
  // leaving a, b and d, and c's destruction brings alive to 3.
  manager.AddAction(new LoggedAction("d", &alive));
  EXPECT_EQ(manager.GetActionCount(), 3);
  EXPECT_EQ(alive, 3);
  EXPECT_EQ(Caption(manager.GetAction(2)), "d");
  EXPECT_FALSE(manager.CanRedo());
  manager.Redo();  // nothing to redo
  EXPECT_EQ(g_log.size(), 3u);
  // Clearing while actions are undone leaves nothing to undo or redo.
  manager.Undo();
  manager.Clear();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(manager.GetPosition(), 0);
  EXPECT_FALSE(manager.CanUndo());
  EXPECT_FALSE(manager.CanRedo());
}

TEST(UndoManager, NestedGroupsMakeOneStepNamedByTheOutermost) {
  g_log.clear();
  CUndoManager manager(nullptr);
  // The second BeginGroup returns the already open group, so its caption "B" and value 2 never
  // take effect.
  CUndoGroupAction* outer = manager.BeginGroup(L"A", 1);
  EXPECT_EQ(manager.BeginGroup(L"B", 2), outer) << "a nested group joins the open one";
  manager.AddAction(new LoggedAction("first"));
  manager.AddAction(new LoggedAction("second"));
  manager.EndGroup();
  EXPECT_EQ(manager.GetActionCount(), 0) << "nothing is added before the outermost end";
  manager.EndGroup();
  ASSERT_EQ(manager.GetActionCount(), 1);
  EXPECT_EQ(Caption(manager.GetAction(0)), "A");
  EXPECT_EQ(manager.GetGroupValue(), 1);
  // Undo runs the group's actions newest first, and Redo runs them in the order they were added.
  manager.Undo();
  manager.Redo();
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo second", "undo first", "redo first", "redo second"}));

  // A group without a caption takes its first action's; an empty group adds nothing.
  manager.BeginGroup(L"", 1);
  manager.AddAction(new LoggedAction("named"));
  manager.AddAction(new LoggedAction("other"));
  manager.EndGroup();
  // Index 1, because the group from the first half of the test sits at index 0.
  EXPECT_EQ(Caption(manager.GetAction(1)), "named");
  manager.BeginGroup(L"empty", 1);
  manager.EndGroup();
  EXPECT_EQ(manager.GetActionCount(), 2);
  EXPECT_EQ(manager.GetNestingDepth(), 0);
}

namespace {
// Time source plugged into CTimeoutPause, so each case sets the tick count by hand.
unsigned int g_ticks = 0;
unsigned int FakeTicks() { return g_ticks; }
}  // namespace

TEST(TimeoutPause, AsksToPauseAfterTheIntervalAlsoAcrossAWrap) {
  struct Case {
    unsigned int start, now;
    int pause;
  };
  // Elapsed time is now minus start in unsigned arithmetic, and a pause is asked only when it
  // exceeds 50: 1050 gives 50 and answers 0, 1051 gives 51 and answers 1. Across the wrap, 0x23
  // gives 51 ms and answers 1.
  const Case cases[] = {
      {1000, 1000, 0}, {1000, 1050, 0}, {1000, 1051, 1}, {1000, 999999, 1},
      // The tick counter wraps after 49.7 days: 0xFFFFFFF0 to 0x20 is 48 ms.
      {0xFFFFFFF0u, 0x20, 0}, {0xFFFFFFF0u, 0x23, 1},
  };
  for (const Case& c : cases) {
    CTimeoutPause pause;
    pause.m_pfnTicks = &FakeTicks;
    g_ticks = c.start;
    pause.Start(50);
    g_ticks = c.now;
    EXPECT_EQ(pause.NeedToPause(), c.pause) << c.start << " -> " << c.now;
  }
  // The start is not renewed: once past, every later question answers 1.
  CTimeoutPause pause;
  pause.m_pfnTicks = &FakeTicks;
  g_ticks = 0;
  pause.Start(50);
  g_ticks = 60;
  EXPECT_EQ(pause.NeedToPause(), 1);
  EXPECT_EQ(pause.NeedToPause(), 1);
}

TEST(DocumentNames, PercentEscapesBecomeCharacters) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  // In "%%41" the first percent is followed by another percent and stays, while the second percent
  // with "41" becomes 'A'. A percent at the end or before "-1" is kept, and "x%4" shows that a
  // single digit at the end still decodes, to 0x04.
  const Case cases[] = {
      {L"My%20File", L"My File"}, {L"a%2fb", L"a/b"},     {L"100%", L"100%"},
      {L"%g", L"\x10"},           {L"%%41", L"%A"},       {L"x%4", L"x\x04"},
      {L"%-1", L"%-1"},           {L"plain", L"plain"},
  };
  for (const Case& c : cases) EXPECT_STREQ(DecodePercentEscapes(c.in), c.out) << CStringA(CString(c.in)).GetString();
}
