// Copies written without the source's encryption or under new passwords, and saves stopped by
// the progress callback. qpdf reads every copy. Native only: the reference tools run beside the
// test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/cpdf_security_handler.h"
#include "run_tool.h"
#include "test_paths.h"

namespace {

std::string Data(const std::string& name) {
  return tolmark::test::DataPath("densor_writer", name);
}

// The folder of the copies this program writes.
std::string Output(const std::string& name) {
  return tolmark::test::OutputPath("densor_writer", name);
}

std::string RunTool(const std::string& command, int* status) {
  return tolmark::test::RunTool(command, status, true);
}

std::string Qpdf(const std::string& password, const std::string& args, const std::string& path, int* status) {
  std::string pw = password.empty() ? "" : " --password='" + password + "'";
  return RunTool("qpdf" + pw + " " + args + " '" + path + "'", status);
}

// Opens a fixture with a password into the parser; false when it does not open.
bool Open(CPDF_Parser& parser, const std::string& name, const std::string& password) {
  parser.SetPassword(password.c_str());
  return parser.StartParse(CFX_WideString::FromUTF8(Data(name).c_str()).c_str()) == 0;
}

bool Write(CPDF_Creator& creator, const std::string& output) {
  std::remove(output.c_str());
  // The old copy is removed first, so a failed save cannot leave an earlier file to be read as its
  // result. Every copy is written with object streams.
  return creator.Create(CFX_WideString::FromUTF8(output.c_str()).c_str(), FPDFCREATE_OBJECTSTREAM) != 0;
}

// One new encryption to apply. The cipher and key length (in bytes) go to SetStandardSecurity, and
// revision is the text expected in qpdf's --show-encryption output.
struct NewSecurity {
  const char* label;
  int cipher;
  int keyLength;
  const char* revision;  // as qpdf shows it
};

}  // namespace

TEST(WriterSecurity, NewPasswordsOpenTheCopyWithTheirRights) {
  const NewSecurity cases[] = {
      {"rc4", PDFCIPHER_RC4, 16, "R = 3"},
      {"aes128", PDFCIPHER_AES, 16, "R = 4"},
      {"aes256", PDFCIPHER_AES, 32, "R = 6"},
  };
  // A plain source and an encrypted one: the new security replaces the old entirely.
  for (const char* source : {"plain.pdf", "aes-128.pdf"}) {
    for (const NewSecurity& sec : cases) {
      SCOPED_TRACE(std::string(source) + " " + sec.label);
      CPDF_Parser parser;
      // The encrypted source opens with its owner password.
      ASSERT_TRUE(Open(parser, source, std::string(source) == "plain.pdf" ? "" : "owner"));
      CPDF_Creator creator(parser.GetDocument());
      // Printing and copying allowed, nothing else.
      FX_DWORD permissions = static_cast<FX_DWORD>(-3904) | 4 | 16;
      creator.SetStandardSecurity(permissions, "new-owner", "new-user", sec.cipher, sec.keyLength, TRUE);
      std::string output = Output(std::string("secure-") + sec.label + "-" + source);
      ASSERT_TRUE(Write(creator, output));

      int status;
      std::string report = Qpdf("new-user", "--check", output, &status);
      EXPECT_EQ(status, 0) << report;
      std::string encryption = Qpdf("new-owner", "--show-encryption", output, &status);
      EXPECT_NE(encryption.find(sec.revision), std::string::npos) << encryption;
      // permissions has its top bit set, so its signed form is negative, as qpdf prints P.
      EXPECT_NE(encryption.find("P = " + std::to_string(static_cast<int>(permissions))), std::string::npos)
          << encryption;
      // qpdf --requires-password exits 0 only when a password is needed to open the file.
      Qpdf("", "--requires-password", output, &status);
      EXPECT_EQ(status, 0) << "the copy opens without a password";
      // Status 2 means qpdf could not open the copy with the password "user".
      Qpdf("user", "--check", output, &status);
      EXPECT_EQ(status, 2) << "the source's password still opens the copy";
      // Both sources have three pages, so the copy must keep all of them.
      EXPECT_EQ(Qpdf("new-user", "--show-npages", output, &status), "3\n");
      // Only the owner password gives the owner's rights.
      EXPECT_NE(encryption.find("Supplied password is owner password"), std::string::npos);
      EXPECT_EQ(Qpdf("new-user", "--show-encryption", output, &status).find("Supplied password is owner password"),
                std::string::npos);
    }
  }
}

TEST(WriterSecurity, EmptyOwnerPasswordLetsTheUserPasswordServeAsBoth) {
  CPDF_Parser parser;
  ASSERT_TRUE(Open(parser, "plain.pdf", ""));
  CPDF_Creator creator(parser.GetDocument());
  // With the owner password empty, qpdf is expected to report the user password "only" as the
  // owner password.
  creator.SetStandardSecurity(static_cast<FX_DWORD>(-3904), "", "only", PDFCIPHER_AES, 32, TRUE);
  std::string output = Output("secure-user-only.pdf");
  ASSERT_TRUE(Write(creator, output));
  int status;
  std::string encryption = Qpdf("only", "--show-encryption", output, &status);
  EXPECT_NE(encryption.find("Supplied password is owner password"), std::string::npos) << encryption;
}

TEST(WriterSecurity, RemovedSecurityGivesAPlainCopy) {
  // These sources cover RC4, AES-256 with object streams, and a source without an identifier.
  for (const char* source : {"rc4-128.pdf", "aes-256-objstm.pdf", "rc4-no-id.pdf"}) {
    SCOPED_TRACE(source);
    CPDF_Parser parser;
    ASSERT_TRUE(Open(parser, source, "owner"));
    CPDF_Creator creator(parser.GetDocument());
    // RemoveSecurity is called before Create, so the copy is written with no encryption.
    creator.RemoveSecurity();
    std::string output = Output(std::string("plain-copy-") + source);
    ASSERT_TRUE(Write(creator, output));
    int status;
    std::string report = Qpdf("", "--check", output, &status);
    EXPECT_EQ(status, 0) << report;
    // qpdf --is-encrypted exits 2 when the file is not encrypted.
    Qpdf("", "--is-encrypted", output, &status);
    EXPECT_EQ(status, 2) << "the copy is still encrypted";
    // Text and pictures survive decryption: the page renders as the source does.
    std::string a = RunTool("pdftoppm -r 20 -f 1 -l 1 -singlefile -opw owner '" + Data(source) + "'", &status);
    // Both pages are rendered at 20 dpi, and the image outputs are compared byte for byte.
    std::string b = RunTool("pdftoppm -r 20 -f 1 -l 1 -singlefile '" + output + "'", &status);
    EXPECT_TRUE(a == b) << "first page renders differently";
  }
}

TEST(WriterProgress, CallbackSeesEveryObjectAndCanStopTheSave) {
  CPDF_Parser parser;
  ASSERT_TRUE(Open(parser, "plain.pdf", ""));
  std::string output = Output("progress.pdf");
  struct Seen {
    FX_DWORD calls = 0, last = 0, total = 0;
    FX_DWORD stopAt = 0;  // 0: never
  } seen;
  // This lambda captures nothing, so it can be passed as a plain function pointer, with &seen as
  // its user pointer. It returns false once done reaches stopAt; with stopAt 3, the call with done
  // 3 stops the save, and the test expects that to be the third call.
  auto callback = [](void* user, FX_DWORD done, FX_DWORD total) -> FX_BOOL {
    Seen* s = static_cast<Seen*>(user);
    ++s->calls;
    s->last = done;
    s->total = total;
    return s->stopAt == 0 || done < s->stopAt;
  };
  {
    CPDF_Creator creator(parser.GetDocument());
    creator.SetProgressCallback(callback, &seen);
    ASSERT_TRUE(Write(creator, output));
  }
  // In a full save, the callback runs once per counted object, and the last call reports done
  // equal to total.
  EXPECT_GT(seen.calls, 5u);
  EXPECT_EQ(seen.last, seen.total);
  EXPECT_EQ(seen.calls, seen.total);

  // A stopped save fails and leaves the earlier file as it was, with nothing beside it.
  std::string before = tolmark::test::ReadFile(output);
  // The counters are reset so that calls counts only the stopped save.
  seen = Seen();
  seen.stopAt = 3;
  {
    CPDF_Creator creator(parser.GetDocument());
    creator.SetProgressCallback(callback, &seen);
    EXPECT_FALSE(creator.Create(CFX_WideString::FromUTF8(output.c_str()).c_str(), FPDFCREATE_OBJECTSTREAM));
  }
  EXPECT_EQ(seen.calls, 3u);
  EXPECT_EQ(tolmark::test::ReadFile(output), before);
  int status;
  // grep -c prints 0 but exits 1 when nothing matches, so "|| true" keeps the command from
  // failing; the printed count is what is checked.
  std::string left = RunTool("ls -a '" + Output("") + "' | grep -c '^~densor' || true", &status);
  EXPECT_EQ(left, "0\n");
}
