// The standard security handler on dictionaries built here or taken from qpdf's files: writing
// entries for every revision and opening them again, the writer's re-encryption, crypt filter
// settings, password edge cases and malformed entries.
#include <gtest/gtest.h>

#include <cstring>

#include "fdrm/crypto/fx_crypt.h"
#include "fpdfapi/parser/cpdf_security_handler_int.h"
#include "security_fixture.h"

using namespace security_test;

namespace {

const std::string kId = "0123456789abcdef";

// A revision 3 "O" entry: the padded user password under the owner key, whose 50 MD5 rounds
// hash round_bytes of the digest.
std::string OwnerEntryR3(const std::string& owner, const std::string& user, int keylen, int round_bytes) {
  FX_BYTE padded[32], digest[16];
  for (int i = 0; i < 32; ++i)
    padded[i] = i < static_cast<int>(owner.size()) ? owner[i] : pdf_security::kPasswordPadding[i - owner.size()];
  FX_MD5Digest(padded, 32, digest);
  for (int i = 0; i < 50; ++i)
    FX_MD5Digest(digest, round_bytes, digest);
  std::string entry = user + std::string(reinterpret_cast<const char*>(pdf_security::kPasswordPadding), 32 - user.size());
  for (int i = 0; i < 20; ++i) {
    FX_BYTE key[16];
    for (int j = 0; j < keylen; ++j)
      key[j] = static_cast<FX_BYTE>(digest[j] ^ i);
    FX_ArcFourCrypt(reinterpret_cast<uint8_t*>(&entry[0]), 32, key, keylen);
  }
  return entry;
}

// Opens the dictionary with a password: whether it opened, as owner, and the file key.
struct OpenResult {
  bool ok;
  bool owner;
  std::string key;
};

OpenResult OpenWith(CPDF_Dictionary* dict, CPDF_Array* ids, const std::string& password) {
  CPDF_StandardSecurityHandler handler;
  OpenResult r;
  r.ok = handler.InitWithPassword(dict, Bytes(password).AsView(), ids);
  r.owner = r.ok && handler.IsOwner();
  r.key = r.ok ? FileKey(handler) : "";
  return r;
}

}  // namespace

TEST(SecurityHandler, EntriesWrittenForEveryRevisionOpenAgain) {
  for (const Config& c : kConfigs) {
    Owned<CPDF_Dictionary> dict(MakeDict(c));
    Owned<CPDF_Array> ids(MakeIDArray(kId));
    CPDF_StandardSecurityHandler writer;
    CreateWithOwner(writer, dict.get(), ids.get(), "user", "owner");
    const std::string key = FileKey(writer);

    OpenResult user = OpenWith(dict.get(), ids.get(), "user");
    EXPECT_TRUE(user.ok) << c.label;
    EXPECT_FALSE(user.owner) << c.label;
    EXPECT_EQ(user.key, key) << c.label;
    OpenResult owner = OpenWith(dict.get(), ids.get(), "owner");
    EXPECT_TRUE(owner.ok) << c.label;
    EXPECT_TRUE(owner.owner) << c.label;
    EXPECT_EQ(owner.key, key) << c.label;
    EXPECT_FALSE(OpenWith(dict.get(), ids.get(), "wrong").ok) << c.label;
    EXPECT_FALSE(OpenWith(dict.get(), ids.get(), "").ok) << c.label;

    // What the writer's crypto handler encrypts, the reader's decrypts.
    CPDF_CryptoHandler out, in;
    ASSERT_TRUE(out.Init(dict.get(), &writer)) << c.label;
    CPDF_StandardSecurityHandler reader;
    ASSERT_TRUE(reader.InitWithPassword(dict.get(), "user", ids.get()));
    ASSERT_TRUE(in.Init(dict.get(), &reader));
    EXPECT_EQ(DecryptString(in, 8, 0, Encrypt(out, 8, 0, "a string of the document")), "a string of the document")
        << c.label;
  }
}

// The writer gives a re-saved document a new file identifier and calls OnCreate with the one
// password the document was opened with. Revisions 5 and 6 hash "U" into "O" and seal the
// permissions under the file key, so rewriting only "U"/"UE" under a new key left a file that
// neither password opened. Both passwords must still open it, with the document's key.
TEST(SecurityHandler, ReencryptedRevision5And6FilesOpenWithBothPasswords) {
  for (const char* name : {"aes-256", "aes-256-r5", "aes-256-unicode", "aes-256-restricted"}) {
    QpdfCase c;
    ASSERT_TRUE(c.Load(name));
    const OpenResult original = OpenWith(c.encrypt, c.ids, c.user);
    ASSERT_TRUE(original.ok) << name;
    for (const std::string& opened_with : {c.user, c.owner}) {
      const char* with = opened_with == c.user ? "user" : "owner";
      Owned<CPDF_Dictionary> dict(static_cast<CPDF_Dictionary*>(c.encrypt->Clone()));
      Owned<CPDF_Array> new_ids(MakeIDArray("a new file ident"));
      CPDF_StandardSecurityHandler writer;
      CreateForWriter(writer, dict.get(), new_ids.get(), opened_with);
      EXPECT_EQ(FileKey(writer), original.key) << name << ": the document's key is kept";
      OpenResult user = OpenWith(dict.get(), new_ids.get(), c.user);
      EXPECT_TRUE(user.ok && !user.owner) << name << ": user password, re-encrypted after opening with " << with;
      EXPECT_EQ(user.key, original.key) << name;
      OpenResult owner = OpenWith(dict.get(), new_ids.get(), c.owner);
      EXPECT_TRUE(owner.ok && owner.owner) << name << ": owner password, re-encrypted after opening with " << with;
    }
  }
}

// Revisions 2 to 4: the writer re-encrypts a document that had no identifier. "U" follows the
// new identifier and must be made for the user password even when the document was opened with
// the owner password (recovered from "O"), or the user password stops working and the owner
// password loses its owner access.
TEST(SecurityHandler, ReencryptedRevision2To4FilesOpenWithBothPasswords) {
  for (int config = 0; config < 6; ++config) {
    const char* label = kConfigs[config].label;
    Owned<CPDF_Dictionary> original(MakeDict(kConfigs[config]));
    CPDF_StandardSecurityHandler first;
    CreateWithOwner(first, original.get(), nullptr, "user", "owner");
    for (const std::string opened_with : {"user", "owner"}) {
      Owned<CPDF_Dictionary> dict(static_cast<CPDF_Dictionary*>(original->Clone()));
      Owned<CPDF_Array> new_ids(MakeIDArray("a new file ident"));
      CPDF_StandardSecurityHandler writer;
      CreateForWriter(writer, dict.get(), new_ids.get(), opened_with);
      OpenResult user = OpenWith(dict.get(), new_ids.get(), "user");
      EXPECT_TRUE(user.ok && !user.owner) << label << ": user password after opening with " << opened_with;
      EXPECT_EQ(user.key, FileKey(writer)) << label;
      OpenResult owner = OpenWith(dict.get(), new_ids.get(), "owner");
      EXPECT_TRUE(owner.ok && owner.owner) << label << ": owner password after opening with " << opened_with;
    }
  }
}

TEST(SecurityHandler, WriterFormOnFreshRevision6DictionaryMakesOnePasswordServeBoth) {
  Owned<CPDF_Dictionary> dict(MakeDict(kConfigs[7]));
  Owned<CPDF_Array> ids(MakeIDArray(kId));
  CPDF_StandardSecurityHandler writer;
  CreateForWriter(writer, dict.get(), ids.get(), "only");
  OpenResult r = OpenWith(dict.get(), ids.get(), "only");
  EXPECT_TRUE(r.ok && r.owner);
  EXPECT_EQ(r.key, FileKey(writer));
  EXPECT_FALSE(OpenWith(dict.get(), ids.get(), "other").ok);

  // Two fresh keys differ: the key is not derived from anything an attacker can guess.
  Owned<CPDF_Dictionary> again(MakeDict(kConfigs[7]));
  CPDF_StandardSecurityHandler writer2;
  CreateForWriter(writer2, again.get(), ids.get(), "only");
  EXPECT_NE(FileKey(writer2), FileKey(writer));
}

TEST(SecurityHandler, UnicodePasswordsAreStoredInTheRevisionsForm) {
  const std::string utf8 = "p\xc3\xa4ssw\xc3\xb6rd", latin1 = "p\xe4ssw\xf6rd";
  for (int config : {2, 4, 7}) {  // R3, R4, R6
    Owned<CPDF_Dictionary> dict(MakeDict(kConfigs[config]));
    Owned<CPDF_Array> ids(MakeIDArray(kId));
    CPDF_StandardSecurityHandler writer;
    CreateWithOwner(writer, dict.get(), ids.get(), utf8, "owner");
    const char* label = kConfigs[config].label;
    EXPECT_TRUE(OpenWith(dict.get(), ids.get(), utf8).ok) << label;
    EXPECT_TRUE(OpenWith(dict.get(), ids.get(), latin1).ok) << label;
    // The stored form: PDFDocEncoding for revisions 2 to 4, UTF-8 for 5 and 6.
    CPDF_StandardSecurityHandler probe;
    ASSERT_TRUE(probe.InitWithPassword(dict.get(), "owner", ids.get()));
    const std::string stored = kConfigs[config].R >= 5 ? utf8 : latin1;
    const std::string other = kConfigs[config].R >= 5 ? latin1 : utf8;
    EXPECT_TRUE(probe.VerifyPassword(reinterpret_cast<FX_LPCBYTE>(stored.data()), static_cast<FX_DWORD>(stored.size()),
                                     FALSE, nullptr, 0) || kConfigs[config].R < 5)
        << label;
    FX_BYTE key[32];
    int keylen = kConfigs[config].R >= 5 ? 32 : 16;
    EXPECT_TRUE(probe.VerifyPassword(reinterpret_cast<FX_LPCBYTE>(stored.data()), static_cast<FX_DWORD>(stored.size()),
                                     FALSE, key, keylen))
        << label;
    EXPECT_FALSE(probe.VerifyPassword(reinterpret_cast<FX_LPCBYTE>(other.data()), static_cast<FX_DWORD>(other.size()),
                                      FALSE, key, keylen))
        << label;
  }
}

TEST(SecurityHandler, Revision6PasswordsAreCutTo127Bytes) {
  const std::string long_password(130, 'x');
  Owned<CPDF_Dictionary> dict(MakeDict(kConfigs[7]));
  Owned<CPDF_Array> ids(MakeIDArray(kId));
  CPDF_StandardSecurityHandler writer;
  CreateWithOwner(writer, dict.get(), ids.get(), long_password, "owner");
  EXPECT_TRUE(OpenWith(dict.get(), ids.get(), long_password).ok);
  EXPECT_TRUE(OpenWith(dict.get(), ids.get(), std::string(127, 'x')).ok);
  EXPECT_FALSE(OpenWith(dict.get(), ids.get(), std::string(126, 'x')).ok);
}

TEST(SecurityHandler, CryptFilterSettings) {
  struct {
    const char* label;
    int V;
    int length;        // dictionary "Length", 0 for none
    const char* cfm;
    int cf_length;     // crypt filter "Length", 0 for none
    const char* stmf;  // null: no StmF/StrF
    const char* strf;
    bool opens;
    int cipher;
    int keylen;
  } const kCases[] = {
      {"V1", 1, 128, nullptr, 0, nullptr, nullptr, true, PDFCIPHER_RC4, 5},
      {"V2 without Length", 2, 0, nullptr, 0, nullptr, nullptr, true, PDFCIPHER_RC4, 5},
      {"V2 Length 96", 2, 96, nullptr, 0, nullptr, nullptr, true, PDFCIPHER_RC4, 12},
      {"V2 Length 264 is too long", 2, 264, nullptr, 0, nullptr, nullptr, false, 0, 0},
      {"crypt filter Length 16 means bytes", 4, 0, "AESV2", 16, "StdCF", "StdCF", true, PDFCIPHER_AES, 16},
      {"crypt filter Length 128 bits", 4, 0, "AESV2", 128, "StdCF", "StdCF", true, PDFCIPHER_AES, 16},
      {"V4 falls back to the dictionary Length", 4, 40, "V2", 0, "StdCF", "StdCF", true, PDFCIPHER_RC4, 5},
      {"unknown CFM is RC4", 4, 128, "Madeup", 16, "StdCF", "StdCF", true, PDFCIPHER_RC4, 16},
      // Strings in the clear beside encrypted streams: the streams' filter is the cipher.
      {"StrF Identity beside StmF", 4, 128, "AESV2", 16, "StdCF", "Identity", true, PDFCIPHER_AES, 16},
      {"StmF and StrF name different filters", 4, 128, "AESV2", 16, "StdCF", "Other", false, 0, 0},
      {"no StmF/StrF and no unnamed filter", 4, 128, "AESV2", 16, nullptr, nullptr, false, 0, 0},
      {"StmF names a missing filter", 4, 128, "AESV2", 16, "Other", "Other", false, 0, 0},
      {"V5 key from the dictionary Length", 5, 256, "AESV3", 0, "StdCF", "StdCF", true, PDFCIPHER_AES, 32},
  };
  for (const auto& k : kCases) {
    const Config config = {k.label, k.V, k.V >= 5 ? 6 : k.V == 4 ? 4 : 3, k.length, k.cfm, k.cf_length, true};
    Owned<CPDF_Dictionary> dict(MakeDict(config, k.stmf, k.strf));
    // Entries written for "pw" with these settings must open with "pw".
    Owned<CPDF_Array> ids(MakeIDArray(kId));
    CPDF_StandardSecurityHandler writer;
    CreateWithOwner(writer, dict.get(), ids.get(), "pw", "pw");
    CPDF_StandardSecurityHandler handler;
    EXPECT_EQ(!!handler.InitWithPassword(dict.get(), "pw", ids.get()), k.opens) << k.label;
    if (!k.opens)
      continue;
    int cipher, keylen;
    FX_LPCBYTE key;
    handler.GetCipher(cipher, key, keylen);
    EXPECT_EQ(cipher, k.cipher) << k.label;
    EXPECT_EQ(keylen, k.keylen) << k.label;
  }
}

TEST(SecurityHandler, IdentityFiltersOpenWithAnyPassword) {
  Owned<CPDF_Dictionary> dict(new CPDF_Dictionary);
  dict->SetAtInteger("V", 4);
  dict->SetAtInteger("R", 4);
  dict->SetAt("CF", new CPDF_Dictionary);
  dict->SetAtName("StmF", "Identity");
  dict->SetAtName("StrF", "Identity");
  for (const char* password : {"", "anything"}) {
    CPDF_StandardSecurityHandler handler;
    ASSERT_TRUE(handler.InitWithPassword(dict.get(), password, nullptr));
    EXPECT_FALSE(handler.IsOwner());
    CPDF_CryptoHandler crypto;
    ASSERT_TRUE(crypto.Init(dict.get(), &handler));
    EXPECT_EQ(DecryptString(crypto, 1, 0, "unchanged"), "unchanged");
  }
}

// "Identity" crypt filters over entries made for passwords still open with any password, but only
// the document's passwords give its key: a caller asking whether a password is needed hears yes
// for the empty one, unless it is the user password.
TEST(SecurityHandler, IdentityFiltersTellWhetherThePasswordGivesTheKey) {
  struct Case {
    const char* user;
    const char* given;
    bool gives;
  } cases[] = {{"secret", "", false}, {"secret", "wrong", false}, {"secret", "secret", true},
               {"secret", "owner", true}, {"", "", true}};
  // The entries of a 40-bit file were made with a 40-bit key, not the 128 bits of the others.
  const Config rc4of40 = {"RC4 40 (V4 R4)", 4, 4, 40, "V2", 5, true};
  for (const Config& c : {kConfigs[3], kConfigs[4], kConfigs[7], rc4of40}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(c.label) + ": user \"" + k.user + "\", given \"" + k.given + "\"");
      Owned<CPDF_Dictionary> dict(MakeDict(c));
      Owned<CPDF_Array> ids(MakeIDArray(kId));
      CPDF_StandardSecurityHandler writer;
      CreateWithOwner(writer, dict.get(), ids.get(), k.user, "owner");
      dict->SetAtName("StmF", "Identity");
      dict->SetAtName("StrF", "Identity");
      CPDF_StandardSecurityHandler handler;
      ASSERT_TRUE(handler.InitWithPassword(dict.get(), Bytes(k.given).AsView(), ids.get()));
      EXPECT_EQ(handler.PasswordGivesKey() != 0, k.gives);
      EXPECT_FALSE(handler.IsOwner());
      int cipher, keylen;
      FX_LPCBYTE key;
      handler.GetCipher(cipher, key, keylen);
      EXPECT_EQ(cipher, PDFCIPHER_NONE);
      EXPECT_EQ(keylen, 0);
    }
  }
  // A password that a real cipher accepts gives the key; one it refuses opens nothing.
  Owned<CPDF_Dictionary> dict(MakeDict(kConfigs[4]));
  Owned<CPDF_Array> ids(MakeIDArray(kId));
  CPDF_StandardSecurityHandler writer;
  CreateWithOwner(writer, dict.get(), ids.get(), "secret", "owner");
  CPDF_StandardSecurityHandler handler;
  ASSERT_TRUE(handler.InitWithPassword(dict.get(), Bytes("secret").AsView(), ids.get()));
  EXPECT_TRUE(handler.PasswordGivesKey());
}

TEST(SecurityHandler, EmptyOwnerPasswordGivesOwnerAccessOnlyWhenItIsAlsoTheUserPassword) {
  // Both empty: the empty password opens with owner access.
  Owned<CPDF_Dictionary> both(MakeDict(kConfigs[2]));
  Owned<CPDF_Array> ids(MakeIDArray(kId));
  CPDF_StandardSecurityHandler writer;
  CreateWithOwner(writer, both.get(), ids.get(), "", "");
  OpenResult r = OpenWith(both.get(), ids.get(), "");
  EXPECT_TRUE(r.ok && r.owner);

  // "O" made for an empty owner password and user password "u" (by hand, since OnCreate lets the
  // user password stand in for an empty owner password).
  Owned<CPDF_Dictionary> dict(MakeDict(kConfigs[2]));
  dict->SetAt("O", new CPDF_String(Bytes(OwnerEntryR3("", "u", 16, 16)), TRUE));
  CPDF_StandardSecurityHandler user_writer;
  CreateForWriter(user_writer, dict.get(), ids.get(), "u");  // writes "U" for "u"
  EXPECT_FALSE(OpenWith(dict.get(), ids.get(), "").ok);
  r = OpenWith(dict.get(), ids.get(), "u");
  EXPECT_TRUE(r.ok && !r.owner);
}

// Some writers (qpdf among them) hash only the key's length of the digest in the 50 rounds of the
// owner key, where the standard hashes all 16 bytes; for keys shorter than 16 bytes the owner
// password of their files must still open them, and survive the writer's re-encryption.
TEST(SecurityHandler, OwnerEntriesHashedOverTheKeyLengthOpen) {
  Owned<CPDF_Array> ids(MakeIDArray(kId));
  for (int keylen : {5, 10}) {
    Config config = kConfigs[1];  // RC4, V2 R3
    config.length = keylen * 8;
    Owned<CPDF_Dictionary> dict(MakeDict(config));
    dict->SetAt("O", new CPDF_String(Bytes(OwnerEntryR3("owner", "user", keylen, keylen)), TRUE));
    CPDF_StandardSecurityHandler writer;
    CreateForWriter(writer, dict.get(), nullptr, "user");
    OpenResult owner = OpenWith(dict.get(), nullptr, "owner");
    EXPECT_TRUE(owner.ok && owner.owner) << keylen;
    EXPECT_TRUE(OpenWith(dict.get(), nullptr, "user").ok) << keylen;

    CPDF_StandardSecurityHandler rewriter;
    CreateForWriter(rewriter, dict.get(), ids.get(), "owner");
    owner = OpenWith(dict.get(), ids.get(), "owner");
    EXPECT_TRUE(owner.ok && owner.owner) << keylen;
    EXPECT_TRUE(OpenWith(dict.get(), ids.get(), "user").ok) << keylen;
  }
}

TEST(SecurityHandler, Revision3WithoutMetadataEncryptionOpensEitherWay) {
  Owned<CPDF_Array> ids(MakeIDArray(kId));
  Config config = kConfigs[2];
  // Key computed with the metadata tag (the dictionary says false when "U" is made)...
  config.encrypt_metadata = false;
  Owned<CPDF_Dictionary> tagged(MakeDict(config));
  CPDF_StandardSecurityHandler w1;
  CreateWithOwner(w1, tagged.get(), ids.get(), "user", "owner");
  // ...and without it ("U" made while the flag was true, then the flag turned off).
  config.encrypt_metadata = true;
  Owned<CPDF_Dictionary> untagged(MakeDict(config));
  CPDF_StandardSecurityHandler w2;
  CreateWithOwner(w2, untagged.get(), ids.get(), "user", "owner");
  untagged->SetAtBoolean("EncryptMetadata", FALSE);
  for (CPDF_Dictionary* dict : {tagged.get(), untagged.get()}) {
    EXPECT_TRUE(OpenWith(dict, ids.get(), "user").ok);
    EXPECT_TRUE(OpenWith(dict, ids.get(), "owner").ok);
  }
}

TEST(SecurityHandler, Revision6PermsMustMatchTheDictionary) {
  QpdfCase c;
  ASSERT_TRUE(c.Load("aes-256"));  // Perms says "T": metadata encrypted
  Owned<CPDF_Dictionary> clear(static_cast<CPDF_Dictionary*>(c.encrypt->Clone()));
  clear->SetAtBoolean("EncryptMetadata", FALSE);
  Owned<CPDF_Dictionary> other_p(static_cast<CPDF_Dictionary*>(c.encrypt->Clone()));
  other_p->SetAtInteger("P", -3904);
  for (CPDF_Dictionary* dict : {clear.get(), other_p.get()}) {
    EXPECT_FALSE(OpenWith(dict, c.ids, c.user).ok);
    EXPECT_FALSE(OpenWith(dict, c.ids, c.owner).ok);
  }
}

TEST(SecurityHandler, Revision2ComparesOnlyTheFirst16BytesOfU) {
  QpdfCase c;
  ASSERT_TRUE(c.Load("rc4-40"));
  std::string u = Std(c.encrypt->GetString("U"));
  ASSERT_EQ(u.size(), 32u);
  for (size_t i = 16; i < 32; ++i)
    u[i] = static_cast<char>(~u[i]);
  c.encrypt->SetAt("U", new CPDF_String(Bytes(u), TRUE));
  EXPECT_TRUE(OpenWith(c.encrypt, c.ids, c.user).ok);
  EXPECT_TRUE(OpenWith(c.encrypt, c.ids, c.owner).ok);
}

TEST(SecurityHandler, MalformedEntriesAreRefused) {
  struct {
    const char* name;
    const char* key;
    size_t keep;  // bytes kept of the entry; std::string::npos removes it
  } const kCases[] = {
      {"aes-256", "U", 47},   {"aes-256", "O", 47},          {"aes-256", "UE", 31},
      {"aes-256", "Perms", 0}, {"aes-256", "Perms", std::string::npos}, {"aes-128", "U", 15},
      {"rc4-40", "U", 15},    {"aes-256-r5", "U", 40},
  };
  for (const auto& k : kCases) {
    QpdfCase c;
    ASSERT_TRUE(c.Load(k.name));
    if (k.keep == std::string::npos)
      c.encrypt->RemoveAt(k.key);
    else
      c.encrypt->SetAt(k.key, new CPDF_String(Bytes(Std(c.encrypt->GetString(k.key)).substr(0, k.keep)), TRUE));
    EXPECT_FALSE(OpenWith(c.encrypt, c.ids, c.user).ok) << k.name << " " << k.key << " " << k.keep;
  }
}

TEST(SecurityHandler, EmbeddedFileFilterIsRecordedByName) {
  Owned<CPDF_Dictionary> dict(MakeDict(kConfigs[4]));  // V4 AESV2 under "StdCF"
  CPDF_Dictionary* rc4 = new CPDF_Dictionary;
  rc4->SetAtName("CFM", "V2");
  rc4->SetAtInteger("Length", 5);
  dict->GetDict("CF")->SetAt("Files", rc4);
  dict->SetAtName("EFF", "Files");
  Owned<CPDF_Array> ids(MakeIDArray(kId));
  CPDF_StandardSecurityHandler handler;
  CreateWithOwner(handler, dict.get(), ids.get(), "u", "o");
  handler.OnCreate(dict.get(), ids.get(), reinterpret_cast<FX_LPCBYTE>("u"), 1, nullptr, 0, FALSE, 1);
  int cipher, keylen;
  FX_LPCBYTE key;
  ASSERT_TRUE(handler.GetFilterCipher("Files", cipher, key, keylen));
  EXPECT_EQ(cipher, PDFCIPHER_RC4);
  EXPECT_EQ(keylen, 5);
  EXPECT_FALSE(handler.GetFilterCipher("StdCF", cipher, key, keylen));
  // The document's own cipher is unchanged.
  handler.GetCipher(cipher, key, keylen);
  EXPECT_EQ(cipher, PDFCIPHER_AES);
  EXPECT_EQ(keylen, 16);
}
