// Files encrypted by qpdf (40- and 128-bit RC4, AES-128, AES-256 revisions 5 and 6, restricted
// permissions, empty and non-ASCII passwords): opened with the user password, the owner password
// and a wrong one, and every string and stream decrypted to what qpdf decrypts it to.
#include <gtest/gtest.h>

#include "security_fixture.h"

using namespace security_test;

namespace {

// Every object's strings (in any order) and stream data as the handler decrypts them.
void ExpectPlaintext(const QpdfCase& c, CPDF_CryptoHandler& crypto) {
  ASSERT_FALSE(c.raw.empty()) << c.name;
  for (const auto& [key, items] : c.raw) {
    auto [num, gen] = key;
    std::vector<std::string> strings, expected_strings;
    for (const Item& item : items) {
      if (!item.stream) {
        strings.push_back(DecryptString(crypto, num, gen, item.data));
        continue;
      }
      const std::string whole = DecryptInChunks(crypto, num, gen, item.data, item.data.size() + 1);
      for (size_t chunk : {1, 5, 16, 17}) {
        EXPECT_EQ(DecryptInChunks(crypto, num, gen, item.data, chunk), whole)
            << c.name << " object " << num << " in chunks of " << chunk;
      }
      auto it = c.plain.find(key);
      ASSERT_NE(it, c.plain.end());
      bool found = false;
      for (const Item& p : it->second) {
        if (p.stream) {
          EXPECT_EQ(whole, p.data) << c.name << " stream " << num;
          found = true;
        }
      }
      EXPECT_TRUE(found) << c.name << " stream " << num;
    }
    auto it = c.plain.find(key);
    if (it != c.plain.end()) {
      for (const Item& p : it->second) {
        if (!p.stream)
          expected_strings.push_back(p.data);
      }
    }
    std::sort(strings.begin(), strings.end());
    std::sort(expected_strings.begin(), expected_strings.end());
    EXPECT_EQ(strings, expected_strings) << c.name << " strings of object " << num;
  }
}

struct Opened {
  CPDF_StandardSecurityHandler security;
  CPDF_CryptoHandler crypto;
  bool ok = false;
};

void Open(const QpdfCase& c, const std::string& password, Opened& out) {
  out.ok = out.security.InitWithPassword(c.encrypt, Bytes(password).AsView(), c.ids) &&
           out.crypto.Init(c.encrypt, &out.security);
}

}  // namespace

TEST(QpdfFiles, OpenWithEachPasswordAndDecrypt) {
  std::vector<std::string> names = CaseNames();
  ASSERT_GE(names.size(), 10u) << "fixtures missing";
  for (const std::string& name : names) {
    QpdfCase c;
    ASSERT_TRUE(c.Load(name)) << name;
    const int P = c.encrypt->GetInteger("P");

    Opened user;
    Open(c, c.user, user);
    ASSERT_TRUE(user.ok) << name << ": user password refused";
    EXPECT_FALSE(user.security.IsOwner()) << name;
    EXPECT_EQ(user.security.GetPermissions(), static_cast<FX_DWORD>(P)) << name;
    ExpectPlaintext(c, user.crypto);

    Opened owner;
    Open(c, c.owner, owner);
    ASSERT_TRUE(owner.ok) << name << ": owner password refused";
    EXPECT_TRUE(owner.security.IsOwner()) << name;
    ExpectPlaintext(c, owner.crypto);

    // Both passwords lead to the same file key.
    int cipher1, cipher2, len1, len2;
    FX_LPCBYTE key1, key2;
    user.security.GetCipher(cipher1, key1, len1);
    owner.security.GetCipher(cipher2, key2, len2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key1), len1),
              std::string(reinterpret_cast<const char*>(key2), len2)) << name;

    Opened wrong;
    Open(c, "wrong password", wrong);
    EXPECT_FALSE(wrong.ok) << name << ": a wrong password opened it";
    if (!c.user.empty()) {
      Opened none;
      Open(c, "", none);
      EXPECT_FALSE(none.ok) << name << ": the empty password opened it";
    }
  }
}

TEST(QpdfFiles, CipherAndKeyLengthOfEachKind) {
  struct {
    const char* name;
    int revision;
    int cipher;
    int keylen;
  } const kCases[] = {
      {"rc4-40", 2, PDFCIPHER_RC4, 5},        {"rc4-128", 3, PDFCIPHER_RC4, 16},
      {"rc4-128-v4", 4, PDFCIPHER_RC4, 16},   {"aes-128", 4, PDFCIPHER_AES, 16},
      {"aes-256-r5", 5, PDFCIPHER_AES, 32},   {"aes-256", 6, PDFCIPHER_AES, 32},
  };
  for (const auto& k : kCases) {
    QpdfCase c;
    ASSERT_TRUE(c.Load(k.name));
    CPDF_StandardSecurityHandler security;
    ASSERT_TRUE(security.InitWithPassword(c.encrypt, Bytes(c.user).AsView(), c.ids));
    int cipher, keylen;
    FX_LPCBYTE key;
    security.GetCipher(cipher, key, keylen);
    EXPECT_EQ(security.GetRevision(), k.revision) << k.name;
    EXPECT_EQ(cipher, k.cipher) << k.name;
    EXPECT_EQ(keylen, k.keylen) << k.name;
  }
}

TEST(QpdfFiles, RestrictedPermissionsAreReported) {
  // Bit 3 (value 4) allows printing, bit 4 (8) modifying, bit 5 (16) copying.
  for (const char* name : {"rc4-40-restricted", "aes-128-restricted"}) {
    QpdfCase c;
    ASSERT_TRUE(c.Load(name));
    CPDF_StandardSecurityHandler security;
    ASSERT_TRUE(security.InitWithPassword(c.encrypt, Bytes(c.user).AsView(), c.ids));
    EXPECT_EQ(security.GetPermissions() & (4 | 8 | 16), 0u) << name;
  }
  QpdfCase c;
  ASSERT_TRUE(c.Load("aes-256"));
  CPDF_StandardSecurityHandler security;
  ASSERT_TRUE(security.InitWithPassword(c.encrypt, Bytes(c.user).AsView(), c.ids));
  EXPECT_EQ(security.GetPermissions() & (4 | 8 | 16), 4u | 8u | 16u);
}

// Passwords typed as Unicode reach the handler as UTF-8. Revisions 2 to 4 store PDFDocEncoding
// (qpdf converts to it), so the UTF-8 bytes must be converted before they can match; bytes that
// are already PDFDocEncoding still work. Revision 6 stores UTF-8.
TEST(QpdfFiles, UnicodePasswordsAreNormalisedForTheRevision) {
  QpdfCase r4;
  ASSERT_TRUE(r4.Load("aes-128-unicode"));
  ASSERT_NE(r4.user, std::string("p\xe4ssw\xf6rd"));  // the fixture holds UTF-8
  for (const std::string& password : {r4.user, std::string("p\xe4ssw\xf6rd")}) {
    CPDF_StandardSecurityHandler security;
    EXPECT_TRUE(security.InitWithPassword(r4.encrypt, Bytes(password).AsView(), r4.ids));
    EXPECT_FALSE(security.IsOwner());
  }
  {
    CPDF_StandardSecurityHandler security;
    EXPECT_TRUE(security.InitWithPassword(r4.encrypt, Bytes(r4.owner).AsView(), r4.ids));
    EXPECT_TRUE(security.IsOwner());
    // Latin-1 bytes of the owner password ("\xdcn\xefc\xf8d\xe9") work too.
    CPDF_StandardSecurityHandler latin1;
    EXPECT_TRUE(latin1.InitWithPassword(r4.encrypt, Bytes("\xdcn\xef" "c\xf8" "d\xe9").AsView(), r4.ids));
  }

  QpdfCase r6;
  ASSERT_TRUE(r6.Load("aes-256-unicode"));
  CPDF_StandardSecurityHandler user, owner;
  EXPECT_TRUE(user.InitWithPassword(r6.encrypt, Bytes(r6.user).AsView(), r6.ids));
  EXPECT_FALSE(user.IsOwner());
  EXPECT_TRUE(owner.InitWithPassword(r6.encrypt, Bytes(r6.owner).AsView(), r6.ids));
  EXPECT_TRUE(owner.IsOwner());
}
