// The security handler interface and the standard handler: reading the encryption dictionary,
// passwords and file keys of revisions 2 to 4, and the parts shared with revisions 5 and 6
// (cpdf_security_handler_r5.cpp).
#include "fpdfapi/parser/cpdf_security_handler.h"

#include <cstring>

#include "fdrm/crypto/fx_crypt.h"
#include "fpdfapi/parser/cpdf_crypto_handler.h"
#include "fpdfapi/parser/cpdf_security_handler_int.h"
#include "fpdfapi/parser/fpdf_objects.h"

#include "fpdfapi/parser/cpdf_parser.h"

// PDFDocEncoding code to Unicode (fpdf_parser_decode.cpp); undefined codes give 0.
extern const FX_WORD PDFDocEncoding[256];

namespace pdf_security {

const FX_BYTE kPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                      0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                      0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

void PadPassword(FX_LPCBYTE password, FX_DWORD size, FX_BYTE out[32]) {
  FX_DWORD n = FX_MIN(size, 32u);
  if (n)
    memcpy(out, password, n);
  memcpy(out + n, kPasswordPadding, 32 - n);
}

// RC4 under key, then (when rounds is 20) 19 more times under the key XORed with 1 to 19; or the
// reverse order, 19 down to 0, when undoing.
void ArcFourRounds(FX_LPBYTE data, FX_DWORD size, FX_LPCBYTE key, int keylen, bool bUndo) {
  FX_BYTE tempkey[32];
  for (int step = 0; step < 20; ++step) {
    int i = bUndo ? 19 - step : step;
    for (int j = 0; j < keylen; ++j)
      tempkey[j] = static_cast<FX_BYTE>(key[j] ^ i);
    FX_ArcFourCrypt(data, size, tempkey, keylen);
  }
}

// MD5 of the padded owner password, with 50 more rounds from revision 3: the key of "O". The
// standard hashes the whole digest in those rounds; some writers hash only the key's length of
// it (round_bytes), which differs for keys shorter than 16 bytes.
void OwnerKey(FX_LPCBYTE owner_pass, FX_DWORD size, int revision, int keylen, int round_bytes, FX_BYTE key[32]) {
  FX_BYTE passcode[32];
  PadPassword(owner_pass, size, passcode);
  FX_BYTE digest[16];
  FX_MD5Digest(passcode, 32, digest);
  if (revision >= 3) {
    for (int i = 0; i < 50; ++i)
      FX_MD5Digest(digest, round_bytes, digest);
  }
  memset(key, 0, 32);
  memcpy(key, digest, FX_MIN(keylen, 16));
}

// MD5 of the padding and the first file identifier: what revision 3 and 4 "U" entries encrypt.
void PaddingAndIdDigest(CPDF_Array* pIDArray, FX_BYTE digest[16]) {
  FX_MD5Context md5;
  FX_MD5Start(&md5);
  FX_MD5Update(&md5, kPasswordPadding, 32);
  if (pIDArray) {
    CFX_ByteString id = pIDArray->GetStringAt(0);
    FX_MD5Update(&md5, id.raw_str(), id.GetLength());
  }
  FX_MD5Finish(&md5, digest);
}

// True when the bytes are well-formed UTF-8.
bool IsUtf8(const CFX_ByteString& text) {
  return CFX_WideString::FromUTF8(text.AsView()).UTF8Encode() == text;
}

bool HasHighBytes(const CFX_ByteString& text) {
  for (FX_STRSIZE i = 0; i < text.GetLength(); ++i) {
    if (text[i] >= 0x80)
      return true;
  }
  return false;
}

// Unicode text as PDFDocEncoding bytes; false when a character has no code there.
bool EncodePDFDoc(const CFX_WideString& text, CFX_ByteString& out) {
  out.Empty();
  for (FX_STRSIZE i = 0; i < text.GetLength(); ++i) {
    FX_WCHAR ch = text[i];
    int code = -1;
    if (ch < 0x80 && PDFDocEncoding[ch] == ch) {
      code = ch;
    } else {
      for (int c = 1; c < 256 && code < 0; ++c) {
        if (PDFDocEncoding[c] == ch)
          code = c;
      }
    }
    if (code < 0)
      return false;
    out += static_cast<FX_CHAR>(code);
  }
  return true;
}

// PDFDocEncoding (Latin-1 where it defines nothing) bytes as UTF-8.
CFX_ByteString PDFDocToUtf8(const CFX_ByteString& bytes) {
  CFX_WideString text;
  for (FX_STRSIZE i = 0; i < bytes.GetLength(); ++i) {
    FX_WCHAR ch = PDFDocEncoding[bytes[i]];
    text += ch ? ch : static_cast<FX_WCHAR>(bytes[i]);
  }
  return text.UTF8Encode();
}

// A "Length" that names the RC4 key's size: a number of 40 bits or more (more than 256 fails later).
bool HasUsableKeyLength(CPDF_Dictionary* pEncryptDict) {
  CPDF_Object* pLength = pEncryptDict->GetElementValue("Length");
  if (!pLength || !pLength->IsNumber())
    return false;
  return pLength->GetInteger() >= 40;
}

// The key length the dictionary asks for, and the cipher, for the crypt filter of that name.
bool ReadCipherSettings(CPDF_Dictionary* pEncryptDict, const CFX_ByteStringView& name, int& cipher,
                        int& keylen) {
  int version = pEncryptDict->GetInteger("V");
  cipher = PDFCIPHER_RC4;
  keylen = 0;
  if (version < 4) {
    // Without a usable length the 40-bit default is tried first (InitWithPassword tries 128 next).
    keylen = version >= 2 && HasUsableKeyLength(pEncryptDict) ? pEncryptDict->GetInteger("Length") / 8 : 5;
  } else {
    CPDF_Dictionary* pCryptFilters = pEncryptDict->GetDict("CF");
    if (!pCryptFilters)
      return false;
    if (name == CFX_ByteStringView("Identity")) {
      cipher = PDFCIPHER_NONE;
      return true;
    }
    CPDF_Dictionary* pFilter = pCryptFilters->GetDict(name);
    if (!pFilter)
      return false;
    int nbits;
    if (version == 4) {
      nbits = pFilter->GetInteger("Length", 0);
      if (nbits == 0)
        nbits = pEncryptDict->GetInteger("Length", 128);
    } else {
      nbits = pEncryptDict->GetInteger("Length", 256);
    }
    if (nbits < 40)
      nbits *= 8;  // a small value is a byte count
    keylen = nbits / 8;
    CFX_ByteString method = pFilter->GetString("CFM");
    if (method == "AESV2" || method == "AESV3")
      cipher = PDFCIPHER_AES;
  }
  return keylen >= 0 && keylen <= 32;
}

}  // namespace

int PasswordForms(const CFX_ByteString& password, int revision, CFX_ByteString forms[2]) {
  if (revision >= 5) {
    if (IsUtf8(password)) {
      forms[0] = password;
      return 1;
    }
    forms[0] = PDFDocToUtf8(password);
    forms[1] = password;
    return 2;
  }
  CFX_ByteString encoded;
  if (HasHighBytes(password) && IsUtf8(password) &&
      EncodePDFDoc(CFX_WideString::FromUTF8(password.AsView()), encoded)) {
    forms[0] = encoded;
    forms[1] = password;
    return 2;
  }
  forms[0] = password;
  return 1;
}

void SetBinaryString(CPDF_Dictionary* pDict, const CFX_ByteStringView& key, FX_LPCBYTE data, int size) {
  pDict->SetAt(key, new CPDF_String(CFX_ByteString(data, size), TRUE));
}

}  // namespace pdf_security

using namespace pdf_security;

// ---- the interface's defaults ----

CPDF_SecurityHandler::~CPDF_SecurityHandler() {}

FX_BOOL CPDF_SecurityHandler::GetFilterCipher(const CFX_ByteStringView&, int& cipher, FX_LPCBYTE& key,
                                              int& keylen) {
  return GetCipher(cipher, key, keylen);
}

FX_BOOL CPDF_SecurityHandler::EncryptsMetadata() { return TRUE; }

CPDF_CryptoHandler* CPDF_SecurityHandler::CreateFilterCryptoHandler(const CFX_ByteStringView&) {
  return CreateCryptoHandler();
}

CPDF_StandardSecurityHandler* CPDF_SecurityHandler::AsStandardHandler() { return nullptr; }

CPDF_Dictionary* CPDF_SecurityHandler::GetEncryptDictionary() { return nullptr; }

FX_BOOL CPDF_SecurityHandler::EncryptsStrings() { return TRUE; }

// ---- the standard handler ----

CPDF_StandardSecurityHandler::CPDF_StandardSecurityHandler()
    : m_Version(0),
      m_Revision(0),
      m_pParser(nullptr),
      m_pEncryptDict(nullptr),
      m_pIDArray(nullptr),
      m_bPlainStrings(FALSE),
      m_bOwner(FALSE),
      m_bPasswordGivesKey(FALSE),
      m_Permissions(0),
      m_Cipher(PDFCIPHER_NONE),
      m_KeyLen(0) {
  memset(m_EncryptKey, 0, sizeof(m_EncryptKey));
}

CPDF_StandardSecurityHandler::~CPDF_StandardSecurityHandler() { ClearCryptFilters(); }

void CPDF_StandardSecurityHandler::ClearCryptFilters() {
  FX_POSITION pos = m_CryptFilters.GetStartPosition();
  while (pos) {
    CFX_ByteString name;
    void* value = nullptr;
    m_CryptFilters.GetNextAssoc(pos, name, value);
    FX_Free(value);
  }
  m_CryptFilters.RemoveAll();
}

FX_BOOL CPDF_StandardSecurityHandler::OnInit(CPDF_Parser* pParser, CPDF_Dictionary* pEncryptDict) {
  CFX_ByteString password;
  CPDF_Array* pIDArray = nullptr;
  if (pParser) {
    password = pParser->GetPassword();
    pIDArray = pParser->GetIDArray();
  }
  FX_BOOL bResult = InitWithPassword(pEncryptDict, password.AsView(), pIDArray);
  m_pParser = pParser;
  return bResult;
}

FX_BOOL CPDF_StandardSecurityHandler::InitWithPassword(CPDF_Dictionary* pEncryptDict,
                                                       const CFX_ByteStringView& password,
                                                       CPDF_Array* pIDArray) {
  m_pIDArray = pIDArray;
  m_bPasswordGivesKey = FALSE;
  if (!pEncryptDict || !ReadEncryptDict(pEncryptDict, 0, m_Cipher, m_KeyLen))
    return FALSE;
  CFX_ByteString forms[2];
  int count = PasswordForms(CFX_ByteString(password), m_Revision, forms);
  if (m_Cipher == PDFCIPHER_NONE) {
    m_bPasswordGivesKey = IdentityEntriesAccept(forms, count, pEncryptDict);
    return TRUE;
  }
  m_bPasswordGivesKey = TRUE;
  for (int i = 0; i < count; ++i) {
    if (CheckPassword(forms[i]))
      return TRUE;
  }
  // Writers of RC4 files from revision 3 on leave out a 128-bit "Length" as often as a 40-bit
  // one: without a usable length, both are tried before the password counts as wrong.
  if (m_Version >= 2 && m_Version < 4 && m_Revision >= 3 && !HasUsableKeyLength(pEncryptDict)) {
    m_KeyLen = 16;
    for (int i = 0; i < count; ++i) {
      if (CheckPassword(forms[i]))
        return TRUE;
    }
    m_KeyLen = 5;
  }
  m_bPasswordGivesKey = FALSE;
  return FALSE;
}

FX_BOOL CPDF_StandardSecurityHandler::IdentityEntriesAccept(const CFX_ByteString* forms, int count,
                                                            CPDF_Dictionary* pEncryptDict) {
  if (!pEncryptDict->KeyExist("U"))
    return TRUE;
  // The entries were made with the key length the dictionary names, not the identity's none.
  const int keylen = m_KeyLen;
  const FX_BOOL bOwner = m_bOwner;
  int bits = pEncryptDict->GetInteger("Length", 128);
  if (bits < 40)
    bits *= 8;
  m_KeyLen = FX_MIN(FX_MAX(bits / 8, 5), 16);
  FX_BOOL bAccepted = FALSE;
  for (int i = 0; i < count && !bAccepted; ++i)
    bAccepted = CheckPassword(forms[i]);
  m_KeyLen = keylen;
  m_bOwner = bOwner;
  memset(m_EncryptKey, 0, sizeof(m_EncryptKey));
  return bAccepted;
}

FX_BOOL CPDF_StandardSecurityHandler::CheckPassword(const CFX_ByteString& password) {
  FX_LPCBYTE bytes = password.raw_str();
  FX_DWORD size = password.GetLength();
  if (VerifyPassword(bytes, size, TRUE, m_EncryptKey, m_KeyLen)) {
    // An empty owner password gives owner access only when it is the user password as well.
    if (size == 0 && !VerifyPassword(bytes, size, FALSE, m_EncryptKey, m_KeyLen))
      return FALSE;
    m_bOwner = TRUE;
    return TRUE;
  }
  return VerifyPassword(bytes, size, FALSE, m_EncryptKey, m_KeyLen);
}

FX_BOOL CPDF_StandardSecurityHandler::ReadEncryptDict(CPDF_Dictionary* pEncryptDict, FX_DWORD type, int& cipher,
                                                      int& keylen) {
  m_pEncryptDict = pEncryptDict;
  m_bOwner = FALSE;
  m_Version = pEncryptDict->GetInteger("V");
  m_Revision = pEncryptDict->GetInteger("R");
  m_Permissions = static_cast<FX_DWORD>(pEncryptDict->GetInteger("P", -1));
  m_bPlainStrings = FALSE;
  if (type == 0) {
    CFX_ByteString name;
    if (m_Version >= 4) {
      name = pEncryptDict->GetString("StrF");
      CFX_ByteString streams = pEncryptDict->GetString("StmF");
      if (name != streams) {
        // Strings in the clear and streams through a crypt filter: the streams' cipher is the
        // document's, and strings are left as they are. Other mixtures are not read.
        if (name != "Identity" || streams.IsEmpty() || streams == "Identity")
          return FALSE;
        m_bPlainStrings = TRUE;
        name = streams;
      }
    }
    if (!ReadCipherSettings(pEncryptDict, name.AsView(), cipher, keylen))
      return FALSE;
    m_Cipher = cipher;
    m_KeyLen = keylen;
    return TRUE;
  }
  if (m_Version < 4)
    return FALSE;
  CFX_ByteString name = pEncryptDict->GetString("EFF");
  if (!ReadCipherSettings(pEncryptDict, name.AsView(), cipher, keylen))
    return FALSE;
  void* old = nullptr;
  if (m_CryptFilters.Lookup(name.AsView(), old))
    FX_Free(old);
  auto* pFilter = static_cast<CryptFilter*>(FX_Alloc(sizeof(CryptFilter)));
  if (pFilter) {
    pFilter->cipher = cipher;
    pFilter->keylen = keylen;
  }
  if (pFilter)
    m_CryptFilters.SetAt(name.AsView(), pFilter);
  else
    m_CryptFilters.RemoveKey(name.AsView());
  return TRUE;
}

FX_BOOL CPDF_StandardSecurityHandler::GetFilterCipher(const CFX_ByteStringView& name, int& cipher, FX_LPCBYTE& key,
                                                      int& keylen) {
  void* value = nullptr;
  if (!m_CryptFilters.Lookup(name, value) || !value)
    return FALSE;
  cipher = static_cast<CryptFilter*>(value)->cipher;
  keylen = static_cast<CryptFilter*>(value)->keylen;
  key = m_EncryptKey;
  return TRUE;
}

FX_BOOL CPDF_StandardSecurityHandler::GetCipher(int& cipher, FX_LPCBYTE& key, int& keylen) {
  cipher = m_Cipher;
  key = m_EncryptKey;
  keylen = m_KeyLen;
  return TRUE;
}

FX_BOOL CPDF_StandardSecurityHandler::EncryptsMetadata() {
  return m_pEncryptDict ? m_pEncryptDict->GetBoolean("EncryptMetadata", TRUE) : TRUE;
}

CPDF_CryptoHandler* CPDF_StandardSecurityHandler::CreateCryptoHandler() { return new CPDF_CryptoHandler; }

FX_BOOL CPDF_StandardSecurityHandler::VerifyPassword(FX_LPCBYTE password, FX_DWORD size, FX_BOOL bOwner,
                                                     FX_LPBYTE key, int keylen) {
  if (m_Revision >= 5)
    return VerifyPasswordR5(password, size, bOwner, key);
  if (keylen < 0 || keylen > 32)
    return FALSE;
  FX_BYTE scratch[32];
  if (!key)
    key = scratch;
  if (bOwner) {
    CFX_ByteString user;
    return RecoverVerifiedUserPassword(password, size, key, keylen, user);
  }
  return VerifyUserPassword(password, size, FALSE, key, keylen) ||
         VerifyUserPassword(password, size, TRUE, key, keylen);
}

FX_BOOL CPDF_StandardSecurityHandler::RecoverVerifiedUserPassword(FX_LPCBYTE owner_pass, FX_DWORD size, FX_LPBYTE key,
                                                                  int keylen, CFX_ByteString& user) {
  // The standard's owner key first, then the variant of writers that hash only the key's length.
  const int round_bytes[2] = {16, FX_MIN(keylen, 16)};
  const int variants = m_Revision >= 3 && keylen < 16 ? 2 : 1;
  for (int v = 0; v < variants; ++v) {
    user = RecoverUserPassword(owner_pass, size, keylen, round_bytes[v]);
    if (VerifyUserPassword(user.raw_str(), user.GetLength(), FALSE, key, keylen) ||
        VerifyUserPassword(user.raw_str(), user.GetLength(), TRUE, key, keylen)) {
      return TRUE;
    }
  }
  return FALSE;
}

void CPDF_StandardSecurityHandler::ComputeFileKey(FX_LPCBYTE password, FX_DWORD size, FX_LPBYTE key, int keylen,
                                                  FX_BOOL bIgnoreMeta, CPDF_Array* pIDArray) {
  FX_BYTE passcode[32];
  PadPassword(password, size, passcode);
  FX_MD5Context md5;
  FX_MD5Start(&md5);
  FX_MD5Update(&md5, passcode, 32);
  // "O" is 32 bytes for these revisions; writers that pad it further (to the 48 bytes of later
  // revisions) keyed the file with its first 32.
  CFX_ByteString owner = m_pEncryptDict->GetString("O");
  FX_MD5Update(&md5, owner.raw_str(), FX_MIN(owner.GetLength(), 32));
  FX_BYTE perms[4] = {static_cast<FX_BYTE>(m_Permissions), static_cast<FX_BYTE>(m_Permissions >> 8),
                      static_cast<FX_BYTE>(m_Permissions >> 16), static_cast<FX_BYTE>(m_Permissions >> 24)};
  FX_MD5Update(&md5, perms, 4);
  if (pIDArray) {
    CFX_ByteString id = pIDArray->GetStringAt(0);
    FX_MD5Update(&md5, id.raw_str(), id.GetLength());
  }
  if (!bIgnoreMeta && m_Revision >= 3 && !EncryptsMetadata()) {
    static const FX_BYTE kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    FX_MD5Update(&md5, kNoMetadata, 4);
  }
  FX_BYTE digest[16];
  FX_MD5Finish(&md5, digest);
  int n = FX_MIN(keylen, 16);
  if (m_Revision >= 3) {
    for (int i = 0; i < 50; ++i)
      FX_MD5Digest(digest, n, digest);
  }
  memset(key, 0, keylen);
  memcpy(key, digest, n);
}

FX_BOOL CPDF_StandardSecurityHandler::VerifyUserPassword(FX_LPCBYTE password, FX_DWORD size, FX_BOOL bIgnoreMeta,
                                                         FX_LPBYTE key, int keylen) {
  ComputeFileKey(password, size, key, keylen, bIgnoreMeta, m_pIDArray);
  CFX_ByteString user = m_pEncryptDict->GetString("U");
  if (user.GetLength() < 16)
    return FALSE;
  if (m_Revision == 2) {
    FX_BYTE check[32];
    memcpy(check, kPasswordPadding, 32);
    FX_ArcFourCrypt(check, 32, key, keylen);
    return memcmp(check, user.raw_str(), 16) == 0;
  }
  FX_BYTE check[32] = {};
  memcpy(check, user.raw_str(), FX_MIN(user.GetLength(), 32));
  ArcFourRounds(check, 32, key, keylen, true);
  FX_BYTE digest[16];
  PaddingAndIdDigest(m_pIDArray, digest);
  return memcmp(check, digest, 16) == 0;
}

CFX_ByteString CPDF_StandardSecurityHandler::RecoverUserPassword(FX_LPCBYTE owner_pass, FX_DWORD size, int keylen,
                                                                 int round_bytes) {
  FX_BYTE enckey[32];
  OwnerKey(owner_pass, size, m_Revision, keylen, round_bytes, enckey);
  CFX_ByteString owner = m_pEncryptDict->GetString("O");
  FX_DWORD len = FX_MIN(static_cast<FX_DWORD>(owner.GetLength()), 32u);
  FX_BYTE user[32] = {};
  memcpy(user, owner.raw_str(), len);
  if (m_Revision == 2)
    FX_ArcFourCrypt(user, len, enckey, keylen);
  else
    ArcFourRounds(user, len, enckey, keylen, true);
  // The result is the padded user password: the password ends where the rest is the start of
  // the padding.
  FX_DWORD pass_len = 0;
  while (pass_len < len && memcmp(user + pass_len, kPasswordPadding, len - pass_len) != 0)
    ++pass_len;
  return CFX_ByteString(user, static_cast<FX_STRSIZE>(pass_len));
}

void CPDF_StandardSecurityHandler::OnCreate(CPDF_Dictionary* pEncryptDict, CPDF_Array* pIDArray,
                                            FX_LPCBYTE user_pass, FX_DWORD user_size, FX_LPCBYTE owner_pass,
                                            FX_DWORD owner_size, FX_BOOL bWithOwner, FX_DWORD type) {
  int cipher = PDFCIPHER_NONE;
  int keylen = 0;
  if (!pEncryptDict || !ReadEncryptDict(pEncryptDict, type, cipher, keylen))
    return;
  m_pIDArray = pIDArray;
  CFX_ByteString forms[2];
  PasswordForms(CFX_ByteString(user_pass, static_cast<FX_STRSIZE>(user_size)), m_Revision, forms);
  CFX_ByteString user = forms[0];
  PasswordForms(CFX_ByteString(owner_pass, static_cast<FX_STRSIZE>(owner_size)), m_Revision, forms);
  CFX_ByteString owner = forms[0];
  if (bWithOwner && owner.IsEmpty())
    owner = user;

  if (m_Revision >= 5) {
    CreateR5(pEncryptDict, CFX_ByteString(user_pass, static_cast<FX_STRSIZE>(user_size)), user, owner,
             bWithOwner);
    return;
  }

  if (!bWithOwner) {
    // The writer's form passes the password the document was opened with. When that was the
    // owner password, "U" must still be made for the user password (recovered from "O"), or the
    // user password stops working and the owner password loses its owner access. The current
    // "U" belongs to the old identifier, or to none when the document had none.
    int count = PasswordForms(CFX_ByteString(user_pass, static_cast<FX_STRSIZE>(user_size)), m_Revision, forms);
    bool found = false;
    for (CPDF_Array* pOldIDs : {pIDArray, static_cast<CPDF_Array*>(nullptr)}) {
      m_pIDArray = pOldIDs;
      for (int i = 0; i < count && !found; ++i) {
        FX_BYTE scratch[32];
        CFX_ByteString recovered;
        if (RecoverVerifiedUserPassword(forms[i].raw_str(), forms[i].GetLength(), scratch, keylen, recovered)) {
          user = recovered;
          found = true;
        }
      }
      if (found)
        break;
    }
    m_pIDArray = pIDArray;
  }

  if (bWithOwner) {
    FX_BYTE enckey[32];
    OwnerKey(owner.raw_str(), owner.GetLength(), m_Revision, keylen, 16, enckey);
    FX_BYTE entry[32];
    PadPassword(user.raw_str(), user.GetLength(), entry);
    if (m_Revision == 2)
      FX_ArcFourCrypt(entry, 32, enckey, keylen);
    else
      ArcFourRounds(entry, 32, enckey, keylen, false);
    SetBinaryString(pEncryptDict, "O", entry, 32);
  }

  ComputeFileKey(user.raw_str(), user.GetLength(), m_EncryptKey, keylen, FALSE, pIDArray);
  if (m_Revision == 2) {
    FX_BYTE entry[32];
    memcpy(entry, kPasswordPadding, 32);
    FX_ArcFourCrypt(entry, 32, m_EncryptKey, keylen);
    SetBinaryString(pEncryptDict, "U", entry, 32);
    return;
  }
  FX_BYTE entry[32];
  PaddingAndIdDigest(pIDArray, entry);
  ArcFourRounds(entry, 16, m_EncryptKey, keylen, false);
  FX_MD5Digest(entry, 16, entry + 16);  // any 16 bytes may follow; these are reproducible
  SetBinaryString(pEncryptDict, "U", entry, 32);
}

void CPDF_StandardSecurityHandler::OnCreate(CPDF_Dictionary* pEncryptDict, CPDF_Array* pIDArray,
                                            FX_LPCBYTE user_pass, FX_DWORD user_size, FX_DWORD type) {
  OnCreate(pEncryptDict, pIDArray, user_pass, user_size, nullptr, 0, FALSE, type);
}
