// Patterns: tiling patterns and shading patterns (also a shading used directly by "sh"), and the
// bounding box of a mesh shading. Patterns are made, shared and counted by the document's page
// data (CPDF_Document::LoadPattern); this layer parses and bounds them, it does not paint them.
#pragma once

#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcrt/fx_basic.h"

class CPDF_ColorSpace;
class CPDF_Document;
class CPDF_Form;
class CPDF_Function;

#define PATTERN_TILING 1
#define PATTERN_SHADING 2

class CPDF_Pattern : public CFX_Object {
 public:
  virtual ~CPDF_Pattern();

  CPDF_Object* m_pPatternObj;
  int m_PatternType;
  CFX_Matrix m_Pattern2Form;
  CFX_Matrix m_ParentMatrix;
  CPDF_Document* m_pDocument;

 protected:
  CPDF_Pattern(CPDF_Document* pDoc, CPDF_Object* pPatternObj, int type, const CFX_Matrix* pParentMatrix);
};

class CPDF_TilingPattern final : public CPDF_Pattern {
 public:
  CPDF_TilingPattern(CPDF_Document* pDoc, CPDF_Object* pPatternObj, const CFX_Matrix* pParentMatrix);
  ~CPDF_TilingPattern() override;

  FX_BOOL m_bColored;
  // Nothing in this layer fills it; destroyed with the pattern when set.
  CPDF_Form* m_pForm;
};

class CPDF_ShadingPattern final : public CPDF_Pattern {
 public:
  CPDF_ShadingPattern(CPDF_Document* pDoc, CPDF_Object* pPatternObj, FX_BOOL bShading,
                      const CFX_Matrix* pParentMatrix);
  ~CPDF_ShadingPattern() override;

  // Reads the shading's functions, colour space and type; an already loaded pattern succeeds.
  FX_BOOL Load();
  void Clear();

  CPDF_Object* m_pShadingObj;
  FX_BOOL m_bShadingObj;
  int m_ShadingType;
  CPDF_ColorSpace* m_pCS;
  CPDF_Function* m_pFunctions[4];
  int m_nFuncs;
};

// The box of a mesh shading's points (types 4 to 7) transformed by the matrix; an empty
// rectangle when the mesh cannot be read.
CFX_FloatRect GetShadingBBox(CPDF_Stream* pStream, int type, const CFX_Matrix* pMatrix, CPDF_Function** pFuncs,
                             int nFuncs, CPDF_ColorSpace* pCS);
