/*
 * Runs qpdf through a shell and turns what it prints into checks. RunTool captures a command's
 * standard output and exit status, and the other functions are built on it. EntriesOffTheirObjects
 * compares every uncompressed cross-reference offset qpdf reports with the bytes actually at that
 * offset in the file. DecryptedDocument rewrites a file as normalised text, dropping the lines a
 * rewrite may change. FirstDifference then compares two such texts.
 */
#include "output_checks.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "test_paths.h"

namespace writer_checks {

namespace {

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

}  // namespace

std::string RunTool(const std::string& command, int* status) {
  std::string out;
  // Standard error is discarded, so only what the tool prints on standard output is returned.
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
    out.append(buf, n);
  // pclose gives a wait status: a normal exit yields its code, and a process ended by a signal
  // reports -1, like a failed popen.
  int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::vector<std::string> EntriesOffTheirObjects(const std::string& path, const std::string& password) {
  std::vector<std::string> problems;
  int status;
  std::string pw = password.empty() ? "" : " --password=" + Quote(password);
  std::istringstream xref(RunTool("qpdf" + pw + " --show-xref " + Quote(path), &status));
  if (status != 0)
    return {"qpdf --show-xref ended with status " + std::to_string(status)};
  const std::string data = tolmark::test::ReadFile(path);
  std::string line;
  int entries = 0;
  while (std::getline(xref, line)) {
    // "12/0: uncompressed; offset = 3456"; entries inside object streams are "compressed".
    unsigned long num = 0, gen = 0, offset = 0;
    // Lines that do not match all three fields are skipped; these include compressed entries and
    // any headings.
    if (sscanf(line.c_str(), "%lu/%lu: uncompressed; offset = %lu", &num, &gen, &offset) != 3)
      continue;
    ++entries;
    std::string header = std::to_string(num) + " " + std::to_string(gen) + " obj";
    // For example, the line "12/0: … offset = 3456" needs "12 0 obj" at byte 3456. Near the end of
    // the file, substr returns fewer bytes, which also fails the comparison.
    std::string found = offset < data.size() ? data.substr(offset, header.size()) : "(past the end)";
    if (found != header)
      problems.push_back(line + ": found \"" + found + "\"");
  }
  // No parsed entries at all counts as a problem, so an unreadable listing cannot pass.
  if (entries == 0)
    problems.push_back("no in-use entries");
  return problems;
}

std::string DecryptedDocument(const std::string& path, const std::string& password) {
  int status;
  std::string pw = password.empty() ? "" : " --password=" + Quote(password);
  std::istringstream qdf(RunTool("qpdf" + pw +
                                     " --decrypt --qdf --object-streams=disable --decode-level=generalized " +
                                     Quote(path) + " -",
                                 &status));
  std::string out, line;
  while (std::getline(qdf, line)) {
    // rfind(prefix, 0) == 0 tests for a prefix.
    if (line.rfind("%% Original object ID:", 0) == 0 || line.rfind("  /ID [", 0) == 0)
      continue;
    out += line + "\n";
  }
  // Status 3 is qpdf's exit for warnings only, and its text is still compared.
  return status == 0 || status == 3 ? out : "qpdf failed with status " + std::to_string(status);
}

std::string FirstDifference(const std::string& a, const std::string& b) {
  if (a == b)
    return "";
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at])
    ++at;
  // The bytes before at are equal, so the line start found in a is also the line start in b. For
  // example, a="x\ny1" and b="x\ny2" give at=3 and start=2, which compares "y1" with "y2"; without
  // a later '\n', substr runs to the end.
  size_t start = a.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return "first difference in the line \"" + a.substr(start, a.find('\n', at) - start) + "\" against \"" +
         b.substr(start, b.find('\n', at) - start) + "\"";
}

}  // namespace writer_checks
