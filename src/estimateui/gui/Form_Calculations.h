#pragma once
// CalculationsWindow: the estimating client's main window. The estimator chooses a construction
// object, a contract or a customer (the filter row) and sees its calculations as a tree: each
// calculation, its plan and executive nodes and their estimate entries (the list's tree
// dataset over a TMemTreeModel, key ID, parent PARENT_ID). The action bar works on the focused
// row as the user's rights and the registered windows allow (UCalcListRules.h); an entry opens
// in the estimate editor in the mode its rights and lock give, one editor per entry.
//
// A window that keeps what it is given (an editor, the expenses and rights windows, a new
// entry's dialog) works on a copy of the calculation (CopyFrom, FindSmeta) that this window
// keeps until that window is gone; what it stores goes by id, and the list's row follows
// (TPCalcSmeta::Draw after an editor's save). Writes of an entry's NAME go through
// TPCalcData::DB_NameChange, which keeps the lock and the status as stored.
//
// The "Справочники" menu opens the reference books; each entry is enabled by the window that
// registers its opener (SetRefBookOpener) and opens one window, a child of this one, brought
// forward by a second click.

#include "MemTable.h"
#include "MemTableModels.h"
#include "UBase_Form.h"
#include "UCalcListRules.h"
#include "UCalculation.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;
class QTreeView;
class TOBL;

// The reference books the menu offers, in its order.
enum class TRefBook : quint8 {
  ConstrObjects, // "Объекты строительства"
  Customers,     // "Заказчики"
  Contracts,     // "Договоры"
  Performers,    // "Исполнители"
  UserGroups,    // "Группы пользователей" (local directory 110)
  DevGroups,     // "Группы разработчиков" (111)
  Departments,   // "Структурные подразделения" (112)
  Positions,     // "Должности сотрудников" (113)
  ObjectDir,     // "Справочник объектов строительства"
};
inline constexpr int RefBookCount = 9;
// Opens the book's window as a child of Parent and gives it (it closes and frees itself).
using TRefBookOpener = std::function<QWidget *(TBase_Form *Parent)>;
// Registered by the program body as each book's window lands; none: the entry stays disabled.
void SetRefBookOpener(TRefBook Book, TRefBookOpener Opener);

class CalculationsWindow : public TBase_Form {
  Q_OBJECT
public:
  explicit CalculationsWindow(QWidget *AOwner = nullptr);
  ~CalculationsWindow() override;

  // ---- the filter ----
  // Chooses the filter and shows its calculations.
  void ChangeFilter(TCalcListFilter AFilter, int AID, const QString &AText);
  // The picker of the filter kind shown in the filter row; true when a row was chosen.
  bool PickFilter();
  // The calculations of the filter read again; the focused row kept (or AFocusID's).
  void Reload(int AFocusID = 0);

  // ---- the focused row ----
  bool FocusRow(int AID);
  int FocusedID() const;
  TPCalc *FocusedCalc() const;
  TPCalcSmeta *FocusedEntry() const;
  // The list's entry with this id; none when it is not shown.
  TPCalcSmeta *ListEntry(int AID) const;
  // The action states for the focused row.
  void UpdateActions();
  QAction *Action(CalcListRules::TAction AAction) const;
  QAction *RefBookAction(TRefBook ABook) const;

  // ---- the actions ----
  void NewCalc();
  void CalcParams();
  void NotNorm();
  void Permissions();
  void NewSmeta();
  void SmetaParams();
  void OpenSmeta();
  void OpenRefBook(TRefBook ABook);

  // The editor open on the entry, if any.
  TOBL *EditorOf(int AEntryID) const;
  int EditorCount() const;

  // ---- fields ----
  TMemTable DataSet;
  TPCalcList List{&DataSet};
  TMemTreeModel *Model = nullptr;
  QTreeView *Tree = nullptr;
  QComboBox *cbFilter = nullptr;   // the filter's kind
  QLineEdit *edFilter = nullptr;   // the chosen object, contract or customer (read-only)
  QToolButton *btnPick = nullptr;  // "..." the picker
  QToolBar *ToolBar = nullptr;
  QMenuBar *MenuBar = nullptr;
  QMenu *RefBooks = nullptr;       // "Справочники"

signals:
  // The window has closed (its editors first): the program may end.
  void closed();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  struct TEditor {
    QPointer<TOBL> Window;
    std::unique_ptr<TPCalc> Calc; // the copy the editor works on
  };
  void buildWindow();
  void setupColumns();
  // A copy of ACalc kept until the window that is given it is gone (or this window closes).
  TPCalc *keepCopy(const TPCalc &ACalc);
  // The editor's save or close: the list's row follows the saved entry.
  void editorSaved(TPCalcSmeta *ASaved);
  // The opening mode of the entry, taking its lock with the edit right.
  void openEntry(TPCalcSmeta &AEntry);
  void entryParamsStored(TPCalcSmeta *AEdited);
  void permissionsStored(TPCalcData *AItem, bool AEntry);
  void newEntryStored(TPCalcSmeta *AEntry);
  QString userName(int AID) const;

  QHash<int, QAction *> m_actions;
  std::array<QAction *, RefBookCount> m_refBookActions{};
  std::array<QPointer<QWidget>, RefBookCount> m_refBookWindows{};
  std::map<int, TEditor> m_editors; // by entry id
  std::vector<std::unique_ptr<TPCalc>> m_kept;
  bool m_closing = false;
};
