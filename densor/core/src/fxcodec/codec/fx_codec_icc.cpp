/*
 * Builds and caches lcms2 colour transforms for the codec layer, and converts CMYK to sRGB without
 * lcms2 through an interpolated lookup table. Every profile, transform and MD5 object is created
 * in one process-wide context whose memory comes from the core allocator. CreateTransform keys
 * each profile request by colour space, role, kind and a digest, and caches the opened profile. It
 * then appends the formats, intents and flags to form the transform key, so equal requests get the
 * same cached record. CreateTransformToSrgb and CreateTransformBetween bypass both caches and
 * build records that DestroyTransform deletes. Translate and TranslateScanline run a record.
 */
#include "fxcodec/fx_codec_icc.h"

#include <lcms2.h>
#include <lcms2_plugin.h>
#include <stdio.h>
#include <string.h>

#include "fx_codec_cmyk_table.h"
#include "fx_codec_lcms.h"
#include "fxcrt/fx_basic.h"

namespace {

// lcms2's memory comes from the core allocator: one context for the process, made on first use.
void* LcmsMalloc(cmsContext, cmsUInt32Number size) {
  // A zero-byte request is raised to one byte, so lcms2 never asks the core allocator for zero
  // bytes.
  return FX_Alloc(size ? size : 1);
}
void LcmsFree(cmsContext, void* p) {
  FX_Free(p);
}
void* LcmsRealloc(cmsContext, void* p, cmsUInt32Number size) {
  // Zero is raised to one here too, so a resize to zero still leaves a block for LcmsFree to
  // release.
  return FX_Realloc(p, size ? size : 1);
}

// Quiet: failures come back as null handles.
void LcmsError(cmsContext, cmsUInt32Number, const char*) {}

}  // namespace

cmsContext FXICC_Context() {
  // The lambda runs once, on the first call, and C++ makes this static initialisation thread-safe.
  // A null context from a failed creation is cached and returned from then on as well.
  static cmsContext context = [] {
    // Static so the plugin record keeps its storage after the lambda returns; the memset clears
    // every field not set below.
    static cmsPluginMemHandler plugin;
    memset(&plugin, 0, sizeof(plugin));
    plugin.base.Magic = cmsPluginMagicNumber;
    plugin.base.ExpectedVersion = 2060;
    plugin.base.Type = cmsPluginMemHandlerSig;
    plugin.MallocPtr = LcmsMalloc;
    plugin.FreePtr = LcmsFree;
    plugin.ReallocPtr = LcmsRealloc;
    cmsContext ctx = cmsCreateContext(&plugin, nullptr);
    if (ctx)
      cmsSetLogErrorHandlerTHR(ctx, LcmsError);
    return ctx;
  }();
  return context;
}

namespace {

// Maps a profile's colour-space signature to the codec's FXICC_CS_ code; any other signature gives
// FXICC_CS_Unknown.
int ColorSpaceCode(cmsColorSpaceSignature sig) {
  switch (sig) {
    case cmsSigXYZData: return FXICC_CS_XYZ;
    case cmsSigLabData: return FXICC_CS_Lab;
    case cmsSigLuvData: return FXICC_CS_Luv;
    case cmsSigYCbCrData: return FXICC_CS_YCbCr;
    case cmsSigYxyData: return FXICC_CS_Yxy;
    case cmsSigHsvData: return FXICC_CS_HSV;
    case cmsSigHlsData: return FXICC_CS_HLS;
    case cmsSigGrayData: return FXICC_CS_Gray;
    case cmsSigRgbData: return FXICC_CS_RGB;
    case cmsSigCmykData: return FXICC_CS_CMYK;
    case cmsSigCmyData: return FXICC_CS_CMY;
    default: return FXICC_CS_Unknown;
  }
}

// The pixel format CreateTransform uses for a profile's colour space, given the request's format.
uint32_t FormatForSpace(cmsColorSpaceSignature sig, uint32_t request_format) {
  // Only the swap bit of the request is used. It is merged into the CMYK, RGB, 5-colour and 7- to
  // 12-colour formats only; the other spaces ignore it.
  const uint32_t swap = request_format & FXICC_FORMAT_SWAP;
  switch (sig) {
    case cmsSigCmyData: return 0x50019;
    case cmsSigCmykData: return 0x60021 | swap;
    case cmsSigGrayData: return 0x30009;
    case cmsSigHlsData: return 0xD0019;
    case cmsSigHsvData: return 0xC0019;
    case cmsSigLabData: return 0x4A0018;
    case cmsSigLuvData: return 0x80019;
    case cmsSigMCH5Data: case cmsSig5colorData: return 0x130029 | swap;
    case cmsSigMCH6Data: case cmsSig6colorData: return 0x140031;
    case cmsSigMCH7Data: case cmsSig7colorData: return 0x150039 | swap;
    case cmsSigMCH8Data: case cmsSig8colorData: return 0x160041 | swap;
    case cmsSigMCH9Data: case cmsSig9colorData: return 0x170049 | swap;
    case cmsSigMCHAData: case cmsSig10colorData: return 0x180051 | swap;
    case cmsSigMCHBData: case cmsSig11colorData: return 0x190059 | swap;
    case cmsSigMCHCData: case cmsSig12colorData: return 0x1A0061 | swap;
    // Callers hand over BGR bitmaps unless they say otherwise.
    case cmsSigRgbData: return swap ? 0x40019 : 0x40419;
    case cmsSigXYZData: return 0x9001A;
    case cmsSigYCbCrData: return 0x70019;
    case cmsSigYxyData: return 0xE001A;
    // Zero marks an unsupported space, and CreateTransform then gives up before building anything.
    default: return 0;
  }
}

// Appends the four bytes of value in native byte order; keys only need to match one another within
// the process.
void AppendDword(CFX_BinaryBuffer& buf, uint32_t value) {
  buf.AppendBlock(&value, 4);
}

// Writes the 16-byte MD5 of data into digest, or clears digest if the hasher cannot be allocated.
void Md5(const void* data, uint32_t size, uint8_t digest[16]) {
  cmsHANDLE md5 = cmsMD5alloc(FXICC_Context());
  if (!md5) {
    memset(digest, 0, 16);
    return;
  }
  cmsMD5add(md5, static_cast<const cmsUInt8Number*>(data), size);
  cmsProfileID id;
  cmsMD5finish(&id, md5);
  memcpy(digest, id.ID8, 16);
}

// Returns null without deleting transform, so the caller must release the transform when this
// fails.
CFX_IccTransform* NewRecord(cmsHTRANSFORM transform, int src_comps, int dst_comps, bool lab) {
  CFX_IccTransform* record = FX_New<CFX_IccTransform>();
  if (!record)
    return nullptr;
  record->m_hTransform = transform;
  record->m_nSrcComponents = src_comps;
  record->m_nDstComponents = dst_comps;
  record->m_bLab = lab ? 1 : 0;
  return record;
}

}  // namespace

// A cached profile. m_hProfile is null when opening failed, and m_nUses counts the creation plus
// every later hit.
struct CFX_IccCodec::ProfileEntry {
  cmsHPROFILE m_hProfile;
  int m_nUses;
};

// A cached transform together with the record handed out for it; the cache owns both.
struct CFX_IccCodec::TransformEntry {
  cmsHTRANSFORM m_hTransform;
  int m_nUses;
  CFX_IccTransform* m_pRecord;
};

CFX_IccCodec::CFX_IccCodec() : m_TransformCache(10), m_ProfileCache(10) {}

// Frees every cached profile and transform; records returned by CreateTransform are freed here as
// well, so they must not be used after the codec is gone.
CFX_IccCodec::~CFX_IccCodec() {
  FX_POSITION pos = m_ProfileCache.GetStartPosition();
  while (pos) {
    ProfileEntry* entry = static_cast<ProfileEntry*>(m_ProfileCache.GetNextValue(pos));
    if (entry && entry->m_hProfile)
      cmsCloseProfile(entry->m_hProfile);
    FX_Free(entry);
  }
  pos = m_TransformCache.GetStartPosition();
  while (pos) {
    TransformEntry* entry = static_cast<TransformEntry*>(m_TransformCache.GetNextValue(pos));
    if (entry) {
      if (entry->m_hTransform)
        cmsDeleteTransform(entry->m_hTransform);
      FX_Free(entry->m_pRecord);
    }
    FX_Free(entry);
  }
}

// Reads the whole file into a temporary buffer and classifies it with GetProfileColorSpace. An
// empty file, a failed allocation or a failed read yields FXICC_CS_Unknown.
int CFX_IccCodec::GetProfileColorSpaceFromFile(IFX_FileRead* pFile) {
  if (!pFile)
    return FXICC_CS_Unknown;
  FX_FILESIZE size = pFile->GetSize();
  if (size <= 0)
    return FXICC_CS_Unknown;
  uint8_t* buf = static_cast<uint8_t*>(FX_Alloc(static_cast<size_t>(size)));
  if (!buf)
    return FXICC_CS_Unknown;
  int code = FXICC_CS_Unknown;
  if (pFile->ReadBlock(buf, 0, static_cast<size_t>(size)))
    code = GetProfileColorSpace(buf, static_cast<uint32_t>(size));
  FX_Free(buf);
  return code;
}

// Opens the profile only long enough to read its colour-space signature.
int CFX_IccCodec::GetProfileColorSpace(const uint8_t* data, uint32_t size) {
  if (!data || !size)
    return FXICC_CS_Unknown;
  cmsHPROFILE profile = cmsOpenProfileFromMemTHR(FXICC_Context(), data, size);
  if (!profile)
    return FXICC_CS_Unknown;
  int code = ColorSpaceCode(cmsGetColorSpace(profile));
  cmsCloseProfile(profile);
  return code;
}

// Finds or opens the profile for request and appends its 24-byte key to key as well. The key holds
// the colour space, the role and kind packed together, and a 16-byte digest. profile_class is 0
// for source, 1 for destination and 2 for proof, so equal profiles in different roles get
// different keys.
CFX_IccCodec::ProfileEntry* CFX_IccCodec::GetProfile(const CFX_IccProfileRequest& request, int profile_class,
                                                     CFX_BinaryBuffer& key) {
  // Kind 0 means no profile, and the caller's key is left untouched.
  if (request.m_Kind == 0)
    return nullptr;
  CFX_BinaryBuffer own_key;
  AppendDword(own_key, static_cast<uint32_t>(request.m_ColorSpace));
  // Example: a destination (class 1) built-in request (kind 2) packs to 0x102.
  AppendDword(own_key, (static_cast<uint32_t>(profile_class) << 8) | (static_cast<uint32_t>(request.m_Kind) & 0xFF));
  uint8_t digest[16] = {};
  // Kind 1 keys on the digest of the supplied bytes and a built-in gray profile on its printed
  // gamma. Every other request is told apart by colour space and kind alone.
  if (request.m_Kind == 1) {
    Md5(request.m_pData, request.m_pData ? request.m_Size : 0, digest);
  } else if (request.m_ColorSpace == FXICC_CS_Gray) {
    char text[64];
    // Printing the gamma, e.g. 2.2 as 2.200000, gives equal gammas equal digests.
    snprintf(text, sizeof(text), "%lf", request.m_Gamma);
    Md5(text, static_cast<uint32_t>(strlen(text)), digest);
  }
  own_key.AppendBlock(digest, 16);
  key.AppendBuffer(own_key);

  void* found = nullptr;
  if (m_ProfileCache.Lookup(own_key.GetByteString(), found)) {
    ProfileEntry* entry = static_cast<ProfileEntry*>(found);
    // A hit is returned as it is, including a cached failure with a null handle.
    entry->m_nUses++;
    return entry;
  }
  cmsHPROFILE profile = nullptr;
  cmsContext ctx = FXICC_Context();
  // Only kind 1 with data, built-in gray and built-in sRGB are handled; any other combination
  // leaves profile null.
  if (request.m_Kind == 1) {
    if (request.m_pData && request.m_Size)
      profile = cmsOpenProfileFromMemTHR(ctx, request.m_pData, request.m_Size);
  } else if (request.m_Kind == 2 && request.m_ColorSpace == FXICC_CS_Gray) {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    cmsToneCurve* curve = cmsBuildGamma(ctx, request.m_Gamma);
    if (curve) {
      profile = cmsCreateGrayProfileTHR(ctx, &white, curve);
      cmsFreeToneCurve(curve);
    }
  } else if (request.m_Kind == 2 && request.m_ColorSpace == FXICC_CS_RGB) {
    profile = cmsCreate_sRGBProfileTHR(ctx);
  }
  // If the entry cannot be allocated, the freshly opened profile is closed and nothing is cached.
  ProfileEntry* entry = FX_New<ProfileEntry>();
  if (!entry) {
    if (profile)
      cmsCloseProfile(profile);
    return nullptr;
  }
  entry->m_hProfile = profile;
  entry->m_nUses = 1;
  // A profile that failed stays cached as an empty entry, so the same request fails fast.
  m_ProfileCache.SetAt(own_key.GetByteString(), entry);
  return entry;
}

CFX_IccTransform* CFX_IccCodec::CreateTransform(const CFX_IccTransformRequest& request) {
  CFX_BinaryBuffer key;
  // Source and destination keys accumulate in key in that order, with the proof key after them
  // when there is one.
  ProfileEntry* src = GetProfile(request.m_Src, 0, key);
  if (!src || !src->m_hProfile)
    return nullptr;
  ProfileEntry* dst = GetProfile(request.m_Dst, 1, key);
  if (!dst || !dst->m_hProfile)
    return nullptr;
  // Each request format contributes only its swap bit; the layout follows the profile's actual
  // colour space.
  uint32_t src_format = FormatForSpace(cmsGetColorSpace(src->m_hProfile), request.m_Src.m_Format);
  uint32_t dst_format = FormatForSpace(cmsGetColorSpace(dst->m_hProfile), request.m_Dst.m_Format);
  if (!src_format || !dst_format)
    return nullptr;
  ProfileEntry* proof = nullptr;
  // A proof profile is looked up only when one is asked for, and a failed proof fails the whole
  // request.
  if (request.m_Proof.m_Kind) {
    proof = GetProfile(request.m_Proof, 2, key);
    if (!proof || !proof->m_hProfile)
      return nullptr;
  }
  // These fields finish the transform key, so requests that differ only in formats, intents, flags
  // or proofing get separate transforms.
  AppendDword(key, src_format);
  AppendDword(key, dst_format);
  AppendDword(key, static_cast<uint32_t>(request.m_Intent));
  AppendDword(key, request.m_Flags);
  AppendDword(key, proof ? 1 : 0);
  AppendDword(key, static_cast<uint32_t>(request.m_ProofIntent));
  AppendDword(key, request.m_ProofFlags);

  void* found = nullptr;
  // On a hit the same record is returned to every caller with an equal key.
  if (m_TransformCache.Lookup(key.GetByteString(), found)) {
    TransformEntry* entry = static_cast<TransformEntry*>(found);
    entry->m_nUses++;
    return entry->m_pRecord;
  }
  cmsContext ctx = FXICC_Context();
  // The proofing path passes m_ProofFlags as its flags and does not use m_Flags, though both are
  // part of the key.
  cmsHTRANSFORM transform =
      proof ? cmsCreateProofingTransformTHR(ctx, src->m_hProfile, src_format, dst->m_hProfile, dst_format,
                                            proof->m_hProfile, request.m_Intent, request.m_ProofIntent,
                                            request.m_ProofFlags)
            : cmsCreateTransformTHR(ctx, src->m_hProfile, src_format, dst->m_hProfile, dst_format,
                                    request.m_Intent, request.m_Flags);
  if (!transform)
    return nullptr;
  // Channel counts come from the lcms2 formats chosen above; the Lab flag comes from the source
  // request's own format.
  CFX_IccTransform* record = NewRecord(transform, T_CHANNELS(src_format), T_CHANNELS(dst_format),
                                       T_COLORSPACE(request.m_Src.m_Format) == PT_Lab);
  TransformEntry* entry = FX_New<TransformEntry>();
  // If either allocation fails, everything built here is released and nothing is cached.
  if (!record || !entry) {
    FX_Free(record);
    FX_Free(entry);
    cmsDeleteTransform(transform);
    return nullptr;
  }
  entry->m_hTransform = transform;
  entry->m_nUses = 1;
  entry->m_pRecord = record;
  m_TransformCache.SetAt(key.GetByteString(), entry);
  return record;
}

namespace {

// Source and destination of a direct transform; null on any mismatch.
CFX_IccTransform* CreateDirect(const uint8_t* src_data, uint32_t src_size, int nSrcComponents,
                               const uint8_t* dst_data, uint32_t dst_size, int nDstComponents, int intent,
                               uint32_t src_flags, uint32_t dst_flags) {
  // Both profiles are opened afresh for each call and closed before returning. Only the record,
  // which owns the transform, survives, and nothing is cached.
  if (!src_data || !src_size)
    return nullptr;
  cmsContext ctx = FXICC_Context();
  cmsHPROFILE src = cmsOpenProfileFromMemTHR(ctx, src_data, src_size);
  if (!src)
    return nullptr;
  cmsHPROFILE dst = nullptr;
  // Without destination data, a built-in sRGB profile is used only when three components are
  // wanted. Otherwise dst stays null and the result is null.
  if (dst_data && dst_size)
    dst = cmsOpenProfileFromMemTHR(ctx, dst_data, dst_size);
  else if (nDstComponents == 3)
    dst = cmsCreate_sRGBProfileTHR(ctx);
  CFX_IccTransform* record = nullptr;
  if (dst) {
    cmsColorSpaceSignature src_space = cmsGetColorSpace(src);
    cmsColorSpaceSignature dst_space = cmsGetColorSpace(dst);
    // Source counts must be 1 to 15. Gray takes at most 2, Lab at least 3, RGB and CMYK any count
    // in range, and every other space exactly 3.
    bool src_ok = nSrcComponents >= 1 && nSrcComponents <= 15;
    if (src_ok) {
      switch (src_space) {
        case cmsSigGrayData: src_ok = nSrcComponents <= 2; break;
        case cmsSigLabData: src_ok = nSrcComponents >= 3; break;
        case cmsSigRgbData: case cmsSigCmykData: break;
        default: src_ok = nSrcComponents == 3; break;
      }
    }
    bool dst_ok = nDstComponents >= 1 && nDstComponents <= 15;
    uint32_t dst_format = 0;
    if (dst_ok) {
      // The destination space fixes the required count: 4 for CMYK, 1 for gray and 3 for RGB; any
      // other space is refused.
      switch (dst_space) {
        case cmsSigCmykData:
          dst_ok = nDstComponents == 4;
          dst_format = 0x60021 | (dst_flags & FXICC_FORMAT_SWAP);
          break;
        case cmsSigGrayData:
          dst_ok = nDstComponents == 1;
          dst_format = 0x30009;
          break;
        case cmsSigRgbData:
          dst_ok = nDstComponents == 3;
          // RGB output always uses the unswapped format whatever dst_flags say, and Translate
          // reverses these bytes when it writes three components.
          dst_format = 0x40419;
          break;
        default:
          // Lab and other spaces have no destination format here.
          dst_ok = false;
          break;
      }
    }
    if (src_ok && dst_ok) {
      bool lab = src_space == cmsSigLabData;
      uint32_t src_format;
      if (lab) {
        // Lab input is read as doubles (floating, byte size 0 in lcms2's encoding), which matches
        // the double array Translate fills for Lab records.
        src_format = FLOAT_SH(1) | COLORSPACE_SH(PT_Lab) | CHANNELS_SH(nSrcComponents) | BYTES_SH(0);
      } else {
        // Other input is one byte per channel, with the colour space left unspecified.
        src_format = CHANNELS_SH(nSrcComponents) | BYTES_SH(1);
        if (src_space == cmsSigRgbData)
          src_format |= src_flags & FXICC_FORMAT_SWAP;
      }
      cmsHTRANSFORM transform =
          cmsCreateTransformTHR(ctx, src, src_format, dst, dst_format, static_cast<cmsUInt32Number>(intent), 0);
      if (transform) {
        record = NewRecord(transform, nSrcComponents, nDstComponents, lab);
        if (!record)
          cmsDeleteTransform(transform);
      }
    }
    cmsCloseProfile(dst);
  }
  cmsCloseProfile(src);
  return record;
}

}  // namespace

// With no destination data and three destination components, CreateDirect selects the built-in
// sRGB profile.
CFX_IccTransform* CFX_IccCodec::CreateTransformToSrgb(const uint8_t* data, uint32_t size, int nSrcComponents,
                                                      int intent, uint32_t src_flags) {
  return CreateDirect(data, size, nSrcComponents, nullptr, 0, 3, intent, src_flags, 0);
}

CFX_IccTransform* CFX_IccCodec::CreateTransformBetween(const uint8_t* src_data, uint32_t src_size,
                                                       int nSrcComponents, const uint8_t* dst_data,
                                                       uint32_t dst_size, int intent, uint32_t src_flags,
                                                       uint32_t dst_flags) {
  // Always asks for four destination components, so only a CMYK destination profile yields a
  // record.
  return CreateDirect(src_data, src_size, nSrcComponents, dst_data, dst_size, 4, intent, src_flags, dst_flags);
}

// Null is ignored; a record whose handle is null is still freed.
void CFX_IccCodec::DestroyTransform(CFX_IccTransform* pTransform) {
  if (!pTransform)
    return;
  if (pTransform->m_hTransform)
    cmsDeleteTransform(pTransform->m_hTransform);
  FX_Free(pTransform);
}

// Converts one colour. src needs m_nSrcComponents floats and dst receives values from 0 to 1; a
// destination count other than 1, 3 or 4 leaves dst untouched.
void CFX_IccCodec::Translate(CFX_IccTransform* pTransform, const float* src, float* dst) {
  if (!pTransform || !pTransform->m_hTransform)
    return;
  uint8_t output[16] = {};
  const int ncomps = pTransform->m_nSrcComponents;
  if (pTransform->m_bLab) {
    double inline_values[16] = {};
    // More than 16 Lab components go into a heap array, which is freed after the transform.
    double* values = ncomps <= 16 ? inline_values : FX_AllocN<double>(static_cast<size_t>(ncomps));
    if (!values)
      return;
    for (int i = 0; i < ncomps; ++i)
      values[i] = src[i];
    cmsDoTransform(pTransform->m_hTransform, values, output, 1);
    if (values != inline_values)
      FX_Free(values);
  } else {
    uint8_t input[16];
    // Each value is clamped to 0..1 and scaled with truncation, e.g. 0.5 becomes 127 and 1.2
    // becomes 255. At most 16 channels are filled.
    for (int i = 0; i < ncomps && i < 16; ++i) {
      float v = src[i];
      v = v > 0 ? (v > 1 ? 1 : v) : 0;  // NaN gives 0
      input[i] = static_cast<uint8_t>(static_cast<int>(v * 255));
    }
    cmsDoTransform(pTransform->m_hTransform, input, output, 1);
  }
  switch (pTransform->m_nDstComponents) {
    case 1:
      dst[0] = output[0] / 255.0f;
      break;
    case 3:
      // Three-channel output arrives in reverse order, so output {10, 20, 30} gives dst {30, 20,
      // 10} / 255.
      dst[0] = output[2] / 255.0f;
      dst[1] = output[1] / 255.0f;
      dst[2] = output[0] / 255.0f;
      break;
    case 4:
      for (int i = 0; i < 4; ++i)
        dst[i] = output[i] / 255.0f;
      break;
    default:
      break;
  }
}

void CFX_IccCodec::TranslateScanline(CFX_IccTransform* pTransform, uint8_t* dest, const uint8_t* src,
                                     int pixels) {
  if (!pTransform || !pTransform->m_hTransform || pixels <= 0)
    return;
  // src and dest must be laid out in the record's formats and hold that many pixels.
  cmsDoTransform(pTransform->m_hTransform, src, dest, static_cast<cmsUInt32Number>(pixels));
}

// Uses only the low 8 bits of each ink. g_CmykToSrgbTable is a grid of 9 levels per ink, 9^4
// entries of 3 bytes indexed with strides 729, 81, 9 and 1. The result starts from the nearest
// grid point and adds one linear correction per ink toward the other bracketing level.
void CmykToSrgbBytes(int c, int m, int y, int k, uint8_t& R, uint8_t& G, uint8_t& B) {
  const int inks[4] = {c & 0xFF, m & 0xFF, y & 0xFF, k & 0xFF};
  static const int kStride[4] = {729, 81, 9, 1};
  int near_index = 0;
  int x[4], i[4], j[4];
  for (int n = 0; n < 4; ++n) {
    // x is the ink in 1/256 units, so one grid step is 8192. i rounds x / 8192 to the nearest
    // level 0..8, and j is the other level around x, which also stays within 0..8.
    x[n] = inks[n] * 256;
    i[n] = (x[n] + 4096) >> 13;
    j[n] = x[n] >> 13;
    if (j[n] == i[n])
      j[n]++;
    near_index += i[n] * kStride[n];
  }
  const uint8_t* base = g_CmykToSrgbTable + near_index * 3;
  int sum[3] = {base[0] << 8, base[1] << 8, base[2] << 8};
  for (int n = 0; n < 4; ++n) {
    const uint8_t* other = g_CmykToSrgbTable + (near_index + (j[n] - i[n]) * kStride[n]) * 3;
    // Example: ink 200 gives x 51200, i 6, j 7 and weight -2048. That adds (other - base) * 64 on
    // a base scaled by 256, a quarter step toward level 7, i.e. position 6.25.
    const int weight = (x[n] - 8192 * i[n]) * (i[n] - j[n]);
    for (int ch = 0; ch < 3; ++ch)
      sum[ch] += (base[ch] - other[ch]) * weight / 32;
  }
  uint8_t out[3];
  for (int ch = 0; ch < 3; ++ch) {
    // The sum is in 1/256 units; dropping the fraction and clamping gives the output byte.
    int v = sum[ch] >> 8;
    out[ch] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
  R = out[0];
  G = out[1];
  B = out[2];
}

void CmykToSrgbFloats(float c, float m, float y, float k, float& R, float& G, float& B) {
  // Rounds a 0..1 ink to the nearest byte and clamps it, so for example 0.5 becomes 128.
  auto to_byte = [](float v) {
    int b = static_cast<int>(v * 255 + 0.5f);
    return b < 0 ? 0 : (b > 255 ? 255 : b);
  };
  uint8_t r, g, b;
  CmykToSrgbBytes(to_byte(c), to_byte(m), to_byte(y), to_byte(k), r, g, b);
  R = r / 255.0f;
  G = g / 255.0f;
  B = b / 255.0f;
}

CFX_CodecModule* CFX_CodecRegistry::NewIccModule() {
  return new CFX_IccCodec;
}

CFX_IccCodec* CFX_CodecRegistry::GetIccModule() const {
  return static_cast<CFX_IccCodec*>(m_Modules[FXCODEC_SLOT_ICC]);
}
