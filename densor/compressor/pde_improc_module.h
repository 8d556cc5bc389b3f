// The image-processing module "improc.api", loaded for one image pass.
//
// It is loaded only from an absolute path whose folder is this library's own folder, and only
// when every function the optimiser calls can be bound through the loaded handle; otherwise
// nothing stays loaded and the image pass leaves the images as they are.
#pragma once

#include "fxcrt/fx_basic.h"
#include "improc_api.h"

class CPDE_ImprocModule {
 public:
  CPDE_ImprocModule();
  ~CPDE_ImprocModule();
  CPDE_ImprocModule(const CPDE_ImprocModule&) = delete;
  CPDE_ImprocModule& operator=(const CPDE_ImprocModule&) = delete;

  // Unloads what was loaded, then loads path. True when the module is usable.
  bool Load(const CFX_WideString& path);
  void Unload();
  bool IsLoaded() const { return m_hModule != nullptr; }

#define PDE_IMPROC_FIELD(ordinal, name, type) type name = nullptr;
  IMPROC_FUNCTIONS(PDE_IMPROC_FIELD)
#undef PDE_IMPROC_FIELD

 private:
  void* m_hModule;
};

// Platform side (pde_improc_module_win.cpp, pde_improc_module_posix.cpp).
// Loads the file when path is absolute and lies in this library's own folder; null otherwise.
void* PDE_LoadOwnFolderModule(const CFX_WideString& path);
// The function of that ordinal (Windows) or export name (natively), or null.
void* PDE_BindModuleFunction(void* hModule, int ordinal, const char* name);
void PDE_FreeModule(void* hModule);
