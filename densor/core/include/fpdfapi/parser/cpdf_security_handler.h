// Security handlers: the interface through which the parser and the writer learn how a document is
// encrypted, and the standard (password) handler.
//
// A handler is made empty, initialised once (OnInit when reading a document, OnCreate when the
// writer builds encryption entries), then queried for the cipher, the file key, the permissions
// and whether the owner password was given. Its owner (the parser, or the writer for handlers it
// builds itself) deletes it. A crypto handler made from it copies the cipher and key, so it does
// not depend on the security handler afterwards.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_Array;
class CPDF_CryptoHandler;
class CPDF_Dictionary;
class CPDF_Parser;
class CPDF_StandardSecurityHandler;

// Cipher kinds.
#define PDFCIPHER_NONE 0  // the "Identity" crypt filter: data passes unchanged
#define PDFCIPHER_RC4 1
#define PDFCIPHER_AES 2

class CPDF_SecurityHandler : public CFX_Object {
 public:
  // Out of line, so that MinGW emits the vtable once.
  virtual ~CPDF_SecurityHandler();

  // Reads the encryption dictionary and checks the password the parser was given. Called once,
  // before anything else.
  virtual FX_BOOL OnInit(CPDF_Parser* pParser, CPDF_Dictionary* pEncryptDict) = 0;
  virtual FX_DWORD GetPermissions() = 0;
  virtual FX_BOOL IsOwner() = 0;
  // The cipher of a named crypt filter. By default the document's cipher, whatever the name.
  virtual FX_BOOL GetFilterCipher(const CFX_ByteStringView& name, int& cipher, FX_LPCBYTE& key, int& keylen);
  virtual FX_BOOL GetCipher(int& cipher, FX_LPCBYTE& key, int& keylen) = 0;
  virtual FX_BOOL EncryptsMetadata();
  virtual CPDF_CryptoHandler* CreateFilterCryptoHandler(const CFX_ByteStringView& name);
  // A new crypto handler, still to be initialised with CPDF_CryptoHandler::Init.
  virtual CPDF_CryptoHandler* CreateCryptoHandler() = 0;
  virtual CPDF_StandardSecurityHandler* AsStandardHandler();
  virtual CPDF_Dictionary* GetEncryptDictionary();
  // False when strings are in the clear while streams are encrypted (a version 4 dictionary
  // whose "StrF" is "Identity").
  virtual FX_BOOL EncryptsStrings();
};

// The "Standard" filter: versions ("V") 0 to 5 and revisions ("R") 2 to 6; higher values are
// read like the highest ones.
//
// Passwords are bytes. For revisions 2 to 4 the standard wants PDFDocEncoding, for 5 and 6
// UTF-8; a password given in the other form (the editor hands over UTF-8) is converted for the
// revision, and the bytes as given are tried too.
class CPDF_StandardSecurityHandler : public CPDF_SecurityHandler {
 public:
  CPDF_StandardSecurityHandler();
  ~CPDF_StandardSecurityHandler() override;
  FX_NONCOPYABLE(CPDF_StandardSecurityHandler);

  // Takes the parser's password and the first element of its trailer's "ID".
  FX_BOOL OnInit(CPDF_Parser* pParser, CPDF_Dictionary* pEncryptDict) override;
  // OnInit with the password and ID array given directly (no parser, or before one exists).
  FX_BOOL InitWithPassword(CPDF_Dictionary* pEncryptDict, const CFX_ByteStringView& password,
                           CPDF_Array* pIDArray);

  FX_DWORD GetPermissions() override { return m_Permissions; }
  FX_BOOL IsOwner() override { return m_bOwner; }
  FX_BOOL GetFilterCipher(const CFX_ByteStringView& name, int& cipher, FX_LPCBYTE& key, int& keylen) override;
  FX_BOOL GetCipher(int& cipher, FX_LPCBYTE& key, int& keylen) override;
  FX_BOOL EncryptsMetadata() override;
  FX_BOOL EncryptsStrings() override { return !m_bPlainStrings; }
  CPDF_CryptoHandler* CreateCryptoHandler() override;
  CPDF_StandardSecurityHandler* AsStandardHandler() override { return this; }
  CPDF_Dictionary* GetEncryptDictionary() override { return m_pEncryptDict; }

  // Whether the password given to OnInit gives the file's key. Always so once OnInit succeeded,
  // except for "Identity" crypt filters: those open with any password, but when their entries
  // refuse the one given the document is still protected by another.
  FX_BOOL PasswordGivesKey() const { return m_bPasswordGivesKey; }
  int GetVersion() const { return m_Version; }
  int GetRevision() const { return m_Revision; }

  // Checks one password (bytes as stored in the file's terms) as owner or user password; on
  // success key (when given) receives the file key of keylen bytes.
  FX_BOOL VerifyPassword(FX_LPCBYTE password, FX_DWORD size, FX_BOOL bOwner, FX_LPBYTE key, int keylen);

  // Writes "O" (with an owner password), "U" and, for revisions 5 and 6, "OE", "UE" and
  // "Perms" into pEncryptDict for the passwords and the first element of pIDArray, and makes the
  // file key that a crypto handler initialised from this handler encrypts with. An empty owner
  // password with bWithOwner means the user password serves as both. type 0 reads the
  // document's crypt filter, any other the one named by "EFF". Does nothing when the dictionary
  // cannot be read.
  void OnCreate(CPDF_Dictionary* pEncryptDict, CPDF_Array* pIDArray, FX_LPCBYTE user_pass, FX_DWORD user_size,
                FX_LPCBYTE owner_pass, FX_DWORD owner_size, FX_BOOL bWithOwner, FX_DWORD type);
  // The writer's form: the one password it has (the one the document was opened with) for a
  // dictionary that already holds the document's encryption entries, so that both of the
  // document's passwords still open the file. Revisions 2 to 4 rewrite "U" for the new
  // identifier and the user password (recovered from "O" when the owner password is given).
  // Revisions 5 and 6 keep the document's file key and entries when the password opens the
  // dictionary; otherwise they make a new key and let the password serve as both.
  void OnCreate(CPDF_Dictionary* pEncryptDict, CPDF_Array* pIDArray, FX_LPCBYTE user_pass, FX_DWORD user_size,
                FX_DWORD type);

 private:
  struct CryptFilter {
    int cipher;
    int keylen;
  };

  FX_BOOL ReadEncryptDict(CPDF_Dictionary* pEncryptDict, FX_DWORD type, int& cipher, int& keylen);
  FX_BOOL CheckPassword(const CFX_ByteString& password);
  // Under "Identity" crypt filters: whether a password form opens the dictionary's entries (true
  // when it has none), at the key length they were made for. Changes nothing else.
  FX_BOOL IdentityEntriesAccept(const CFX_ByteString* forms, int count, CPDF_Dictionary* pEncryptDict);
  FX_BOOL VerifyUserPassword(FX_LPCBYTE password, FX_DWORD size, FX_BOOL bIgnoreMeta, FX_LPBYTE key, int keylen);
  // The padded user password that "O" holds for an owner password, the owner key hashed over
  // round_bytes of its digest in revision 3 and 4 rounds.
  CFX_ByteString RecoverUserPassword(FX_LPCBYTE owner_pass, FX_DWORD size, int keylen, int round_bytes);
  // Revisions 2 to 4: the user password behind an owner password, when it opens the dictionary.
  FX_BOOL RecoverVerifiedUserPassword(FX_LPCBYTE owner_pass, FX_DWORD size, FX_LPBYTE key, int keylen,
                                      CFX_ByteString& user);
  void ComputeFileKey(FX_LPCBYTE password, FX_DWORD size, FX_LPBYTE key, int keylen, FX_BOOL bIgnoreMeta,
                      CPDF_Array* pIDArray);
  FX_BOOL VerifyPasswordR5(FX_LPCBYTE password, FX_DWORD size, FX_BOOL bOwner, FX_LPBYTE key);
  void HashPasswordR5(FX_LPCBYTE password, FX_DWORD size, FX_LPCBYTE salt, const CFX_ByteString* pUserEntry,
                      FX_LPBYTE hash);
  // given: the user password as passed in; user and owner: in the revision's form.
  void CreateR5(CPDF_Dictionary* pEncryptDict, const CFX_ByteString& given, const CFX_ByteString& user,
                const CFX_ByteString& owner, FX_BOOL bWithOwner);
  void WritePasswordR5(CPDF_Dictionary* pEncryptDict, const CFX_ByteString& password, FX_BOOL bOwner);
  void WritePermsR5(CPDF_Dictionary* pEncryptDict);
  void ClearCryptFilters();

  int m_Version;
  int m_Revision;
  CPDF_Parser* m_pParser;
  CPDF_Dictionary* m_pEncryptDict;
  CPDF_Array* m_pIDArray;  // the parser's trailer "ID"; not owned
  FX_BOOL m_bPlainStrings;  // "StrF" is "Identity" while "StmF" names a crypt filter
  FX_BOOL m_bOwner;
  FX_BOOL m_bPasswordGivesKey;
  FX_DWORD m_Permissions;
  int m_Cipher;
  FX_BYTE m_EncryptKey[32];
  int m_KeyLen;
  CFX_MapByteStringToPtr m_CryptFilters;  // name -> owned CryptFilter
};
