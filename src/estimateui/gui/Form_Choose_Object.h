#pragma once
// TChoose_Object: the design-object editor ("Обекты проектирования"). It works on a copy of an
// estimate's design object made in the editor's scratch estimate and writes the copy back only
// on "Сохранить в смете": a new object chosen in the norms-collection tree (add), an object of
// the estimate (edit) or the copied object (paste). Non-modal, a child of the estimate editor,
// freed when closed.
//
// The coefficient and work pages are units of their own (Form_Choose_Object_Coeffs,
// Form_Choose_Object_Works); their entry points open the window on that page alone. The
// cost-based norm page is in Form_Choose_Object_Cost.cpp.

#include "MemTable.h"
#include "UBase_Form.h"
#include "UPObject.h"

#include <QModelIndex>
#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QStackedWidget;
class QTableView;
class QTreeView;
class QWidget;
class TMemTableModel;
class TMemTreeModel;
class TPSmeta;
class TShowIndexes;
class TChooseCoeffPage;
class TChooseWorksPage;

enum class TChooseObjectMode : quint8 {
  coAdd = 1,
  coEdit = 2,
  coEditCoeff = 3,
  coEditAddWork = 4,
  coEditRelWork = 5,
  coPaste = 6
};

class TChoose_Object : public TBase_Form {
  Q_OBJECT
public:
  explicit TChoose_Object(QWidget *AOwner = nullptr);
  ~TChoose_Object() override;

  // ---- entry points: the window made with the parent as owner, prepared and shown ----
  // Add and paste take over the new object (made on the edited estimate); the window releases
  // it unless it was saved into the estimate.
  static TChoose_Object *AddObject(std::unique_ptr<TPObject> aPObject, TPSmeta *aESmeta,
                                   TMemTable *aM_OBJ, TBase_Form *aParent_Form);
  static TChoose_Object *EditObject(TPObject *aPObject, TPSmeta *aESmeta, TMemTable *aM_OBJ,
                                    TBase_Form *aParent_Form);
  static TChoose_Object *PasteObject(std::unique_ptr<TPObject> aPObject, TPSmeta *aESmeta,
                                     TMemTable *aM_OBJ, TBase_Form *aParent_Form);
  // The object's coefficients, additional works or related works on their page alone.
  static TChoose_Object *EditCoeffList(TPObject *aPObject, TPSmeta *aESmeta,
                                       TBase_Form *aParent_Form);
  static TChoose_Object *EditAdditionalWorkList(TPObject *aPObject, TPSmeta *aESmeta,
                                                TBase_Form *aParent_Form);
  static TChoose_Object *EditRelatedWorkList(TPObject *aPObject, TPSmeta *aESmeta,
                                             TBase_Form *aParent_Form);

  // ---- the objects page ----
  // Focus on the tree row of the collection object; false (and the focus left) when none.
  bool LocateObject(const QVariant &AObjectID);
  // The can-focus rule: in add mode a changed object asks "Сменить объект".
  bool CanFocusObject();
  void ApplyFocusedObject();
  void ReadObjectFromTree();
  void ReadObjectNorms();
  void ShowData();
  void ShowPanels();
  // The norm by the natural indicator (the window's hidden "Рассчитать").
  void CalcNZT();
  // A norm row chosen in the grid (per-unit norm-row objects take NP and NZT from it).
  void NormRowChosen();
  // The ellipsis buttons of the parameters.
  void EditNP();
  void EditName();
  void EditConstructionType();
  void EditStage();
  void EditBinding();
  void EditVolume();
  void EditTax();
  void EditNetwork();
  void EditKOB();
  // Quick search: rows whose NAME holds the text (as typed, any case), objects only.
  void Search(const QString &AText);
  void FindNext();
  void FindPrev();
  void ToggleAdvancedSearch();

  // "Сохранить в смете" and "Закрыть без изменений".
  void Save();
  void CloseWithoutChanges();

  // ---- the cost-based norm page ----
  // btnSMR: refused (the objects page shown) until the natural indicator is set.
  void OpenCostPage();
  // The sectors of the focused category.
  void M_STI_Parse(const QString &AList);
  // btnApply: the focused category and sector taken, the norm calculated.
  void ApplySector();
  void EditDateSSO();
  void EditSSO();
  void EditSTO();
  // btnCalcM2: the cost-based norm of the working copy; a failure shows its message on the page
  // and empties the results. Refreshes nothing; its callers do.
  bool CalcM2();
  // btnShowIndexes: how the index was obtained, in the cost-index window.
  void ShowIndexes();
  // Whether a cost-based object is complete enough to be saved; nothing asks it yet.
  bool IsReadyToSaveSMR();
  void TryToReadySaveSMR();
  void ShowCostData();

  TMemTable M_STI;
  QWidget *tabSMR = nullptr;
  QTreeView *TreeSDI = nullptr;
  QTableView *STI_VIEW = nullptr, *SMR_NORMS_VIEW = nullptr;
  QLabel *LBL_CATEGORY = nullptr, *LBL_ECON = nullptr, *LBL_RAZ = nullptr,
         *LBL_PERCENT_LIMIT = nullptr, *ToDate = nullptr, *LBL_PRICE_LIMIT = nullptr,
         *LBL_INDEX_TEXT = nullptr, *LBL_INDEX = nullptr, *LBL_PRICE_TO = nullptr,
         *LBL_PRICE = nullptr, *LBL_SMR_NZT = nullptr, *LBL_SMR_MESSAGE = nullptr;
  QLineEdit *ED_DATE_SSO = nullptr, *ED_SSO = nullptr, *ED_STO = nullptr, *ED_PERCENT = nullptr;
  QPushButton *btnApply = nullptr, *btnCalcM2 = nullptr, *btnShowIndexes = nullptr;
  // The cost-index window, made at the page's first opening; a child of this window.
  QPointer<TShowIndexes> SIForm;

  // ---- fields ----
  TPSmeta *ESmeta = nullptr;
  TPObject *OriginalObject = nullptr;
  std::unique_ptr<TPObject> WorkObject;
  TChooseObjectMode MODE = TChooseObjectMode::coAdd;
  TMemTable sM_OBJ, M_SMR, M_SDI;
  QList<int> FoundRows; // rows of sM_OBJ the search found
  int FoundAt = -1;

  QTreeView *ObjTree = nullptr;
  QTableView *NView = nullptr;
  QTableView *FLT = nullptr; // the search result grid
  QStackedWidget *Tabs = nullptr;
  QWidget *tabObject = nullptr;
  QWidget *TabPanel = nullptr; // the page buttons
  TChooseCoeffPage *tabCoeff = nullptr;
  TChooseWorksPage *tabWorkAdditinal = nullptr, *tabWorkRelated = nullptr;
  QWidget *FindPanel = nullptr;
  QWidget *PanOBJECT_PAREM = nullptr, *PanelBinding = nullptr, *NetworkPanel = nullptr,
          *OBS_Panel = nullptr, *PanCONTYPE = nullptr, *PanSTAGE = nullptr;
  QLineEdit *edSearch = nullptr, *edAdvSearch = nullptr;
  QLineEdit *ED_NAME = nullptr, *NP = nullptr, *ED_NZT = nullptr, *ED_RAZ = nullptr,
            *ED_NPP = nullptr, *ED_LINK = nullptr, *ED_VOLUME = nullptr,
            *ED_Construction_Type = nullptr, *ED_STAGE = nullptr, *NetworkName = nullptr,
            *NetLength = nullptr, *edKOB_NP = nullptr, *edKOB = nullptr;
  QLabel *lblNatIndic = nullptr, *lblMeasure = nullptr, *LBL_STAGE = nullptr,
         *LBL_MAX_K = nullptr;
  QCheckBox *OsnCheck = nullptr;
  QPushButton *btnObj = nullptr, *btnKoeff = nullptr, *btnAddWork = nullptr,
              *btnRelWork = nullptr, *btnSMR = nullptr;
  QPushButton *btnSave = nullptr, *btnClose = nullptr, *btnSearch = nullptr,
              *btnFindNext = nullptr, *btnFindPrev = nullptr, *btnFindAdv = nullptr;
  // The ellipsis buttons by the name of their field.
  QPushButton *ButtonOf(const QString &AField) const;

private:
  void buildWindow();
  void buildCostPage();
  // Edit mode: the page's lists on the object's category and sector; the page opened for a
  // cost-based object.
  void positionCostLists();
  void openCostPageOnEdit();
  void prepare(TChooseObjectMode AMode, TPObject *AObject, TPSmeta *AESmeta, TMemTable *AM_OBJ);
  void copyTables(TMemTable *AM_OBJ, bool AWait);
  void currentRowChanged();
  // The edited estimate's editor brought up to date after a save, in the model's order.
  void saveAdd();
  void saveEdit();
  // The coefficient or work list of the page the window was opened on.
  void saveList();
  QLineEdit *field(QWidget *AParent, const QString &AName, void (TChoose_Object::*AEdit)());

  TMemTreeModel *m_treeModel = nullptr;
  TMemTableModel *m_normsModel = nullptr;
  TMemTableModel *m_foundModel = nullptr;
  std::unique_ptr<TPObject> m_ownedNew; // add and paste: the new object until it is saved
  std::weak_ptr<const void> m_originalAlive;
  bool m_applying = false; // the focus is being moved back or by the window itself
  QModelIndex m_lastFocus;
  QHash<QString, QPushButton *> m_buttons;
  TMemTreeModel *m_sdiModel = nullptr;
  TMemTableModel *m_stiModel = nullptr, *m_smrModel = nullptr;
};
