// The ICC colour module: colour spaces of profiles, colour transforms between profiles (a cache
// lets equal requests share one transform), conversion of single colours and runs of pixels, and
// the built-in CMYK-to-sRGB conversion used where no profile applies. Colour management is lcms2.
//
// Pixel formats are lcms2's packed format words. Transforms from CreateTransformToSrgb and
// CreateTransformBetween belong to the caller (DestroyTransform); those from CreateTransform
// belong to the module's cache and live until the module is destroyed.
#pragma once

#include <stdint.h>

#include "fxcodec/fx_codec.h"

class IFX_FileRead;

// Colour-space codes of a profile.
enum FXICC_ColorSpace {
  FXICC_CS_Unknown = 0,
  FXICC_CS_XYZ = 1,
  FXICC_CS_Lab = 2,
  FXICC_CS_Luv = 3,
  FXICC_CS_YCbCr = 4,
  FXICC_CS_Yxy = 5,
  FXICC_CS_HSV = 6,
  FXICC_CS_HLS = 7,
  FXICC_CS_Gray = 8,
  FXICC_CS_RGB = 9,
  FXICC_CS_CMYK = 10,
  FXICC_CS_CMY = 11,
};

// Flag of source and destination formats: bytes in reverse order (BGR, or byte-swapped CMYK).
constexpr uint32_t FXICC_FORMAT_SWAP = 0x400;

// A transform handed to callers.
struct CFX_IccTransform {
  void* m_hTransform;  // the lcms2 transform
  int m_nSrcComponents;
  int m_nDstComponents;
  int m_bLab;  // the source is Lab: Translate passes its values as doubles
};

// One profile of a CreateTransform request.
struct CFX_IccProfileRequest {
  int m_ColorSpace = FXICC_CS_Unknown;  // an FXICC_ColorSpace code
  int m_Kind = 0;                       // 0 none, 1 ICC data, 2 built-in
  uint32_t m_Format = 0;                // lcms2 pixel format (only its swap bit and Lab space are read)
  const uint8_t* m_pData = nullptr;     // kind 1
  uint32_t m_Size = 0;
  double m_Gamma = 2.2;  // kind 2, grey
};

struct CFX_IccTransformRequest {
  CFX_IccProfileRequest m_Src;
  CFX_IccProfileRequest m_Dst;
  CFX_IccProfileRequest m_Proof;  // kind 0: no proofing
  int m_Intent = 0;
  uint32_t m_Flags = 0;
  int m_ProofIntent = 0;
  uint32_t m_ProofFlags = 0;
};

class CFX_IccCodec : public CFX_CodecModule {
 public:
  CFX_IccCodec();
  // Closes every cached profile and deletes every cached transform.
  ~CFX_IccCodec() override;

  // The colour-space code of the profile in the whole file; 0 without a file or on failure.
  virtual int GetProfileColorSpaceFromFile(IFX_FileRead* pFile);
  virtual int GetProfileColorSpace(const uint8_t* data, uint32_t size);
  // A cached transform for the request (shared with equal earlier requests), or null.
  virtual CFX_IccTransform* CreateTransform(const CFX_IccTransformRequest& request);
  // A transform from the profile to sRGB (three bytes per pixel, BGR), or null.
  virtual CFX_IccTransform* CreateTransformToSrgb(const uint8_t* data, uint32_t size, int nSrcComponents,
                                                  int intent, uint32_t src_flags);
  // A transform to the destination profile (four components), or null.
  virtual CFX_IccTransform* CreateTransformBetween(const uint8_t* src_data, uint32_t src_size, int nSrcComponents,
                                                   const uint8_t* dst_data, uint32_t dst_size, int intent,
                                                   uint32_t src_flags, uint32_t dst_flags);
  // For transforms of the two operations above; null is ignored.
  virtual void DestroyTransform(CFX_IccTransform* pTransform);
  // One colour: source values 0 to 1 (Lab values as they are), destination values 0 to 1 in
  // red, green, blue order for three components. Nothing happens for a null transform.
  virtual void Translate(CFX_IccTransform* pTransform, const float* src, float* dst);
  // pixels packed pixels in the transform's formats.
  virtual void TranslateScanline(CFX_IccTransform* pTransform, uint8_t* dest, const uint8_t* src, int pixels);

 private:
  struct ProfileEntry;
  struct TransformEntry;
  ProfileEntry* GetProfile(const CFX_IccProfileRequest& request, int profile_class, CFX_BinaryBuffer& key);

  CFX_MapByteStringToPtr m_TransformCache;
  CFX_MapByteStringToPtr m_ProfileCache;
};

// The built-in CMYK-to-sRGB conversion of 8-bit inks.
void CmykToSrgbBytes(int c, int m, int y, int k, uint8_t& R, uint8_t& G, uint8_t& B);
// The same for inks 0 to 1; results 0 to 1.
void CmykToSrgbFloats(float c, float m, float y, float k, float& R, float& G, float& B);
