// Page objects: what a page's content becomes. Each object carries the graphics state it was
// painted with (CPDF_ObjectStates), its marked-content entries and its bounding box in the
// holder's user space; the kinds add their payload and geometry.
#pragma once

#include "fpdfapi/fpdf_page/cpdf_states.h"

class CPDF_Form;
class CPDF_Image;
class CPDF_ShadingPattern;

#define PDFPAGE_TEXT 1
#define PDFPAGE_PATH 2
#define PDFPAGE_IMAGE 3
#define PDFPAGE_SHADING 4
#define PDFPAGE_FORM 5

class CPDF_PageObject : public CPDF_ObjectStates, public CFX_Object {
 public:
  // A new empty object of the type (1 to 5), else null.
  static CPDF_PageObject* Create(int type);

  virtual void Transform(const CFX_Matrix& matrix) = 0;
  // Kind-specific payload only.
  virtual void CopyData(const CPDF_PageObject* pSrc) = 0;
  // Releases the content mark and the five states.
  virtual ~CPDF_PageObject();

  // Same type only: the payload, the shared states and the box (not the content mark).
  void Copy(const CPDF_PageObject* pSrc);
  // The box, through the matrix when one is given, widened to integers.
  CFX_IntRect GetBBox(const CFX_Matrix* pMatrix) const;
  CFX_FloatRect GetRect() const { return CFX_FloatRect(m_Left, m_Bottom, m_Right, m_Top); }

  int m_Type;
  // The parse of its holder's content that made the object (m_ContentGen of the holder then) and
  // its place among the objects that parse made; copies carry them.
  FX_DWORD m_ContentGen = 0;
  int m_ContentIndex = -1;
  FX_FLOAT m_Left;
  FX_FLOAT m_Right;
  FX_FLOAT m_Top;
  FX_FLOAT m_Bottom;
  CPDF_ContentMark m_ContentMark;

 protected:
  explicit CPDF_PageObject(int type);
  void SetBox(const CFX_FloatRect& rect);
};

struct CPDF_TextObjectItem {
  FX_DWORD m_CharCode;
  FX_FLOAT m_OriginX;
  FX_FLOAT m_OriginY;
};

// Marks a kerning adjustment inside a text object's codes.
#define PDF_KERNING_MARKER 0xFFFFFFFFu

class CPDF_TextObject final : public CPDF_PageObject {
 public:
  CPDF_TextObject();
  ~CPDF_TextObject() override;

  void Transform(const CFX_Matrix& matrix) override;
  void CopyData(const CPDF_PageObject* pSrc) override;

  // Codes of each string through the text state's font, a kerning marker between strings.
  void SetSegments(const CFX_ByteString* pStrs, const FX_FLOAT* pKerning, int nSegs);
  // Positions and box from the font; advances in text space (either may be null).
  void CalcPositionData(FX_FLOAT* pTextAdvanceX, FX_FLOAT* pTextAdvanceY, FX_FLOAT horz_scale, int level = 0);
  void GetItemInfo(int index, CPDF_TextObjectItem* pInfo) const;
  int CountItems() const { return m_nChars; }
  FX_DWORD GetCharCode(int index) const { return m_nChars == 1 ? m_SingleCode : m_pCharCodes[index]; }
  FX_FLOAT GetPosX() const { return m_PosX; }
  FX_FLOAT GetPosY() const { return m_PosY; }
  // The text matrix as the text state holds it, with the position as e and f.
  CFX_Matrix GetTextMatrix() const;
  void SetPosition(FX_FLOAT x, FX_FLOAT y) {
    m_PosX = x;
    m_PosY = y;
  }
  const FX_FLOAT* GetCharPositions() const { return m_pCharPos; }

  // Where content drew the object, in double precision and in the space it was drawn in: the CTM
  // (a b c d e f), and the text matrix there (a b c d with the horizontal scaling, and the place of
  // the first glyph as e f); and the steps that placed it, where they can be taken again. Written
  // back so, the text lands where other readers placed it, to the last bit; the single-precision
  // values in page space do not.
  struct Placement {
    double ctm[6];
    double tm[6];
    // The chain it was placed along (null where rise, horizontal scaling or vertical writing take
    // part), how many of the chain's moves came before it, and its number along the chain.
    std::shared_ptr<const CPDF_TextChain> chain;
    size_t moves = 0;
    int index = 0;
    bool atLineStart = false;  // drawn at the line's start where the last step put it
    bool continues = false;    // drawn where the object numbered before it ended, nothing moved since
    // How far the object was moved since, in page space, by moves that only carried it along: it
    // is placed by the same steps from a text matrix moved by as much, so that readers add up the
    // numbers along a line as they did and draw what a move pushed down as they drew it.
    double offset[2] = {0, 0};
  };
  // Records the placement for the object as it now stands.
  void SetPlacement(const Placement& placement);
  // The placement while the object stands and advances as it did when it was recorded (the same
  // place, matrices, render mode, font, size and spacing, and codes), else null.
  const Placement* GetPlacement() const;

 private:
  // What a placement is recorded against.
  struct Placed {
    FX_FLOAT values[14];  // position, text matrix, stroke CTM, render mode, size, spacing
    const CPDF_Font* font;
    bool operator==(const Placed& other) const;
  };
  void FreeArrays();
  Placed PlacedNow() const;

  FX_FLOAT m_PosX;
  FX_FLOAT m_PosY;
  bool m_bPlaced;
  Placement m_Placement;
  Placed m_Placed;
  int m_nChars;
  FX_DWORD* m_pCharCodes;  // null when m_nChars is at most 1
  FX_DWORD m_SingleCode;
  FX_FLOAT* m_pCharPos;
};

#define FXFILL_NONE 0
#define FXFILL_ALTERNATE 1
#define FXFILL_WINDING 2

class CPDF_PathObject final : public CPDF_PageObject {
 public:
  CPDF_PathObject();
  ~CPDF_PathObject() override;

  void Transform(const CFX_Matrix& matrix) override;
  void CopyData(const CPDF_PageObject* pSrc) override;
  void CalcBoundingBox();

  // The matrix content drew the path under, in double precision (a b c d e f), while m_Matrix is
  // still that matrix or that matrix moved along by Transform, else null. Written back so, a thin
  // rule fills the pixel rows it filled; the single-precision product does not.
  void SetDrawnMatrix(const double* matrix);
  const double* GetDrawnMatrix() const;

  CPDF_Path m_Path;
  int m_FillType;
  FX_BOOL m_bStroke;
  CFX_Matrix m_Matrix;

 private:
  bool m_bDrawn = false;
  double m_DrawnMatrix[6] = {1, 0, 0, 1, 0, 0};
  CFX_Matrix m_DrawnAs;  // m_Matrix when the drawn matrix was last set or moved
};

class CPDF_ImageObject final : public CPDF_PageObject {
 public:
  CPDF_ImageObject();
  // Gives up the image: destroyed when inline or direct, else a use back to the image cache.
  ~CPDF_ImageObject() override;

  void Transform(const CFX_Matrix& matrix) override;
  void CopyData(const CPDF_PageObject* pSrc) override;
  void CalcBoundingBox();

  CPDF_Image* m_pImage;
  CFX_Matrix m_Matrix;

 private:
  void ReleaseImage();
};

class CPDF_ShadingObject final : public CPDF_PageObject {
 public:
  CPDF_ShadingObject();
  // One use of the pattern back to the document's cache.
  ~CPDF_ShadingObject() override;

  void Transform(const CFX_Matrix& matrix) override;
  void CopyData(const CPDF_PageObject* pSrc) override;

  CPDF_ShadingPattern* m_pShading;
  CFX_Matrix m_Matrix;

 private:
  void ReleasePattern();
};

class CPDF_FormObject final : public CPDF_PageObject {
 public:
  CPDF_FormObject();
  ~CPDF_FormObject() override;

  void Transform(const CFX_Matrix& matrix) override;
  void CopyData(const CPDF_PageObject* pSrc) override;
  void CalcBoundingBox();

  CPDF_Form* m_pForm;
  CFX_Matrix m_FormMatrix;
};
