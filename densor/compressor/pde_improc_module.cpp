/*
 * Binds every function listed by IMPROC_FUNCTIONS from a module loaded only from this library's
 * folder, and unloads it again unless all of them were found.
 */
#include "pde_improc_module.h"

CPDE_ImprocModule::CPDE_ImprocModule() : m_hModule(nullptr) {}

CPDE_ImprocModule::~CPDE_ImprocModule() {
  Unload();
}

bool CPDE_ImprocModule::Load(const CFX_WideString& path) {
  Unload();
  void* hModule = PDE_LoadOwnFolderModule(path);
  if (!hModule)
    return false;
  // Every function is tried even after one fails; the handle is stored before the check so that
  // Unload frees it.
  bool bound = true;
#define PDE_IMPROC_BIND(ordinal, fn, type)                                              \
  fn = reinterpret_cast<type>(PDE_BindModuleFunction(hModule, ordinal, #fn));           \
  bound = bound && fn != nullptr;
  IMPROC_FUNCTIONS(PDE_IMPROC_BIND)
#undef PDE_IMPROC_BIND
  m_hModule = hModule;
  if (!bound) {
    Unload();
    return false;
  }
  return true;
}

void CPDE_ImprocModule::Unload() {
// The function pointers are cleared first, so a failed Load leaves none of them set.
#define PDE_IMPROC_CLEAR(ordinal, fn, type) fn = nullptr;
  IMPROC_FUNCTIONS(PDE_IMPROC_CLEAR)
#undef PDE_IMPROC_CLEAR
  if (m_hModule)
    PDE_FreeModule(m_hModule);
  m_hModule = nullptr;
}
