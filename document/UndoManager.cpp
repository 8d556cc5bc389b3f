/*
 * Keeps a bounded list of undo actions, which the manager owns and Releases when they are dropped.
 * m_nPosition counts the applied actions; m_nCleanPosition is the position at which the document
 * is unmodified, or -1 when that position can no longer be reached. Actions added between
 * BeginGroup and a matching EndGroup collect in one group. When the outermost EndGroup runs, the
 * group joins the list as a single action if it holds any sub actions.
 */
#include "document/UndoManager.h"

#include "document/IQndEdt_Document.h"

CUndoGroupAction::~CUndoGroupAction() {
  for (int i = 0; i < m_subActions.GetSize(); ++i) m_subActions[i]->Release();
}

CString& CUndoGroupAction::GetName(CString& name) {
  name = m_strCaption;
  return name;
}

void CUndoGroupAction::Undo() {
  // Undone last to first so each sub action sees the state it left.
  for (int i = m_subActions.GetSize() - 1; i >= 0; --i) m_subActions[i]->Undo();
}

void CUndoGroupAction::Redo() {
  for (int i = 0; i < m_subActions.GetSize(); ++i) m_subActions[i]->Redo();
}

void CUndoGroupAction::AddSubAction(IQndEdt_UndoAction* action) { m_subActions.Add(action); }

CUndoManager::~CUndoManager() {
  Clear();
  if (m_pOpenGroup != nullptr) m_pOpenGroup->Release();
}

void CUndoManager::AddAction(IQndEdt_UndoAction* action) {
  if (action == nullptr) return;
  if (m_pOpenGroup != nullptr) {
    m_pOpenGroup->AddSubAction(action);
    // An uncaptioned group takes the name of its first sub action.
    if (m_pOpenGroup->GetCaption().IsEmpty()) {
      CString name;
      m_pOpenGroup->SetCaption(action->GetName(name));
    }
    return;
  }
  // A new action after some undos drops the redo tail.
  if (m_nPosition < m_actions.GetSize()) DiscardRedo();
  while (m_actions.GetSize() >= kCapacity) {
    m_actions[0]->Release();
    m_actions.RemoveAt(0);
    // A clean position at the dropped front becomes -1, making it unreachable.
    if (m_nCleanPosition >= 0) --m_nCleanPosition;
  }
  m_actions.Add(action);
  m_nPosition = m_actions.GetSize();
}

void CUndoManager::Clear() {
  for (int i = 0; i < m_actions.GetSize(); ++i) m_actions[i]->Release();
  m_actions.RemoveAll();
  m_nPosition = 0;
  // Clean only if the document is currently unmodified.
  m_nCleanPosition = m_pDocument != nullptr && !m_pDocument->IsModified() ? 0 : -1;
}

CUndoGroupAction* CUndoManager::BeginGroup(const CString& caption, int value) {
  if (m_nDepth == 0) {
    // A group left open by a caller that never ended it is replaced, not leaked.
    if (m_pOpenGroup != nullptr) m_pOpenGroup->Release();
    m_pOpenGroup = new CUndoGroupAction(caption);
    m_nGroupValue = value;
  }
  ++m_nDepth;
  return m_pOpenGroup;
}

void CUndoManager::EndGroup() {
  --m_nDepth;
  // Inner EndGroup calls only unwind the depth.
  if (m_nDepth >= 1) return;
  CUndoGroupAction* group = m_pOpenGroup;
  m_pOpenGroup = nullptr;
  m_nDepth = 0;
  if (group == nullptr) return;
  if (group->GetSubActionCount() > 0) {
    // The open group is already null, so the group goes into the list rather than into itself.
    AddAction(group);
  } else {
    group->Release();
  }
}

void CUndoManager::Undo() {
  if (m_nPosition <= 0) return;
  m_actions[m_nPosition - 1]->Undo();
  --m_nPosition;
  UpdateModified();
}

void CUndoManager::Redo() {
  if (m_nPosition >= m_actions.GetSize()) return;
  m_actions[m_nPosition]->Redo();
  ++m_nPosition;
  UpdateModified();
}

void CUndoManager::UpdateModified() {
  if (m_pDocument != nullptr) m_pDocument->SetModified(m_nPosition == m_nCleanPosition ? 0 : 1);
}

void CUndoManager::DiscardRedo() {
  // A clean position inside the discarded tail can no longer be reached.
  if (m_nCleanPosition > m_nPosition) m_nCleanPosition = -1;
  for (int i = m_actions.GetSize() - 1; i >= m_nPosition; --i) {
    m_actions[i]->Release();
    m_actions.RemoveAt(i);
  }
}

void CUndoManager::NotifyActions() {
  for (int i = 0; i < m_actions.GetSize(); ++i) m_actions[i]->OnDocumentEvent();
}
