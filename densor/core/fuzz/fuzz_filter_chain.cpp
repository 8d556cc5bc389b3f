// Contract: any input, never a crash, a hang or an unbounded allocation. A stream whose "Filter"
// array (up to three names, chosen by the first bytes, with predictor parameters) runs over the
// rest of the input through the stream accessor, with and without image access.
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fuzz_codec_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRegistry();
  static const char* const kNames[] = {"FlateDecode", "Fl",  "LZWDecode", "LZW",       "ASCII85Decode",
                                       "A85",         "AHx", "RL",        "Crypt",     "DCTDecode",
                                       "CCF",         "JBIG2Decode",      "Unknown",   "RunLengthDecode"};
  const size_t kCount = sizeof(kNames) / sizeof(kNames[0]);
  uint8_t header = TakeByte(data, size);
  int filters = 1 + header % 3;
  CPDF_Array* names = new CPDF_Array;
  CPDF_Array* params = new CPDF_Array;
  for (int i = 0; i < filters; ++i) {
    uint8_t pick = TakeByte(data, size);
    names->AddName(kNames[pick % kCount]);
    CPDF_Dictionary* p = new CPDF_Dictionary;
    if (pick & 0x80) {
      p->SetAtInteger("Predictor", (pick & 0x40) ? 12 : 2);
      p->SetAtInteger("Columns", 1 + (pick & 0x0F));
      p->SetAtInteger("Colors", 1 + ((pick >> 4) & 1) * 2);
    }
    params->Add(p);
  }
  CPDF_Dictionary* dict = new CPDF_Dictionary;
  dict->SetAt("Filter", names);
  dict->SetAt("DecodeParms", params);
  FX_LPBYTE copy = static_cast<FX_LPBYTE>(FX_Alloc(size ? size : 1));
  if (size)
    memcpy(copy, data, size);
  CPDF_Stream* stream = new CPDF_Stream(copy, static_cast<FX_DWORD>(size), dict);
  {
    CPDF_StreamAccessor acc;
    acc.LoadAllData(stream, FALSE, 0, header & 0x80);
  }
  stream->Release();
  return 0;
}
