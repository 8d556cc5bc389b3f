// The cases of dangling_temporaries.py: each line marked "flagged" must be found, and no other.
// Parsed only by the check, never built.
#include <algorithm>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Name();
const std::string& StoredName();
std::string_view NameView();

struct Holder {
  std::vector<int> values;
  std::vector<int>::const_iterator begin() const { return values.begin(); }
  std::vector<int>::const_iterator end() const { return values.end(); }
};
struct Derived : Holder {};
Holder MakeHolder();
Derived MakeDerived();

void Ranges(const std::smatch& match) {
  std::wstring a(match[1].str().begin(), match[1].str().end());  // flagged
  std::string b(Name().begin(), Name().end());  // flagged
  std::string c(std::begin(Name()), std::end(Name()));  // flagged
  auto d = std::count(Name().cbegin(), Name().cend(), 'x');  // flagged
  std::vector<int> e(MakeDerived().begin(), MakeDerived().end());  // flagged
  std::vector<int> f((MakeHolder().values).begin(), MakeHolder().values.end());  // flagged
  std::string g(Name().rbegin(),  // flagged (where the range begins)
                Name().rend());
  (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, (void)g;
}

void Sound(const std::smatch& match, std::string& out) {
  const std::string one = match[1].str();
  std::wstring a(one.begin(), one.end());
  std::string b(StoredName().begin(), StoredName().end());  // one object, by reference
  std::string c(NameView().begin(), NameView().end());      // two copies of one view
  std::string d = Name();
  out.assign(d.begin(), d.end());
  out.insert(out.end(), Name().begin(), Name().begin());    // no end: not a range of two
  bool same = std::equal(d.begin(), d.end(), Name().begin());
  (void)a, (void)b, (void)c, (void)same;
}

void Kept() {
  const char* text = Name().c_str();  // flagged
  std::string_view view = Name();  // flagged
  (void)text, (void)view;
}

}  // namespace
