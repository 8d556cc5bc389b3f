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

// Object numbers that the flattener has mapped from old to new, in two parallel tables.
struct CPDE_FlattenObjectMap {
  static const int kCapacity = 1000;
  FX_DWORD m_OldObjNums[kCapacity];
  FX_DWORD m_NewObjNums[kCapacity];
  int m_Count;
  int m_Capacity;
};
CPDE_FlattenObjectMap& PDE_FlattenObjectMap();
