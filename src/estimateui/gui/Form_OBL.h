#pragma once
// TOBL: the estimate editor. One estimate entry of a calculation is shown as a tree of its
// design objects (rows of the estimate's tree table OL, drawn by TPSmeta::Redraw), edited,
// recalculated and saved back into the entry under the entry's lock.
//
// Opened only through the class methods, in one of three modes: EditSmeta (semEdit: saving;
// closing asks to save, releases the entry's lock and stores the tree's expand state for the
// user), EditSmetaLimited and EditSmetaNew (semLimited: every change, never a save), ViewSmeta
// (semReadOnly). The caller takes the entry's lock before EditSmeta (TPCalcSmeta::DB_LockSmeta);
// the editor only tests it when saving. The window is a non-modal child of its parent and
// deletes itself when closed.

#include "MemTable.h"
#include "MemTableModels.h"
#include "TesvarUtil.h"
#include "Tesvar_Types.h"
#include "UBase_Form.h"
#include "UButtons.h"
#include "UCalculation.h"
#include "UEstimateEditor.h"
#include "UExpands.h"
#include "UOBLExpands.h"
#include "UOBLRows.h"
#include "USmetaPrint.h"

#include <QHash>
#include <QIcon>
#include <QPointer>

#include <memory>
#include <optional>

class QAction;
class QFileDialog;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;
class TInfoSmeta;
class TPObject;
class TPSmeta;
class TTemplates;

// The status picture of an item by its ST_ImageIndex, as the editor's tree shows it; the lists
// of items elsewhere show the same.
QIcon StatusImage(int AIndex);

// The tree's model: the rows of OL with the editor's texts (number formats, the period), the
// looks of the cells (the client's content styles) and the status pictures.
class TOBLTreeModel : public TMemTreeModel {
  Q_OBJECT
public:
  TOBLTreeModel(TMemTable *table, QObject *parent = nullptr);
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
  int m_class = -1, m_dateB = -1, m_dateE = -1, m_period = -1, m_status = -1;
};

class TOBL : public TBase_Form, public IEstimateEditor {
  Q_OBJECT
public:
  explicit TOBL(QWidget *AOwner = nullptr);
  ~TOBL() override;

  // ---- entry points: the window made with the parent as owner, loaded and shown ----
  static TOBL *EditSmeta(TPCalcSmeta *AEditSmeta, TBase_Form *aParentForm,
                         TSmetaCallBack aCallBack_Update);
  static TOBL *EditSmetaLimited(TPCalcSmeta *AEditSmeta, TBase_Form *aParentForm,
                                TSmetaCallBack aCallBack_Update);
  static TOBL *ViewSmeta(TPCalcSmeta *AEditSmeta, TBase_Form *aParentForm,
                         TSmetaCallBack aCallBack_Update);
  // A new estimate of the kind (1 to 3) in a calculation held in memory only; it can be kept
  // only through an estimate file.
  static TOBL *EditSmetaNew(quint8 aSmetaKind, TBase_Form *aParent_Form);
  // The entry's estimate parsed into a new model on the window's tables; nothing shown, the
  // model not bound to the window. Null without an entry. The window keeps the model.
  TPSmeta *EditSmetaInvisible(TPCalcSmeta *ACalcSmeta);

  // ---- IEstimateEditor ----
  void SetModified(bool Value) override;
  bool Modified() const { return FModified; }
  void DoSummary() override;
  void SaveNodeExp() override;
  void RestoreNodeExp() override;
  QVariant TopVisibleRowID() const override;
  QList<TRowState> RowsInDisplayOrder() const override;

  // ---- the window's operations ----
  void LoadSmeta(TPCalcSmeta *ACalcSmeta);
  // Inter-category coefficients, caption, cursor; false (and the window closing) when the
  // coefficients do not load.
  bool FormShow();
  void UpToVer2();
  bool SaveSmeta();
  void ShowCaption();
  void FieldsShowByUSN();
  void CheckSmetaModify();
  // The action states for the focused row.
  void TreeSelectionChanged();

  // ---- object actions (Form_OBL_Objects.cpp) ----
  // The estimate's networks edited; when anything changed (whichever button closed the
  // window) the estimate is modified, the bindings checked and network-bound objects
  // recalculated.
  void acNetworksExecute();
  void RecalcNetworkObjects();
  // The design-object editor on a new object (its collection object that of the focused row's
  // object), on the focused row's object, or on the copied object; the copy of the focused
  // row's object replaces the program's copied object.
  void caAddObjectExecute();
  void caEditObjectExecute();
  void caCopyObjectExecute();
  void caPasteObjectExecute();
  // The focused row's object (its collection position refreshed from M_OBJ) in the
  // design-object editor on its coefficients, additional works or related works alone.
  void caEditCoeffExecute();
  void caListAddWorkExecute();
  void caListRelWorkExecute();
  // The object's SB to OBJ and MAX_K from its row of M_OBJ; nothing without one.
  void FillObjectPosition(TPObject *AObject);

  // ---- the estimate file (Form_OBL_File.cpp) ----
  // The estimate written to the file at the level; false (a box said why) when it was not. The
  // estimate itself does not change.
  bool SaveSmetaToFile(const QString &FileName, TSmetaLevel ASmetaLevel);
  // The file's estimate in place of the open one, still the same entry's; false (a box said
  // why) when the file is not read whole, and then the open estimate is as it was.
  bool LoadSmetaFromFile(const QString &FileName);
  void caSaveToFileExecute();
  void caLoadFromFileExecute();

  // ---- totals, parameters and chapters (Form_OBL_Options.cpp) ----
  // The totals window opened, or closed when it is open (F11).
  void acInfoSmetaExecute();
  void ShowInfoSmeta();
  // The parameters dialog and, when it was confirmed, its changes applied to the estimate.
  void acSmetaOptionsExecute();
  void ViewOptions();
  // What the parameters dialog's changes call for once it is accepted: the chapter's figures,
  // the man-day cost, the tax columns, a new calculation date (the construction-work norms and
  // the collection objects read at it), then the norms recalculated and the caption.
  void ApplyOptions();
  // The norms of every collection object recalculated at the calculation date ("Test Recalc").
  void btnRecalcClick();
  // The chapter picker on AIndex (0 when unset); true, Result the new chapter and the estimate
  // modified, when another chapter was chosen.
  bool ChangePartSSR(const VInteger &AIndex, VInteger &Result);

  // ---- documents (Form_OBL_Documents.cpp) ----
  // The contract estimate, and the estimate for the summary estimate with or without the
  // indexation (the totals brought up to date first), shown as pages in the document viewer.
  void acSmetaShortExecute();
  void PrintSmetaSSR(bool ShowIndexes);
  // The estimate exported into a workbook saved where the user chooses.
  void acXLExportExecute();
  // The template library on the estimate's active templates, non-modal; the one open is
  // brought up again.
  void acDocTemplatesExecute();
  // The library saved its choice into the estimate.
  void TemplatesSaved(TPSmeta *ASmeta);
  // The estimate's tag values; the estimate is modified when the user saved them.
  void acDocParamsExecute();
  // The mark "[И<RECID>]" of the period DB..DE ("yyyy-mm-dd" texts) in MIndex; a period not
  // there yet is appended with its formula, its result and the base cost. Nothing calls it: the
  // documents register the periods they print in the table themselves.
  QString GetIndex(const QString &DB, const QString &DE, const QString &Formula_Result,
                   const QString &Formula, const QString &Cost);

  // ---- rows ----
  OBLRows::TRow RowOf(const QModelIndex &ANode) const;
  TPObject *GetObjectByClass(const QModelIndex &ANode) const;
  TPObject *GetObjectByClass(TPObject *&AObject) const; // the focused row
  int GetIndexByClass(const QModelIndex &ANode) const;
  int CursorID() const;
  bool isObjectLocked(const TPObject *AObject) const;
  bool isObjectDeleted(const TPObject *AObject) const;

  // ---- expand state ----
  QString ShowObjectNodes() const;
  // Throws when the text holds a flag that is not a digit.
  void MakeExpand();
  void RestoreNodeExp(int ID);
  QModelIndex GetNodeByUIDAndIndex(const QString &UID, const QString &Index) const;

  QAction *Action(const QString &AName) const { return m_actions.value(AName); }
  // The state the action table gave the action. A hidden action (its handler not built yet)
  // reports itself disabled whatever it was given, so the state is kept here as well.
  bool ActionOn(const QString &AName) const { return m_actionOn.value(AName); }
  void SetActionOn(const QString &AName, bool AOn);

  // ---- fields ----
  std::unique_ptr<TPSmeta> ESmeta;
  std::unique_ptr<TPSmeta> Smeta;
  QString ExpandedNodes;
  TSmetaEditMode SEMode = semReadOnly;
  std::unique_ptr<TTreeExpands> TreeExpands;
  TPButtons UB;
  TSmetaCallBack CallBack_Update;
  TPCalcSmeta *WorkSmeta = nullptr;

  TMemTable OL, NORMS, MIND, MSMR, MSDI, M_OBJ;
  // The period indexes the documents print (fields RECID, DATEB, DATEE, TEXT, BASECOST, VALUE).
  TMemTable MIndex;
  TOBLTreeModel *TreeModel = nullptr;
  QTreeView *Tree = nullptr;
  QToolBar *ToolBar = nullptr;
  QMenu *PMenu = nullptr;
  QToolButton *btnParentWindows = nullptr;
  QList<QToolButton *> ToolButtons;
  QPointer<TInfoSmeta> AInfoSmeta;
  QFileDialog *SaveDialog = nullptr;
  QFileDialog *OpenDialog = nullptr;
  QFileDialog *SaveExcelDialog = nullptr;
  // "Печать": its menu holds the document actions.
  QToolButton *btnPrint = nullptr;
  QPointer<TTemplates> DocTemplates;

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  static TOBL *open(TPCalcSmeta *AEntry, TBase_Form *AParent, TSmetaCallBack ACallBack,
                    TSmetaEditMode AMode);
  void buildWindow();
  void setupColumns();
  // The handlers of the object actions, their actions shown.
  void wireObjectActions();
  // The handlers of the file, totals and parameters actions, their actions shown.
  void wireEstimateActions();
  // The print button with its menu and the template actions, their actions shown.
  void wireDocumentActions();
  void printDocument(TSmetaDocKind AKind);
  // The file dialog run in the program folder; the chosen file, empty when cancelled.
  QString runFileDialog(QFileDialog *ADialog, const QString &AFileName);
  // Whether the window may close: the save question of a modified semEdit window.
  bool FormCloseQuery();
  void FormClose();
  // Steps 3 to 6 of a save, in one transaction; false after any failure, nothing kept.
  bool storeEntry();
  void TreeExpanded(const QModelIndex &ANode, bool AExpanded);
  // The tree node whose key is the handle; invalid when none.
  QModelIndex nodeOfHandle(quintptr AHandle) const;
  std::optional<OBLExpands::TNodeRef> nodeRef(const QModelIndex &ANode) const;

  bool FModified = false;
  bool m_closing = false;
  std::unique_ptr<TPCalc> m_newCalc; // EditSmetaNew's calculation
  QHash<QString, QAction *> m_actions;
  QHash<QString, bool> m_actionOn;
};
