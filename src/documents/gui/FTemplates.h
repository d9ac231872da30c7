#pragma once
// TTemplates: the template library window of one group. The user chooses which template of each
// document type an estimate or a calculation uses (saved through the caller's callback, never
// written here), copies, moves, renames, reorders and deletes user templates, opens a template
// in the office for editing, edits its tag list and, when privileged, loads workbook files into
// and out of a template. What it decides without drawing is TTemplatesData (UTemplates.h).
//
// The window is the parent of the template editors it opens (TTemplateEditorHost): each editor
// is an active operation of the window, so the window refuses to close while one runs (closing
// would quit the office without writing back what the user saved). The editors and the
// template-mode tags window are made by their makers (SetEditorFactory, SetTagsOpener; the
// editor's is the office's by default); without one the action says it is not available and
// does nothing else.

#include "UBase_Form.h"
#include "UTemplateEditorHost.h"
#include "UTemplates.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QToolBar;
class QTreeView;
class TMemTreeModel;
class TPCalc;
class TPSmeta;
class TTagList;
class TTreeExpands;

class TTemplates : public TBase_Form, public TTemplateEditorHost {
  Q_OBJECT
public:
  explicit TTemplates(QWidget *AOwner = nullptr);
  ~TTemplates() override;

  using TSmetaSaved = std::function<void(TPSmeta *ASmeta)>;
  using TCalcSaved = std::function<void(TPCalc *ACalc)>;
  // The window for the estimate's (the calculation's copy's) active-template list, shown
  // non-modally as a child of AOwner; it frees itself when closed.
  static TTemplates *ShowTemplates(quint8 AGroup, TPSmeta *ASmeta, QWidget *AOwner,
                                   TSmetaSaved ACallBack);
  static TTemplates *ShowTemplates(quint8 AGroup, const TPCalc &ACalc, QWidget *AOwner,
                                   TCalcSaved ACallBack);

  // For a window that is never shown: the list to read, then LoadTemplates.
  void Init(const QString &AList) { Data.Init(AList); }
  bool LoadTemplates(quint8 AGroup);
  bool GetTags(TTagList &ATags, int AID) { return Data.GetTags(ATags, AID); }

  // ---- the actions (each also reachable through its QAction) ----
  void SetActive();
  void SaveSelected();
  void CopyTemplate();
  void CutTemplate();
  void PasteTemplate();
  void RenameTemplate();
  void DeleteTemplate();
  void MoveTemplate(bool AUp);
  void ViewTemplate();
  void EditTags();
  void UploadTemplate();
  void DownloadTemplate();
  void Refresh();
  // The action states and the caption for the focused row.
  void UpdateActions();
  bool FocusID(int AID);

  // ---- the editors' parent ----
  QString EditorPath() const override;
  void AddTempFile(const QString &fileName) override;
  bool SetBlob(const QString &fileName, int id) override;
  void ReleaseEditor(TPExcel *editor) override;

  using TEditorPtr = std::unique_ptr<TPExcel, void (*)(TPExcel *)>;
  // Makes the editor of the template (its id and name) on the file it is to open; null when
  // it cannot (the action then drops it without a message).
  using TEditorFactory = std::function<TEditorPtr(int AID, const QString &AName,
                                                  const QString &AFileName,
                                                  TTemplateEditorHost &AHost)>;
  // The maker of the program: the template in an office of its own (TPExcel). It is the one in
  // use until another is set; an empty one leaves the action saying it is not available.
  static TEditorFactory OfficeEditorFactory();
  static void SetEditorFactory(TEditorFactory AFactory);
  int EditorCount() const { return int(ExcelList.size()); }
  // The editor of template AID, null when none is open.
  TPExcel *EditorOf(int AID) const;

  // Opens the template-mode tags window on ATags (which the library keeps) for template AID;
  // the window calls CloseTagForm when it closes.
  using TTagsOpener = std::function<QWidget *(int AID, TTemplates *ALibrary, TTagList *ATags)>;
  static void SetTagsOpener(TTagsOpener AOpener);
  // Stores the open tags window's list as its template's tags and closes the window.
  void CloseTagForm();

  // ---- fields ----
  TTemplatesData Data;
  QString TEMPLATES;
  TPSmeta *SMETA = nullptr;
  std::unique_ptr<TPCalc> CALC;
  QVariant SEL_ID;
  QPointer<QWidget> FormTags;
  int FormTagsID = 0;
  std::unique_ptr<TTagList> Tags;
  QStringList TempFileList;

  TMemTreeModel *Model = nullptr;
  QTreeView *Tree = nullptr;
  QToolBar *ToolBar = nullptr;
  QAction *acCopy = nullptr, *acPaste = nullptr, *acCut = nullptr, *acUpload = nullptr,
          *acDownLoad = nullptr, *acRefresh = nullptr, *acDelete = nullptr, *acRename = nullptr,
          *acView = nullptr, *acEditTag = nullptr, *acActive = nullptr, *acUp = nullptr,
          *acDown = nullptr, *acClose = nullptr, *acSave = nullptr;

protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  struct TEditorEntry {
    int ID = 0;
    TEditorPtr Editor;
    TActiveOperation *Operation = nullptr;
  };
  void buildWindow();
  void setupColumns();
  void logRes();
  // Reload keeping the expansion and the top row, then the row AID focused and shown.
  void reloadAndFocus(int AID);
  // The file dialog "Выбрать файл Excel"; empty when cancelled.
  QString selectXLS(bool ASave);
  void openTagForm();
  void clearTempFiles();
  void freeEditors();

  std::vector<TEditorEntry> ExcelList;
  std::unique_ptr<TTreeExpands> TreeExpands;
  TSmetaSaved m_smetaSaved;
  TCalcSaved m_calcSaved;
  bool m_closing = false;
};

// The tag values of an estimate in the tags window in value mode: a hidden library on the
// estimate's active-template list (group 1), every active template's tags under a root of its
// type, the estimate's stored values filled in, shown modally; true when the user saved (the
// caller then marks the estimate modified). Defined with the tags window.
bool EditSmetaTagValues(TPSmeta &ASmeta, QWidget *AOwner);
