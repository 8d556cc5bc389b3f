// Contract: any input, never a crash, a hang or an unbounded allocation. The input makes an
// encryption dictionary (version, revision, key lengths, crypt filters, "O", "U", "OE", "UE" and
// "Perms" of any length), a password and data. The dictionary is opened with the password; when
// it opens, the data is decrypted as a string, progressively in chunks and in one piece, and the
// writer's re-encryption runs over a copy of the dictionary.
#include <string>

#include "fpdfapi/parser/cpdf_crypto_handler.h"
#include "fpdfapi/parser/cpdf_security_handler.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t left;
  uint8_t Byte() {
    if (!left)
      return 0;
    --left;
    return *p++;
  }
  int Int32() {
    uint32_t v = 0;
    for (int shift = 0; shift < 32; shift += 8)
      v |= static_cast<uint32_t>(Byte()) << shift;
    return static_cast<int>(v);
  }
  CFX_ByteString Take(size_t n) {
    n = n < left ? n : left;
    CFX_ByteString s(p, static_cast<FX_STRSIZE>(n));
    p += n;
    left -= n;
    return s;
  }
};

const char* const kMethods[] = {"V2", "AESV2", "AESV3", "None", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  CPDF_Dictionary* dict = new CPDF_Dictionary;
  dict->SetAtName("Filter", "Standard");
  dict->SetAtInteger("V", in.Byte() % 8);
  dict->SetAtInteger("R", in.Byte() % 8);
  dict->SetAtInteger("P", in.Int32());
  uint8_t flags = in.Byte();
  if (flags & 1) {
    uint16_t low = in.Byte();
    dict->SetAtInteger("Length", static_cast<int16_t>(low | in.Byte() << 8));
  }
  if (flags & 2) {
    CPDF_Dictionary* filter = new CPDF_Dictionary;
    filter->SetAtName("CFM", kMethods[in.Byte() % 5]);
    if (flags & 4)
      filter->SetAtInteger("Length", static_cast<int8_t>(in.Byte()));
    CPDF_Dictionary* cf = new CPDF_Dictionary;
    cf->SetAt("StdCF", filter);
    dict->SetAt("CF", cf);
  }
  if (flags & 8) {
    dict->SetAtName("StmF", "StdCF");
    dict->SetAtName("StrF", (flags & 16) ? "Identity" : "StdCF");
  }
  if (flags & 32)
    dict->SetAtBoolean("EncryptMetadata", FALSE);
  for (const char* key : {"O", "U", "OE", "UE", "Perms"}) {
    uint8_t len = in.Byte();
    if (len != 255)
      dict->SetAt(key, new CPDF_String(in.Take(len % 64), TRUE));
  }
  CPDF_Array* ids = new CPDF_Array;
  ids->Add(new CPDF_String(in.Take(in.Byte() % 24), TRUE));
  // Short passwords keep the revision 6 hash (64 or more AES and SHA-2 rounds) quick enough to fuzz.
  CFX_ByteString password = in.Take(in.Byte() % 48);
  FX_DWORD objnum = static_cast<FX_DWORD>(in.Int32());
  size_t chunk = in.Byte() % 40 + 1;
  CFX_ByteString payload = in.Take(in.left);

  CPDF_StandardSecurityHandler security;
  CPDF_CryptoHandler crypto;
  if (security.InitWithPassword(dict, password.AsView(), ids) && crypto.Init(dict, &security)) {
    CFX_ByteString str = payload;
    crypto.DecryptString(objnum, 0, str);

    CFX_BinaryBuffer out;
    FX_LPVOID context = crypto.BeginDecrypt(objnum, 0);
    for (FX_STRSIZE pos = 0; pos < payload.GetLength(); pos += static_cast<FX_STRSIZE>(chunk)) {
      FX_STRSIZE n = FX_MIN(static_cast<FX_STRSIZE>(chunk), payload.GetLength() - pos);
      crypto.DecryptChunk(context, payload.raw_str() + pos, n, out);
    }
    crypto.EndDecrypt(context, out);

    FX_DWORD one_size = crypto.DecryptedSize(payload.GetLength());
    FX_LPBYTE one = static_cast<FX_LPBYTE>(FX_Alloc(one_size + 1));
    if (one) {
      crypto.CipherBlock(FALSE, objnum, 0, payload.raw_str(), payload.GetLength(), one, one_size);
      FX_Free(one);
    }

    FX_DWORD enc_size = crypto.EncryptedSize(objnum, 0, payload.raw_str(), payload.GetLength());
    FX_LPBYTE enc = static_cast<FX_LPBYTE>(FX_Alloc(enc_size + 1));
    if (enc) {
      crypto.EncryptBuffer(objnum, 0, payload.raw_str(), payload.GetLength(), enc, enc_size);
      FX_Free(enc);
    }
  }

  CPDF_Dictionary* copy = static_cast<CPDF_Dictionary*>(dict->Clone());
  if (copy) {
    CPDF_StandardSecurityHandler writer;
    writer.OnCreate(copy, ids, password.raw_str(), password.GetLength(), 0);
    copy->Release();
  }
  ids->Release();
  dict->Release();
  return 0;
}
