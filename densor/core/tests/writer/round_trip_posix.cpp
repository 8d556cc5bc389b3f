// Files made by independent tools (make-fixtures.py), opened by our parser and written by our
// writer in both layouts. Every copy must pass `qpdf --check`, have each cross-reference entry
// point at its object, give qpdf the source's objects once decrypted (and with them its pages,
// page tree and metadata), keep the page count where qpdf cannot read the source, open with the
// source's passwords when encrypted, and render its first page to the same pixels as the source
// under pdftoppm. Native only: the reference tools run beside the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "memory_doc.h"
#include "output_checks.h"
#include "test_paths.h"

namespace {

struct Fixture {
  std::string name;
  std::string user;   // empty: none
  std::string owner;  // empty: none
  bool Encrypted() const { return !owner.empty(); }
};

void PrintTo(const Fixture& fx, std::ostream* os) {
  *os << fx.name;
}

std::string Data(const std::string& name) {
  return tolmark::test::DataPath("densor_writer", name);
}

std::vector<Fixture> Manifest() {
  std::vector<Fixture> fixtures;
  std::ifstream in(Data("manifest.txt"));
  std::string name, user, owner;
  while (in >> name >> user >> owner)
    fixtures.push_back({name, user == "-" ? "" : user, owner == "-" ? "" : owner});
  return fixtures;
}

using writer_checks::RunTool;

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

std::string QpdfPassword(const std::string& password) {
  return password.empty() ? "" : " --password=" + Quote(password);
}

int PageCount(const std::string& path, const std::string& password) {
  int status;
  std::string out = RunTool("qpdf" + QpdfPassword(password) + " --show-npages " + Quote(path), &status);
  return (status == 0 || status == 3) ? std::atoi(out.c_str()) : -1;
}

// The first page as a PPM image at 30 dpi (empty when poppler cannot render it), opened with the
// owner password when there is one (poppler takes an owner password only as one).
std::string Render(const std::string& path, const std::string& ownerPassword) {
  std::string pw = ownerPassword.empty() ? "" : " -opw " + Quote(ownerPassword);
  int status;
  return RunTool("pdftoppm -r 30 -f 1 -l 1 -singlefile" + pw + " " + Quote(path), &status);
}

// What qpdf shows of a file's encryption that decryption hides: the revision line ("R = 6") and
// the first element of the trailer's "ID" in hexadecimal ("none" without one). One qpdf run.
struct Encryption {
  std::string revision;
  std::string firstId;
};

Encryption EncryptionOf(const std::string& path, const std::string& password) {
  int status;
  std::string out =
      RunTool("qpdf" + QpdfPassword(password) + " --show-encryption --show-object=trailer " + Quote(path), &status);
  Encryption e;
  size_t at = out.find("R = ");
  e.revision = at == std::string::npos ? out.substr(0, out.find('\n')) : out.substr(at, out.find('\n', at) - at);
  at = out.find("/ID [");
  if (at == std::string::npos) {
    e.firstId = "none";
  } else {
    size_t open = out.find_first_of("<(", at + 5);
    e.firstId = out.substr(open, out.find_first_of(">)", open) - open + 1);
  }
  return e;
}

class RoundTrip : public ::testing::TestWithParam<Fixture> {};

}  // namespace

TEST_P(RoundTrip, OutputChecksKeepsPagesPasswordsAndPixels) {
  const Fixture& fx = GetParam();
  std::string input = Data(fx.name);
  // Encrypted files are opened once with each password: the copy must not depend on which one.
  std::vector<std::string> passwords = {fx.user};
  if (fx.Encrypted())
    passwords.push_back(fx.owner);
  std::string viewPassword = fx.Encrypted() ? fx.owner : "";
  int pages = PageCount(input, viewPassword);
  // qpdf cannot repair every damaged source; then its page count comes from our parser and its
  // metadata is not compared.
  bool qpdfReadsSource = pages >= 0;
  std::string sourcePixels = Render(input, viewPassword);
  Encryption source = fx.Encrypted() ? EncryptionOf(input, fx.owner) : Encryption();
  std::string document = qpdfReadsSource ? writer_checks::DecryptedDocument(input, viewPassword) : "";
  for (const std::string& password : passwords) {
    CPDF_Parser parser;
    parser.SetPassword(password.c_str());
    ASSERT_EQ(parser.StartParse(CFX_WideString::FromUTF8(input.c_str()).c_str()), 0u) << password;
    if (pages < 0)
      pages = parser.GetDocument()->GetPageCount();
    // Copies as stored objects allow, then with every object loaded (so serialised again), as
    // when the compression changes the document.
    for (int pass = 0; pass < 3; ++pass) {
      FX_DWORD flags = pass == 1 ? 0 : FPDFCREATE_OBJECTSTREAM;
      if (pass == 2) {
        for (FX_DWORD objnum = 1; objnum < parser.GetXRefSize(); ++objnum)
          parser.GetDocument()->GetIndirectObject(objnum);
      }
      SCOPED_TRACE("opened with '" + password + "', pass " + std::to_string(pass));
      std::string output = tolmark::test::OutputPath(
          "densor_writer", "out-" + std::to_string(pass) + "-" + (password.empty() ? "none" : password) + "-" + fx.name);
      std::remove(output.c_str());
      {
        CPDF_Creator creator(parser.GetDocument());
        ASSERT_TRUE(creator.Create(CFX_WideString::FromUTF8(output.c_str()).c_str(), flags));
      }
      int status;
      std::string report = RunTool("qpdf" + QpdfPassword(fx.user) + " --check " + Quote(output), &status);
      EXPECT_EQ(status, 0) << report;
      // What qpdf --check tolerates: entries that miss their objects, objects that decrypt to
      // other bytes than the source's.
      for (const std::string& problem : writer_checks::EntriesOffTheirObjects(output, fx.user))
        ADD_FAILURE() << problem;
      if (qpdfReadsSource) {
        // Every object in one normal form: the same objects hold the same pages and metadata, so
        // this also compares the page count and the catalog's metadata stream.
        std::string difference =
            writer_checks::FirstDifference(writer_checks::DecryptedDocument(output, viewPassword), document);
        EXPECT_TRUE(difference.empty()) << "decrypted objects: " << difference;
      } else {
        EXPECT_EQ(PageCount(output, fx.user), pages);
      }
      if (fx.Encrypted()) {
        // Both of the source's passwords open the copy (the user password's check is the one
        // above), encrypted as the source was.
        RunTool("qpdf" + QpdfPassword(fx.owner) + " --check " + Quote(output), &status);
        EXPECT_EQ(status, 0) << "password '" << fx.owner << "'";
        Encryption copy = EncryptionOf(output, fx.owner);
        EXPECT_EQ(copy.revision, source.revision);
        // The file key depends on the first identifier: it stays the source's (empty without one).
        EXPECT_EQ(copy.firstId, source.firstId == "none" ? "()" : source.firstId);
        if (!fx.user.empty()) {
          RunTool("qpdf --check " + Quote(output), &status);
          EXPECT_EQ(status, 2) << "the copy opened without a password";
        }
      }
      if (!sourcePixels.empty()) {
        EXPECT_TRUE(Render(output, viewPassword) == sourcePixels) << "first page renders differently";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RoundTrip, ::testing::ValuesIn(Manifest()),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                           std::string name;
                           for (char c : info.param.name)
                             name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });
