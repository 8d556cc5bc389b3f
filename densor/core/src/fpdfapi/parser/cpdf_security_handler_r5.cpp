// The standard security handler's revisions 5 and 6: SHA-256 (revision 6: the iterated hash of
// ISO 32000-2) over the password and a salt, the file key wrapped in "UE"/"OE" under AES-256, and
// the permissions sealed in "Perms".
#include <cstring>
#include <ctime>

#include "fdrm/crypto/fx_crypt.h"
#include "fpdfapi/parser/cpdf_security_handler.h"
#include "fpdfapi/parser/cpdf_security_handler_int.h"
#include "fpdfapi/parser/fpdf_objects.h"

using namespace pdf_security;

namespace {

// The standard bounds revision 5 and 6 passwords to 127 bytes of UTF-8.
const FX_DWORD kMaxPasswordR5 = 127;

// SHA-256 of the password, the 8-byte salt and, for the owner, the 48-byte user entry: revision
// 5's hash, and the start of revision 6's.
void HashWithSalt(FX_LPCBYTE password, FX_DWORD size, FX_LPCBYTE salt, FX_LPCBYTE user_entry, FX_LPBYTE hash) {
  FX_SHA256Context sha;
  FX_SHA256Start(&sha);
  FX_SHA256Update(&sha, password, size);
  FX_SHA256Update(&sha, salt, 8);
  if (user_entry)
    FX_SHA256Update(&sha, user_entry, 48);
  FX_SHA256Finish(&sha, hash);
}

// The revision 6 hash: SHA-256 of the inputs, then rounds of AES-128 over 64 copies of
// (password, hash, "U") and a SHA-2 chosen by the result, until at least 64 rounds are done and
// the last byte of the round's output is at most the round count minus 32.
void HashR6(FX_LPCBYTE password, FX_DWORD size, FX_LPCBYTE salt, FX_LPCBYTE user_entry, FX_LPBYTE hash) {
  FX_BYTE digest[64];
  HashWithSalt(password, size, salt, user_entry, digest);
  FX_DWORD digest_len = 32;

  const FX_DWORD user_len = user_entry ? 48 : 0;
  const FX_DWORD max_block = size + 64 + user_len;
  FX_LPBYTE buffer = static_cast<FX_LPBYTE>(FX_Alloc(64 * max_block));
  if (!buffer) {
    memset(hash, 0, 32);  // matches no stored hash
    return;
  }
  FX_AESContext aes;
  for (int round = 1;; ++round) {
    FX_DWORD block = size + digest_len + user_len;
    FX_LPBYTE p = buffer;
    for (int copy = 0; copy < 64; ++copy) {
      memcpy(p, password, size);
      memcpy(p + size, digest, digest_len);
      if (user_entry)
        memcpy(p + size + digest_len, user_entry, 48);
      p += block;
    }
    const int total = static_cast<int>(64 * block);
    FX_AESSetKey(&aes, 16, digest, 16, true);
    FX_AESSetIV(&aes, digest + 16);
    FX_AESEncrypt(&aes, buffer, buffer, total);
    // The first 16 bytes as a big-endian number modulo 3: 256 is 1 modulo 3, so the byte sum serves.
    int remainder = 0;
    for (int i = 0; i < 16; ++i)
      remainder += buffer[i];
    switch (remainder % 3) {
      case 0:
        FX_SHA256Digest(buffer, total, digest);
        digest_len = 32;
        break;
      case 1:
        FX_SHA384Digest(buffer, total, digest);
        digest_len = 48;
        break;
      default:
        FX_SHA512Digest(buffer, total, digest);
        digest_len = 64;
        break;
    }
    if (round >= 64 && buffer[total - 1] <= round - 32)
      break;
  }
  FX_Free(buffer);
  memcpy(hash, digest, 32);
}

void AES256(FX_LPCBYTE key, FX_LPCBYTE in, FX_LPBYTE out, int size, bool bEncrypt) {
  static const FX_BYTE kZeroIV[16] = {};
  FX_AESContext aes;
  FX_AESSetKey(&aes, 16, key, 32, bEncrypt);
  FX_AESSetIV(&aes, kZeroIV);
  if (bEncrypt)
    FX_AESEncrypt(&aes, out, in, size);
  else
    FX_AESDecrypt(&aes, out, in, size);
}

}  // namespace

void CPDF_StandardSecurityHandler::HashPasswordR5(FX_LPCBYTE password, FX_DWORD size, FX_LPCBYTE salt,
                                                  const CFX_ByteString* pUserEntry, FX_LPBYTE hash) {
  size = FX_MIN(size, kMaxPasswordR5);
  FX_LPCBYTE user_entry = pUserEntry ? pUserEntry->raw_str() : nullptr;
  if (m_Revision >= 6)
    HashR6(password, size, salt, user_entry, hash);
  else
    HashWithSalt(password, size, salt, user_entry, hash);
}

FX_BOOL CPDF_StandardSecurityHandler::VerifyPasswordR5(FX_LPCBYTE password, FX_DWORD size, FX_BOOL bOwner,
                                                       FX_LPBYTE key) {
  CFX_ByteString owner = m_pEncryptDict->GetString("O");
  CFX_ByteString user = m_pEncryptDict->GetString("U");
  if (owner.GetLength() < 48 || user.GetLength() < 48)
    return FALSE;
  FX_LPCBYTE entry = bOwner ? owner.raw_str() : user.raw_str();
  const CFX_ByteString* pUserEntry = bOwner ? &user : nullptr;
  FX_BYTE hash[32];
  HashPasswordR5(password, size, entry + 32, pUserEntry, hash);
  if (memcmp(hash, entry, 32) != 0)
    return FALSE;
  if (!key)
    return TRUE;

  HashPasswordR5(password, size, entry + 40, pUserEntry, hash);
  CFX_ByteString wrapped = m_pEncryptDict->GetString(bOwner ? "OE" : "UE");
  if (wrapped.GetLength() < 32)
    return FALSE;
  AES256(hash, wrapped.raw_str(), key, 32, false);

  // "Perms" seals the permissions and the metadata flag under the file key.
  CFX_ByteString perms = m_pEncryptDict->GetString("Perms");
  if (perms.IsEmpty())
    return FALSE;
  FX_BYTE block[16] = {};
  memcpy(block, perms.raw_str(), FX_MIN(perms.GetLength(), 16));
  AES256(key, block, block, 16, false);
  if (memcmp(block + 9, "adb", 3) != 0)
    return FALSE;
  FX_DWORD sealed = block[0] | static_cast<FX_DWORD>(block[1]) << 8 | static_cast<FX_DWORD>(block[2]) << 16 |
                    static_cast<FX_DWORD>(block[3]) << 24;
  if (sealed != m_Permissions)
    return FALSE;
  if (block[8] == 'T' && !EncryptsMetadata())
    return FALSE;
  if (block[8] == 'F' && EncryptsMetadata())
    return FALSE;
  return TRUE;
}

void CPDF_StandardSecurityHandler::CreateR5(CPDF_Dictionary* pEncryptDict, const CFX_ByteString& given,
                                            const CFX_ByteString& user, const CFX_ByteString& owner,
                                            FX_BOOL bWithOwner) {
  if (!bWithOwner) {
    // The writer re-encrypts with the one password the document was opened with. When it opens
    // the dictionary as it stands, the document's key and every entry stay valid (rewriting "U"
    // alone would break "O", whose hash covers "U"), and both passwords keep working.
    CFX_ByteString forms[2];
    int count = PasswordForms(given, m_Revision, forms);
    for (int i = 0; i < count; ++i) {
      for (FX_BOOL bOwner : {TRUE, FALSE}) {
        if (VerifyPasswordR5(forms[i].raw_str(), forms[i].GetLength(), bOwner, m_EncryptKey))
          return;
      }
    }
  }
  // A new, unpredictable file key; the time-seeded digest only if the system source fails.
  if (!FX_GenerateCryptoRandom(m_EncryptKey, 32)) {
    FX_DWORD now = static_cast<FX_DWORD>(time(nullptr));
    FX_SHA256Context sha;
    FX_SHA256Start(&sha);
    FX_SHA256Update(&sha, &now, sizeof(now));
    FX_SHA256Update(&sha, m_EncryptKey, 32);
    FX_SHA256Update(&sha, "blunt", 5);
    FX_SHA256Finish(&sha, m_EncryptKey);
  }
  WritePasswordR5(pEncryptDict, user, FALSE);
  // Without an owner password of its own the user password serves as both, so that "O", "OE"
  // and "Perms" belong to the new key too.
  WritePasswordR5(pEncryptDict, bWithOwner ? owner : user, TRUE);
  WritePermsR5(pEncryptDict);
}

void CPDF_StandardSecurityHandler::WritePasswordR5(CPDF_Dictionary* pEncryptDict, const CFX_ByteString& password,
                                                   FX_BOOL bOwner) {
  // Salts from the key: 8 bytes to check the password, 8 to wrap the key.
  FX_BYTE digest[20];
  FX_SHA1Context sha1;
  FX_SHA1Start(&sha1);
  FX_SHA1Update(&sha1, m_EncryptKey, 32);
  FX_SHA1Update(&sha1, "quirk", 5);
  FX_SHA1Finish(&sha1, digest);

  CFX_ByteString user = pEncryptDict->GetString("U");
  if (bOwner && user.GetLength() < 48)
    return;  // the owner entries hash the user entry, written first
  const CFX_ByteString* pUserEntry = bOwner ? &user : nullptr;
  FX_BYTE entry[48];
  HashPasswordR5(password.raw_str(), password.GetLength(), digest, pUserEntry, entry);
  memcpy(entry + 32, digest, 16);
  SetBinaryString(pEncryptDict, bOwner ? "O" : "U", entry, 48);

  FX_BYTE hash[32];
  HashPasswordR5(password.raw_str(), password.GetLength(), digest + 8, pUserEntry, hash);
  FX_BYTE wrapped[32];
  AES256(hash, m_EncryptKey, wrapped, 32, true);
  SetBinaryString(pEncryptDict, bOwner ? "OE" : "UE", wrapped, 32);
}

void CPDF_StandardSecurityHandler::WritePermsR5(CPDF_Dictionary* pEncryptDict) {
  FX_BYTE block[16];
  block[0] = static_cast<FX_BYTE>(m_Permissions);
  block[1] = static_cast<FX_BYTE>(m_Permissions >> 8);
  block[2] = static_cast<FX_BYTE>(m_Permissions >> 16);
  block[3] = static_cast<FX_BYTE>(m_Permissions >> 24);
  memset(block + 4, 0xFF, 4);
  block[8] = pEncryptDict->GetBoolean("EncryptMetadata", TRUE) ? 'T' : 'F';
  memcpy(block + 9, "adb", 3);
  if (!FX_GenerateCryptoRandom(block + 12, 4))
    memset(block + 12, 0, 4);
  AES256(m_EncryptKey, block, block, 16, true);
  SetBinaryString(pEncryptDict, "Perms", block, 16);
}
