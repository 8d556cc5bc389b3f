// The pause question of progressive operations: a long operation asks ShouldPause at its pause
// points and, on a nonzero answer, returns "to be continued" so that the caller can resume it later.
#pragma once

class IFX_PauseQuery {
 public:
  virtual int ShouldPause() = 0;

 protected:
  ~IFX_PauseQuery() = default;
};
