// Colour spaces, colour values and ICC profiles.
//
// A colour space converts component values (floats, usually 0 to 1) to RGB, one colour at a time
// or a whole image line at a time. The four stock spaces (DeviceGray, DeviceRGB, DeviceCMYK and
// Pattern without a base) live in the page module and are never destroyed by users; every other
// space is loaded from its PDF array by the document's page data, shared and counted there, and
// given back through it (CPDF_Document::ReleaseColorSpace). ReleaseCS ignores the stock spaces.
#pragma once

#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcrt/fx_basic.h"

class CPDF_Document;
class CPDF_Function;
class CPDF_Pattern;
struct CFX_IccTransform;

#define PDFCS_DEVICEGRAY 1
#define PDFCS_DEVICERGB 2
#define PDFCS_DEVICECMYK 3
#define PDFCS_CALGRAY 4
#define PDFCS_CALRGB 5
#define PDFCS_LAB 6
#define PDFCS_ICCBASED 7
#define PDFCS_SEPARATION 8
#define PDFCS_DEVICEN 9
#define PDFCS_INDEXED 10
#define PDFCS_PATTERN 11

// An embedded ICC profile: recognised as sRGB, or turned into a transform to sRGB.
class CPDF_IccProfile : public CFX_Object {
 public:
  CPDF_IccProfile(FX_LPCBYTE pData, FX_DWORD dwSize, int nComponents);
  ~CPDF_IccProfile();
  FX_NONCOPYABLE(CPDF_IccProfile);

  FX_BOOL m_bsRGB;
  CFX_IccTransform* m_pTransform;
};

class CPDF_ColorSpace : public CFX_Object {
 public:
  // Null for unknown or broken spaces. The result is owned by the caller (the page data).
  static CPDF_ColorSpace* Load(CPDF_Document* pDoc, CPDF_Object* pCSObj);
  // The stock space of a family (1, 2, 3 or 11), or null.
  static CPDF_ColorSpace* GetStockCS(int family);
  // Destroys a loaded space; stock spaces are left alone.
  void ReleaseCS();

  int GetBufSize() const;
  // A zeroed buffer of GetBufSize bytes (FX_Alloc), or null.
  FX_FLOAT* CreateBuf();
  // Every component's default value; nothing for Pattern.
  void GetDefaultColor(FX_FLOAT* buf) const;

  int CountComponents() const { return m_nComponents; }
  int GetFamily() const { return m_Family; }
  CPDF_Document* GetDocument() const { return m_pDocument; }
  CPDF_Array* GetArray() const { return m_pArray; }
  FX_BOOL IsStdConversionEnabled() const { return m_dwStdConversion != 0; }

  virtual void GetDefaultValue(int iComponent, FX_FLOAT& value, FX_FLOAT& min, FX_FLOAT& max) const;
  virtual FX_BOOL GetRGB(const FX_FLOAT* pBuf, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B) const = 0;
  virtual FX_BOOL SetRGB(FX_FLOAT* pBuf, FX_FLOAT R, FX_FLOAT G, FX_FLOAT B) const;
  // Destination pixels are three bytes B, G, R.
  virtual void TranslateImageLine(FX_LPBYTE dest_buf, FX_LPCBYTE src_buf, int pixels, int image_width,
                                  int image_height, FX_BOOL bTransMask = FALSE) const;
  virtual CPDF_ColorSpace* GetBaseCS() const;
  virtual void EnableStdConversion(FX_BOOL bEnabled);
  virtual ~CPDF_ColorSpace();
  virtual FX_BOOL LoadArray(CPDF_Document* pDoc, CPDF_Array* pArray);
  virtual FX_BOOL GetCMYK(const FX_FLOAT* pBuf, FX_FLOAT& c, FX_FLOAT& m, FX_FLOAT& y, FX_FLOAT& k) const;
  virtual FX_BOOL SetCMYK(FX_FLOAT* pBuf, FX_FLOAT c, FX_FLOAT m, FX_FLOAT y, FX_FLOAT k) const;

  // The page module builds the stock spaces with these.
  static CPDF_ColorSpace* CreateStock(int family);

 protected:
  CPDF_ColorSpace(CPDF_Document* pDoc, int family, int nComponents);

  CPDF_Document* m_pDocument;
  int m_Family;
  int m_nComponents;
  CPDF_Array* m_pArray;
  FX_DWORD m_dwStdConversion;

  friend class CPDF_PageModule;
};

// A colour space's name as a stock space: DeviceRGB/RGB, DeviceGray/G, DeviceCMYK/CMYK, Pattern.
CPDF_ColorSpace* CSFromName(const CFX_ByteStringView& name);

// XYZ (D65-relative as the formulas give) to sRGB through the output tables.
void XYZToSrgb(FX_FLOAT X, FX_FLOAT Y, FX_FLOAT Z, FX_FLOAT& R, FX_FLOAT& G, FX_FLOAT& B);

// The colour of a Pattern space: the pattern and the underlying colour (up to 16 values).
struct PatternValue {
  CPDF_Pattern* m_pPattern;
  int m_nComps;
  FX_FLOAT m_Comps[16];
};

// A colour value: its space and the component buffer (a PatternValue for Pattern spaces).
class CPDF_Color {
 public:
  CPDF_Color() : m_pCS(nullptr), m_pBuffer(nullptr) {}
  ~CPDF_Color() { Release(); }
  CPDF_Color(const CPDF_Color&) = delete;
  CPDF_Color& operator=(const CPDF_Color&) = delete;

  FX_BOOL IsNull() const { return !m_pBuffer; }
  FX_BOOL IsPattern() const;
  // Takes over one use of pCS (counted by whoever obtained it).
  void SetColorSpace(CPDF_ColorSpace* pCS);
  void SetValue(const FX_FLOAT* comps);
  void SetValue(CPDF_Pattern* pPattern, const FX_FLOAT* comps, int ncomps);
  // 0..255 each.
  FX_BOOL GetRGB(int& R, int& G, int& B) const;
  CPDF_Pattern* GetPattern() const;
  // The pattern value's underlying colour, or null without one.
  FX_FLOAT* GetPatternColor() const;
  CPDF_ColorSpace* GetColorSpace() const { return m_pCS; }
  const FX_FLOAT* GetBuffer() const { return m_pBuffer; }
  void Copy(const CPDF_Color* pSrc);
  FX_BOOL IsEqual(const CPDF_Color& other) const;
  void Release();

 private:
  void ReleaseBuffer();
  void ReleaseColorSpace();

  CPDF_ColorSpace* m_pCS;
  FX_FLOAT* m_pBuffer;
};
