// The binary interface of the image-processing module "improc.api", as Densor calls it.
//
// The module is a shared library whose functions are bound by ordinal under Windows (by the
// export names below natively, where shared objects have no ordinals). Every function uses the
// standard Windows calling convention: the callee removes its arguments. Handles are opaque
// pointer-sized values (32 bits in the 32-bit build); 0 is never a valid handle. "status" is an
// int out-parameter the module may write; callers need not read it.
//
// Call order for one image: context (1), encoder (3); then either default parameters (5) set and
// applied (7), or a profile applied (9); the image (10); encode (13); layers (14, 15), their parts
// (17, 18), each part's record (19) and bytes (20, 21, given back with 22); then the encoder (4)
// and the context (2) are released. Layer, part and data handles live until the encoder goes.
#pragma once

#include <stdint.h>

#ifdef _WIN32
#define IMPROC_CALL __stdcall
#else
#define IMPROC_CALL
#endif

typedef uintptr_t ImprocHandle;

// Direct encoding parameters, filled with defaults by ordinal 5 before the caller sets fields.
struct ImprocParams {
  int32_t m_Mode;            // 2: the module picks picture or bitonal coding itself
  int32_t m_Quality;         // 1..100, picture quality; ordinal 5 sets the module's default
  int32_t m_ColorMode;       // 2: colour or grey as the image is
  int32_t m_FgSubsample;     // foreground subsampling of a split page
  int32_t m_BgSubsample;     // background subsampling of a split page
  int32_t m_Reserved[3];     // 0
  float m_NoiseThreshold;    // share of the page below which foreground specks count as noise
};
static_assert(sizeof(ImprocParams) == 9 * 4, "nine 32-bit fields");

// Result types of a part: index into the caller's filter table.
enum ImprocResultType {
  IMPROC_RESULT_ERROR = 0,
  IMPROC_RESULT_DCT = 1,
  IMPROC_RESULT_JBIG2 = 2,
  IMPROC_RESULT_CCITT = 3,
  IMPROC_RESULT_JPX = 4,
};

// One part of a layer, filled by ordinal 19.
struct ImprocPartInfo {
  ImprocHandle m_Data;       // the coded bytes (ordinals 20 to 22)
  int32_t m_Left;            // place of the part in its layer, in pixels
  int32_t m_Top;
  int32_t m_XResolution;     // dots per inch the part was coded at
  int32_t m_YResolution;
  int32_t m_Width;
  int32_t m_Height;
  int32_t m_ResultType;      // ImprocResultType
  int32_t m_Components;      // 1 grey or bitonal, 3 colour
  int32_t m_BitsPerComponent;
  int32_t m_Reserved[3];
  ImprocHandle m_MaskPart;   // part that masks this one, or 0
  ImprocHandle m_Globals;    // shared symbol data (JBIG2), or 0
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ImprocPartInfo) == 15 * 4, "fifteen 32-bit fields");
#endif

// Ordinal, export name, type.
typedef ImprocHandle(IMPROC_CALL* ImprocCreateContextProc)(int reserved);
typedef int(IMPROC_CALL* ImprocReleaseContextProc)(ImprocHandle context);
typedef ImprocHandle(IMPROC_CALL* ImprocCreateEncoderProc)(int* status);
typedef int(IMPROC_CALL* ImprocReleaseEncoderProc)(ImprocHandle encoder);
typedef void(IMPROC_CALL* ImprocDefaultParamsProc)(ImprocParams* params);
typedef int(IMPROC_CALL* ImprocSetParamsProc)(ImprocHandle encoder, const ImprocParams* params);
// profile: zero-terminated UTF-16 XML text.
typedef int(IMPROC_CALL* ImprocSetProfileProc)(ImprocHandle encoder, const char16_t* profile);
// pixels: 24-bit rows top to bottom, bytes blue, green, red; stride bytes apart.
typedef int(IMPROC_CALL* ImprocSetImageProc)(ImprocHandle encoder, const uint8_t* pixels, int stride, int format,
                                              int width, int height, int dpi);
typedef int(IMPROC_CALL* ImprocEncodeProc)(ImprocHandle encoder);
typedef int(IMPROC_CALL* ImprocLayerCountProc)(ImprocHandle encoder, int* status);
typedef ImprocHandle(IMPROC_CALL* ImprocGetLayerProc)(ImprocHandle encoder, int index, int* status);
typedef int(IMPROC_CALL* ImprocPartCountProc)(ImprocHandle layer, int* status);
typedef ImprocHandle(IMPROC_CALL* ImprocGetPartProc)(ImprocHandle layer, int index, int* status);
typedef int(IMPROC_CALL* ImprocGetPartInfoProc)(ImprocHandle part, ImprocPartInfo* info);
typedef uint32_t(IMPROC_CALL* ImprocDataSizeProc)(ImprocHandle data, int* status);
typedef const uint8_t*(IMPROC_CALL* ImprocLockDataProc)(ImprocHandle data, int* status);
typedef int(IMPROC_CALL* ImprocFreeDataProc)(const uint8_t* bytes);

// X(ordinal, export name, type): every function a caller binds.
#define IMPROC_FUNCTIONS(X)                               \
  X(1, ImprocCreateContext, ImprocCreateContextProc)      \
  X(2, ImprocReleaseContext, ImprocReleaseContextProc)    \
  X(3, ImprocCreateEncoder, ImprocCreateEncoderProc)      \
  X(4, ImprocReleaseEncoder, ImprocReleaseEncoderProc)    \
  X(5, ImprocDefaultParams, ImprocDefaultParamsProc)      \
  X(7, ImprocSetParams, ImprocSetParamsProc)              \
  X(9, ImprocSetProfile, ImprocSetProfileProc)            \
  X(10, ImprocSetImage, ImprocSetImageProc)               \
  X(13, ImprocEncode, ImprocEncodeProc)                   \
  X(14, ImprocLayerCount, ImprocLayerCountProc)           \
  X(15, ImprocGetLayer, ImprocGetLayerProc)               \
  X(17, ImprocPartCount, ImprocPartCountProc)             \
  X(18, ImprocGetPart, ImprocGetPartProc)                 \
  X(19, ImprocGetPartInfo, ImprocGetPartInfoProc)         \
  X(20, ImprocDataSize, ImprocDataSizeProc)               \
  X(21, ImprocLockData, ImprocLockDataProc)               \
  X(22, ImprocFreeData, ImprocFreeDataProc)
