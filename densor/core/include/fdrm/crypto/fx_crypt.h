// Hashes and ciphers for PDF encryption: MD5, SHA-1, SHA-256, SHA-384, SHA-512, RC4 and AES-CBC.
//
// Plain functions over contexts that the caller owns. Nothing here allocates, keeps global state
// or reports errors; a context can be reused after a new Start or SetKey. Digests are written to
// caller buffers of the digest's size.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- MD5 (16-byte digest) ----

struct FX_MD5Context {
  uint32_t bits[2];  // message length in bits, low word first
  uint32_t state[4];
  uint8_t buffer[64];
};

void FX_MD5Start(FX_MD5Context* ctx);
void FX_MD5Update(FX_MD5Context* ctx, const void* data, uint32_t length);
void FX_MD5Finish(FX_MD5Context* ctx, uint8_t digest[16]);
void FX_MD5Digest(const void* data, uint32_t length, uint8_t digest[16]);

// ---- SHA-1 (20-byte digest) ----

struct FX_SHA1Context {
  uint32_t h[5];
  uint8_t block[64];
  uint32_t held;  // bytes waiting in block
  uint32_t countHigh;
  uint32_t countLow;  // message length in bytes
};

void FX_SHA1Start(FX_SHA1Context* ctx);
void FX_SHA1Update(FX_SHA1Context* ctx, const void* data, uint32_t length);
void FX_SHA1Finish(FX_SHA1Context* ctx, uint8_t digest[20]);
void FX_SHA1Digest(const void* data, uint32_t length, uint8_t digest[20]);

// ---- SHA-256 (32-byte digest) ----

struct FX_SHA256Context {
  uint32_t total[2];  // message length in bytes, low word first
  uint32_t state[8];
  uint8_t buffer[64];
};

void FX_SHA256Start(FX_SHA256Context* ctx);
void FX_SHA256Update(FX_SHA256Context* ctx, const void* data, uint32_t length);
void FX_SHA256Finish(FX_SHA256Context* ctx, uint8_t digest[32]);
void FX_SHA256Digest(const void* data, uint32_t length, uint8_t digest[32]);

// ---- SHA-384 and SHA-512 (48- and 64-byte digests; one context and update for both) ----

struct FX_SHA512Context {
  uint64_t total[2];  // message length in bytes, low word first
  uint64_t state[8];
  uint8_t buffer[128];
};

void FX_SHA384Start(FX_SHA512Context* ctx);
void FX_SHA512Start(FX_SHA512Context* ctx);
void FX_SHA512Update(FX_SHA512Context* ctx, const void* data, uint32_t length);
void FX_SHA384Finish(FX_SHA512Context* ctx, uint8_t digest[48]);
void FX_SHA512Finish(FX_SHA512Context* ctx, uint8_t digest[64]);
void FX_SHA384Digest(const void* data, uint32_t length, uint8_t digest[48]);
void FX_SHA512Digest(const void* data, uint32_t length, uint8_t digest[64]);

// Reads up to 16 hexadecimal digits of either case; stops at the first other character.
uint64_t FX_ParseHex64(const char* text);

// ---- RC4 ----

struct FX_ArcFourContext {
  int x;
  int y;
  int m[256];
};

void FX_ArcFourSetup(FX_ArcFourContext* ctx, const uint8_t* key, uint32_t keyLength);
// XORs the keystream into the data in place; consecutive calls continue the keystream.
void FX_ArcFourCryptStream(FX_ArcFourContext* ctx, uint8_t* data, uint32_t length);
// Setup and one crypt pass in one call, in place.
void FX_ArcFourCrypt(uint8_t* data, uint32_t length, const uint8_t* key, uint32_t keyLength);

// ---- AES (Rijndael) in CBC mode ----

struct FX_AESContext {
  uint32_t encKeys[120];
  uint32_t decKeys[120];  // round keys of the equivalent inverse cipher
  void (*encryptBlock)(const FX_AESContext* ctx, uint32_t* block);
  void (*decryptBlock)(const FX_AESContext* ctx, uint32_t* block);
  uint32_t iv[8];  // CBC chaining value
  int Nb;          // block size in 32-bit words
  int Nr;          // rounds
};

// Builds both key schedules. blockLength is 16, 24 or 32 bytes, keyLength 16, 24 or 32 bytes;
// the direction flag is accepted for callers' symmetry and not needed.
void FX_AESSetKey(FX_AESContext* ctx, int blockLength, const uint8_t* key, int keyLength, bool encrypt);
void FX_AESExpandKey(FX_AESContext* ctx, int blockLength, const uint8_t* key, int keyLength);
void FX_AESSetIV(FX_AESContext* ctx, const uint8_t* iv);
// CBC over whole blocks; a length of 0 or less does nothing. The chaining value continues from
// call to call, so consecutive calls form one CBC stream. out may equal in.
void FX_AESEncrypt(FX_AESContext* ctx, uint8_t* out, const uint8_t* in, int length);
void FX_AESDecrypt(FX_AESContext* ctx, uint8_t* out, const uint8_t* in, int length);

// ---- Unpredictable bytes for keys and IVs, from the operating system ----

// Fills the buffer; returns false only when the system source fails.
bool FX_GenerateCryptoRandom(uint8_t* buffer, uint32_t length);
