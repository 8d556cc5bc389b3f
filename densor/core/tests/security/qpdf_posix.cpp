// Files encrypted by our handlers, opened by qpdf: a small document whose strings and content
// stream are encrypted with our crypto handler under entries our security handler wrote. qpdf
// must accept the user and the owner password (telling them apart), refuse a wrong one, and
// decrypt to our plaintext. Native only: qpdf runs beside the test.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fpdfapi/parser/fpdf_serial.h"
#include "pdf_file.h"
#include "security_fixture.h"

using namespace security_test;
using tolmark::test::DataPath;

namespace {

const std::string kContent = "BT /F1 12 Tf 20 100 Td (Hello from our handler) Tj ET\n";

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string Text(const CPDF_Object* pObj) {
  CFX_ByteTextBuffer buf;
  buf << pObj;
  return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetSize());
}

// The document, numbered from 1; its strings and stream encrypted under their object numbers.
std::string BuildFile(CPDF_Dictionary* encrypt, const std::string& id, CPDF_CryptoHandler& crypto) {
  auto str = [&](int num, const std::string& plain) { return "<" + Hex(Encrypt(crypto, num, 0, plain)) + ">"; };
  const std::string content = Encrypt(crypto, 4, 0, kContent);
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /Extra 6 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Title " + str(5, "Secret title") + " /Author " + str(5, std::string("\x00\xff\x10", 3)) + " >>",
      "[ " + str(6, "first string") + " " + str(6, "") + " " + str(6, "exactly 16 bytes") + " ]",
      Text(encrypt),
  };
  return tolmark::test::AssemblePdf(objects, " /Info 5 0 R /Encrypt 7 0 R /ID [<" + Hex(id) + "> <" + Hex(id) + ">]");
}

std::string WriteWorkFile(const std::string& name, const std::string& data) {
  mkdir(DataPath("densor_security", "tmp").c_str(), 0755);
  std::string path = DataPath("densor_security", "tmp/" + name + ".pdf");
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
  }
  return path;
}

struct RunResult {
  int status;
  std::string output;
};

RunResult Qpdf(const std::string& args) {
  RunResult r;
  FILE* p = popen(("qpdf " + args + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    r.output.append(buf, n);
  r.status = pclose(p);
  return r;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// qpdf opens the file with both passwords, tells them apart, refuses a wrong one and decrypts
// our strings and stream.
void ExpectQpdfOpens(const std::string& label, const std::string& path, const std::string& user,
                     const std::string& owner, bool check_owner = true) {
  const std::string file = Quote(path);
  for (const auto& [password, kind] : {std::pair{user, "user"}, std::pair{owner, "owner"}}) {
    if (!check_owner && password == owner)
      continue;
    RunResult shown = Qpdf("--password=" + Quote(password) + " --show-encryption " + file);
    EXPECT_NE(shown.output.find(std::string("Supplied password is ") + kind + " password"), std::string::npos)
        << label << " with the " << kind << " password:\n" << shown.output;
    EXPECT_EQ(Qpdf("--password=" + Quote(password) + " --check " + file).status, 0) << label << " " << kind;
    RunResult info = Qpdf("--password=" + Quote(password) + " --show-object=5 " + file);
    EXPECT_NE(info.output.find("/Title (Secret title)"), std::string::npos) << label << ":\n" << info.output;
    EXPECT_NE(info.output.find("/Author <00ff10>"), std::string::npos) << label << ":\n" << info.output;
    RunResult strings = Qpdf("--password=" + Quote(password) + " --show-object=6 " + file);
    EXPECT_NE(strings.output.find("[ (first string) () (exactly 16 bytes) ]"), std::string::npos)
        << label << ":\n" << strings.output;
    RunResult content = Qpdf("--password=" + Quote(password) + " --show-object=4 --raw-stream-data " + file);
    EXPECT_EQ(content.output, kContent) << label;
  }
  RunResult wrong = Qpdf("--password=wrong --check " + file);
  EXPECT_NE(wrong.status, 0) << label;
  EXPECT_NE(wrong.output.find("invalid password"), std::string::npos) << label << ":\n" << wrong.output;
}

std::string FileName(const std::string& label) {
  std::string name;
  for (char c : label)
    name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace

TEST(QpdfReadsOurs, EveryRevisionWithUserAndOwnerPasswords) {
  for (const Config& c : kConfigs) {
    Owned<CPDF_Dictionary> dict(MakeDict(c));
    Owned<CPDF_Array> ids(MakeIDArray("0123456789abcdef"));
    CPDF_StandardSecurityHandler writer;
    CreateWithOwner(writer, dict.get(), ids.get(), "user", "owner");
    CPDF_CryptoHandler crypto;
    ASSERT_TRUE(crypto.Init(dict.get(), &writer)) << c.label;
    std::string path = WriteWorkFile(FileName(c.label), BuildFile(dict.get(), "0123456789abcdef", crypto));
    // For revision 3 keys shorter than 16 bytes qpdf derives the owner key from the key's length
    // of the digest, where the standard (and we) use all 16 bytes: only the user password can
    // agree there. We read both forms (OwnerEntriesHashedOverTheKeyLengthOpen).
    const bool short_r3_key = c.R >= 3 && c.length && c.length < 128;
    ExpectQpdfOpens(c.label, path, "user", "owner", !short_r3_key);
    EXPECT_NE(Qpdf("--password=user --show-encryption " + Quote(path)).output.find("P = -3904"), std::string::npos)
        << c.label;
  }
}

TEST(QpdfReadsOurs, UnicodePasswords) {
  // qpdf takes the UTF-8 argument and converts it as each revision requires; so do we.
  for (int config : {4, 7}) {
    const Config& c = kConfigs[config];
    Owned<CPDF_Dictionary> dict(MakeDict(c));
    Owned<CPDF_Array> ids(MakeIDArray("0123456789abcdef"));
    CPDF_StandardSecurityHandler writer;
    CreateWithOwner(writer, dict.get(), ids.get(), "p\xc3\xa4ssw\xc3\xb6rd", "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9");
    CPDF_CryptoHandler crypto;
    ASSERT_TRUE(crypto.Init(dict.get(), &writer));
    std::string path = WriteWorkFile("unicode_" + std::to_string(config), BuildFile(dict.get(), "0123456789abcdef", crypto));
    ExpectQpdfOpens(c.label, path, "p\xc3\xa4ssw\xc3\xb6rd", "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9");
  }
}

TEST(QpdfReadsOurs, ReencryptedRevision6FileKeepsBothPasswords) {
  QpdfCase c;
  ASSERT_TRUE(c.Load("aes-256"));
  for (const std::string& opened_with : {c.user, c.owner}) {
    Owned<CPDF_Dictionary> dict(static_cast<CPDF_Dictionary*>(c.encrypt->Clone()));
    Owned<CPDF_Array> ids(MakeIDArray("a new file ident"));
    CPDF_StandardSecurityHandler writer;
    CreateForWriter(writer, dict.get(), ids.get(), opened_with);
    CPDF_CryptoHandler crypto;
    ASSERT_TRUE(crypto.Init(dict.get(), &writer));
    std::string path = WriteWorkFile("reencrypted_" + opened_with, BuildFile(dict.get(), "a new file ident", crypto));
    ExpectQpdfOpens("re-encrypted after opening with " + opened_with, path, c.user, c.owner);
  }
}
