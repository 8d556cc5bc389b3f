/*
 * Turns PDF colour-space objects into CPDF_ColorSpace objects and converts their components to
 * RGB, both as single colours in 0 to 1 and as image rows written as blue, green, red bytes. Load
 * resolves a name, reference, stream or array and picks a subclass by family name. It records the
 * document and array, then runs the subclass's LoadArray under a per-thread depth limit; a failed
 * load deletes the object. Device and Pattern names map to stock spaces owned by the page module,
 * which ReleaseCS leaves alone because they have no array. Spaces built on other spaces get their
 * bases through Load or the page-data cache, and forward GetRGB and standard-conversion switches
 * to them.
 */
#include "fpdfapi/fpdf_page/cpdf_colorspace.h"

#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_function.h"
#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/fpdf_page/fpdf_page_limits.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fxcodec/fx_codec_icc.h"

namespace {

// Colour spaces that refer to colour spaces (alternates, bases): a chain that leads back to
// itself through references ends here.
constexpr int kMaxColorSpaceDepth = 16;
// Per thread, so loads running on other threads do not count toward this thread's depth.
thread_local int t_LoadDepth = 0;

// Component counts up to this size use CompBuffer's inline array with no allocation.
constexpr int kLocalComps = 16;

const FX_BYTE kSrgbTableB[208] = {
    120, 121, 122, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142,
    143, 144, 145, 146, 147, 148, 148, 149, 150, 151, 152, 153, 154, 155, 155, 156, 157, 158, 159, 159, 160, 161,
    162, 163, 163, 164, 165, 166, 167, 167, 168, 169, 170, 170, 171, 172, 173, 173, 174, 175, 175, 176, 177, 178,
    178, 179, 180, 180, 181, 182, 182, 183, 184, 185, 185, 186, 187, 187, 188, 189, 189, 190, 190, 191, 192, 192,
    193, 194, 194, 195, 196, 196, 197, 197, 198, 199, 199, 200, 200, 201, 202, 202, 203, 203, 204, 205, 205, 206,
    206, 207, 208, 208, 209, 209, 210, 210, 211, 212, 212, 213, 213, 214, 214, 215, 215, 216, 216, 217, 218, 218,
    219, 219, 220, 220, 221, 221, 222, 222, 223, 223, 224, 224, 225, 226, 226, 227, 227, 228, 228, 229, 229, 230,
    230, 231, 231, 232, 232, 233, 233, 234, 234, 235, 235, 236, 236, 237, 237, 238, 238, 238, 239, 239, 240, 240,
    241, 241, 242, 242, 243, 243, 244, 244, 245, 245, 246, 246, 246, 247, 247, 248, 248, 249, 249, 250, 250, 251,
    251, 251, 252, 252, 253, 253, 254, 254, 255, 255};

// Table A: round(255 × sRGB(s / 1023)) for s below 192.
const FX_BYTE* SrgbTableA() {
  static FX_BYTE table[192];
  static bool built = false;
  if (!built) {
    for (int s = 0; s < 192; s++) {
      double x = s / 1023.0;
      double f = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
      table[s] = static_cast<FX_BYTE>(std::floor(255 * f + 0.5));
    }
    built = true;
  }
  return table;
}

// Clamps to 0 to 1 (NaN becomes 0), then scales to 0 to 1023. Steps below 192 use table A. Steps
// from 192 up use table B, one entry per four steps: 192 reads entry 0, and 1023 reads entry 207,
// its last.
FX_FLOAT SrgbChannel(FX_FLOAT v) {
  if (!(v > 0))
    v = 0;
  if (v > 1)
    v = 1;
  int s = static_cast<int>(v * 1023);
  if (s < 0)
    s = 0;
  return (s < 192 ? SrgbTableA()[s] : kSrgbTableB[s / 4 - 48]) / 255.0f;
}

// The negated test sends NaN to 0 as well as negative values.
FX_FLOAT Clamp01(FX_FLOAT v) {
  if (!(v > 0))
    return 0;
  return v > 1 ? 1 : v;
}

// Missing dictionary, array or entries all read as 0.
void ReadNumbers(CPDF_Dictionary* pDict, const char* key, FX_FLOAT* out, int count) {
  CPDF_Array* pArray = pDict ? pDict->GetArray(key) : nullptr;
  for (int i = 0; i < count; i++)
    out[i] = pArray ? pArray->GetNumberAt(i) : 0;
}

CPDF_DocPageData* PageDataOf(CPDF_Document* pDoc) {
  return pDoc ? pDoc->GetPageData() : nullptr;
}

// Floats for n components: the local buffer when it is large enough, else an allocation.
class CompBuffer {
 public:
  // Zeroes the whole inline array, or all n allocated floats. A count of zero or less still gets
  // the inline array, so get() is non-null. A failed allocation leaves get() null, and callers
  // check for that.
  explicit CompBuffer(int n) : m_p(n <= kLocalComps ? m_Local : FX_AllocN<FX_FLOAT>(n > 0 ? n : 1)) {
    if (m_p)
      FXSYS_memset(m_p, 0, sizeof(FX_FLOAT) * (n > 0 ? (n <= kLocalComps ? kLocalComps : n) : 1));
  }
  ~CompBuffer() {
    if (m_p != m_Local)
      FX_Free(m_p);
  }
  FX_FLOAT* get() { return m_p; }

 private:
  FX_FLOAT m_Local[kLocalComps];
  FX_FLOAT* m_p;
};

// ---------------------------------------------------------------------------------------------

class CPDF_DeviceCS final : public CPDF_ColorSpace {
 public:
  // Gray has 1 component, RGB 3, and any other family 4.
  explicit CPDF_DeviceCS(int family)
      : CPDF_ColorSpace(nullptr, family, family == PDFCS_DEVICEGRAY ? 1 : family == PDFCS_DEVICERGB ? 3 : 4) {}

  FX_BOOL GetRGB(const FX_FLOAT* pBuf, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const override {
    switch (m_Family) {
      case PDFCS_DEVICEGRAY:
        R = G = B = Clamp01(pBuf[0]);
        return TRUE;
      case PDFCS_DEVICERGB:
        R = Clamp01(pBuf[0]);
        G = Clamp01(pBuf[1]);
        B = Clamp01(pBuf[2]);
        return TRUE;
      case PDFCS_DEVICECMYK:
        CmykToRgb(pBuf, R, G, B);
        return TRUE;
    }
    R = G = B = 0;
    return FALSE;
  }

  // Gray accepts only equal R, G and B. For CMYK, k is the smallest of c, m and y while those
  // three keep their full values, e.g. RGB 0.2, 0.5, 0.8 gives c 0.8, m 0.5, y 0.2, k 0.2.
  FX_BOOL SetRGB(FX_FLOAT* pBuf, FX_FLOAT R, FX_FLOAT G, FX_FLOAT B) const override {
    switch (m_Family) {
      case PDFCS_DEVICEGRAY:
        if (R != G || R != B)
          return FALSE;
        pBuf[0] = R;
        return TRUE;
      case PDFCS_DEVICERGB:
        pBuf[0] = R;
        pBuf[1] = G;
        pBuf[2] = B;
        return TRUE;
      case PDFCS_DEVICECMYK:
        pBuf[0] = 1.0f - R;
        pBuf[1] = 1.0f - G;
        pBuf[2] = 1.0f - B;
        pBuf[3] = FX_MIN(pBuf[0], FX_MIN(pBuf[1], pBuf[2]));
        return TRUE;
    }
    return FALSE;
  }

  FX_BOOL GetCMYK(const FX_FLOAT* pBuf, FX_FLOAT& c, FX_FLOAT& m, FX_FLOAT& y, FX_FLOAT& k) const override {
    if (m_Family != PDFCS_DEVICECMYK)
      return FALSE;
    c = pBuf[0];
    m = pBuf[1];
    y = pBuf[2];
    k = pBuf[3];
    return TRUE;
  }

  // Gray cannot take CMYK and returns FALSE. RGB converts through the same path as GetRGB.
  FX_BOOL SetCMYK(FX_FLOAT* pBuf, FX_FLOAT c, FX_FLOAT m, FX_FLOAT y, FX_FLOAT k) const override {
    if (m_Family == PDFCS_DEVICERGB) {
      const FX_FLOAT cmyk[4] = {c, m, y, k};
      CmykToRgb(cmyk, pBuf[0], pBuf[1], pBuf[2]);
      return TRUE;
    }
    if (m_Family == PDFCS_DEVICECMYK) {
      pBuf[0] = c;
      pBuf[1] = m;
      pBuf[2] = y;
      pBuf[3] = k;
      return TRUE;
    }
    return FALSE;
  }

  // Writes three bytes per pixel in blue, green, red order. Gray and RGB ignore bTransMask.
  void TranslateImageLine(FX_LPBYTE dest, FX_LPCBYTE src, int pixels, int, int, FX_BOOL bTransMask) const override {
    switch (m_Family) {
      case PDFCS_DEVICEGRAY:
        for (int i = 0; i < pixels; i++) {
          dest[0] = dest[1] = dest[2] = src[i];
          dest += 3;
        }
        break;
      case PDFCS_DEVICERGB:
        for (int i = 0; i < pixels; i++) {
          dest[0] = src[2];
          dest[1] = src[1];
          dest[2] = src[0];
          dest += 3;
          src += 3;
        }
        break;
      case PDFCS_DEVICECMYK:
        for (int i = 0; i < pixels; i++) {
          int C = src[0], M = src[1], Y = src[2], K = src[3];
          // The mask path multiplies and standard conversion subtracts, e.g. C 128 and K 128 give
          // (127 × 127) / 255 = 63 in the mask path but 255 - min(255, 256) = 0 in the standard
          // path. Otherwise the colour table gives the bytes.
          if (bTransMask) {
            dest[0] = static_cast<FX_BYTE>((255 - C) * (255 - K) / 255);
            dest[1] = static_cast<FX_BYTE>((255 - M) * (255 - K) / 255);
            dest[2] = static_cast<FX_BYTE>((255 - Y) * (255 - K) / 255);
          } else if (m_dwStdConversion) {
            dest[2] = static_cast<FX_BYTE>(255 - FX_MIN(255, C + K));
            dest[1] = static_cast<FX_BYTE>(255 - FX_MIN(255, M + K));
            dest[0] = static_cast<FX_BYTE>(255 - FX_MIN(255, Y + K));
          } else {
            FX_BYTE r, g, b;
            CmykToSrgbBytes(C, M, Y, K, r, g, b);
            dest[2] = r;
            dest[1] = g;
            dest[0] = b;
          }
          dest += 3;
          src += 4;
        }
        break;
    }
  }

 private:
  // Arithmetically while standard conversion is on, else through the colour table.
  void CmykToRgb(const FX_FLOAT* cmyk, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const {
    // Standard conversion subtracts K from each channel's complement, e.g. c 0.3 and k 0.5 give R
    // 0.2. The table path first clamps each input to 0 to 1.
    if (m_dwStdConversion) {
      R = 1.0f - FX_MIN(1.0f, cmyk[0] + cmyk[3]);
      G = 1.0f - FX_MIN(1.0f, cmyk[1] + cmyk[3]);
      B = 1.0f - FX_MIN(1.0f, cmyk[2] + cmyk[3]);
    } else {
      CmykToSrgbFloats(Clamp01(cmyk[0]), Clamp01(cmyk[1]), Clamp01(cmyk[2]), Clamp01(cmyk[3]), R, G, B);
    }
  }
};

class CPDF_CalGray final : public CPDF_ColorSpace {
 public:
  explicit CPDF_CalGray(CPDF_Document* pDoc) : CPDF_ColorSpace(pDoc, PDFCS_CALGRAY, 1) {}

  // A missing or zero Gamma becomes 1. GetRGB reads none of these values.
  FX_BOOL LoadArray(CPDF_Document*, CPDF_Array* pArray) override {
    CPDF_Dictionary* pDict = pArray->GetDictAt(1);
    ReadNumbers(pDict, "WhitePoint", m_WhitePoint, 3);
    ReadNumbers(pDict, "BlackPoint", m_BlackPoint, 3);
    m_Gamma = pDict ? pDict->GetNumber("Gamma") : 0;
    if (m_Gamma == 0)
      m_Gamma = 1.0f;
    return TRUE;
  }
  // The gray value goes to all three channels unclamped.
  FX_BOOL GetRGB(const FX_FLOAT* pBuf, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const override {
    R = G = B = pBuf[0];
    return TRUE;
  }
  FX_BOOL SetRGB(FX_FLOAT* pBuf, FX_FLOAT R, FX_FLOAT G, FX_FLOAT B) const override {
    if (R != G || R != B)
      return FALSE;
    pBuf[0] = R;
    return TRUE;
  }
  void TranslateImageLine(FX_LPBYTE dest, FX_LPCBYTE src, int pixels, int, int, FX_BOOL) const override {
    for (int i = 0; i < pixels; i++) {
      dest[0] = dest[1] = dest[2] = src[i];
      dest += 3;
    }
  }

 private:
  FX_FLOAT m_WhitePoint[3];
  FX_FLOAT m_BlackPoint[3];
  FX_FLOAT m_Gamma = 1.0f;
};

class CPDF_CalRGB final : public CPDF_ColorSpace {
 public:
  explicit CPDF_CalRGB(CPDF_Document* pDoc) : CPDF_ColorSpace(pDoc, PDFCS_CALRGB, 3) {}

  FX_BOOL LoadArray(CPDF_Document*, CPDF_Array* pArray) override {
    CPDF_Dictionary* pDict = pArray->GetDictAt(1);
    ReadNumbers(pDict, "WhitePoint", m_WhitePoint, 3);
    ReadNumbers(pDict, "BlackPoint", m_BlackPoint, 3);
    // Gamma and Matrix are each applied only when their array is present. A missing array means
    // that step is skipped, not that a default is applied.
    CPDF_Array* pGamma = pDict ? pDict->GetArray("Gamma") : nullptr;
    m_bGamma = pGamma != nullptr;
    for (int i = 0; i < 3; i++)
      m_Gamma[i] = pGamma ? pGamma->GetNumberAt(i) : 1.0f;
    CPDF_Array* pMatrix = pDict ? pDict->GetArray("Matrix") : nullptr;
    m_bMatrix = pMatrix != nullptr;
    for (int i = 0; i < 9; i++)
      m_Matrix[i] = pMatrix ? pMatrix->GetNumberAt(i) : 0;
    return TRUE;
  }
  FX_BOOL GetRGB(const FX_FLOAT* pBuf, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const override {
    FX_FLOAT A = pBuf[0], Bv = pBuf[1], C = pBuf[2];
    if (m_bGamma) {
      A = FXSYS_pow(A, m_Gamma[0]);
      Bv = FXSYS_pow(Bv, m_Gamma[1]);
      C = FXSYS_pow(C, m_Gamma[2]);
    }
    FX_FLOAT X = A, Y = Bv, Z = C;
    // The coefficients run by input: A's are elements 0 to 2, so X takes elements 0, 3 and 6.
    // Without a Matrix, the components go straight to XYZToSrgb as X, Y and Z.
    if (m_bMatrix) {
      X = m_Matrix[0] * A + m_Matrix[3] * Bv + m_Matrix[6] * C;
      Y = m_Matrix[1] * A + m_Matrix[4] * Bv + m_Matrix[7] * C;
      Z = m_Matrix[2] * A + m_Matrix[5] * Bv + m_Matrix[8] * C;
    }
    XYZToSrgb(X, Y, Z, R, G, B);
    return TRUE;
  }
  FX_BOOL SetRGB(FX_FLOAT* pBuf, FX_FLOAT R, FX_FLOAT G, FX_FLOAT B) const override {
    pBuf[0] = R;
    pBuf[1] = G;
    pBuf[2] = B;
    return TRUE;
  }
  // With bTransMask, the three sample bytes go through GetRGB in reverse order, scaled to 0 to 1,
  // and the result is rounded. Without it, the bytes are only reordered.
  void TranslateImageLine(FX_LPBYTE dest, FX_LPCBYTE src, int pixels, int, int, FX_BOOL bTransMask) const override {
    for (int i = 0; i < pixels; i++) {
      if (bTransMask) {
        FX_FLOAT comps[3] = {src[2] / 255.0f, src[1] / 255.0f, src[0] / 255.0f};
        FX_FLOAT R, G, B;
        GetRGB(comps, R, G, B);
        dest[0] = static_cast<FX_BYTE>(FX_Round(B * 255));
        dest[1] = static_cast<FX_BYTE>(FX_Round(G * 255));
        dest[2] = static_cast<FX_BYTE>(FX_Round(R * 255));
      } else {
        dest[0] = src[2];
        dest[1] = src[1];
        dest[2] = src[0];
      }
      dest += 3;
      src += 3;
    }
  }

 private:
  FX_FLOAT m_WhitePoint[3];
  FX_FLOAT m_BlackPoint[3];
  FX_FLOAT m_Gamma[3];
  FX_FLOAT m_Matrix[9];
  FX_BOOL m_bGamma = FALSE;
  FX_BOOL m_bMatrix = FALSE;
};

class CPDF_LabCS final : public CPDF_ColorSpace {
 public:
  explicit CPDF_LabCS(CPDF_Document* pDoc) : CPDF_ColorSpace(pDoc, PDFCS_LAB, 3) {}

  FX_BOOL LoadArray(CPDF_Document*, CPDF_Array* pArray) override {
    CPDF_Dictionary* pDict = pArray->GetDictAt(1);
    ReadNumbers(pDict, "WhitePoint", m_WhitePoint, 3);
    ReadNumbers(pDict, "BlackPoint", m_BlackPoint, 3);
    CPDF_Array* pRange = pDict ? pDict->GetArray("Range") : nullptr;
    static const FX_FLOAT kDefault[4] = {-100, 100, -100, 100};
    for (int i = 0; i < 4; i++)
      m_Ranges[i] = pRange ? pRange->GetNumberAt(i) : kDefault[i];
    return TRUE;
  }
  // L* runs from 0 to 100, a* and b* over the dictionary's range: the values an image's samples
  // and an Indexed table's bytes stand for (read as 0 to 1 they all came out near black).
  void GetDefaultValue(int iComponent, FX_FLOAT& value, FX_FLOAT& min, FX_FLOAT& max) const override {
    // Component 0, and any index outside 1 and 2, is L* from 0 to 100. The default is 0 clamped
    // into the range, e.g. range -100 to 100 gives 0 and range 10 to 50 gives 10.
    if (iComponent <= 0 || iComponent > 2) {
      min = 0;
      max = 100;
    } else {
      min = m_Ranges[(iComponent - 1) * 2];
      max = m_Ranges[(iComponent - 1) * 2 + 1];
    }
    value = min > 0 ? min : (max < 0 ? max : 0);
  }
  FX_BOOL GetRGB(const FX_FLOAT* pBuf, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const override {
    FX_FLOAT Lstar = pBuf[0], astar = pBuf[1], bstar = pBuf[2];
    // For example, L* 100 with a* and b* 0 gives M, L and N all 1, so X 0.957, Y 1 and Z 1.0889 go
    // to XYZToSrgb.
    FX_FLOAT M = (Lstar + 16.0f) / 116.0f;
    FX_FLOAT L = M + astar / 500.0f;
    FX_FLOAT N = M - bstar / 200.0f;
    // Each axis is cubed above the 0.2069 knee and linear below it.
    FX_FLOAT X = L >= 0.2069f ? 0.957f * L * L * L : 0.12289794f * (L - 0.1379f);
    FX_FLOAT Y = M >= 0.2069f ? M * M * M : 0.12842f * (M - 0.1379f);
    FX_FLOAT Z = N >= 0.2069f ? 1.0889f * N * N * N : 0.13983653f * (N - 0.1379f);
    XYZToSrgb(X, Y, Z, R, G, B);
    return TRUE;
  }
  void TranslateImageLine(FX_LPBYTE dest, FX_LPCBYTE src, int pixels, int, int, FX_BOOL) const override {
    for (int i = 0; i < pixels; i++) {
      // Byte samples are spread over each range, e.g. bytes 255, 128, 0 under the default ranges
      // give L* 100, a* about 0.39 and b* -100. The outputs are truncated, not rounded.
      FX_FLOAT lab[3] = {src[0] * 100 / 255.0f, m_Ranges[0] + (m_Ranges[1] - m_Ranges[0]) * src[1] / 255.0f,
                         m_Ranges[2] + (m_Ranges[3] - m_Ranges[2]) * src[2] / 255.0f};
      FX_FLOAT R, G, B;
      GetRGB(lab, R, G, B);
      dest[0] = static_cast<FX_BYTE>(B * 255);
      dest[1] = static_cast<FX_BYTE>(G * 255);
      dest[2] = static_cast<FX_BYTE>(R * 255);
      dest += 3;
      src += 3;
    }
  }

 private:
  FX_FLOAT m_WhitePoint[3];
  FX_FLOAT m_BlackPoint[3];
  FX_FLOAT m_Ranges[4];
};

CFX_IccCodec* IccCodec() {
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
  return pManager ? pManager->GetIccCodec() : nullptr;
}

class CPDF_ICCBasedCS final : public CPDF_ColorSpace {
 public:
  // The component count starts at 0. LoadArray sets it from N.
  explicit CPDF_ICCBasedCS(CPDF_Document* pDoc) : CPDF_ColorSpace(pDoc, PDFCS_ICCBASED, 0) {}

  // Only a loaded alternate is released; a stock fallback is not. The profile goes back to the
  // page data under its stream.
  ~CPDF_ICCBasedCS() override {
    FX_Free(m_pCache);
    FX_Free(m_pRanges);
    if (m_pAlterCS && m_bOwn)
      m_pAlterCS->ReleaseCS();
    if (m_pProfile && m_pDocument) {
      if (CPDF_DocPageData* pData = PageDataOf(m_pDocument))
        pData->ReleaseIccProfile(m_pStream, m_pProfile);
    }
  }

  // The stream's N sets the component count and must be 1 to 65536. Range defaults to alternating
  // 0 and 1, one pair per component. An alternate space is loaded only when the profile has no
  // transform.
  FX_BOOL LoadArray(CPDF_Document* pDoc, CPDF_Array* pArray) override {
    m_pStream = pArray->GetStreamAt(1);
    if (!m_pStream)
      return FALSE;
    CPDF_Dictionary* pDict = m_pStream->GetDict();
    FX_DWORD N = static_cast<FX_DWORD>(pDict->GetInteger("N"));
    // No components would leave nothing for an alternate space to read.
    if (N == 0 || N > 65536)
      return FALSE;
    m_nComponents = static_cast<int>(N);
    m_pRanges = FX_AllocN<FX_FLOAT>(N * 2);
    if (!m_pRanges)
      return FALSE;
    CPDF_Array* pRanges = pDict->GetArray("Range");
    for (FX_DWORD i = 0; i < N * 2; i++)
      m_pRanges[i] = pRanges ? pRanges->GetNumberAt(static_cast<int>(i)) : static_cast<FX_FLOAT>(i % 2);
    m_pProfile = pDoc->LoadIccProfile(m_pStream, m_nComponents);
    if (!m_pProfile)
      return FALSE;
    if (m_pProfile->m_pTransform)
      return TRUE;
    CPDF_Object* pAlter = pDict->GetElementValue("Alternate");
    if (pAlter) {
      CPDF_ColorSpace* pCS = CPDF_ColorSpace::Load(pDoc, pAlter);
      if (pCS) {
        // An alternate with more components than N is released and ignored, so the stock fallback
        // takes its place.
        if (pCS->CountComponents() > m_nComponents) {
          pCS->ReleaseCS();
        } else {
          m_pAlterCS = pCS;
          m_bOwn = TRUE;
        }
      }
    }
    // Fallback by N: 3 gives DeviceRGB, 4 gives DeviceCMYK, and any other count gives DeviceGray.
    if (!m_pAlterCS) {
      m_pAlterCS = GetStockCS(m_nComponents == 3   ? PDFCS_DEVICERGB
                              : m_nComponents == 4 ? PDFCS_DEVICECMYK
                                                   : PDFCS_DEVICEGRAY);
    }
    return TRUE;
  }

  // An sRGB profile passes the components straight through. Otherwise the codec's transform is
  // used, then the alternate. This method reports TRUE even when the alternate fails or there is
  // no path at all; in that last case the result is black.
  FX_BOOL GetRGB(const FX_FLOAT* pBuf, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const override {
    if (m_pProfile && m_pProfile->m_bsRGB) {
      R = pBuf[0];
      G = pBuf[1];
      B = pBuf[2];
      return TRUE;
    }
    if (m_pProfile && m_pProfile->m_pTransform && IccCodec()) {
      FX_FLOAT rgb[3] = {0, 0, 0};
      IccCodec()->Translate(m_pProfile->m_pTransform, pBuf, rgb);
      R = rgb[0];
      G = rgb[1];
      B = rgb[2];
      return TRUE;
    }
    if (m_pAlterCS)
      return m_pAlterCS->GetRGB(pBuf, R, G, B) || TRUE;
    R = G = B = 0;
    return TRUE;
  }

  FX_BOOL GetCMYK(const FX_FLOAT* pBuf, FX_FLOAT& c, FX_FLOAT& m, FX_FLOAT& y, FX_FLOAT& k) const override {
    if (m_nComponents != 4)
      return FALSE;
    c = pBuf[0];
    m = pBuf[1];
    y = pBuf[2];
    k = pBuf[3];
    return TRUE;
  }

  void EnableStdConversion(FX_BOOL bEnabled) override {
    CPDF_ColorSpace::EnableStdConversion(bEnabled);
    if (m_pAlterCS)
      m_pAlterCS->EnableStdConversion(bEnabled);
  }

  void TranslateImageLine(FX_LPBYTE dest, FX_LPCBYTE src, int pixels, int image_width, int image_height,
                          FX_BOOL bTransMask) const override {
    if (m_pProfile && m_pProfile->m_bsRGB) {
      for (int i = 0; i < pixels; i++) {
        dest[0] = src[2];
        dest[1] = src[1];
        dest[2] = src[0];
        dest += 3;
        src += 3;
      }
      return;
    }
    CFX_IccCodec* pCodec = IccCodec();
    if (m_pProfile && m_pProfile->m_pTransform && pCodec) {
      // Grows by a factor of 52 per component until the product passes 140608 (52 cubed). One
      // component gives 52, three give 140608, and four give 7311616.
      int nMaxColors = 1;
      for (int i = 0; i < m_nComponents && nMaxColors <= 52 * 52 * 52; i++)
        nMaxColors *= 52;
      FX_INT64 area = static_cast<FX_INT64>(image_width) * image_height;
      // The cache is used only for at most three components and images with at least one and a
      // half times as many pixels as grid colours. For three components that threshold is 210912:
      // 400 by 400 (160000) goes straight through the codec, while 500 by 500 (250000) uses the
      // cache.
      if (m_nComponents > 3 || area < static_cast<FX_INT64>(nMaxColors) * 3 / 2) {
        pCodec->TranslateScanline(m_pProfile->m_pTransform, dest, src, pixels);
        return;
      }
      // The cache is built once per space and kept until destruction. If building fails, the row
      // is left unwritten.
      if (!m_pCache && !BuildCache(nMaxColors, pCodec))
        return;
      for (int i = 0; i < pixels; i++) {
        // Each byte divided by 5 becomes a base-52 digit, most significant first, e.g. bytes 0, 7,
        // 12 give digits 0, 1, 2 and index 0 × 2704 + 1 × 52 + 2 = 54.
        int index = 0;
        for (int c = 0; c < m_nComponents; c++) {
          index = index * 52 + *src / 5;
          src++;
        }
        dest[0] = m_pCache[index * 3];
        dest[1] = m_pCache[index * 3 + 1];
        dest[2] = m_pCache[index * 3 + 2];
        dest += 3;
      }
      return;
    }
    if (m_pAlterCS)
      m_pAlterCS->TranslateImageLine(dest, src, pixels, image_width, image_height, bTransMask);
  }

 private:
  // Lists every grid colour, with each component a multiple of 5 from 0 to 255, and translates
  // them all in one codec call. A colour's position in the list matches the index that
  // TranslateImageLine computes.
  FX_BOOL BuildCache(int nMaxColors, CFX_IccCodec* pCodec) const {
    FX_LPBYTE pSrc = FX_AllocN<FX_BYTE>(static_cast<size_t>(nMaxColors) * m_nComponents);
    m_pCache = FX_AllocN<FX_BYTE>(static_cast<size_t>(nMaxColors) * 3);
    if (!pSrc || !m_pCache) {
      FX_Free(pSrc);
      FX_Free(m_pCache);
      m_pCache = nullptr;
      return FALSE;
    }
    FX_LPBYTE p = pSrc;
    for (int i = 0; i < nMaxColors; i++) {
      int order = 1;
      for (int c = 1; c < m_nComponents; c++)
        order *= 52;
      int color = i;
      for (int c = 0; c < m_nComponents; c++) {
        *p++ = static_cast<FX_BYTE>(color / order * 5);
        color %= order;
        order /= 52;
      }
    }
    pCodec->TranslateScanline(m_pProfile->m_pTransform, m_pCache, pSrc, nMaxColors);
    FX_Free(pSrc);
    return TRUE;
  }

  CPDF_Stream* m_pStream = nullptr;
  FX_FLOAT* m_pRanges = nullptr;
  CPDF_IccProfile* m_pProfile = nullptr;
  CPDF_ColorSpace* m_pAlterCS = nullptr;
  // Filled lazily from const methods, hence mutable.
  mutable FX_LPBYTE m_pCache = nullptr;
  FX_BOOL m_bOwn = FALSE;
};

class CPDF_IndexedCS final : public CPDF_ColorSpace {
 public:
  explicit CPDF_IndexedCS(CPDF_Document* pDoc) : CPDF_ColorSpace(pDoc, PDFCS_INDEXED, 1) {}

  ~CPDF_IndexedCS() override {
    FX_Free(m_pCompMinMax);
    // By its key only: a forced clear of the cache may have destroyed the base already.
    if (m_pBaseKey)
      if (CPDF_DocPageData* pData = PageDataOf(m_pDocument))
        pData->ReleaseColorSpace(m_pBaseKey);
  }

  // Needs the base, the highest index and the lookup table. The base comes from the page-data
  // cache and is given back by key in the destructor. That key is recorded before any later check
  // can fail, so a failed load still releases it.
  FX_BOOL LoadArray(CPDF_Document* pDoc, CPDF_Array* pArray) override {
    if (pArray->GetCount() < 4)
      return FALSE;
    CPDF_Object* pBaseObj = pArray->GetElementValue(1);
    // Refuses an array that names itself as its own base.
    if (pBaseObj == m_pArray)
      return FALSE;
    CPDF_DocPageData* pData = PageDataOf(pDoc);
    if (!pData)
      return FALSE;
    m_pBaseCS = pData->GetColorSpace(pBaseObj, nullptr);
    if (!m_pBaseCS)
      return FALSE;
    m_pBaseKey = m_pBaseCS->GetDocument() ? m_pBaseCS->GetArray() : nullptr;
    m_nBaseComponents = m_pBaseCS->CountComponents();
    m_pCompMinMax = FX_AllocN<FX_FLOAT>(static_cast<size_t>(m_nBaseComponents > 0 ? m_nBaseComponents : 1) * 2);
    if (!m_pCompMinMax)
      return FALSE;
    // Stores each base component's minimum and its span (max - min), so table bytes map across the
    // base's range.
    for (int i = 0; i < m_nBaseComponents; i++) {
      FX_FLOAT value, min, max;
      m_pBaseCS->GetDefaultValue(i, value, min, max);
      m_pCompMinMax[i * 2] = min;
      m_pCompMinMax[i * 2 + 1] = max - min;
    }
    m_MaxIndex = pArray->GetIntegerAt(2);
    CPDF_Object* pTable = pArray->GetElementValue(3);
    if (!pTable)
      return FALSE;
    // A table stream that cannot be read leaves the table empty. Loading still succeeds, but
    // GetRGB then fails its length check.
    if (pTable->IsString()) {
      m_Table = pTable->GetString();
    } else if (CPDF_Stream* pStream = pTable->AsStream()) {
      CPDF_StreamAccessor acc;
      if (acc.LoadAllData(pStream, FALSE))
        m_Table = CFX_ByteString(acc.GetData(), static_cast<FX_STRSIZE>(acc.GetSize()));
    }
    return TRUE;
  }

  FX_BOOL GetRGB(const FX_FLOAT* pBuf, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const override {
    R = G = B = 0;
    FX_FLOAT v = pBuf[0];
    // v == v is false only for NaN.
    if (!(v == v) || m_MaxIndex < 0)
      return FALSE;
    // An index outside the table (a decode array such as [255 0] on a small table) takes the
    // nearest entry, as other readers draw it, rather than no colour at all.
    int index = v <= 0 ? 0 : (v >= static_cast<FX_FLOAT>(m_MaxIndex) ? m_MaxIndex : static_cast<int>(v));
    int n = m_nBaseComponents;
    // Keeps index × n + i within int, e.g. with four base components the index must stay below
    // 536870911.
    if (n <= 0 || index == 2147483647 || index >= 2147483647 / n)
      return FALSE;
    // The table must hold n bytes for every entry up to this one, e.g. with n 3 and index 2 at
    // least 9 bytes, and bytes 6 to 8 are read.
    if (static_cast<FX_INT64>(m_Table.GetLength()) < static_cast<FX_INT64>(n) * (index + 1))
      return FALSE;
    CompBuffer comps(n);
    FX_FLOAT* pComps = comps.get();
    if (!pComps)
      return FALSE;
    FX_LPCBYTE pTable = m_Table.raw_str();
    // Each byte scales into the base range, e.g. byte 255 over Lab's a* range -100 to 100 gives
    // 100.
    for (int i = 0; i < n; i++)
      pComps[i] = m_pCompMinMax[i * 2] + m_pCompMinMax[i * 2 + 1] * pTable[index * n + i] / 255;
    return m_pBaseCS->GetRGB(pComps, R, G, B);
  }

  CPDF_ColorSpace* GetBaseCS() const override { return m_pBaseCS; }

  void EnableStdConversion(FX_BOOL bEnabled) override {
    CPDF_ColorSpace::EnableStdConversion(bEnabled);
    if (m_pBaseCS)
      m_pBaseCS->EnableStdConversion(bEnabled);
  }

 private:
  CPDF_ColorSpace* m_pBaseCS = nullptr;
  CPDF_Array* m_pBaseKey = nullptr;
  int m_nBaseComponents = 0;
  int m_MaxIndex = 0;
  CFX_ByteString m_Table;
  FX_FLOAT* m_pCompMinMax = nullptr;
};

// Separation and DeviceN: tints through a function into an alternate space.
class CPDF_TintCS : public CPDF_ColorSpace {
 public:
  CPDF_TintCS(CPDF_Document* pDoc, int family, int nComponents) : CPDF_ColorSpace(pDoc, family, nComponents) {}

  ~CPDF_TintCS() override {
    if (m_pAltCS)
      m_pAltCS->ReleaseCS();
    delete m_pFunc;
  }

  // Every tint defaults to 1, full colorant, within 0 to 1.
  void GetDefaultValue(int, FX_FLOAT& value, FX_FLOAT& min, FX_FLOAT& max) const override {
    value = 1.0f;
    min = 0;
    max = 1.0f;
  }

  void EnableStdConversion(FX_BOOL bEnabled) override {
    CPDF_ColorSpace::EnableStdConversion(bEnabled);
    if (m_pAltCS)
      m_pAltCS->EnableStdConversion(bEnabled);
  }

 protected:
  // The function's outputs for the tints, converted by the alternate space.
  FX_BOOL ConvertThroughFunc(const FX_FLOAT* pBuf, int nInputs, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const {
    // Sized by the function's output count. If the function reports no results, or there is no
    // alternate, the conversion fails.
    CompBuffer results(m_pFunc->CountOutputs());
    if (!results.get())
      return FALSE;
    int nResults = 0;
    m_pFunc->Call(pBuf, nInputs, results.get(), nResults);
    if (nResults == 0 || !m_pAltCS)
      return FALSE;
    return m_pAltCS->GetRGB(results.get(), R, G, B);
  }

  CPDF_ColorSpace* m_pAltCS = nullptr;
  CPDF_Function* m_pFunc = nullptr;
};

class CPDF_SeparationCS final : public CPDF_TintCS {
 public:
  explicit CPDF_SeparationCS(CPDF_Document* pDoc) : CPDF_TintCS(pDoc, PDFCS_SEPARATION, 1) {}

  FX_BOOL LoadArray(CPDF_Document* pDoc, CPDF_Array* pArray) override {
    // Only the colorant name None is special: it converts to black and GetRGB returns FALSE. Every
    // other name is handled through the alternate space.
    CFX_ByteString name = pArray->GetStringAt(1);
    if (name == "None") {
      m_Type = 0;
      return TRUE;
    }
    m_Type = 2;
    CPDF_Object* pAltObj = pArray->GetElementValue(2);
    // Refuses an alternate that is the array itself. A null alternate from Load is kept, and
    // GetRGB then fails.
    if (pAltObj == m_pArray)
      return FALSE;
    m_pAltCS = Load(pDoc, pAltObj);
    CPDF_Object* pFuncObj = pArray->GetElementValue(3);
    // A name or a missing object leaves no function.
    if (pFuncObj && !pFuncObj->IsName()) {
      m_pFunc = CPDF_Function::Load(pFuncObj);
      // A function with fewer outputs than the alternate has components is dropped.
      if (m_pFunc && m_pAltCS && m_pFunc->CountOutputs() < m_pAltCS->CountComponents()) {
        delete m_pFunc;
        m_pFunc = nullptr;
      }
    }
    return TRUE;
  }

  FX_BOOL GetRGB(const FX_FLOAT* pBuf, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const override {
    R = G = B = 0;
    if (m_Type == 0)
      return FALSE;
    if (m_pFunc)
      return ConvertThroughFunc(pBuf, 1, R, G, B);
    // Without a function, the single tint is copied into every alternate component, e.g. tint 0.3
    // in DeviceCMYK gives 0.3, 0.3, 0.3, 0.3.
    if (!m_pAltCS)
      return FALSE;
    CompBuffer comps(m_pAltCS->CountComponents());
    if (!comps.get())
      return FALSE;
    for (int i = 0; i < m_pAltCS->CountComponents(); i++)
      comps.get()[i] = pBuf[0];
    return m_pAltCS->GetRGB(comps.get(), R, G, B);
  }

 private:
  int m_Type = 0;
};

class CPDF_DeviceNCS final : public CPDF_TintCS {
 public:
  explicit CPDF_DeviceNCS(CPDF_Document* pDoc) : CPDF_TintCS(pDoc, PDFCS_DEVICEN, 0) {}

  // The component count is the number of colorant names. Unlike Separation, the space needs a
  // non-self alternate and a function whose outputs cover every alternate component, or the load
  // fails.
  FX_BOOL LoadArray(CPDF_Document* pDoc, CPDF_Array* pArray) override {
    CPDF_Array* pNames = pArray->GetArrayAt(1);
    // No colorants would leave the tint transform nothing to read.
    if (!pNames || pNames->GetCount() == 0)
      return FALSE;
    m_nComponents = pNames->GetCount();
    CPDF_Object* pAltObj = pArray->GetElementValue(2);
    if (!pAltObj || pAltObj == m_pArray)
      return FALSE;
    m_pAltCS = Load(pDoc, pAltObj);
    m_pFunc = CPDF_Function::Load(pArray->GetElementValue(3));
    if (!m_pAltCS || !m_pFunc)
      return FALSE;
    return m_pFunc->CountOutputs() >= m_pAltCS->CountComponents();
  }

  FX_BOOL GetRGB(const FX_FLOAT* pBuf, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const override {
    R = G = B = 0;
    if (!m_pFunc)
      return FALSE;
    return ConvertThroughFunc(pBuf, m_nComponents, R, G, B);
  }
};

class CPDF_PatternCS final : public CPDF_ColorSpace {
 public:
  explicit CPDF_PatternCS(CPDF_Document* pDoc) : CPDF_ColorSpace(pDoc, PDFCS_PATTERN, 1) {}

  ~CPDF_PatternCS() override {
    // By its key only: a forced clear of the cache may have destroyed the base already.
    if (m_pBaseKey)
      if (CPDF_DocPageData* pData = PageDataOf(m_pDocument))
        pData->ReleaseColorSpace(m_pBaseKey);
  }

  // The base is optional. With a base, the components are the base's plus one, and the base must
  // have at most 16. The base key is recorded before that check, so a rejected load still releases
  // it in the destructor.
  FX_BOOL LoadArray(CPDF_Document* pDoc, CPDF_Array* pArray) override {
    CPDF_Object* pBaseObj = pArray->GetElementValue(1);
    if (pBaseObj == m_pArray)
      return FALSE;
    CPDF_DocPageData* pData = PageDataOf(pDoc);
    m_pBaseCS = pData ? pData->GetColorSpace(pBaseObj, nullptr) : nullptr;
    if (m_pBaseCS) {
      m_pBaseKey = m_pBaseCS->GetDocument() ? m_pBaseCS->GetArray() : nullptr;
      if (m_pBaseCS->CountComponents() > 16)
        return FALSE;
      m_nComponents = m_pBaseCS->CountComponents() + 1;
    } else {
      m_nComponents = 1;
    }
    return TRUE;
  }

  // The components are read from the PatternValue's m_Comps, not from the start of the buffer.
  // Without a base the result is grey 0.75 and FALSE.
  FX_BOOL GetRGB(const FX_FLOAT* pBuf, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const override {
    if (m_pBaseCS) {
      const PatternValue* pValue = reinterpret_cast<const PatternValue*>(pBuf);
      return m_pBaseCS->GetRGB(pValue->m_Comps, R, G, B);
    }
    R = G = B = 0.75f;
    return FALSE;
  }

  CPDF_ColorSpace* GetBaseCS() const override { return m_pBaseCS; }

 private:
  CPDF_ColorSpace* m_pBaseCS = nullptr;
  CPDF_Array* m_pBaseKey = nullptr;
};

// The shared Pattern space for name lookups: no document or base, and always grey 0.75 with FALSE.
class CPDF_StockPatternCS final : public CPDF_ColorSpace {
 public:
  CPDF_StockPatternCS() : CPDF_ColorSpace(nullptr, PDFCS_PATTERN, 1) {}
  FX_BOOL GetRGB(const FX_FLOAT*, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const override {
    R = G = B = 0.75f;
    return FALSE;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

CPDF_IccProfile::CPDF_IccProfile(FX_LPCBYTE pData, FX_DWORD dwSize, int nComponents)
    : m_bsRGB(FALSE), m_pTransform(nullptr) {
  // A three-component profile of exactly 3144 bytes whose text at offset 400 reads sRGB
  // IEC61966-2.1 is taken as sRGB. No transform is created, and callers pass its values straight
  // through.
  if (nComponents == 3 && dwSize == 3144 && pData && FXSYS_memcmp(pData + 400, "sRGB IEC61966-2.1", 17) == 0) {
    m_bsRGB = TRUE;
    return;
  }
  // Without an ICC codec, or when the codec cannot build a transform, m_pTransform stays null, and
  // ICCBased spaces fall back to their alternate.
  if (CFX_IccCodec* pCodec = IccCodec())
    m_pTransform = pCodec->CreateTransformToSrgb(pData, dwSize, nComponents, 0, 0);
}

CPDF_IccProfile::~CPDF_IccProfile() {
  if (m_pTransform) {
    if (CFX_IccCodec* pCodec = IccCodec())
      pCodec->DestroyTransform(m_pTransform);
  }
}

CPDF_ColorSpace::CPDF_ColorSpace(CPDF_Document* pDoc, int family, int nComponents)
    : m_pDocument(pDoc), m_Family(family), m_nComponents(nComponents), m_pArray(nullptr), m_dwStdConversion(0) {}

CPDF_ColorSpace::~CPDF_ColorSpace() = default;

// Pattern gets the grey-returning stock pattern. Every other family gets a device space, where any
// family except gray and RGB has four components.
CPDF_ColorSpace* CPDF_ColorSpace::CreateStock(int family) {
  if (family == PDFCS_PATTERN)
    return new CPDF_StockPatternCS;
  return new CPDF_DeviceCS(family);
}

// Null when there is no module manager or page module.
CPDF_ColorSpace* CPDF_ColorSpace::GetStockCS(int family) {
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
  IPDF_PageModule* pModule = pManager ? pManager->GetPageModule() : nullptr;
  return pModule ? pModule->GetStockColorSpace(family) : nullptr;
}

// Accepts both the full names and the short inline-image forms RGB, G and CMYK. Any other name
// gives null.
CPDF_ColorSpace* CSFromName(const CFX_ByteStringView& name) {
  if (name == "DeviceRGB" || name == "RGB")
    return CPDF_ColorSpace::GetStockCS(PDFCS_DEVICERGB);
  if (name == "DeviceGray" || name == "G")
    return CPDF_ColorSpace::GetStockCS(PDFCS_DEVICEGRAY);
  if (name == "DeviceCMYK" || name == "CMYK")
    return CPDF_ColorSpace::GetStockCS(PDFCS_DEVICECMYK);
  if (name == "Pattern")
    return CPDF_ColorSpace::GetStockCS(PDFCS_PATTERN);
  return nullptr;
}

// Only spaces built by Load from an array have m_pArray set, so only they delete themselves here.
void CPDF_ColorSpace::ReleaseCS() {
  // Stock spaces come from no array; they belong to the page module.
  if (!m_pArray)
    return;
  delete this;
}

// Names and single-element arrays resolve to stock spaces, and references are followed once.
CPDF_ColorSpace* CPDF_ColorSpace::Load(CPDF_Document* pDoc, CPDF_Object* pObj) {
  if (!pObj)
    return nullptr;
  if (pObj->IsName())
    return CSFromName(pObj->GetConstString());
  if (pObj->IsReference())
    pObj = pObj->GetDirect();
  if (!pObj)
    return nullptr;
  // A stream stands in through its dictionary. The first name value, in iteration order, that
  // names a device or Pattern space decides; otherwise the result is null.
  if (CPDF_Stream* pStream = pObj->AsStream()) {
    CPDF_Dictionary* pDict = pStream->GetDict();
    FX_POSITION pos = pDict ? pDict->GetStartPos() : nullptr;
    while (pos) {
      CFX_ByteString key;
      CPDF_Object* pValue = pDict->GetNextElement(pos, key);
      if (pValue && pValue->IsName()) {
        if (CPDF_ColorSpace* pCS = CSFromName(pValue->GetConstString()))
          return pCS;
      }
    }
    return nullptr;
  }
  CPDF_Array* pArray = pObj->AsArray();
  if (!pArray || pArray->GetCount() == 0)
    return nullptr;
  CPDF_Object* pFamilyObj = pArray->GetElementValue(0);
  if (!pFamilyObj)
    return nullptr;
  CFX_ByteString familyname = pFamilyObj->GetString();
  if (pArray->GetCount() == 1)
    return CSFromName(familyname.AsView());
  // At the limit, multi-element arrays are refused. Names and one-element arrays are resolved
  // above this check, so they still work.
  if (t_LoadDepth >= kMaxColorSpaceDepth)
    return nullptr;
  CPDF_ColorSpace* pCS = nullptr;
  // Only the tag of the family name is compared, not the full name. An unknown tag gives null.
  FX_DWORD tag = familyname.GetTag32();
  if (tag == CFX_ByteStringView("CalG").GetTag32())
    pCS = new CPDF_CalGray(pDoc);
  else if (tag == CFX_ByteStringView("CalR").GetTag32())
    pCS = new CPDF_CalRGB(pDoc);
  else if (tag == CFX_ByteStringView("Lab").GetTag32())
    pCS = new CPDF_LabCS(pDoc);
  else if (tag == CFX_ByteStringView("ICCB").GetTag32())
    pCS = new CPDF_ICCBasedCS(pDoc);
  else if (tag == CFX_ByteStringView("Inde").GetTag32() || tag == CFX_ByteStringView("I").GetTag32())
    pCS = new CPDF_IndexedCS(pDoc);
  else if (tag == CFX_ByteStringView("Sepa").GetTag32())
    pCS = new CPDF_SeparationCS(pDoc);
  else if (tag == CFX_ByteStringView("Devi").GetTag32())
    pCS = new CPDF_DeviceNCS(pDoc);
  else if (tag == CFX_ByteStringView("Patt").GetTag32())
    pCS = new CPDF_PatternCS(pDoc);
  else
    return nullptr;
  if (!pCS)
    return nullptr;
  // m_pArray must be set before LoadArray. The subclasses compare inner objects against it to
  // refuse self-reference, and ReleaseCS deletes only spaces that have it.
  pCS->m_pDocument = pDoc;
  pCS->m_pArray = pArray;
  // The depth covers the whole LoadArray, including any nested Load of alternates or bases it
  // triggers.
  t_LoadDepth++;
  FX_BOOL ok = pCS->LoadArray(pDoc, pArray);
  t_LoadDepth--;
  if (!ok) {
    delete pCS;
    return nullptr;
  }
  return pCS;
}

// A pattern buffer is one PatternValue whatever the component count. Other buffers hold one float
// per component, e.g. four for CMYK.
int CPDF_ColorSpace::GetBufSize() const {
  if (m_Family == PDFCS_PATTERN)
    return sizeof(PatternValue);
  return m_nComponents * static_cast<int>(sizeof(FX_FLOAT));
}

// Zero-filled and at least one byte, so a space with no components still gets a non-null buffer.
FX_FLOAT* CPDF_ColorSpace::CreateBuf() {
  int size = GetBufSize();
  FX_LPBYTE pBuf = static_cast<FX_LPBYTE>(FX_Alloc(size > 0 ? size : 1));
  if (pBuf)
    FXSYS_memset(pBuf, 0, size > 0 ? size : 1);
  return reinterpret_cast<FX_FLOAT*>(pBuf);
}

// Pattern buffers are left zeroed, meaning no pattern and no components.
void CPDF_ColorSpace::GetDefaultColor(FX_FLOAT* buf) const {
  if (!buf || m_Family == PDFCS_PATTERN)
    return;
  for (int i = 0; i < m_nComponents; i++) {
    FX_FLOAT min, max;
    GetDefaultValue(i, buf[i], min, max);
  }
}

void CPDF_ColorSpace::GetDefaultValue(int, FX_FLOAT& value, FX_FLOAT& min, FX_FLOAT& max) const {
  value = 0;
  min = 0;
  max = 1.0f;
}

FX_BOOL CPDF_ColorSpace::SetRGB(FX_FLOAT*, FX_FLOAT, FX_FLOAT, FX_FLOAT) const {
  return FALSE;
}

FX_BOOL CPDF_ColorSpace::GetCMYK(const FX_FLOAT*, FX_FLOAT&, FX_FLOAT&, FX_FLOAT&, FX_FLOAT&) const {
  return FALSE;
}

FX_BOOL CPDF_ColorSpace::SetCMYK(FX_FLOAT*, FX_FLOAT, FX_FLOAT, FX_FLOAT, FX_FLOAT) const {
  return FALSE;
}

CPDF_ColorSpace* CPDF_ColorSpace::GetBaseCS() const {
  return nullptr;
}

// A counter, so nested switches pair up: two enables and one disable leave conversion on. A
// disable at zero stays at zero.
void CPDF_ColorSpace::EnableStdConversion(FX_BOOL bEnabled) {
  if (bEnabled)
    m_dwStdConversion++;
  else if (m_dwStdConversion)
    m_dwStdConversion--;
}

FX_BOOL CPDF_ColorSpace::LoadArray(CPDF_Document*, CPDF_Array*) {
  return TRUE;
}

// Generic path: converts each pixel through GetRGB and writes blue, green, red. A failed GetRGB
// leaves the pixel black.
void CPDF_ColorSpace::TranslateImageLine(FX_LPBYTE dest, FX_LPCBYTE src, int pixels, int, int, FX_BOOL) const {
  int n = m_nComponents > 0 ? m_nComponents : 1;
  CompBuffer comps(m_Family == PDFCS_PATTERN ? static_cast<int>(sizeof(PatternValue) / sizeof(FX_FLOAT)) : n);
  FX_FLOAT* pComps = comps.get();
  if (!pComps)
    return;
  for (int i = 0; i < pixels; i++) {
    for (int c = 0; c < n; c++)
      pComps[c] = m_Family == PDFCS_INDEXED ? static_cast<FX_FLOAT>(src[c]) : src[c] / 255.0f;
    src += n;
    FX_FLOAT R = 0, G = 0, B = 0;
    GetRGB(pComps, R, G, B);
    // Clamped, then truncated, e.g. 0.999 gives 254.
    dest[0] = static_cast<FX_BYTE>(Clamp01(B) * 255);
    dest[1] = static_cast<FX_BYTE>(Clamp01(G) * 255);
    dest[2] = static_cast<FX_BYTE>(Clamp01(R) * 255);
    dest += 3;
  }
}

// Linear RGB from XYZ by a fixed matrix. Each channel is then clamped to 0 to 1 and gamma-encoded
// through the sRGB tables.
void XYZToSrgb(FX_FLOAT X, FX_FLOAT Y, FX_FLOAT Z, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) {
  FX_FLOAT R1 = 3.241f * X - 1.5374f * Y - 0.4986f * Z;
  FX_FLOAT G1 = -0.9692f * X + 1.876f * Y + 0.0416f * Z;
  FX_FLOAT B1 = 0.0556f * X - 0.204f * Y + 1.057f * Z;
  R = SrgbChannel(R1);
  G = SrgbChannel(G1);
  B = SrgbChannel(B1);
}
