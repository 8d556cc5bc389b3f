// CWinApp: the application object. Exactly one exists per process, built as a static object before
// the entry point; AfxGetApp() reaches it. The entry point (AfxWinMain) sets its handles and name,
// runs InitInstance and then the message loop (Run), or ExitInstance at once when InitInstance
// fails. It keeps the document templates (through its document manager), the recent-file list and
// the registry profile under HKEY_CURRENT_USER\Software\<registry key>\<profile name>.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CWinThread.h"

class CCommandLineInfo;
class CDocManager;
class CRecentFileList;

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)

 public:
  explicit CWinApp(LPCWSTR lpszAppName = nullptr);
  ~CWinApp() override;

  HINSTANCE m_hInstance = nullptr;
  LPWSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  LPCWSTR m_pszAppName = nullptr;      // the title (string 57344) unless the constructor named it
  LPCWSTR m_pszExeName = nullptr;      // executable name without folder and extension
  LPCWSTR m_pszRegistryKey = nullptr;  // set by SetRegistryKey
  LPCWSTR m_pszProfileName = nullptr;  // the application name once a registry key is set
  LPCWSTR m_pszAppID = nullptr;
  DWORD m_dwRestartManagerSupportFlags = 0;
  CRecentFileList* m_pRecentFileList = nullptr;
  CDocManager* m_pDocManager = nullptr;
  HGLOBAL m_hDevMode = nullptr;   // printer settings of the application, or null
  HGLOBAL m_hDevNames = nullptr;

  // Called by the entry point before InitInstance.
  void SetCurrentHandles(HINSTANCE hInstance, LPWSTR lpCmdLine, int nCmdShow);
  virtual BOOL InitApplication();
  BOOL InitInstance() override;
  int ExitInstance() override;
  int Run() override;

  void SetRegistryKey(LPCWSTR lpszRegistryKey);
  void SetRegistryKey(UINT nIDRegistryKey);
  void SetAppID(LPCWSTR lpszAppID);

  // Registry profile. A null entry in WriteProfileString deletes the section, a null value the entry.
  HKEY GetAppRegistryKey();
  HKEY GetSectionKey(LPCWSTR lpszSection);
  UINT GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault);
  CString GetProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault = nullptr);
  BOOL WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue);
  BOOL WriteProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue);
  BOOL GetProfileBinary(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);  // delete[] *ppData
  BOOL WriteProfileBinary(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPBYTE pData, UINT nBytes);
  void LoadStdProfileSettings(UINT nMaxMRU = 4);
  void SaveStdProfileSettings();

  // Documents.
  void AddDocTemplate(CDocTemplate* pTemplate);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  CDocument* OpenDocumentFile(LPCWSTR lpszFileName) { return OpenDocumentFile(lpszFileName, TRUE); }
  virtual CDocument* OpenDocumentFile(LPCWSTR lpszFileName, BOOL bAddToMRU);
  virtual void AddToRecentFileList(LPCWSTR lpszPathName);
  BOOL SaveAllModified();
  void CloseAllDocuments(BOOL bEndSession);
  int GetOpenDocumentCount();

  // Command line and shell.
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
  void EnableShellOpen();
  void RegisterShellFileTypes(BOOL bCompat = FALSE);
  void UnregisterShellFileTypes();

  virtual int DoMessageBox(LPCWSTR lpszPrompt, UINT nType, UINT nIDPrompt);

  // Makes the two global blocks the application's printer (the application owns them from now
  // on); with bFreeOld the blocks held before are freed.
  void SelectPrinter(HANDLE hDevNames, HANDLE hDevMode, BOOL bFreeOld = TRUE);

  // Standard commands (map them in the application's message map).
  afx_msg void OnFileNew();
  afx_msg void OnFileOpen();
  afx_msg BOOL OnOpenRecentFile(UINT nID);
  afx_msg void OnAppExit();

  DECLARE_MESSAGE_MAP()

 private:
  CString m_strAppName, m_strExeName, m_strRegistryKey, m_strProfileName, m_strAppID;
  bool m_bShellOpenEnabled = false;
};
