/*
 * Builds and evaluates PDF functions. LoadNested reads a function dictionary or stream and picks
 * the sampled, exponential, stitching or PostScript-calculator subclass from FunctionType. Init
 * then reads Domain and Range before the subclass's InitFunc reads its own keys. Call clamps each
 * input to its Domain pair, hands the clamped values to the subclass's CallFunc, and clamps each
 * output to its Range pair when a Range was given. Stitching functions load their pieces through
 * LoadNested, so a depth limit and a per-thread budget reset by Load bound the work of one
 * top-level load. The calculator parses its program once into a tree of CPDF_PSProc entries and
 * runs it on a fresh fixed-size stack for every call.
 */
#include "fpdfapi/fpdf_page/cpdf_function.h"

#include <climits>

#include "fpdfapi/fpdf_page/fpdf_page_limits.h"
#include "fpdfapi/parser/cpdf_simple_parser.h"
#include "fpdfapi/parser/cpdf_streamacc.h"

using namespace fpdf_page_limits;

namespace {

// Total functions one top-level load may create: a stitching function whose every element is a
// stitching function with many elements would otherwise multiply out.
constexpr int kMaxFunctionsPerLoad = 1 << 17;
// Functions left to create in the current top-level load. Load resets it and every LoadNested that
// reaches a dictionary spends one, so all nested loads share it. Being thread_local, concurrent
// loads on other threads do not drain it.
thread_local int t_LoadBudget = 0;

// Returns a zero-filled buffer of at least one float, so a count of zero still yields a buffer
// that can be written and freed.
FX_FLOAT* AllocFloats(int count) {
  FX_FLOAT* p = FX_AllocN<FX_FLOAT>(count > 0 ? count : 1);
  if (p)
    FXSYS_memset(p, 0, sizeof(FX_FLOAT) * (count > 0 ? count : 1));
  return p;
}

// Maps x from [xmin, xmax] onto [ymin, ymax]; a degenerate source range gives ymin.
FX_FLOAT Interpolate(FX_FLOAT x, FX_FLOAT xmin, FX_FLOAT xmax, FX_FLOAT ymin, FX_FLOAT ymax) {
  if (xmax == xmin)
    return ymin;
  // For example, x 0.5 on [0, 1] mapped onto [10, 20] gives 0.5 * 10 / 1 + 10 = 15. A value
  // outside the source range extrapolates past ymin or ymax.
  return (x - xmin) * (ymax - ymin) / (xmax - xmin) + ymin;
}

// Names the parser recognises as calculator operators, searched in order for each word. Any word
// not listed here is read as a number constant.
const struct {
  const char* name;
  int op;
} kPSOperators[] = {
    {"add", PSOP_ADD},         {"sub", PSOP_SUB},       {"mul", PSOP_MUL},       {"div", PSOP_DIV},
    {"idiv", PSOP_IDIV},       {"mod", PSOP_MOD},       {"neg", PSOP_NEG},       {"abs", PSOP_ABS},
    {"ceiling", PSOP_CEILING}, {"floor", PSOP_FLOOR},   {"round", PSOP_ROUND},   {"truncate", PSOP_TRUNCATE},
    {"sqrt", PSOP_SQRT},       {"sin", PSOP_SIN},       {"cos", PSOP_COS},       {"atan", PSOP_ATAN},
    {"exp", PSOP_EXP},         {"ln", PSOP_LN},         {"log", PSOP_LOG},       {"cvi", PSOP_CVI},
    {"cvr", PSOP_CVR},         {"eq", PSOP_EQ},         {"ne", PSOP_NE},         {"gt", PSOP_GT},
    {"ge", PSOP_GE},           {"lt", PSOP_LT},         {"le", PSOP_LE},         {"and", PSOP_AND},
    {"or", PSOP_OR},           {"xor", PSOP_XOR},       {"not", PSOP_NOT},       {"bitshift", PSOP_BITSHIFT},
    {"true", PSOP_TRUE},       {"false", PSOP_FALSE},   {"if", PSOP_IF},         {"ifelse", PSOP_IFELSE},
    {"pop", PSOP_POP},         {"exch", PSOP_EXCH},     {"dup", PSOP_DUP},       {"copy", PSOP_COPY},
    {"index", PSOP_INDEX},     {"roll", PSOP_ROLL},
};

// Used only to convert between degrees and radians for sin, cos and atan.
const FX_FLOAT kPi = 3.1415927f;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Base

CPDF_Function::CPDF_Function() : m_nInputs(0), m_nOutputs(0), m_pDomains(nullptr), m_pRanges(nullptr) {}

CPDF_Function::~CPDF_Function() {
  FX_Free(m_pDomains);
  FX_Free(m_pRanges);
}

// Entry point for a whole function tree; nested pieces go through LoadNested so that they share
// the budget set here.
CPDF_Function* CPDF_Function::Load(CPDF_Object* pFuncObj) {
  t_LoadBudget = kMaxFunctionsPerLoad;
  return LoadNested(pFuncObj, 0);
}

// Accepts a direct or referenced dictionary or stream. Returns null for a missing object, an
// unknown FunctionType (1 included), a spent budget or a failed Init. The caller owns the result.
CPDF_Function* CPDF_Function::LoadNested(CPDF_Object* pFuncObj, int depth) {
  if (!pFuncObj)
    return nullptr;
  CPDF_Object* pDirect = pFuncObj->GetDirect();
  if (!pDirect)
    return nullptr;
  CPDF_Dictionary* pDict = pDirect->GetDict();
  if (!pDict)
    return nullptr;
  // The budget is spent before the type is known, so even rejected dictionaries count against it.
  if (--t_LoadBudget < 0)
    return nullptr;
  CPDF_Function* pFunc = nullptr;
  switch (pDict->GetInteger("FunctionType")) {
    case 0:
      pFunc = new CPDF_SampledFunc;
      break;
    case 2:
      pFunc = new CPDF_ExpIntFunc;
      break;
    case 3:
      pFunc = new CPDF_StitchFunc;
      break;
    case 4:
      pFunc = new CPDF_PSFunc;
      break;
    default:
      return nullptr;
  }
  if (!pFunc)
    return nullptr;
  // Init needs the direct object because stream-based types (0 and 4) take their data from it.
  if (!pFunc->Init(pDirect, depth)) {
    delete pFunc;
    return nullptr;
  }
  return pFunc;
}

// Sets m_nInputs from Domain and m_nOutputs from Range, then lets InitFunc read type-specific
// keys. InitFunc may change m_nOutputs, which is why the output limit is checked twice.
FX_BOOL CPDF_Function::Init(CPDF_Object* pObj, int depth) {
  CPDF_Dictionary* pDict = pObj->GetDict();
  CPDF_Array* pDomains = pDict->GetArray("Domain");
  if (!pDomains || pDomains->GetCount() < 2)
    return FALSE;
  // Pairs are counted by halving, so an odd trailing Domain value is ignored. For example, 5
  // numbers give 2 inputs.
  m_nInputs = pDomains->GetCount() / 2;
  if (m_nInputs > kMaxFunctionInputs)
    return FALSE;
  m_pDomains = AllocFloats(m_nInputs * 2);
  if (!m_pDomains)
    return FALSE;
  for (int i = 0; i < m_nInputs * 2; i++)
    m_pDomains[i] = pDomains->GetNumberAt(i);
  CPDF_Array* pRanges = pDict->GetArray("Range");
  // Range is optional. Without it m_nOutputs is 0 here, and the subclass must supply the count or
  // fail.
  m_nOutputs = pRanges ? pRanges->GetCount() / 2 : 0;
  if (m_nOutputs > kMaxFunctionOutputs)
    return FALSE;
  if (m_nOutputs) {
    m_pRanges = AllocFloats(m_nOutputs * 2);
    if (!m_pRanges)
      return FALSE;
    for (int i = 0; i < m_nOutputs * 2; i++)
      m_pRanges[i] = pRanges->GetNumberAt(i);
  }
  int nRangePairs = m_nOutputs;
  if (!InitFunc(pObj, depth))
    return FALSE;
  if (m_nOutputs > kMaxFunctionOutputs)
    return FALSE;
  // When InitFunc raised the output count (the exponential type multiplies it by the input count),
  // the range buffer is grown so that Call can read m_nOutputs pairs. The declared pairs are
  // copied and the added pairs are left zero by AllocFloats.
  if (m_pRanges && m_nOutputs > nRangePairs) {
    FX_FLOAT* pNew = AllocFloats(m_nOutputs * 2);
    if (!pNew)
      return FALSE;
    FXSYS_memcpy(pNew, m_pRanges, sizeof(FX_FLOAT) * nRangePairs * 2);
    FX_Free(m_pRanges);
    m_pRanges = pNew;
  }
  return TRUE;
}

// The caller must pass exactly m_nInputs inputs and a results buffer of at least m_nOutputs
// values. nResults is set before evaluation, and the CallFunc result is not checked.
FX_BOOL CPDF_Function::Call(const FX_FLOAT* inputs, int nInputs, FX_FLOAT* results, int& nResults) const {
  if (nInputs != m_nInputs)
    return FALSE;
  nResults = m_nOutputs;
  // Fixed size is enough because Init rejected more than kMaxFunctionInputs inputs.
  FX_FLOAT clipped[kMaxFunctionInputs];
  for (int i = 0; i < m_nInputs; i++) {
    FX_FLOAT v = inputs[i];
    if (v < m_pDomains[i * 2])
      v = m_pDomains[i * 2];
    else if (v > m_pDomains[i * 2 + 1])
      v = m_pDomains[i * 2 + 1];
    clipped[i] = v;
  }
  CallFunc(clipped, results);
  if (m_pRanges) {
    for (int i = 0; i < m_nOutputs; i++) {
      if (results[i] < m_pRanges[i * 2])
        results[i] = m_pRanges[i * 2];
      else if (results[i] > m_pRanges[i * 2 + 1])
        results[i] = m_pRanges[i * 2 + 1];
    }
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Sampled

CPDF_SampledFunc::CPDF_SampledFunc()
    : m_pEncodeInfo(nullptr), m_pDecodeInfo(nullptr), m_nBitsPerSample(0), m_SampleMax(0), m_pSampleStream(nullptr) {}

CPDF_SampledFunc::~CPDF_SampledFunc() {
  FX_Free(m_pEncodeInfo);
  FX_Free(m_pDecodeInfo);
  FX_Delete(m_pSampleStream);
}

// Reads Size, Encode, Decode and BitsPerSample, and checks that the stream holds a full sample
// table. Outputs come only from Range, so a sampled function without Range fails.
FX_BOOL CPDF_SampledFunc::InitFunc(CPDF_Object* pObj, int) {
  CPDF_Stream* pStream = pObj->AsStream();
  if (!pStream)
    return FALSE;
  CPDF_Dictionary* pDict = pStream->GetDict();
  CPDF_Array* pSize = pDict->GetArray("Size");
  CPDF_Array* pEncode = pDict->GetArray("Encode");
  CPDF_Array* pDecode = pDict->GetArray("Decode");
  m_nBitsPerSample = static_cast<FX_DWORD>(pDict->GetInteger("BitsPerSample"));
  // Samples are read 32 bits at most.
  if (m_nBitsPerSample == 0 || m_nBitsPerSample > 32)
    return FALSE;
  // The largest sample value, used to scale a sample into the Decode range. 32 bits is
  // special-cased because shifting 1u by 32 is undefined.
  m_SampleMax = m_nBitsPerSample == 32 ? 0xFFFFFFFFu : (1u << m_nBitsPerSample) - 1;
  if (m_nOutputs == 0 && !pDecode)
    return FALSE;
  if (m_nOutputs == 0)
    return FALSE;
  m_pSampleStream = FX_New<CPDF_StreamAccessor>();
  if (!m_pSampleStream || !m_pSampleStream->LoadAllData(pStream, FALSE))
    return FALSE;
  m_pEncodeInfo = FX_AllocN<SampleEncodeInfo>(m_nInputs);
  m_pDecodeInfo = FX_AllocN<SampleDecodeInfo>(m_nOutputs);
  if (!m_pEncodeInfo || !m_pDecodeInfo)
    return FALSE;
  // Accumulates the product of all Size entries, then times bits per sample, then times outputs,
  // giving the bit length of the whole table. It rejects the function at any step past 32 bits or
  // when the total is zero.
  FX_UINT64 nTotalBits = 1;
  for (int i = 0; i < m_nInputs; i++) {
    // Without a Size array, only a single-input function gets a size, from a plain Size number;
    // further inputs get size 0, which makes the total zero.
    int size = pSize ? pSize->GetIntegerAt(i) : (i == 0 ? pDict->GetInteger("Size") : 0);
    if (size < 0)
      size = 0;
    m_pEncodeInfo[i].sizes = size;
    nTotalBits *= static_cast<FX_UINT64>(size);
    if (nTotalBits > 0xFFFFFFFFu)
      return FALSE;
    if (pEncode && pEncode->GetCount() >= (i + 1) * 2) {
      m_pEncodeInfo[i].encode_min = pEncode->GetNumberAt(i * 2);
      m_pEncodeInfo[i].encode_max = pEncode->GetNumberAt(i * 2 + 1);
    } else {
      m_pEncodeInfo[i].encode_min = 0;
      // The default Encode maps the domain onto sample indices 0 to size-1. For example, Size 5
      // gives [0, 4]. A size of 1 uses [0, 1] so the range is not empty.
      m_pEncodeInfo[i].encode_max = size == 1 ? 1.0f : static_cast<FX_FLOAT>(size - 1);
    }
  }
  nTotalBits *= m_nBitsPerSample;
  if (nTotalBits > 0xFFFFFFFFu)
    return FALSE;
  nTotalBits *= static_cast<FX_UINT64>(m_nOutputs);
  if (nTotalBits > 0xFFFFFFFFu || nTotalBits == 0)
    return FALSE;
  // The stream must hold every sample the table describes, so each in-range index that CallFunc
  // computes refers to real data.
  if (nTotalBits > static_cast<FX_UINT64>(m_pSampleStream->GetSize()) * 8)
    return FALSE;
  for (int i = 0; i < m_nOutputs; i++) {
    if (pDecode && pDecode->GetCount() >= (i + 1) * 2) {
      m_pDecodeInfo[i].decode_min = pDecode->GetNumberAt(i * 2);
      m_pDecodeInfo[i].decode_max = pDecode->GetNumberAt(i * 2 + 1);
    } else if (m_pRanges) {
      m_pDecodeInfo[i].decode_min = m_pRanges[i * 2];
      m_pDecodeInfo[i].decode_max = m_pRanges[i * 2 + 1];
    } else {
      return FALSE;
    }
  }
  return TRUE;
}

// Reads one sample of m_nBitsPerSample bits, most significant bit first, starting at any bit
// offset. For example, a 12-bit sample at bit 4 takes the low 4 bits of byte 0, then all 8 bits of
// byte 1. A read that would run past the data gives 0.
FX_DWORD CPDF_SampledFunc::SampleAt(FX_UINT64 bitpos) const {
  FX_LPCBYTE pData = m_pSampleStream->GetData();
  FX_UINT64 nBits = static_cast<FX_UINT64>(m_pSampleStream->GetSize()) * 8;
  if (bitpos + m_nBitsPerSample > nBits)
    return 0;
  FX_UINT64 value = 0;
  FX_DWORD bits = m_nBitsPerSample;
  FX_UINT64 pos = bitpos;
  while (bits) {
    FX_DWORD byte = pData[pos / 8];
    FX_DWORD bitInByte = static_cast<FX_DWORD>(pos % 8);
    FX_DWORD avail = 8 - bitInByte;
    FX_DWORD take = bits < avail ? bits : avail;
    // avail - take skips the bits in this byte that lie after the wanted ones, and the mask keeps
    // just take bits.
    FX_DWORD chunk = (byte >> (avail - take)) & ((1u << take) - 1);
    value = (value << take) | chunk;
    bits -= take;
    pos += take;
  }
  return static_cast<FX_DWORD>(value);
}

// Maps each clamped input through Encode to a fractional grid coordinate and finds the lower grid
// sample. It blends the neighbouring samples by their distances, then scales the blend through
// Decode.
FX_BOOL CPDF_SampledFunc::CallFunc(const FX_FLOAT* inputs, FX_FLOAT* results) const {
  if (!m_pSampleStream || !m_pSampleStream->GetData())
    return FALSE;
  FX_FLOAT encoded[kMaxFunctionInputs];
  int index[kMaxFunctionInputs];
  FX_UINT64 blocksize[kMaxFunctionInputs];
  FX_UINT64 pos = 0;
  for (int i = 0; i < m_nInputs; i++) {
    // Samples are stored with the first input varying fastest. For example, Size [3, 4] gives
    // block sizes [1, 3], so grid point (2, 1) is sample 2 + 1 * 3 = 5.
    blocksize[i] = i == 0 ? 1 : blocksize[i - 1] * static_cast<FX_UINT64>(m_pEncodeInfo[i - 1].sizes);
    encoded[i] = Interpolate(inputs[i], m_pDomains[i * 2], m_pDomains[i * 2 + 1], m_pEncodeInfo[i].encode_min,
                             m_pEncodeInfo[i].encode_max);
    int idx = FX_Truncate(encoded[i]);
    if (idx > m_pEncodeInfo[i].sizes - 1)
      idx = m_pEncodeInfo[i].sizes - 1;
    if (idx < 0)
      idx = 0;
    index[i] = idx;
    pos += static_cast<FX_UINT64>(idx) * blocksize[i];
  }
  // Each grid point holds one sample per output back to back, so the stride between grid points is
  // bits times outputs.
  FX_UINT64 stride = static_cast<FX_UINT64>(m_nBitsPerSample) * m_nOutputs;
  FX_UINT64 bitpos = pos * stride;
  // Multilinear interpolation between the 2^n samples around the point; one sample per output
  // when a function has too many inputs for that to be cheap.
  const int kMaxInterpolatedInputs = 8;
  // Each corner of the cell is a bit pattern: bit i set means index+1 in dimension i with weight
  // frac, and clear means index with weight 1 - frac. For one input with encoded 1.25, this blends
  // samples 1 and 2 with weights 0.75 and 0.25.
  int corners = m_nInputs <= kMaxInterpolatedInputs ? 1 << m_nInputs : 1;
  for (int j = 0; j < m_nOutputs; j++) {
    FX_FLOAT v = 0;
    for (int corner = 0; corner < corners; corner++) {
      FX_FLOAT weight = 1;
      FX_UINT64 offset = 0;
      // With corners == 1 this loop does not run, so the lower sample is used at full weight.
      for (int i = 0; i < m_nInputs && corners > 1; i++) {
        FX_FLOAT frac = encoded[i] - index[i];
        frac = frac < 0 ? 0 : (frac > 1 ? 1 : frac);
        if ((corner >> i) & 1) {
          // At the last grid index there is no upper neighbour, so that corner is dropped rather
          // than read past the dimension.
          if (index[i] >= m_pEncodeInfo[i].sizes - 1) {
            weight = 0;
            break;
          }
          weight *= frac;
          offset += blocksize[i];
        } else {
          weight *= 1 - frac;
        }
      }
      if (weight == 0)
        continue;
      FX_DWORD s = SampleAt(bitpos + offset * stride + static_cast<FX_UINT64>(j) * m_nBitsPerSample);
      v += weight * static_cast<FX_FLOAT>(s);
    }
    // Converts the blended sample into the Decode range. For example, with 8 bits and Decode [0,
    // 1], sample 255 gives 1 and sample 0 gives 0.
    results[j] = v * (m_pDecodeInfo[j].decode_max - m_pDecodeInfo[j].decode_min) / static_cast<FX_FLOAT>(m_SampleMax) +
                 m_pDecodeInfo[j].decode_min;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Exponential

CPDF_ExpIntFunc::CPDF_ExpIntFunc() : m_Exponent(0), m_pBeginValues(nullptr), m_pEndValues(nullptr), m_nOrigOutputs(0) {}

CPDF_ExpIntFunc::~CPDF_ExpIntFunc() {
  FX_Free(m_pBeginValues);
  FX_Free(m_pEndValues);
}

// An unset output count comes from the length of C0 (1 without C0). C0 defaults to zeros and C1 to
// ones, and N is read as the exponent.
FX_BOOL CPDF_ExpIntFunc::InitFunc(CPDF_Object* pObj, int) {
  CPDF_Dictionary* pDict = pObj->GetDict();
  CPDF_Array* pArray0 = pDict->GetArray("C0");
  CPDF_Array* pArray1 = pDict->GetArray("C1");
  if (m_nOutputs == 0)
    m_nOutputs = pArray0 ? pArray0->GetCount() : 1;
  if (m_nOutputs <= 0 || m_nOutputs > kMaxFunctionOutputs)
    return FALSE;
  m_pBeginValues = AllocFloats(m_nOutputs);
  m_pEndValues = AllocFloats(m_nOutputs);
  if (!m_pBeginValues || !m_pEndValues)
    return FALSE;
  for (int i = 0; i < m_nOutputs; i++) {
    m_pBeginValues[i] = pArray0 ? pArray0->GetNumberAt(i) : 0.0f;
    m_pEndValues[i] = pArray1 ? pArray1->GetNumberAt(i) : 1.0f;
  }
  m_Exponent = pDict->GetNumber("N");
  // m_nOrigOutputs keeps the per-input count; m_nOutputs becomes one block of outputs per input.
  // For example, 2 inputs with 3-value C0 give 6 outputs.
  m_nOrigOutputs = m_nOutputs;
  FX_INT64 total = static_cast<FX_INT64>(m_nOutputs) * m_nInputs;
  if (total > kMaxFunctionOutputs)
    return FALSE;
  m_nOutputs = static_cast<int>(total);
  return TRUE;
}

// Each output is C0 + x^N * (C1 - C0) for its input. Input i fills results[i * m_nOrigOutputs]
// onward, so 1 input with C0 [0], C1 [1] and N 2 maps 0.5 to 0.25.
FX_BOOL CPDF_ExpIntFunc::CallFunc(const FX_FLOAT* inputs, FX_FLOAT* results) const {
  for (int i = 0; i < m_nInputs; i++) {
    FX_FLOAT p = FXSYS_pow(inputs[i], m_Exponent);
    for (int j = 0; j < m_nOrigOutputs; j++)
      results[i * m_nOrigOutputs + j] = m_pBeginValues[j] + p * (m_pEndValues[j] - m_pBeginValues[j]);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Stitching

CPDF_StitchFunc::CPDF_StitchFunc() : m_nSubs(0), m_pSubFunctions(nullptr), m_pBounds(nullptr), m_pEncode(nullptr) {}

CPDF_StitchFunc::~CPDF_StitchFunc() {
  for (int i = 0; i < m_nSubs; i++)
    delete m_pSubFunctions[i];
  FX_Free(m_pSubFunctions);
  FX_Free(m_pBounds);
  FX_Free(m_pEncode);
}

// Loads every entry of Functions as a nested function one level deeper, then builds the piece
// boundaries from Domain and Bounds and reads one Encode pair per piece.
FX_BOOL CPDF_StitchFunc::InitFunc(CPDF_Object* pObj, int depth) {
  // A chain of stitching functions that leads back to itself ends here at the latest.
  if (depth >= kMaxStitchDepth)
    return FALSE;
  CPDF_Dictionary* pDict = pObj->GetDict();
  CPDF_Array* pArray = pDict->GetArray("Functions");
  if (!pArray || pArray->GetCount() == 0 || pArray->GetCount() > kMaxStitchSubFunctions)
    return FALSE;
  int count = pArray->GetCount();
  m_pSubFunctions = FX_AllocN<CPDF_Function*>(count);
  if (!m_pSubFunctions)
    return FALSE;
  int nOutputs = 0;
  for (int i = 0; i < count; i++) {
    CPDF_Object* pSub = pArray->GetElementValue(i);
    // Catches only a piece that is the stitching function itself; longer cycles end at
    // kMaxStitchDepth or when the load budget runs out.
    if (pSub == pObj)
      return FALSE;
    CPDF_Function* pFunc = LoadNested(pSub, depth + 1);
    if (!pFunc)
      return FALSE;
    // m_nSubs counts only loaded pieces, so the destructor deletes exactly those when a later
    // piece fails.
    m_pSubFunctions[m_nSubs++] = pFunc;
    if (pFunc->CountOutputs() > nOutputs)
      nOutputs = pFunc->CountOutputs();
  }
  // The output count is the largest among the pieces, so results buffers fit the widest piece.
  m_nOutputs = nOutputs;
  CPDF_Array* pBounds = pDict->GetArray("Bounds");
  CPDF_Array* pEncode = pDict->GetArray("Encode");
  if (!pBounds || !pEncode)
    return FALSE;
  // m_nSubs + 1 boundaries: the Domain start, the m_nSubs - 1 inner Bounds, and the Domain end.
  // For example, 3 pieces with Bounds [0.3, 0.7] on Domain [0, 1] give [0, 0.3, 0.7, 1].
  m_pBounds = AllocFloats(m_nSubs + 1);
  m_pEncode = AllocFloats(m_nSubs * 2);
  if (!m_pBounds || !m_pEncode)
    return FALSE;
  m_pBounds[0] = m_pDomains[0];
  for (int i = 0; i < m_nSubs - 1; i++)
    m_pBounds[i + 1] = pBounds->GetNumberAt(i);
  m_pBounds[m_nSubs] = m_pDomains[1];
  for (int i = 0; i < m_nSubs * 2; i++)
    m_pEncode[i] = pEncode->GetNumberAt(i);
  return TRUE;
}

// Chooses the piece that covers the first input, remaps that input from the piece's bounds onto
// its Encode pair, and calls the piece. Other inputs pass through unchanged.
FX_BOOL CPDF_StitchFunc::CallFunc(const FX_FLOAT* inputs, FX_FLOAT* results) const {
  FX_FLOAT input = inputs[0];
  // The first piece whose upper bound lies above the input. Stitched gradients may have thousands
  // of pieces: those are searched by halves (their bounds ascend; a damaged order gives some
  // piece, never one out of range).
  int k = 0;
  if (m_nSubs <= 32) {
    // With bounds [0, 0.3, 0.7, 1], input 0.5 stops at k = 1, and input 0.3 also lands in piece 1,
    // because a value equal to a bound belongs to the piece above it.
    while (k < m_nSubs - 1 && !(input < m_pBounds[k + 1]))
      k++;
  } else {
    int hi = m_nSubs - 1;
    // k and hi always bracket the answer, and the loop ends with k == hi, which is never above
    // m_nSubs - 1.
    while (k < hi) {
      int mid = k + (hi - k) / 2;
      if (input < m_pBounds[mid + 1])
        hi = mid;
      else
        k = mid + 1;
    }
  }
  CPDF_Function* pSub = m_pSubFunctions[k];
  if (!pSub)
    return FALSE;
  if (pSub->CountInputs() != m_nInputs)
    return TRUE;
  FX_FLOAT mapped[kMaxFunctionInputs];
  for (int i = 0; i < m_nInputs; i++)
    mapped[i] = inputs[i];
  // Continuing the example with input 0.5 in piece 1, the input is mapped from [0.3, 0.7] onto
  // that piece's Encode pair m_pEncode[2], m_pEncode[3].
  mapped[0] = Interpolate(input, m_pBounds[k], m_pBounds[k + 1], m_pEncode[k * 2], m_pEncode[k * 2 + 1]);
  int nResults = 0;
  // The piece's Call applies its own Domain and Range clamps on top of this function's clamps.
  pSub->Call(mapped, m_nInputs, results, nResults);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// PostScript calculator

void CPDF_PSEngine::Push(FX_FLOAT value) {
  // A push onto a full stack is dropped without error.
  if (m_StackCount < kStackSize)
    m_Stack[m_StackCount++] = value;
}

// Popping an empty stack yields 0 instead of failing, so short programs still run to the end.
FX_FLOAT CPDF_PSEngine::Pop() {
  return m_StackCount > 0 ? m_Stack[--m_StackCount] : 0;
}

// Applies one operator to the stack. a is always the top value and b the one beneath, so "7 2 sub"
// pushes 5. Unknown codes return FALSE with the stack untouched.
FX_BOOL CPDF_PSEngine::DoOperator(int op) {
  switch (op) {
    case PSOP_ADD: {
      FX_FLOAT a = Pop(), b = Pop();
      Push(b + a);
      break;
    }
    case PSOP_SUB: {
      FX_FLOAT a = Pop(), b = Pop();
      Push(b - a);
      break;
    }
    case PSOP_MUL: {
      FX_FLOAT a = Pop(), b = Pop();
      Push(b * a);
      break;
    }
    case PSOP_DIV: {
      FX_FLOAT a = Pop(), b = Pop();
      Push(b / a);
      break;
    }
    case PSOP_IDIV:
    case PSOP_MOD: {
      // A zero divisor gives 0 rather than a trap; 64-bit arithmetic keeps INT_MIN / -1 defined.
      FX_INT64 a = FX_Truncate(Pop());
      FX_INT64 b = FX_Truncate(Pop());
      if (a == 0) {
        Push(0);
        break;
      }
      // C++ integer division truncates toward zero, so -7 2 idiv gives -3 and -7 2 mod gives -1.
      Push(static_cast<FX_FLOAT>(op == PSOP_IDIV ? b / a : b % a));
      break;
    }
    case PSOP_NEG:
      Push(-Pop());
      break;
    case PSOP_ABS:
      Push(FXSYS_fabs(Pop()));
      break;
    case PSOP_CEILING:
      Push(FXSYS_ceil(Pop()));
      break;
    case PSOP_FLOOR:
      Push(FXSYS_floor(Pop()));
      break;
    case PSOP_ROUND: {
      FX_FLOAT a = Pop();
      // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
      Push(a < 0 ? -FXSYS_floor(-a + 0.5f) : FXSYS_floor(a + 0.5f));
      break;
    }
    case PSOP_TRUNCATE:
    case PSOP_CVI:
      Push(std::trunc(Pop()));
      break;
    case PSOP_SQRT:
      Push(FXSYS_sqrt(Pop()));
      break;
    case PSOP_SIN:
      Push(FXSYS_sin(Pop() * kPi / 180.0f));
      break;
    case PSOP_COS:
      Push(FXSYS_cos(Pop() * kPi / 180.0f));
      break;
    case PSOP_ATAN: {
      FX_FLOAT a = Pop(), b = Pop();
      // Returns the angle of b over a in degrees, in [0, 360). For example, b = -1, a = 0 gives
      // -90, which becomes 270.
      FX_FLOAT r = static_cast<FX_FLOAT>(FXSYS_atan2(b, a) * 180.0f / kPi);
      if (r < 0)
        r += 360;
      Push(r);
      break;
    }
    case PSOP_EXP: {
      FX_FLOAT a = Pop(), b = Pop();
      Push(FXSYS_pow(b, a));
      break;
    }
    case PSOP_LN:
      Push(std::log(Pop()));
      break;
    case PSOP_LOG:
      Push(std::log10(Pop()));
      break;
    // Values are already floats, so cvr leaves the stack as it is.
    case PSOP_CVR:
      break;
    case PSOP_EQ:
    case PSOP_NE:
    case PSOP_GT:
    case PSOP_GE:
    case PSOP_LT:
    case PSOP_LE: {
      FX_FLOAT a = Pop(), b = Pop();
      bool r = op == PSOP_EQ ? b == a : op == PSOP_NE ? b != a : op == PSOP_GT ? b > a : op == PSOP_GE ? b >= a
                                                                                          : op == PSOP_LT ? b < a
                                                                                                          : b <= a;
      // Comparisons push 1 or 0; the conditional operators read any nonzero value as true.
      Push(r ? 1.0f : 0.0f);
      break;
    }
    case PSOP_AND:
    case PSOP_OR:
    case PSOP_XOR: {
      int a = FX_Truncate(Pop()), b = FX_Truncate(Pop());
      Push(static_cast<FX_FLOAT>(op == PSOP_AND ? (b & a) : op == PSOP_OR ? (b | a) : (b ^ a)));
      break;
    }
    case PSOP_NOT:
      Push(FX_Truncate(Pop()) == 0 ? 1.0f : 0.0f);
      break;
    case PSOP_BITSHIFT: {
      int a = FX_Truncate(Pop());
      int b = FX_Truncate(Pop());
      FX_INT32 r;
      // A positive count shifts left and any other count shifts right, both taken modulo 32. For
      // example, 1 3 bitshift gives 8 and 16 -2 bitshift gives 4.
      if (a >= 1)
        r = static_cast<FX_INT32>(static_cast<FX_DWORD>(b) << (a % 32));
      else
        r = b >> ((-static_cast<FX_INT64>(a)) % 32);
      Push(static_cast<FX_FLOAT>(r));
      break;
    }
    case PSOP_TRUE:
      Push(1);
      break;
    case PSOP_FALSE:
      Push(0);
      break;
    case PSOP_POP:
      Pop();
      break;
    case PSOP_EXCH: {
      FX_FLOAT a = Pop(), b = Pop();
      Push(a);
      Push(b);
      break;
    }
    case PSOP_DUP: {
      FX_FLOAT a = Pop();
      Push(a);
      Push(a);
      break;
    }
    case PSOP_COPY: {
      int n = FX_Truncate(Pop());
      // Copies the top n values onto the stack only when all n exist and fit; otherwise the count
      // is consumed and nothing else changes.
      if (n < 0 || n > kStackSize || n > m_StackCount || m_StackCount + n > kStackSize)
        break;
      int start = m_StackCount - n;
      for (int i = 0; i < n; i++)
        m_Stack[m_StackCount++] = m_Stack[start + i];
      break;
    }
    case PSOP_INDEX: {
      int n = FX_Truncate(Pop());
      if (n < 0 || n >= m_StackCount)
        break;
      // 0 index duplicates the top value and 1 index copies the one beneath it.
      Push(m_Stack[m_StackCount - 1 - n]);
      break;
    }
    case PSOP_ROLL: {
      int j = FX_Truncate(Pop());
      int n = FX_Truncate(Pop());
      if (m_StackCount == 0 || n < 0 || n > m_StackCount || n == 0)
        break;
      // Rotating n values n times changes nothing, so only the remainder is done.
      int steps = static_cast<int>(((static_cast<FX_INT64>(j) % n) + n) % n);
      FX_FLOAT* base = m_Stack + m_StackCount - n;
      // Each step moves the top of the n-value window to its bottom: a b c with 3 1 roll becomes c
      // a b.
      for (int s = 0; s < steps; s++) {
        FX_FLOAT top = base[n - 1];
        for (int i = n - 1; i > 0; i--)
          base[i] = base[i - 1];
        base[0] = top;
      }
      break;
    }
    default:
      return FALSE;
  }
  return TRUE;
}

CPDF_PSProc::~CPDF_PSProc() {
  for (int i = 0; i < m_Entries.GetSize(); i++)
    delete m_Entries[i].proc;
}

// Reads words up to the matching "}", turning "{" into a nested procedure entry and every other
// word into an operator or a number. Running out of words before "}" fails, as does exceeding the
// depth or the per-procedure entry limit.
FX_BOOL CPDF_PSProc::Parse(CPDF_SimpleParser& parser, int depth) {
  if (depth > kMaxCalculatorDepth)
    return FALSE;
  while (true) {
    CFX_ByteStringView word = parser.GetWord();
    if (word.IsEmpty())
      return FALSE;
    if (m_Entries.GetSize() >= kMaxCalculatorOps)
      return FALSE;
    if (word == "}")
      return TRUE;
    Entry entry = {PSOP_CONST, nullptr, 0};
    if (word == "{") {
      entry.op = PSOP_PROC;
      entry.proc = new CPDF_PSProc;
      if (!entry.proc)
        return FALSE;
      // The entry is added before its body is parsed, so a nested parse failure leaves the
      // procedure owned by this list and freed by the destructor.
      if (!m_Entries.Add(entry)) {
        delete entry.proc;
        return FALSE;
      }
      if (!entry.proc->Parse(parser, depth + 1))
        return FALSE;
      continue;
    }
    bool found = false;
    for (const auto& op : kPSOperators) {
      if (word == op.name) {
        entry.op = op.op;
        found = true;
        break;
      }
    }
    if (!found)
      entry.value = FX_atof(word);
    if (!m_Entries.Add(entry))
      return FALSE;
  }
}

// Runs entries in order. A procedure entry does nothing when reached; it only takes effect when a
// following if or ifelse looks back to it, so those operators need one or two procedure entries
// just before them.
FX_BOOL CPDF_PSProc::Execute(CPDF_PSEngine* pEngine, int depth) const {
  if (depth > kMaxCalculatorDepth)
    return FALSE;
  for (int i = 0; i < m_Entries.GetSize(); i++) {
    const Entry& entry = m_Entries[i];
    switch (entry.op) {
      case PSOP_PROC:
        break;
      case PSOP_CONST:
        pEngine->Push(entry.value);
        break;
      case PSOP_IF: {
        if (i < 1 || m_Entries[i - 1].op != PSOP_PROC)
          return FALSE;
        if (FX_Truncate(pEngine->Pop()) && !m_Entries[i - 1].proc->Execute(pEngine, depth + 1))
          return FALSE;
        break;
      }
      case PSOP_IFELSE: {
        if (i < 2 || m_Entries[i - 1].op != PSOP_PROC || m_Entries[i - 2].op != PSOP_PROC)
          return FALSE;
        // For "cond {A} {B} ifelse", a nonzero condition runs A, two entries back, and zero runs
        // B.
        const CPDF_PSProc* pProc = FX_Truncate(pEngine->Pop()) ? m_Entries[i - 2].proc : m_Entries[i - 1].proc;
        if (!pProc->Execute(pEngine, depth + 1))
          return FALSE;
        break;
      }
      default:
        pEngine->DoOperator(entry.op);
        break;
    }
  }
  return TRUE;
}

CPDF_PSFunc::CPDF_PSFunc() = default;
CPDF_PSFunc::~CPDF_PSFunc() = default;

// The stream must start with "{"; everything after it up to the matching "}" becomes the program.
FX_BOOL CPDF_PSFunc::InitFunc(CPDF_Object* pObj, int) {
  CPDF_Stream* pStream = pObj->AsStream();
  if (!pStream)
    return FALSE;
  CPDF_StreamAccessor acc;
  if (!acc.LoadAllData(pStream, FALSE))
    return FALSE;
  CPDF_SimpleParser parser(acc.GetData(), acc.GetSize());
  if (parser.GetWord() != "{")
    return FALSE;
  return m_Program.Parse(parser, 0);
}

// Pushes the inputs in order, runs the program, and takes the top m_nOutputs stack values as
// results.
FX_BOOL CPDF_PSFunc::CallFunc(const FX_FLOAT* inputs, FX_FLOAT* results) const {
  CPDF_PSEngine engine;
  for (int i = 0; i < m_nInputs; i++)
    engine.Push(inputs[i]);
  FX_BOOL ok = m_Program.Execute(&engine, 0);
  if (!ok || engine.GetStackSize() < m_nOutputs) {
    // Whatever the program left, the caller gets defined results.
    for (int i = 0; i < m_nOutputs; i++)
      results[i] = 0;
    return FALSE;
  }
  // Filling from the end makes results[0] the deepest of those values, so a program leaving "x y"
  // gives results x, y.
  for (int i = m_nOutputs - 1; i >= 0; i--)
    results[i] = engine.Pop();
  return TRUE;
}
