// The per-document cipher of strings and streams.
//
// Initialised once from a security handler (it copies the cipher, file key and key length), then
// used for any number of objects. Each object is ciphered under a key derived from its object
// number and generation (the file key itself for 32-byte AES keys). Work is done in one piece
// (EncryptBuffer, CipherBlock) or progressively: BeginCipher gives a context that CipherChunk
// feeds and EndCipher finishes and frees. Progressive contexts are independent of each other;
// the one-piece operations share one AES context, so they must not overlap on one handler.
//
// AES data is a 16-byte IV followed by CBC blocks with PKCS #7 padding. On decryption a final
// block whose padding value is above 16 gives nothing, and a trailing partial block is dropped.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_Dictionary;
class CPDF_SecurityHandler;
struct FX_AESContext;

class CPDF_CryptoHandler : public CFX_Object {
 public:
  CPDF_CryptoHandler();
  // Out of line, so that MinGW emits the vtable once.
  virtual ~CPDF_CryptoHandler();
  FX_NONCOPYABLE(CPDF_CryptoHandler);

  // Takes the cipher and key of the security handler (pEncryptDict is not read). Fails when the
  // handler gives none, when the key is longer than 32 bytes, or for AES keys other than 16 and
  // 32 bytes.
  virtual FX_BOOL Init(CPDF_Dictionary* pEncryptDict, CPDF_SecurityHandler* pSecurityHandler);

  // Room to reserve for the decrypted form of src_size bytes.
  virtual FX_DWORD DecryptedSize(FX_DWORD src_size);
  virtual FX_LPVOID BeginDecrypt(FX_DWORD objnum, FX_DWORD gennum);
  virtual FX_BOOL DecryptChunk(FX_LPVOID context, FX_LPCBYTE src_buf, FX_DWORD src_size, CFX_BinaryBuffer& dest_buf);
  virtual FX_BOOL EndDecrypt(FX_LPVOID context, CFX_BinaryBuffer& dest_buf);

  // Room the caller provides for EncryptBuffer: src_size + 32 for AES, else src_size.
  virtual FX_DWORD EncryptedSize(FX_DWORD objnum, FX_DWORD gennum, FX_LPCBYTE src_buf, FX_DWORD src_size);
  // dest_size: in, the room (EncryptedSize); out, the bytes written. Always true.
  virtual FX_BOOL EncryptBuffer(FX_DWORD objnum, FX_DWORD gennum, FX_LPCBYTE src_buf, FX_DWORD src_size,
                                FX_LPBYTE dest_buf, FX_DWORD& dest_size);

  // One-piece cipher in either direction (dest_size as for EncryptBuffer). Decrypting takes the
  // first 16 bytes as the IV and whole blocks after it.
  virtual void CipherBlock(FX_BOOL bEncrypt, FX_DWORD objnum, FX_DWORD gennum, FX_LPCBYTE src_buf,
                           FX_DWORD src_size, FX_LPBYTE dest_buf, FX_DWORD& dest_size);
  // A context, or null when out of memory. Every context is ended by exactly one EndCipher.
  virtual FX_LPVOID BeginCipher(FX_DWORD objnum, FX_DWORD gennum, FX_BOOL bEncrypt);
  virtual FX_BOOL CipherChunk(FX_LPVOID context, FX_LPCBYTE src_buf, FX_DWORD src_size, CFX_BinaryBuffer& dest_buf,
                              FX_BOOL bEncrypt);
  virtual FX_BOOL EndCipher(FX_LPVOID context, CFX_BinaryBuffer& dest_buf, FX_BOOL bEncrypt);

  // Replaces the string by its decrypted form (unchanged when no context can be had, or when the
  // document's strings are in the clear).
  void DecryptString(FX_DWORD objnum, FX_DWORD gennum, CFX_ByteString& str);
  // False when the document keeps its strings in the clear (streams alone are encrypted).
  FX_BOOL EncryptsStrings() const { return !m_bPlainStrings; }

  int GetCipher() const { return m_Cipher; }
  int GetKeyLength() const { return m_KeyLen; }

 protected:
  // The key of one object (16 bytes at most); its length.
  int ObjectKey(FX_DWORD objnum, FX_DWORD gennum, FX_LPBYTE key) const;

  FX_BYTE m_EncryptKey[32];
  int m_KeyLen;
  int m_Cipher;
  FX_AESContext* m_pAESContext;  // for the one-piece operations; AES only
  FX_BOOL m_bPlainStrings;
};
