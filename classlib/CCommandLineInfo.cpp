/*
 * Sorts command-line arguments, given one per ParseParam call, into a shell command, flags and up
 * to four names. A flag sets the command or turns the splash off. Plain arguments fill the file
 * name first and then, after pt, the printer, driver and port names. The last argument turns a
 * FileNew start that has a file name into FileOpen.
 */
#include "classlib/CCommandLineInfo.h"

CCommandLineInfo::CCommandLineInfo() = default;
CCommandLineInfo::~CCommandLineInfo() = default;

void CCommandLineInfo::ParseParam(LPCWSTR pszParam, BOOL bFlag, BOOL bLast) {
  if (bFlag) {
    ParseParamFlag(pszParam);
  } else {
    ParseParamNotFlag(pszParam);
  }
  ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(LPCWSTR pszParam) {
  CString flag(pszParam);
  // Unrecognised flags are ignored, and a later command flag replaces an earlier one.
  if (flag.CompareNoCase(L"pt") == 0) {
    m_nShellCommand = FilePrintTo;
  } else if (flag.CompareNoCase(L"p") == 0) {
    m_nShellCommand = FilePrint;
  } else if (flag.CompareNoCase(L"Register") == 0 || flag.CompareNoCase(L"Regserver") == 0) {
    m_nShellCommand = AppRegister;
  } else if (flag.CompareNoCase(L"Unregister") == 0 || flag.CompareNoCase(L"Unregserver") == 0) {
    m_nShellCommand = AppUnregister;
  } else if (flag.CompareNoCase(L"dde") == 0) {
    m_nShellCommand = FileDDE;
  } else if (flag.CompareNoCase(L"Embedding") == 0) {
    m_bRunEmbedded = TRUE;
    m_bShowSplash = FALSE;
  } else if (flag.CompareNoCase(L"Automation") == 0) {
    m_bRunAutomated = TRUE;
    m_bShowSplash = FALSE;
  } else if (flag.CompareNoCase(L"nologo") == 0) {
    m_bShowSplash = FALSE;
  }
}

void CCommandLineInfo::ParseParamNotFlag(LPCWSTR pszParam) {
  if (m_strFileName.IsEmpty()) {
    m_strFileName = pszParam;
  } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) {
    m_strPrinterName = pszParam;
  } else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty()) {
    m_strDriverName = pszParam;
  } else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty()) {
    m_strPortName = pszParam;
  }
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
  if (bLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
}
