// The undo history of a document: one linear list of at most 1000 actions with a current position,
// and groups that bundle several actions (nested groups join the outermost one) into one step.
// Actions are owned by the manager from AddAction on and leave it only by being released.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CString.h"

class IQndEdt_Document;

// One undoable change. Released through Release, which runs the action's own destructor.
class IQndEdt_UndoAction {
 public:
  virtual void Release() = 0;
  virtual CString& GetName(CString& name) = 0;  // the caption, written into name
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  // A notification passed down by IQndEdt_Document::NotifyUndoActions.
  virtual void OnDocumentEvent() {}

 protected:
  virtual ~IQndEdt_UndoAction() = default;
};

// Several actions as one: undone from the last to the first, redone from the first to the last.
class CUndoGroupAction final : public IQndEdt_UndoAction {
 public:
  explicit CUndoGroupAction(const CString& caption) : m_strCaption(caption) {}

  void Release() override { delete this; }
  CString& GetName(CString& name) override;
  void Undo() override;
  void Redo() override;
  void OnDocumentEvent() override {}

  void AddSubAction(IQndEdt_UndoAction* action);
  void SetCaption(const CString& caption) { m_strCaption = caption; }
  const CString& GetCaption() const { return m_strCaption; }
  int GetSubActionCount() const { return m_subActions.GetSize(); }

 private:
  ~CUndoGroupAction() override;

  CString m_strCaption;
  CArray<IQndEdt_UndoAction*, IQndEdt_UndoAction*> m_subActions;
};

class CUndoManager {
 public:
  static const int kCapacity = 1000;

  explicit CUndoManager(IQndEdt_Document* document) : m_pDocument(document) {}
  virtual ~CUndoManager();

  // Takes the action. With a group open it joins the group; otherwise undone actions are dropped
  // first, and the oldest action goes when the history is full.
  virtual void AddAction(IQndEdt_UndoAction* action);
  virtual void Clear();  // an open group is not affected
  // Opens a group (at depth 0) or goes one level deeper in the open one; the caption and value of
  // a nested call are ignored.
  virtual CUndoGroupAction* BeginGroup(const CString& caption, int value);
  // Each EndGroup matches a BeginGroup; the outermost one adds the group as one action (an empty
  // group is dropped).
  virtual void EndGroup();
  virtual int CanUndo() { return m_nPosition > 0; }
  virtual int CanRedo() { return m_nPosition < m_actions.GetSize(); }
  virtual void Undo();
  virtual void Redo();
  virtual void SetEnabled(int enabled) { m_bEnabled = enabled; }
  virtual int IsEnabled() { return m_bEnabled; }
  virtual void DiscardRedo();

  void NotifyActions();
  // The history position at which the document was last unmodified (opened or saved); after an
  // undo or redo the document's modified flag says whether it is away from that position. -1 when
  // the position can no longer be reached (its actions were dropped).
  void MarkClean() { m_nCleanPosition = m_nPosition; }
  int GetCleanPosition() const { return m_nCleanPosition; }
  int GetActionCount() const { return m_actions.GetSize(); }
  IQndEdt_UndoAction* GetAction(int index) const { return m_actions[index]; }
  int GetPosition() const { return m_nPosition; }
  int GetGroupValue() const { return m_nGroupValue; }
  int GetNestingDepth() const { return m_nDepth; }
  IQndEdt_Document* GetDocument() const { return m_pDocument; }

 private:
  void UpdateModified();

  IQndEdt_Document* m_pDocument;
  CUndoGroupAction* m_pOpenGroup = nullptr;
  int m_nGroupValue = 1;
  int m_bEnabled = 1;
  int m_nDepth = 0;
  int m_nPosition = 0;
  int m_nCleanPosition = 0;
  CArray<IQndEdt_UndoAction*, IQndEdt_UndoAction*> m_actions;
};
