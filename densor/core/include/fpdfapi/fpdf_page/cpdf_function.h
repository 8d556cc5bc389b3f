// PDF functions: sampled (type 0), exponential (2), stitching (3) and PostScript calculator (4).
//
// A function is loaded once from its dictionary or stream and then called many times: inputs are
// clipped to "Domain", results to "Range" when present. Functions belong to whoever loaded them
// (a colour space, a shading pattern, a transfer-function table); a stitching function owns its
// subfunctions and a calculator program its sub-procedures.
#pragma once

#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcrt/fx_basic.h"

class CPDF_StreamAccessor;

class CPDF_Function : public CFX_Object {
 public:
  // Null for anything but a dictionary or stream of a known "FunctionType", or when it does not
  // initialise.
  static CPDF_Function* Load(CPDF_Object* pFuncObj);

  virtual ~CPDF_Function();

  // nInputs must equal CountInputs(); results receive CountOutputs() values.
  FX_BOOL Call(const FX_FLOAT* inputs, int nInputs, FX_FLOAT* results, int& nResults) const;
  int CountInputs() const { return m_nInputs; }
  int CountOutputs() const { return m_nOutputs; }

 protected:
  CPDF_Function();
  FX_BOOL Init(CPDF_Object* pObj, int depth);
  virtual FX_BOOL InitFunc(CPDF_Object* pObj, int depth) = 0;
  virtual FX_BOOL CallFunc(const FX_FLOAT* inputs, FX_FLOAT* results) const = 0;

  // Loads below a stitching function; depth counts the stitching levels above.
  static CPDF_Function* LoadNested(CPDF_Object* pFuncObj, int depth);

  int m_nInputs;
  int m_nOutputs;
  FX_FLOAT* m_pDomains;
  FX_FLOAT* m_pRanges;
};

class CPDF_SampledFunc final : public CPDF_Function {
 public:
  CPDF_SampledFunc();
  ~CPDF_SampledFunc() override;

 private:
  struct SampleEncodeInfo {
    FX_FLOAT encode_max;
    FX_FLOAT encode_min;
    int sizes;
  };
  struct SampleDecodeInfo {
    FX_FLOAT decode_max;
    FX_FLOAT decode_min;
  };
  FX_BOOL InitFunc(CPDF_Object* pObj, int depth) override;
  FX_BOOL CallFunc(const FX_FLOAT* inputs, FX_FLOAT* results) const override;
  FX_DWORD SampleAt(FX_UINT64 bitpos) const;

  SampleEncodeInfo* m_pEncodeInfo;
  SampleDecodeInfo* m_pDecodeInfo;
  FX_DWORD m_nBitsPerSample;
  FX_DWORD m_SampleMax;
  CPDF_StreamAccessor* m_pSampleStream;
};

class CPDF_ExpIntFunc final : public CPDF_Function {
 public:
  CPDF_ExpIntFunc();
  ~CPDF_ExpIntFunc() override;

 private:
  FX_BOOL InitFunc(CPDF_Object* pObj, int depth) override;
  FX_BOOL CallFunc(const FX_FLOAT* inputs, FX_FLOAT* results) const override;

  FX_FLOAT m_Exponent;
  FX_FLOAT* m_pBeginValues;
  FX_FLOAT* m_pEndValues;
  int m_nOrigOutputs;
};

class CPDF_StitchFunc final : public CPDF_Function {
 public:
  CPDF_StitchFunc();
  ~CPDF_StitchFunc() override;

 private:
  FX_BOOL InitFunc(CPDF_Object* pObj, int depth) override;
  FX_BOOL CallFunc(const FX_FLOAT* inputs, FX_FLOAT* results) const override;

  int m_nSubs;
  CPDF_Function** m_pSubFunctions;
  FX_FLOAT* m_pBounds;
  FX_FLOAT* m_pEncode;
};

// Operator codes of a calculator program; 42 and 43 mark a sub-procedure and a constant.
enum PDF_PSOP {
  PSOP_ADD, PSOP_SUB, PSOP_MUL, PSOP_DIV, PSOP_IDIV, PSOP_MOD, PSOP_NEG, PSOP_ABS, PSOP_CEILING,
  PSOP_FLOOR, PSOP_ROUND, PSOP_TRUNCATE, PSOP_SQRT, PSOP_SIN, PSOP_COS, PSOP_ATAN, PSOP_EXP,
  PSOP_LN, PSOP_LOG, PSOP_CVI, PSOP_CVR, PSOP_EQ, PSOP_NE, PSOP_GT, PSOP_GE, PSOP_LT, PSOP_LE,
  PSOP_AND, PSOP_OR, PSOP_XOR, PSOP_NOT, PSOP_BITSHIFT, PSOP_TRUE, PSOP_FALSE, PSOP_IF,
  PSOP_IFELSE, PSOP_POP, PSOP_EXCH, PSOP_DUP, PSOP_COPY, PSOP_INDEX, PSOP_ROLL, PSOP_PROC,
  PSOP_CONST
};

class CPDF_PSEngine;
class CPDF_SimpleParser;

// One procedure of a calculator program: operator codes, each procedure or constant entry
// followed by its owned payload.
class CPDF_PSProc : public CFX_Object {
 public:
  CPDF_PSProc() = default;
  ~CPDF_PSProc();
  FX_NONCOPYABLE(CPDF_PSProc);

  FX_BOOL Parse(CPDF_SimpleParser& parser, int depth);
  FX_BOOL Execute(CPDF_PSEngine* pEngine, int depth) const;

 private:
  struct Entry {
    int op;
    CPDF_PSProc* proc;
    FX_FLOAT value;
  };
  CFX_ArrayTemplate<Entry> m_Entries;
};

// The calculator's operand stack.
class CPDF_PSEngine {
 public:
  static const int kStackSize = 100;
  CPDF_PSEngine() : m_StackCount(0) {}
  void Reset() { m_StackCount = 0; }
  void Push(FX_FLOAT value);
  FX_FLOAT Pop();
  int GetStackSize() const { return m_StackCount; }
  FX_BOOL DoOperator(int op);

 private:
  FX_FLOAT m_Stack[kStackSize];
  int m_StackCount;
};

class CPDF_PSFunc final : public CPDF_Function {
 public:
  CPDF_PSFunc();
  ~CPDF_PSFunc() override;

 private:
  FX_BOOL InitFunc(CPDF_Object* pObj, int depth) override;
  FX_BOOL CallFunc(const FX_FLOAT* inputs, FX_FLOAT* results) const override;

  CPDF_PSProc m_Program;
};
