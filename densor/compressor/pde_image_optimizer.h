// The image optimiser of the compression pipeline: every image XObject drawn on a page, directly or
// inside forms, is decoded, downsampled when it is finer than the screen needs, and re-encoded by
// the image-processing module "improc.api"; the stream is rewritten only with data that was
// written and is smaller than what it held. It also turns LZW images into Flate images for the
// stream pass.
#pragma once

#include <stdint.h>

#include <set>

#include "fxcrt/fx_basic.h"
#include "fxcrt/fx_coordinates.h"
#include "pde_improc_module.h"

class CFX_Bitmap;
class CFX_BitmapSource;
class CPDF_BitmapSource;
class CPDF_Dictionary;
class CPDF_Document;
class CPDF_FormObject;
class CPDF_ImageObject;
class CPDF_Page;
class CPDF_Stream;

// Where an image object is drawn: the innermost form holding it (null on the page itself) and
// the matrix from that holder's space to the page's.
struct CPDE_ImagePlacement {
  CPDF_ImageObject* m_pImageObj;
  CPDF_FormObject* m_pForm;
  CFX_Matrix m_ToPage;
};

// One row of the resolution table: dots per inch, and the foreground and background
// subsampling handed to the module with the direct parameters.
struct CPDE_ResolutionRow {
  int m_Dpi;
  int m_A;
  int m_B;
};
extern const CPDE_ResolutionRow kPDE_ResolutionTable[7];
// The row whose dpi is nearest (the lower one on a tie).
const CPDE_ResolutionRow& PDE_NearestResolutionRow(int dpi);

// Result type of a part -> "Filter" name.
extern const char* const ImprocResultFilterTable[5];

// Images of a stream below this many bytes are not worth a trip through the module.
const FX_DWORD kPDE_MinImageLength = 25600;

class CPDE_ImageOptimizer {
 public:
  // Loads the image module from the process-wide image module path; a module that is missing,
  // lies outside this library's folder or lacks a function leaves the optimiser without one,
  // and OptimizePage then changes nothing.
  CPDE_ImageOptimizer();
  virtual ~CPDE_ImageOptimizer();
  CPDE_ImageOptimizer(const CPDE_ImageOptimizer&) = delete;
  CPDE_ImageOptimizer& operator=(const CPDE_ImageOptimizer&) = delete;

  bool IsModuleLoaded() const { return m_Module.IsLoaded(); }
  // Set by the first image replaced; never cleared during the run.
  int IsModified() const { return m_bModified; }

  // The page is loaded and its content parsed. Each image stream is tried once per optimiser,
  // on the first page object that draws it.
  void OptimizePage(CPDF_Document* pDoc, CPDF_Page* pPage);

  // LZW image data re-encoded with Flate in the image's own colour space, kept when it is not
  // longer than "Length".
  static void RecompressFlateImage(CPDF_Document* pDoc, CPDF_Stream* pStream);

 private:
  // A colour-key image's key turned into a soft mask, waiting for the layer that replaces the
  // image.
  struct PendingMask {
    CPDF_Stream* m_pStream = nullptr;
    FX_DWORD m_Size = 0;
  };

  bool OptimizeColorImage(CPDF_Page* pPage, const CPDE_ImagePlacement& place);
  bool OptimizeBitonalImage(CPDF_Page* pPage, const CPDE_ImagePlacement& place);
  bool OptimizeImage(CPDF_Page* pPage, const CPDE_ImagePlacement& place, bool bBitonal);
  bool EncodeImage(CPDF_Page* pPage, CFX_Bitmap* pBitmap, const CPDE_ImagePlacement& place, uint64_t refLength);
  bool ReplaceImageWithLayers(CPDF_Page* pPage, CPDF_ImageObject* pImageObj, ImprocHandle layer,
                              uint64_t refLength);
  FX_DWORD DataSize(ImprocHandle data);

  CPDE_ImprocModule m_Module;
  int m_bModified;
  std::set<const CPDF_Stream*> m_Tried;
  CPDF_Document* m_pDocument;
  PendingMask m_PendingMask;
};

// An image's decoded sources: its samples and its mask, as the image loader gives them.
class CPDE_ImageSources {
 public:
  CPDE_ImageSources() = default;
  ~CPDE_ImageSources();
  CPDE_ImageSources(const CPDE_ImageSources&) = delete;
  CPDE_ImageSources& operator=(const CPDE_ImageSources&) = delete;

  // False when the image has no samples to decode.
  bool Load(CPDF_ImageObject* pImageObj, CPDF_Dictionary* pPageResources);
  const CFX_BitmapSource* GetSource() const;
  // No mask to merge and no stencil to invert: the samples are the bitmap as they come.
  bool IsPlain() const;
  // The bitmap LoadImageBitmap describes, or null.
  CFX_Bitmap* ToBitmap() const;

 private:
  CPDF_BitmapSource* m_pSource = nullptr;
  CPDF_BitmapSource* m_pMask = nullptr;
  FX_DWORD m_Matte = 0xFFFFFFFF;
  const CPDF_Dictionary* m_pImageDict = nullptr;
};

// The image's bitmap with its mask multiplied into the alpha, or null. Samples pre-multiplied with
// the matte colour of a soft mask of the image's size are taken out of it; readers take a matte
// on a mask of any other size as absent, and so does this.
CFX_Bitmap* LoadImageBitmap(CPDF_ImageObject* pImageObj, CPDF_Dictionary* pPageResources);
// Pixels per inch of the bitmap over the image's box on the page. False when the box is empty.
bool GetImageResolution(const CPDE_ImagePlacement& place, const CFX_BitmapSource* pBitmap, FX_FLOAT* pHorz,
                        FX_FLOAT* pVert);
bool IsGrayPaletteBitmap(const CFX_Bitmap* pBitmap);
void WriteLayerImageDictionary(CPDF_Dictionary* pDict, const ImprocPartInfo& info, const char* filter);
