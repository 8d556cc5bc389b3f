// CPDF_SimpleParser: splits a small PDF text held in memory (a default appearance, a content
// fragment, a CMap or function text) into words without building objects. It does not own the
// data. Its main use is finding an operator and stepping back to its operands, for example the
// font name and size in front of "Tf".
#pragma once

#include "fxcrt/fx_basic.h"

// Word types of CPDF_SimpleParser::ScanWord.
#define PDFWORD_EOF 0
#define PDFWORD_NUMBER 1
#define PDFWORD_TEXT 2
#define PDFWORD_DELIMITER 3
#define PDFWORD_NAME 4

class CPDF_SimpleParser {
 public:
  CPDF_SimpleParser(FX_LPCBYTE pData, FX_DWORD dwSize) : m_pData(pData), m_dwSize(dwSize), m_dwCurPos(0) {}
  explicit CPDF_SimpleParser(const CFX_ByteStringView& str)
      : m_pData(str.raw_str()), m_dwSize(static_cast<FX_DWORD>(str.GetLength())), m_dwCurPos(0) {}

  // The next word: its start, size and PDFWORD_* type (size 0 and PDFWORD_EOF at the end).
  void ScanWord(FX_LPCBYTE& pStart, FX_DWORD& dwSize, int& type);
  // The next word as a view of the data (empty at the end); a hexadecimal or literal string
  // comes back whole with its brackets.
  CFX_ByteStringView GetWord();
  // Finds the first word equal to tag that has at least nParams words before it, and moves to
  // the first of those nParams words. False (at the end of the data) when there is none.
  FX_BOOL FindTagParam(const CFX_ByteStringView& tag, int nParams);

  FX_DWORD GetPos() const { return m_dwCurPos; }
  void SetPos(FX_DWORD pos) { m_dwCurPos = pos > m_dwSize ? m_dwSize : pos; }

 private:
  FX_LPCBYTE m_pData;
  FX_DWORD m_dwSize;
  FX_DWORD m_dwCurPos;
};
