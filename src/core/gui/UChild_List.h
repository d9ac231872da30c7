#pragma once
// The registry of which windows were opened from which (PChildList), and the description of one
// downloadable component or document template with its version (PApp_Ver, PApp_List).

#include "TextFormat.h"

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

// One program component or document template with its version, as the server lists them.
class PApp_Ver {
public:
  // MAJOR_VER * 10000 + MINOR_VER * 100 + MICRO_VER; throws std::overflow_error when that leaves
  // the 32-bit range.
  int GetFullVer() const;
  // The component kind, which is also its id: 1 the client application, 2 the administration
  // module, 4 the launcher, 20/21 the local database server (32/64-bit), 22/23 the ODBC
  // connector (32/64-bit).
  void SetApp_Type(quint8 value);
  quint8 App_Type() const { return FApp_Type; }

  int ID = 0;
  int APP_ID = 0;
  QString APP_NAME;
  int MAJOR_VER = 0;
  int MINOR_VER = 0;
  int MICRO_VER = 0;
  int STATUS = 0;
  QString PATH;
  TDateTime DATE_REL = 0;
  QString MSG;
  QString FileName;
  QString FilePath;
  QString FileFull;
  QString URL;
  QString CRC;
  QString UPD_INF;
  QString Doc_Name;
  int Doc_Type = 0;
  int Template_Type = 0;
  int Grp = 0;
  QString Info;
  QString Tags;

private:
  quint8 FApp_Type = 0;
};

class PApp_List {
public:
  PApp_List() = default;
  ~PApp_List();
  PApp_List(const PApp_List &) = delete;
  PApp_List &operator=(const PApp_List &) = delete;

  // Appends AApp_Ver; the list owns it from then on.
  void Add(PApp_Ver *AApp_Ver);

  QList<PApp_Ver *> Items;
};
