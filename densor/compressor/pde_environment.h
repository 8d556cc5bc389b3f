// The compression library's process-wide state: the environment that ZQSHRINK_InitEnv builds and
// ZQSHRINK_FreeEnv releases, the image module path and the flattener's object map.
#pragma once

#include "fxcrt/fx_basic.h"

class CFX_CodecRegistry;
class CPDF_ModuleManager;

// Builds, in order: the memory manager (only when the process has none yet: its pool is never
// released, so a second one would be lost for good), the codec registry, the graphics module, the
// module manager with FreeType, the page and render modules and the render option. A second call
// while set up does nothing.
void PDE_InitEnvironment();
// Destroys the module manager, the graphics module and the codec registry; the memory manager
// stays. Harmless when nothing is set up.
void PDE_FreeEnvironment();
CFX_CodecRegistry* PDE_GetCodecRegistry();

// The image module's path, set at the start of each image pass; empty until then.
CFX_WideString& PDE_ImageModulePath();

// Object numbers of a source document mapped to the numbers of their copies in the document the
// flattener copies into. Emptied after every flattening run.
class CPDE_FlattenObjectMap {
 public:
  CPDE_FlattenObjectMap() : m_Map(64) {}
  FX_NONCOPYABLE(CPDE_FlattenObjectMap);

  // The copy's number, or 0.
  FX_DWORD Lookup(FX_DWORD source) const;
  FX_BOOL Add(FX_DWORD source, FX_DWORD copy);
  int GetCount() const { return m_Map.GetCount(); }
  void Reset() { m_Map.RemoveAll(); }

 private:
  CFX_MapPtrToPtr m_Map;
};
CPDE_FlattenObjectMap& PDE_FlattenObjectMap();
