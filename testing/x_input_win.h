// Real mouse and keyboard input for the Windows tests under Wine: events go into the X server of the
// test run (xdotool against its Xvfb), so they reach the program the way a user's do, through
// Wine's X driver, the system's hit testing, focus and the program's own message loop. Coordinates
// are screen pixels (Wine's screen is the X root window). Every call returns when the X server has
// the events; the caller then lets the program take them (pumps its messages, or waits).
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

#include "host_shell_win.h"

namespace tolmark::test::xinput {

// Runs xdotool with the arguments on the test's display; true when it succeeded.
// A failure prints what xdotool said, which is all there is to go on afterwards.
inline bool Xdo(const std::string& args) {
  ShellResult r = RunHostShell("xdotool " + args);
  if (r.status != 0) std::printf("xdotool %s: status %d: %s\n", args.c_str(), r.status, r.output.c_str());
  return r.status == 0;
}

inline std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// (No --sync: it waits for a motion that never comes when the pointer is already there.)
inline bool MoveTo(int x, int y) { return Xdo("mousemove " + At(x, y) + " sleep 0.05"); }
inline bool Click(int x, int y, int button = 1) {
  return Xdo("mousemove " + At(x, y) + " sleep 0.05 click " + std::to_string(button));
}
// Clicks whose press and release come at once (no time between them), each 80 ms after the last:
// quick clicks, and two of them at one place a double click to the system.
inline bool QuickClicks(int x, int y, int count = 1) {
  std::string clicks;
  for (int i = 0; i < count; ++i) clicks += " mousedown 1 mouseup 1 sleep 0.08";
  return Xdo("mousemove " + At(x, y) + " sleep 0.05" + clicks);
}
inline bool DoubleClick(int x, int y) {
  return Xdo("mousemove " + At(x, y) + " sleep 0.05 click --repeat 2 --delay 60 1");
}
inline bool Press(int x, int y, int button = 1) {
  return Xdo("mousemove " + At(x, y) + " sleep 0.05 mousedown " + std::to_string(button));
}
inline bool Release(int x, int y, int button = 1) {
  return Xdo("mousemove " + At(x, y) + " sleep 0.05 mouseup " + std::to_string(button));
}
inline bool Wheel(int x, int y, int notches) {  // positive: towards the user (down the page)
  return Xdo("mousemove " + At(x, y) + " sleep 0.05 click --repeat " + std::to_string(notches < 0 ? -notches : notches) +
             " " + (notches < 0 ? "4" : "5"));
}
// One or more key chords in xdotool's names, e.g. "ctrl+z", "Next", "ctrl+Home".
inline bool Key(const std::string& keys) { return Xdo("key --delay 40 " + keys); }
// Text typed key by key (ASCII).
inline bool Type(const std::string& text) { return Xdo("type --delay 20 '" + text + "'"); }

// The centre of a window-relative rectangle on the screen.
inline POINT ScreenCentre(HWND window, const RECT& inWindow) {
  RECT wr;
  GetWindowRect(window, &wr);
  return {wr.left + (inWindow.left + inWindow.right) / 2, wr.top + (inWindow.top + inWindow.bottom) / 2};
}
// The centre of a client-relative rectangle on the screen.
inline POINT ClientCentre(HWND window, const RECT& inClient) {
  POINT p = {(inClient.left + inClient.right) / 2, (inClient.top + inClient.bottom) / 2};
  ClientToScreen(window, &p);
  return p;
}

}  // namespace tolmark::test::xinput
