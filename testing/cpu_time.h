// Limits on work that a test can only measure as time. Such limits count the CPU time of the
// calling thread, not wall time, so that a loaded machine (parallel test programs, other jobs)
// does not fail them; sanitizer builds run the same code several times slower and scale them.
#pragma once

namespace tolmark::test {

// CPU seconds (user and system) the calling thread has used so far.
double ThreadCpuSeconds();

// A CPU-time limit of `seconds` in an optimised build, scaled for this build.
double CpuLimit(double seconds);

// Measures the CPU time the calling thread spends from construction on.
class CpuTimer {
 public:
  CpuTimer() : m_Start(ThreadCpuSeconds()) {}
  double Seconds() const { return ThreadCpuSeconds() - m_Start; }

 private:
  double m_Start;
};

}  // namespace tolmark::test
