#pragma once
// TFormTags ("Пользовательские теги"): a tag list as a tree, in two uses (logic in TTagsEditor,
// UTagsEditor.h).
// - Template mode: the template library shows one template's list non-modally
//   (TemplateTags); the user builds groups, tags, tables and columns. On close the window
//   emits TagsClosed with the template's id; the library stores the list then and deletes the
//   window later (deleteLater: the close is still running).
// - Value mode: the estimate's tags of every active template under one root per document type
//   (AddNodeWithData per template, the values put in with TTagValueList::Fill, ShowList, MODE
//   fmEdit, CHANGED false, Data.TagValueList the estimate's values), run modally by ShowModal;
//   SAVED afterwards says the estimate's values changed.

#include "UTagsEditor.h"

#include <QDialog>

class QAction;
class TTemplates;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QTreeView;
class TMemTreeModel;

class TFormTags : public QDialog {
  Q_OBJECT
public:
  using TFormMode = TTagsFormMode;

  explicit TFormTags(QWidget *AOwner = nullptr);

  // ---- entries
  void TemplateTags(int AID, QWidget *ATemplatesParent, TTagList *ATags);
  // The template library's tags window (its opener, TTemplates::SetTagsOpener): template mode on
  // ATags of template AID, a window of the library's; its close hands the list back to the
  // library (CloseTagForm), which stores it and frees the window.
  static QWidget *OpenForTemplate(int AID, TTemplates *ALibrary, TTagList *ATags);
  // The root of document type AType and ATags' items under it, captioned as the template library
  // names the type (TTemplatesData::TypeCaption).
  void AddNodeWithData(const TTagList &ATags, int AType);
  // The tree refilled from the list, collapsed, the first row current.
  void ShowList();
  // Modal run (value mode); the dialog's result.
  int ShowModal();

  // ---- properties
  TFormMode MODE() const { return Data.MODE; }
  void SetMODE(TFormMode AMode);
  bool CHANGED() const { return Data.CHANGED; }
  void SetCHANGED(bool AValue);
  bool EMPTY() const { return Data.Empty(); }
  bool SAVED() const { return Data.SAVED; }

  // ---- actions
  void NewNode();
  void NewChildNode();
  void NewTag();
  void NewTable();
  void NewColumn();
  void EditCaption();
  void EditName();
  void MoveUp();
  void MoveDown();
  void LevelUp();
  void Copy();
  void Cut();
  void Paste();
  void DeleteItem();
  void ChangeValue();
  void EditTable();
  void Save();
  // The enabled state of every action by the mode and the current row.
  void UpdateActions();

  TTagsEditor Data;
  QWidget *TemplatesParent = nullptr;

  QTreeView *Tree = nullptr;
  QToolBar *StructureBar = nullptr;
  QWidget *BottomPanel = nullptr;
  QWidget *MemoPanel = nullptr;
  QPlainTextEdit *Memo = nullptr;
  QPushButton *btnMemoClose = nullptr;
  // Structure actions (template mode).
  QAction *acNewNode = nullptr, *acNewChild = nullptr, *acNewTag = nullptr, *acNewTable = nullptr,
          *acNewColumn = nullptr, *acCaption = nullptr, *acName = nullptr, *acLevelUp = nullptr,
          *acUp = nullptr, *acDown = nullptr, *acCopy = nullptr, *acCut = nullptr,
          *acPaste = nullptr, *acDelete = nullptr, *acClose = nullptr;
  // Value actions (value mode).
  QAction *acChangeValue = nullptr, *acEditTable = nullptr, *acSave = nullptr,
          *acCloseValues = nullptr;

signals:
  // Template mode, after the window closed: the library stores the list of template AID.
  void TagsClosed(int AID);

public slots:
  void done(int r) override;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void redraw();
  void fitCaptionColumn();
  void onDoubleClick();
  TMemTreeModel *m_model = nullptr;
  // The mode that last set up the window; fmSelect leaves it as it was.
  TFormMode m_shownMode = TFormMode::fmTemplate;
  bool m_closing = false;
};
