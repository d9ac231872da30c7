#pragma once
// The registry of which windows were opened from which (PChildList). The description of a
// downloadable component (PApp_Ver, PApp_List) is logic and lives in UApp_Ver.

#include "UApp_Ver.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

// One node of the window tree. The node owns its child nodes, never a window.
class PChildList {
public:
  PChildList(QWidget *aForm, PChildList *aParent);
  ~PChildList();
  PChildList(const PChildList &) = delete;
  PChildList &operator=(const PChildList &) = delete;

  // Hangs aChildList under this node (it is owned from then on).
  void Add(PChildList *aChildList);
  // Frees the windows of the subtree, deepest and youngest first, then this node's own window.
  // The nodes stay in the tree.
  void CloseForm();
  // As CloseForm for every child node; this node's own window stays open.
  void CloseChildForms();
  // Take a child node out of Childs without freeing it; the caller owns the returned node
  // (null when there is no such node).
  PChildList *Delete_FormLink(int Index);
  PChildList *Delete_FormLink(const QObject *aObject);
  PChildList *Delete_Child(PChildList *aChild);
  // Position of the child node whose window is aObject (the last such), none when there is none.
  std::optional<qsizetype> GetListIndex(const QObject *aObject) const;
  // The window of the first direct child whose class name is exactly aClassName.
  QWidget *FindByClassName(const QString &aClassName) const;
  // Shows (and brings forward) the window FindByClassName finds; false when there is none.
  bool ShowByClassName(const QString &aClassName);
  void ShowForm_by_Index(int aIndex);
  // Looks up the open window list, or creates one owned by the application (through the
  // window list the program body registered; null without one). It is not shown: the list
  // shows the tree of base windows, and the window that owns this registry is not one.
  QWidget *ShowWindowsList();

  PChildList *Parent = nullptr;
  QList<PChildList *> Childs;
  // Guarded: a window that frees itself on close leaves a null here instead of a dangling
  // pointer, and the look-ups pass over it.
  QPointer<QWidget> Form;
  // The window's address, as the identity of the node.
  quintptr ID = 0;
  QString FormName;
};
