// The parsed command line. ParseParam is called once per argument (flags without their leading
// "-" or "/"); the shell command says what ProcessShellCommand does with it.
#pragma once
#include "classlib/CObject.h"
#include "classlib/CString.h"

class CCommandLineInfo : public CObject {
 public:
  CCommandLineInfo();
  ~CCommandLineInfo() override;

  // Flags (compared without regard to case): "p" print, "pt" print to (followed by printer, driver
  // and port), "dde", "Register" or "Regserver", "Unregister" or "Unregserver", "Embedding",
  // "Automation", "nologo". The first argument that is not a flag is the file name.
  virtual void ParseParam(LPCWSTR pszParam, BOOL bFlag, BOOL bLast);

  enum {
    FileNew,
    FileOpen,
    FilePrint,
    FilePrintTo,
    FileDDE,
    AppRegister,
    AppUnregister,
    FileNothing = -1
  } m_nShellCommand = FileNew;

  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;

 private:
  void ParseParamFlag(LPCWSTR pszParam);
  void ParseParamNotFlag(LPCWSTR pszParam);
  void ParseLast(BOOL bLast);
};
