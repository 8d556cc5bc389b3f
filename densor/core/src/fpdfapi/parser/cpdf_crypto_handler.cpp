/*
 * Encrypts and decrypts object data with RC4 (ArcFour) or with AES, where a 16-byte IV comes in
 * front of the data. Keys come per object from the security handler's file key. Init must run
 * first; it records the cipher and the key. One-shot work goes through CipherBlock. Streamed work
 * goes through BeginCipher, any number of CipherChunk calls, and EndCipher, which also frees the
 * context that BeginCipher returned. With no cipher the handler itself stands as the context, and
 * data passes through unchanged.
 */
#include "fpdfapi/parser/cpdf_crypto_handler.h"

#include <cstdlib>
#include <cstring>

#include "fdrm/crypto/fx_crypt.h"
#include "fpdfapi/parser/cpdf_security_handler.h"

namespace {

// Progressive AES state. Encrypting, the block first holds the IV until it is written out.
struct AESCryptContext {
  FX_AESContext context;
  // While set, an encrypting context still has to write the IV held in block, and a decrypting one
  // reads its first 16 bytes as the IV.
  FX_BOOL bIVPending;
  FX_BYTE block[16];
  // Counts the bytes filled in block, from 0 to 16. A full block is held until more input shows
  // that it is not the last.
  FX_DWORD blockOffset;
};

// Unpredictable IVs; the C run time's generator only if the system source fails.
void GenerateIV(FX_LPBYTE iv) {
  if (FX_GenerateCryptoRandom(iv, 16))
    return;
  for (int i = 0; i < 16; ++i)
    iv[i] = static_cast<FX_BYTE>(rand());
}

// Decrypted length of a final block whose last byte is the padding value: a value above 16
// cannot be padding, and the whole block is dropped.
FX_DWORD UnpaddedLength(FX_BYTE pad) { return pad <= 16 ? 16u - pad : 0u; }

}  // namespace

CPDF_CryptoHandler::CPDF_CryptoHandler()
    : m_KeyLen(0), m_Cipher(PDFCIPHER_NONE), m_pAESContext(nullptr), m_bPlainStrings(FALSE) {
  memset(m_EncryptKey, 0, sizeof(m_EncryptKey));
}

CPDF_CryptoHandler::~CPDF_CryptoHandler() { FX_Free(m_pAESContext); }

FX_BOOL CPDF_CryptoHandler::Init(CPDF_Dictionary*, CPDF_SecurityHandler* pSecurityHandler) {
  int cipher = PDFCIPHER_NONE;
  FX_LPCBYTE key = nullptr;
  int keylen = 0;
  // A handler that gives no cipher, or a key longer than 32 bytes, fails here before any member
  // changes.
  if (!pSecurityHandler || !pSecurityHandler->GetCipher(cipher, key, keylen))
    return FALSE;
  if (static_cast<unsigned>(keylen) > 32)
    return FALSE;
  // AES keys are 16 bytes (object keys) or 32 (the file key itself); anything else has no
  // defined keying.
  if (cipher == PDFCIPHER_AES && keylen != 16 && keylen != 32)
    return FALSE;
  FX_Free(m_pAESContext);
  m_pAESContext = nullptr;
  m_Cipher = cipher;
  m_KeyLen = keylen;
  // When the security handler does not encrypt strings, DecryptString returns them as read.
  m_bPlainStrings = !pSecurityHandler->EncryptsStrings();
  if (cipher == PDFCIPHER_NONE)
    return TRUE;
  if (keylen && key)
    memcpy(m_EncryptKey, key, keylen);
  if (cipher == PDFCIPHER_AES) {
    m_pAESContext = static_cast<FX_AESContext*>(FX_Alloc(sizeof(FX_AESContext)));
    if (!m_pAESContext)
      return FALSE;
  }
  return TRUE;
}

// Builds the per-object key from the file key, the low three bytes of objnum and the low two of
// gennum (low byte first), plus a 4-byte salt for AES, all hashed with MD5. The key length is 16
// for AES, otherwise the key length plus 5, capped at 16: a 5-byte key gives 10. input is sized
// for the longest case, 32 + 5 + 4 bytes.
int CPDF_CryptoHandler::ObjectKey(FX_DWORD objnum, FX_DWORD gennum, FX_LPBYTE key) const {
  FX_BYTE input[32 + 5 + 4];
  memcpy(input, m_EncryptKey, m_KeyLen);
  FX_BYTE* p = input + m_KeyLen;
  *p++ = static_cast<FX_BYTE>(objnum);
  *p++ = static_cast<FX_BYTE>(objnum >> 8);
  *p++ = static_cast<FX_BYTE>(objnum >> 16);
  *p++ = static_cast<FX_BYTE>(gennum);
  *p++ = static_cast<FX_BYTE>(gennum >> 8);
  if (m_Cipher == PDFCIPHER_AES) {
    static const FX_BYTE kSalt[4] = {0x73, 0x41, 0x6C, 0x54};  // "sAlT"
    memcpy(p, kSalt, 4);
    p += 4;
  }
  FX_BYTE digest[16];
  FX_MD5Digest(input, static_cast<uint32_t>(p - input), digest);
  int len = m_Cipher == PDFCIPHER_AES ? 16 : FX_MIN(m_KeyLen + 5, 16);
  memcpy(key, digest, len);
  return len;
}

// For AES the 16-byte IV is taken off, and input shorter than 16 gives 0. Padding is not
// subtracted, so the result is an upper bound.
FX_DWORD CPDF_CryptoHandler::DecryptedSize(FX_DWORD src_size) {
  if (m_Cipher != PDFCIPHER_AES)
    return src_size;
  return src_size < 16 ? 0 : src_size - 16;
}

FX_LPVOID CPDF_CryptoHandler::BeginDecrypt(FX_DWORD objnum, FX_DWORD gennum) {
  return BeginCipher(objnum, gennum, FALSE);
}

FX_BOOL CPDF_CryptoHandler::DecryptChunk(FX_LPVOID context, FX_LPCBYTE src_buf, FX_DWORD src_size,
                                         CFX_BinaryBuffer& dest_buf) {
  return CipherChunk(context, src_buf, src_size, dest_buf, FALSE);
}

FX_BOOL CPDF_CryptoHandler::EndDecrypt(FX_LPVOID context, CFX_BinaryBuffer& dest_buf) {
  return EndCipher(context, dest_buf, FALSE);
}

FX_DWORD CPDF_CryptoHandler::EncryptedSize(FX_DWORD, FX_DWORD, FX_LPCBYTE, FX_DWORD src_size) {
  // AES output is the IV, the whole blocks and one padding block, so it is never more than
  // src_size + 32. For example, 20 bytes give 48.
  return m_Cipher == PDFCIPHER_AES ? src_size + 32 : src_size;
}

FX_BOOL CPDF_CryptoHandler::EncryptBuffer(FX_DWORD objnum, FX_DWORD gennum, FX_LPCBYTE src_buf, FX_DWORD src_size,
                                          FX_LPBYTE dest_buf, FX_DWORD& dest_size) {
  CipherBlock(TRUE, objnum, gennum, src_buf, src_size, dest_buf, dest_size);
  return TRUE;
}

void CPDF_CryptoHandler::CipherBlock(FX_BOOL bEncrypt, FX_DWORD objnum, FX_DWORD gennum, FX_LPCBYTE src_buf,
                                     FX_DWORD src_size, FX_LPBYTE dest_buf, FX_DWORD& dest_size) {
  if (m_Cipher == PDFCIPHER_NONE) {
    if (src_buf != dest_buf && src_size)
      memmove(dest_buf, src_buf, src_size);
    return;
  }
  FX_BYTE realkey[16];
  int realkeylen = 16;
  // A 32-byte AES key is used directly; every other case derives the per-object key.
  if (m_Cipher != PDFCIPHER_AES || m_KeyLen != 32)
    realkeylen = ObjectKey(objnum, gennum, realkey);

  if (m_Cipher == PDFCIPHER_RC4) {
    if (src_buf != dest_buf && src_size)
      memmove(dest_buf, src_buf, src_size);
    dest_size = src_size;
    FX_ArcFourCrypt(dest_buf, dest_size, realkey, realkeylen);
    return;
  }

  if (m_KeyLen == 32)
    FX_AESSetKey(m_pAESContext, 16, m_EncryptKey, 32, bEncrypt);
  else
    FX_AESSetKey(m_pAESContext, 16, realkey, 16, bEncrypt);
  if (bEncrypt) {
    FX_BYTE iv[16];
    GenerateIV(iv);
    // Padding fills the tail to a whole block with copies of the pad length. For example, 20 bytes
    // leave 4, which get 12 bytes of value 12; a multiple of 16 gets a full block of 16s.
    FX_DWORD whole = src_size / 16 * 16;
    FX_BYTE last[16];
    FX_DWORD rest = src_size - whole;
    // The tail is copied out before anything is written, because in place the body, shifted by 16,
    // covers it.
    memcpy(last, src_buf + whole, rest);
    memset(last + rest, static_cast<int>(16 - rest), 16 - rest);
    // The output may overlap the input: write from the back.
    FX_AESSetIV(m_pAESContext, iv);
    FX_BYTE* body = dest_buf + 16;
    if (dest_buf != src_buf) {
      FX_AESEncrypt(m_pAESContext, body, src_buf, static_cast<int>(whole));
    } else {
      memmove(body, src_buf, whole);
      FX_AESEncrypt(m_pAESContext, body, body, static_cast<int>(whole));
    }
    FX_AESEncrypt(m_pAESContext, body + whole, last, 16);
    // The IV is written last because, in place, it covers the first input bytes, which have to be
    // read first.
    memcpy(dest_buf, iv, 16);
    dest_size = 32 + whole;
    return;
  }

  // Decrypting, as the progressive path does: nothing without a whole block after the IV; a
  // trailing partial block is dropped, and only a whole block that ends the data is padded.
  if (src_size < 32) {
    dest_size = 0;
    return;
  }
  // The body is the whole blocks after the IV: 40 bytes give 16, and 48 give 32.
  FX_DWORD body = (src_size - 16) / 16 * 16;
  FX_BYTE iv[16];
  memcpy(iv, src_buf, 16);
  FX_AESSetIV(m_pAESContext, iv);
  FX_AESDecrypt(m_pAESContext, dest_buf, src_buf + 16, static_cast<int>(body));
  // When the data ends on a whole block, the last decrypted byte is the pad length. For example,
  // 48 bytes ending in pad 4 yield 32 - 16 + 12 = 28.
  if (16 + body == src_size)
    dest_size = body - 16 + UnpaddedLength(dest_buf[body - 1]);
  else
    dest_size = body;
}

// Returns what CipherChunk and EndCipher take: the handler itself with no cipher, an RC4 stream
// state, or an AESCryptContext. It returns null when allocation fails, and the later calls reject
// a null context.
FX_LPVOID CPDF_CryptoHandler::BeginCipher(FX_DWORD objnum, FX_DWORD gennum, FX_BOOL bEncrypt) {
  if (m_Cipher == PDFCIPHER_NONE)
    return this;
  if (m_Cipher == PDFCIPHER_RC4) {
    FX_BYTE realkey[16];
    int realkeylen = ObjectKey(objnum, gennum, realkey);
    auto* pContext = static_cast<FX_ArcFourContext*>(FX_Alloc(sizeof(FX_ArcFourContext)));
    if (pContext)
      FX_ArcFourSetup(pContext, realkey, realkeylen);
    return pContext;
  }
  auto* pContext = static_cast<AESCryptContext*>(FX_Alloc(sizeof(AESCryptContext)));
  if (!pContext)
    return nullptr;
  pContext->bIVPending = TRUE;
  pContext->blockOffset = 0;
  if (m_KeyLen == 32) {
    FX_AESSetKey(&pContext->context, 16, m_EncryptKey, 32, bEncrypt);
  } else {
    FX_BYTE realkey[16];
    ObjectKey(objnum, gennum, realkey);
    FX_AESSetKey(&pContext->context, 16, realkey, 16, bEncrypt);
  }
  // When encrypting, the IV is made now and kept in block until the first chunk or EndCipher
  // writes it.
  if (bEncrypt) {
    GenerateIV(pContext->block);
    FX_AESSetIV(&pContext->context, pContext->block);
  }
  return pContext;
}

FX_BOOL CPDF_CryptoHandler::CipherChunk(FX_LPVOID context, FX_LPCBYTE src_buf, FX_DWORD src_size,
                                        CFX_BinaryBuffer& dest_buf, FX_BOOL bEncrypt) {
  if (!context)
    return FALSE;
  if (m_Cipher == PDFCIPHER_NONE)
    return dest_buf.AppendBlock(src_buf, static_cast<FX_STRSIZE>(src_size));
  if (m_Cipher == PDFCIPHER_RC4) {
    FX_STRSIZE old_size = dest_buf.GetSize();
    if (!dest_buf.AppendBlock(src_buf, static_cast<FX_STRSIZE>(src_size)))
      return FALSE;
    FX_ArcFourCryptStream(static_cast<FX_ArcFourContext*>(context), dest_buf.GetBuffer() + old_size, src_size);
    return TRUE;
  }

  auto* pContext = static_cast<AESCryptContext*>(context);
  if (bEncrypt && pContext->bIVPending) {
    if (!dest_buf.AppendBlock(pContext->block, 16))
      return FALSE;
    pContext->bIVPending = FALSE;
  }
  FX_DWORD src_off = 0;
  FX_DWORD src_left = src_size;
  for (;;) {
    // Fills the block as far as it has room. A full block is processed only if more input follows
    // in this chunk, so each chunk's last full block stays buffered. For example, 32 bytes into a
    // fresh decrypt context set the IV from the first 16 and hold the next 16.
    FX_DWORD copy_size = FX_MIN(16 - pContext->blockOffset, src_left);
    memcpy(pContext->block + pContext->blockOffset, src_buf + src_off, copy_size);
    src_off += copy_size;
    src_left -= copy_size;
    pContext->blockOffset += copy_size;
    if (pContext->blockOffset == 16) {
      // When decrypting, the first full block is the IV, not data.
      if (!bEncrypt && pContext->bIVPending) {
        FX_AESSetIV(&pContext->context, pContext->block);
        pContext->bIVPending = FALSE;
        pContext->blockOffset = 0;
      } else if (src_off < src_size) {
        // A full block that ends the chunk waits: it may be the last one, which EndCipher treats.
        FX_BYTE out[16];
        if (bEncrypt)
          FX_AESEncrypt(&pContext->context, out, pContext->block, 16);
        else
          FX_AESDecrypt(&pContext->context, out, pContext->block, 16);
        if (!dest_buf.AppendBlock(out, 16))
          return FALSE;
        pContext->blockOffset = 0;
      }
    }
    // For a chunk of 0 bytes the loop runs once and copies nothing.
    if (!src_left)
      break;
  }
  return TRUE;
}

// Finishes the stream and frees the context for RC4 and AES. Encrypting writes any pending IV,
// then any held full block, then a padding block. Decrypting treats only a held full block as the
// last one; a partial tail is dropped.
FX_BOOL CPDF_CryptoHandler::EndCipher(FX_LPVOID context, CFX_BinaryBuffer& dest_buf, FX_BOOL bEncrypt) {
  if (!context)
    return FALSE;
  if (m_Cipher == PDFCIPHER_NONE)
    return TRUE;
  if (m_Cipher == PDFCIPHER_RC4) {
    FX_Free(context);
    return TRUE;
  }
  auto* pContext = static_cast<AESCryptContext*>(context);
  FX_BOOL bResult = TRUE;
  FX_BYTE out[16];
  if (bEncrypt) {
    // Empty input still gets its IV, so that the output decrypts (to nothing).
    if (pContext->bIVPending)
      bResult = dest_buf.AppendBlock(pContext->block, 16);
    if (bResult && pContext->blockOffset == 16) {
      FX_AESEncrypt(&pContext->context, out, pContext->block, 16);
      bResult = dest_buf.AppendBlock(out, 16);
      pContext->blockOffset = 0;
    }
    if (bResult) {
      memset(pContext->block + pContext->blockOffset, static_cast<int>(16 - pContext->blockOffset),
             16 - pContext->blockOffset);
      FX_AESEncrypt(&pContext->context, out, pContext->block, 16);
      bResult = dest_buf.AppendBlock(out, 16);
    }
  } else if (pContext->blockOffset == 16) {
    FX_AESDecrypt(&pContext->context, out, pContext->block, 16);
    // A pad byte of 16 keeps nothing, so a block made only of padding adds no bytes.
    FX_DWORD keep = UnpaddedLength(out[15]);
    if (keep)
      bResult = dest_buf.AppendBlock(out, static_cast<FX_STRSIZE>(keep));
  }
  FX_Free(pContext);
  return bResult;
}

// Decrypts the whole string as one chunk. If no context can be started, the string stays as it is.
void CPDF_CryptoHandler::DecryptString(FX_DWORD objnum, FX_DWORD gennum, CFX_ByteString& str) {
  if (m_bPlainStrings)
    return;
  FX_LPVOID context = BeginDecrypt(objnum, gennum);
  if (!context)
    return;
  CFX_BinaryBuffer dest_buf;
  dest_buf.EstimateSize(static_cast<FX_STRSIZE>(DecryptedSize(str.GetLength())));
  DecryptChunk(context, str.raw_str(), str.GetLength(), dest_buf);
  EndDecrypt(context, dest_buf);
  str = dest_buf;
}
