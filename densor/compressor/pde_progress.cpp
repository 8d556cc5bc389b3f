#include "pde_progress.h"

IPDE_CompressCallback::~IPDE_CompressCallback() = default;

void CPDE_CompressPDFCalls::OnPageDone(int page_index) {
  if (!m_Progress || m_PageCount <= 0)
    return;
  // Single precision throughout, truncated toward zero before the offset is added.
  float value = static_cast<float>(page_index + 1) / static_cast<float>(m_PageCount) * static_cast<float>(m_Scale) + 0.5f;
  m_Progress(static_cast<int>(value) + m_Offset);
}
