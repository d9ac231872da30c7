/*
 * Runs the template library window: a tree over the table in Data, with actions that hand the work
 * to Data and log the outcome it leaves in RES. ShowTemplates opens it for an estimate or for a
 * private copy of a calculation, and SaveSelected writes the chosen templates back there as JSON
 * and calls the opener's callback. Paste, rename, delete, move and upload reload through
 * reloadAndFocus, which keeps the open branches. Office editors and the tags window come from
 * replaceable factories. On closing, the tags are stored first, then the editors are freed, then
 * their temporary files are deleted.
 */
#include "FTemplates.h"

#include "Datamodule.h"
#include "FDtaLayouts.h"
#include "FSlotGuard.h"
#include "FTemplates_Excel.h"
#include "Form_EditText.h"
#include "Form_MsgW.h"
#include "MemTableModels.h"
#include "UApp_Options.h"
#include "UCalculation.h"
#include "UExpands.h"
#include "UInterfaceHelpers.h"
#include "ULogStrings.h"
#include "UPSmeta.h"
#include "UPrivilegedUsers.h"
#include "UTags.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Шаблоны документов: ");
const QString kFormSuffix = QStringLiteral("dt_");
const QString kTreeLayout = QStringLiteral("dt_Tree");

// One factory shared by every library window, set to the office one on first use. SetEditorFactory
// may put an empty function here, which ViewTemplate tests for before calling it.
TTemplates::TEditorFactory &editorFactory() {
  static TTemplates::TEditorFactory factory = TTemplates::OfficeEditorFactory();
  return factory;
}

// Empty until SetTagsOpener is called; openTagForm then tells the user that the tags editor is
// unavailable.
TTemplates::TTagsOpener &tagsOpener() {
  static TTemplates::TTagsOpener opener;
  return opener;
}

void logt(const QString &text) {
  if (PLogStrings *log = AppLog())
    log->Addt(text);
}

} // namespace

// Turns a std::exception from the editor's constructor into a null pointer, so callers test the
// result instead of catching. The deleter travels with the pointer.
TTemplates::TEditorFactory TTemplates::OfficeEditorFactory() {
  return [](int AID, const QString &AName, const QString &AFileName,
            TTemplateEditorHost &AHost) -> TEditorPtr {
    try {
      return TEditorPtr(new TPExcel(AID, AName, AFileName, &AHost),
                        [](TPExcel *editor) { delete editor; });
    } catch (const std::exception &e) {
      // No office, or a file it cannot open: the view action drops the editor without a
      // message; the log says why.
      logt(QStringLiteral("TEMPLATE > EDITOR NOT STARTED (ID = %1): %2")
               .arg(AID)
               .arg(QString::fromUtf8(e.what())));
      return TEditorPtr(nullptr, [](TPExcel *) {});
    }
  };
}

void TTemplates::SetEditorFactory(TEditorFactory AFactory) {
  editorFactory() = std::move(AFactory);
}

void TTemplates::SetTagsOpener(TTagsOpener AOpener) {
  tagsOpener() = std::move(AOpener);
}

// The order matters: setupColumns and TreeExpands need the tree and model that buildWindow makes,
// and UpdateActions needs the actions.
TTemplates::TTemplates(QWidget *AOwner) : TBase_Form(AOwner) {
  setObjectName(QStringLiteral("TTemplates"));
  setWindowTitle(kCaption);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
  buildWindow();
  setupColumns();
  TreeExpands = std::make_unique<TTreeExpands>(Tree, QStringLiteral("ID"));
  UpdateActions();
}

// Covers a window destroyed without an accepted close. After a normal close the editor list is
// already empty and this does nothing.
TTemplates::~TTemplates() {
  // The editors go before the window they report to.
  freeEditors();
}

void TTemplates::buildWindow() {
  resize(900, 500);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(ToolBar);

  Tree = new QTreeView(this);
  UseWrappedCaptions(Tree);
  Tree->setObjectName(QStringLiteral("Tree"));
  Model = new TMemTreeModel(&Data.MT, QStringLiteral("ID"), QStringLiteral("PARENT_ID"), this);
  // Rows whose PARENT_ID is -1 form the top level of the tree.
  Model->SetRootValue(-1);
  Tree->setModel(Model);
  Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Tree->setAllColumnsShowFocus(true);
  // Has to follow setModel, which gives the view a new selection model; a binding made earlier
  // would be to the old one.
  Model->BindCurrentRow(Tree->selectionModel());
  layout->addWidget(Tree, 1);

  // One row per action. Action is the address of the member to fill. Handler stays null for the
  // actions connected separately below: the two moves need a direction argument, and closing goes
  // to QWidget::close. Button false gives a shortcut without a toolbar button.
  struct TDef {
    QAction **Action;
    const char *Name;
    const char *Caption;
    QKeySequence Key;
    void (TTemplates::*Handler)();
    bool Button;
  };
  const TDef defs[] = {
      {&acCopy, "acCopy", "Копировать", QKeySequence(Qt::CTRL | Qt::Key_C),
       &TTemplates::CopyTemplate, true},
      {&acUp, "acUp", "Переместить вверх", QKeySequence(Qt::ALT | Qt::Key_Up), nullptr, true},
      {&acPaste, "acPaste", "Вставить", QKeySequence(Qt::CTRL | Qt::Key_V),
       &TTemplates::PasteTemplate, true},
      {&acCut, "acCut", "Вырезать", QKeySequence(Qt::CTRL | Qt::Key_X), &TTemplates::CutTemplate,
       true},
      {&acRefresh, "acRefresh", "Обновить", QKeySequence(Qt::Key_F5), &TTemplates::Refresh, true},
      {&acDelete, "acDelete", "Удалить шаблон", QKeySequence(Qt::CTRL | Qt::Key_Delete),
       &TTemplates::DeleteTemplate, true},
      {&acRename, "acRename", "Переименовать", QKeySequence(Qt::Key_F2),
       &TTemplates::RenameTemplate, true},
      {&acView, "acView", "Просмотр шаблона", QKeySequence(Qt::Key_F3), &TTemplates::ViewTemplate,
       true},
      {&acActive, "acActive", "Активировать шаблон", QKeySequence(Qt::Key_F9),
       &TTemplates::SetActive, true},
      {&acEditTag, "acEditTag", "Список тегов шаблона", QKeySequence(Qt::Key_F4),
       &TTemplates::EditTags, true},
      {&acDown, "acDown", "Переместить вниз", QKeySequence(Qt::ALT | Qt::Key_Down), nullptr, true},
      {&acClose, "acClose", "Закрыть", QKeySequence(Qt::Key_Escape), nullptr, true},
      {&acSave, "acSave", "Сохранить установки", QKeySequence(), &TTemplates::SaveSelected, true},
      {&acUpload, "acUpload", "Загрузить XLS в BLOB", QKeySequence(Qt::CTRL | Qt::Key_U),
       &TTemplates::UploadTemplate, false},
      {&acDownLoad, "acDownLoad", "Скачать XLS", QKeySequence(Qt::CTRL | Qt::Key_O),
       &TTemplates::DownloadTemplate, false},
  };
  for (const TDef &d : defs) {
    auto *a = new QAction(QString::fromUtf8(d.Caption), this);
    a->setObjectName(QLatin1String(d.Name));
    a->setToolTip(QString::fromUtf8(d.Caption));
    if (!d.Key.isEmpty()) {
      a->setShortcut(d.Key);
      a->setShortcutContext(Qt::WindowShortcut);
    }
    // A QAction's shortcut works only once the action belongs to a widget, so those without a
    // button are added to the window itself.
    if (d.Button)
      ToolBar->addAction(a);
    else
      addAction(a);
    *d.Action = a;
    // The handler pointer is copied into the lambda because defs is gone when this method returns,
    // long before the action fires.
    if (d.Handler)
      GuardedConnect(a, &QAction::triggered, this, QString::fromUtf8(d.Caption),
                     [this, h = d.Handler] { (this->*h)(); });
  }
  GuardedConnect(acUp, &QAction::triggered, this, acUp->text(), [this] { MoveTemplate(true); });
  GuardedConnect(acDown, &QAction::triggered, this, acDown->text(),
                 [this] { MoveTemplate(false); });
  connect(acClose, &QAction::triggered, this, &QWidget::close);
  GuardedConnect(&Data.MT, &TMemTable::currentRowChanged, this, "Текущая строка",
                 [this] { UpdateActions(); });
}

// Hides every column, then shows the wanted ones and moves them into order. Only visual positions
// change: the logical column numbers still equal the field indexes, which is why FindFieldIndex
// can be used for widths everywhere.
void TTemplates::setupColumns() {
  TMemTable &mt = Data.MT;
  const bool privileged = IsPrivilegedUser();
  for (int c = 0; c < mt.FieldCount(); ++c)
    Tree->setColumnHidden(c, true);
  // The next visual position, carried across both loops: NAME, INFO and ACTIVE take 0, 1 and 2,
  // and the technical columns 3 to 9, whether shown or hidden.
  int place = 0;
  for (const char *field : {"NAME", "INFO", "ACTIVE"}) {
    const int c = mt.FindFieldIndex(QLatin1String(field));
    Tree->setColumnHidden(c, false);
    SetColumnTag(Tree, c, 1);
    Tree->header()->moveSection(Tree->header()->visualIndex(c), place++);
  }
  // The technical columns are for whoever administers the templates.
  for (const char *field : {"ID", "PARENT_ID", "DOC_ID", "TYPE", "BLOB", "SRT", "DOC_VER"}) {
    const int c = mt.FindFieldIndex(QLatin1String(field));
    Tree->setColumnHidden(c, !privileged);
    Tree->header()->moveSection(Tree->header()->visualIndex(c), place++);
  }
  Tree->setColumnWidth(mt.FindFieldIndex(QStringLiteral("NAME")), 380);
  Tree->setColumnWidth(mt.FindFieldIndex(QStringLiteral("INFO")), 300);
  Tree->setColumnWidth(mt.FindFieldIndex(QStringLiteral("ACTIVE")), 120);
}

void TTemplates::resizeEvent(QResizeEvent *event) {
  TBase_Form::resizeEvent(event);
  const TMemTable &mt = Data.MT;
  // NAME takes what INFO and ACTIVE leave: a viewport of 900 with widths 300 and 120 gives 900 -
  // 300 - 120 - 4 = 476. The technical columns are not counted. At 50 or less NAME keeps its
  // width.
  const int width = Tree->viewport()->width() -
                    Tree->columnWidth(mt.FindFieldIndex(QStringLiteral("INFO"))) -
                    Tree->columnWidth(mt.FindFieldIndex(QStringLiteral("ACTIVE"))) - 4;
  if (width > 50)
    Tree->setColumnWidth(mt.FindFieldIndex(QStringLiteral("NAME")), width);
}

// Call it right after the Data call it reports, since a later call may replace RES.
void TTemplates::logRes() {
  logt(Data.RES);
}

// ---- opening ----

TTemplates *TTemplates::ShowTemplates(quint8 AGroup, TPSmeta *ASmeta, QWidget *AOwner,
                                      TSmetaSaved ACallBack) {
  // The window deletes itself once closed, so the returned pointer is good only until then. ASmeta
  // is kept by pointer, not copied, and SaveSelected writes into it, so it must outlive the
  // window. Without an estimate or its options the selection starts empty.
  auto *w = new TTemplates(AOwner);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->m_smetaSaved = std::move(ACallBack);
  w->SMETA = ASmeta;
  w->TEMPLATES = ASmeta && ASmeta->Options ? ASmeta->Options->TemplatesList : QString();
  w->Init(w->TEMPLATES);
  if (DTA) {
    DtaLayouts::RestoreFormPos(*DTA, w, kFormSuffix);
    DtaLayouts::RestoreTreeLayout(*DTA, w->Tree, kTreeLayout);
  }
  w->LoadTemplates(AGroup);
  w->logRes();
  w->Tree->collapseAll();
  w->UpdateActions();
  w->show();
  return w;
}

TTemplates *TTemplates::ShowTemplates(quint8 AGroup, const TPCalc &ACalc, QWidget *AOwner,
                                      TCalcSaved ACallBack) {
  auto *w = new TTemplates(AOwner);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->m_calcSaved = std::move(ACallBack);
  // The window works on its own copy, so the caller's calculation stays untouched; changes reach
  // the caller only through ACallBack. A non-null CALC is also what makes SaveSelected take the
  // calculation branch.
  w->CALC = std::make_unique<TPCalc>();
  w->CALC->CopyFrom(ACalc);
  w->TEMPLATES = w->CALC->ACTTEMPLATES.ToString();
  w->Init(w->TEMPLATES);
  if (DTA) {
    DtaLayouts::RestoreFormPos(*DTA, w, kFormSuffix);
    DtaLayouts::RestoreTreeLayout(*DTA, w->Tree, kTreeLayout);
  }
  w->LoadTemplates(AGroup);
  w->logRes();
  w->Tree->collapseAll();
  w->UpdateActions();
  w->show();
  return w;
}

bool TTemplates::LoadTemplates(quint8 AGroup) {
  const bool ok = Data.LoadTemplates(AGroup);
  acSave->setEnabled(Data.SELECTIONCHANGED);
  UpdateActions();
  return ok;
}

// Data decides what the current row allows; this only passes it on to the actions. It runs on each
// change of the current row and after each reload. An empty caption leaves the window title as it
// was.
void TTemplates::UpdateActions() {
  const TTemplateActions a = Data.Actions();
  acCopy->setEnabled(a.Copy);
  acActive->setEnabled(a.Activate);
  acDelete->setEnabled(a.Delete);
  acCut->setEnabled(a.Cut);
  acRename->setEnabled(a.Rename);
  acUp->setEnabled(a.Up);
  acDown->setEnabled(a.Down);
  acView->setEnabled(a.View);
  acEditTag->setEnabled(a.EditTag);
  acUpload->setEnabled(a.Upload);
  acDownLoad->setEnabled(a.Download);
  acSave->setEnabled(Data.SELECTIONCHANGED);
  if (!a.Caption.isEmpty())
    setWindowTitle(a.Caption);
}

// Returns false, with the tree left alone, when Data cannot find the row.
bool TTemplates::FocusID(int AID) {
  if (!Data.FocusID(AID))
    return false;
  TreeExpands->MakeVisible(AID);
  return true;
}

// The expanded branches are saved before the load replaces the rows and restored after it; in
// another order they would be lost. Focusing comes last, so that the restored scroll position
// cannot hide the chosen row. An AID of 0 or less skips the focusing.
void TTemplates::reloadAndFocus(int AID) {
  TreeExpands->Clear();
  TreeExpands->Save();
  Data.LoadTemplates(Data.GROUP);
  TreeExpands->Restore();
  TreeExpands->RestoreTopNode();
  if (AID > 0)
    FocusID(AID);
  UpdateActions();
}

// ---- the active templates ----

void TTemplates::SetActive() {
  if (!Data.MT.HasRow())
    return;
  // Changes the selection in Data only. Nothing reaches the estimate or calculation until
  // SaveSelected, which the enabled save action or the question on closing leads to.
  Data.SetActive();
  logRes();
  acSave->setEnabled(Data.SELECTIONCHANGED);
}

void TTemplates::SaveSelected() {
  TEMPLATES = Json::Dump(Data.GetTemplatesArray());
  // The calculation wins if both are set. The callback gets a pointer to the window's own copy, so
  // a receiver that needs it after the window has gone must copy it.
  if (CALC) {
    CALC->ACTTEMPLATES.VSet(TEMPLATES);
    if (m_calcSaved)
      m_calcSaved(CALC.get());
  } else if (SMETA) {
    if (SMETA->Options)
      SMETA->Options->TemplatesList = TEMPLATES;
    if (m_smetaSaved)
      m_smetaSaved(SMETA);
  }
  Data.SELECTIONCHANGED = false;
  acSave->setEnabled(false);
}

// ---- copy, cut, paste ----

void TTemplates::CopyTemplate() {
  Data.Copy();
  logRes();
}

void TTemplates::CutTemplate() {
  Data.Cut();
  logRes();
}

void TTemplates::PasteTemplate() {
  const int id = Data.Paste();
  logRes();
  // Tested apart from the id: a paste that reports a failure still reloads the tree if it returned
  // a row to focus.
  if (Data.CopyFailed)
    TMsgW::Error(this, QStringLiteral("Ошибка копирования шаблона"));
  if (id > 0)
    reloadAndFocus(id);
}

// ---- rename, delete, order ----

void TTemplates::RenameTemplate() {
  // The enabled state is checked again because this method can be called without going through the
  // action, as can the other handlers with this test.
  if (!Data.MT.HasRow() || !acRename->isEnabled())
    return;
  const int id = Data.CurrentID();
  QString text;
  if (Dlg_GetText(this, QString(), QStringLiteral("Введите наименование:"),
                  Data.MT.FieldByName(QStringLiteral("NAME")).AsString(), 350, text) != rOk)
    return;
  // Trimmed before the test, so a name of spaces alone counts as empty and cancels the rename.
  text = text.trimmed();
  if (text.isEmpty())
    return;
  Data.DoRename(id, text);
  // Kept aside because Refresh loads the list again, which may overwrite RES before it is logged.
  const QString res = Data.RES;
  Refresh();
  logt(res);
}

void TTemplates::DeleteTemplate() {
  if (!Data.MT.HasRow() || !acDelete->isEnabled())
    return;
  const QString refusal = Data.DeleteRefusal();
  if (!refusal.isEmpty()) {
    TMsgW::Info(this, refusal);
    return;
  }
  if (TMsgW::Question(this, QStringLiteral("Удалить элемент?")) != bYes)
    return;
  const int id = Data.CurrentID();
  // Found before the deletion, while the current row still exists to measure from; afterwards it
  // becomes the focused row.
  const int nearest = Data.NearestID();
  if (Data.DoDelete(id)) {
    logRes();
    reloadAndFocus(nearest);
  } else {
    logRes();
  }
}

void TTemplates::MoveTemplate(bool AUp) {
  if ((AUp ? acUp : acDown)->isEnabled()) {
    // A positive id means that the row moved and the tree must be reloaded; otherwise nothing is
    // redrawn.
    const int id = Data.Move(AUp);
    if (id > 0)
      reloadAndFocus(id);
  }
}

void TTemplates::Refresh() {
  const int id = Data.CurrentID();
  reloadAndFocus(id);
}

// ---- viewing in the office ----

void TTemplates::ViewTemplate() {
  if (!Data.MT.HasRow())
    return;
  const int id = Data.CurrentID();
  SEL_ID = id;
  // The tags window follows the template being looked at.
  if (FormTags && FormTagsID != id) {
    CloseTagForm();
    openTagForm();
  }
  const bool can = Data.CanView(id);
  logRes();
  if (!can)
    return;
  // One editor per template. The file name below depends on the id alone, so a second opening
  // would write over the file the first editor is using.
  for (const TEditorEntry &e : ExcelList)
    if (e.ID == id) {
      TMsgW::Info(this, QStringLiteral("Шаблон уже открыт"));
      return;
    }
  if (!editorFactory()) {
    logt(QStringLiteral("TEMPLATE > EDITOR NOT AVAILABLE (ID = %1)").arg(id));
    TMsgW::Info(this, QStringLiteral("Редактирование шаблона в офисном пакете недоступно"));
    return;
  }
  // Template 17 gives ~edittemplate17.xlsx in the editor folder.
  const QString file = QDir(EditorPath()).filePath(QStringLiteral("~edittemplate%1.xlsx").arg(id));
  if (!Data.GetBlob(file, id)) {
    logRes();
    return;
  }
  logRes();
  // The copy goes when the window closes, whatever becomes of its editor.
  AddTempFile(file);
  const QString name = Data.MT.FieldByName(QStringLiteral("NAME")).AsString();
  TEditorPtr editor = editorFactory()(id, name, file, *this);
  if (!editor)
    return;
  // The entry owns the editor from here on. Its operation marks the window as busy, so whoever
  // removes the entry must also end the operation, as ReleaseEditor and freeEditors do.
  TEditorEntry entry{id, std::move(editor), nullptr};
  entry.Operation = AddOperation(QStringLiteral("Редактирование шаблона \"%1\"").arg(name),
                                 optFileEdit);
  ExcelList.push_back(std::move(entry));
}

QString TTemplates::EditorPath() const {
  // The configured folder, or the system's temporary folder when there are no options or the
  // setting is empty. It is created if missing.
  QString folder = App_Options && !App_Options->TEMP_FOLDER.isEmpty() ? App_Options->TEMP_FOLDER
                                                                       : QDir::tempPath();
  QDir().mkpath(folder);
  return folder;
}

// Viewing a template again yields the same file name, so duplicates are dropped.
void TTemplates::AddTempFile(const QString &fileName) {
  if (!TempFileList.contains(fileName))
    TempFileList << fileName;
}

bool TTemplates::SetBlob(const QString &fileName, int id) {
  const bool ok = Data.SetBlob(fileName, id);
  logRes();
  return ok;
}

// The window keeps ownership; the result is null when the template has no open editor.
TPExcel *TTemplates::EditorOf(int AID) const {
  for (const TEditorEntry &e : ExcelList)
    if (e.ID == AID)
      return e.Editor.get();
  return nullptr;
}

void TTemplates::ReleaseEditor(TPExcel *editor) {
  for (auto it = ExcelList.begin(); it != ExcelList.end(); ++it) {
    if (it->Editor.get() != editor)
      continue;
    EndOperation(it->Operation);
    // The editor is inside its own close handling now: it goes once that has returned.
    auto *released = new TEditorPtr(std::move(it->Editor));
    // Only a moved-from pointer is left in the entry. Erasing invalidates the iterator, so the
    // loop must end here.
    ExcelList.erase(it);
    // A zero timer fires from the event loop, after the current call chain has unwound.
    QTimer::singleShot(0, this, [released] { delete released; });
    return;
  }
}

// The list is swapped out first, so a ReleaseEditor call made while an editor is being destroyed
// finds no entry and cannot erase from the list under destruction. A second call finds nothing to
// do.
void TTemplates::freeEditors() {
  std::vector<TEditorEntry> editors;
  editors.swap(ExcelList);
  for (TEditorEntry &e : editors)
    EndOperation(e.Operation);
  editors.clear();
}

// ---- tags ----

void TTemplates::openTagForm() {
  if (!Data.MT.HasRow())
    return;
  const int id = Data.CurrentID();
  SEL_ID = id;
  if (!tagsOpener()) {
    logt(QStringLiteral("TAGS > EDITOR NOT AVAILABLE (ID = %1)").arg(id));
    TMsgW::Info(this, QStringLiteral("Редактор тегов недоступен"));
    return;
  }
  // The window owns the list and lends the form a raw pointer to it, so Tags has to stay until the
  // form is done. If reading fails it is dropped again, because CloseTagForm takes a non-null Tags
  // as something to store.
  Tags = std::make_unique<TTagList>();
  const bool ok = Data.GetTags(*Tags, id);
  logRes();
  if (!ok) {
    Tags.reset();
    return;
  }
  FormTagsID = id;
  FormTags = tagsOpener()(id, this, Tags.get());
}

void TTemplates::EditTags() {
  if (!Data.MT.HasRow())
    return;
  const int id = Data.CurrentID();
  if (!FormTags) {
    openTagForm();
    return;
  }
  // SEL_ID is the template last opened for tags or viewing. If it is the current row, the open
  // form is just brought forward. Otherwise the user chooses: yes stores the open list and opens
  // the current row's, no returns to the row the form belongs to.
  if (SEL_ID.isValid() && SEL_ID.toInt() == id) {
    FocusID(FormTagsID);
    FormTags->raise();
    FormTags->activateWindow();
    return;
  }
  const QString name = Data.MT.FieldByName(QStringLiteral("NAME")).AsString();
  if (TMsgW::Question(this, QStringLiteral("Открыть шаблон ") + name) == bYes) {
    CloseTagForm();
    openTagForm();
  } else {
    FocusID(FormTagsID);
    // Checked again because the form may have been closed while the question was on screen.
    if (FormTags) {
      FormTags->raise();
      FormTags->activateWindow();
    }
  }
}

void TTemplates::CloseTagForm() {
  // A null Tags means nothing is open, which makes repeated calls harmless: the form's own close
  // and the library's close both lead here.
  if (!Tags)
    return;
  const QString text = Tags->AsString();
  // The list itself stays out of the log.
  logt(QStringLiteral("RESULT TAGS : <ID = %1; LENGTH = %2>").arg(FormTagsID).arg(text.size()));
  Data.SetTags(text, FormTagsID);
  logRes();
  // The members are cleared before the form is hidden, so if hiding leads back into this method,
  // it returns at the first test and the list is not stored twice.
  QPointer<QWidget> form = FormTags;
  FormTags.clear();
  Tags.reset();
  if (form) {
    form->hide();
    form->deleteLater();
  }
}

// ---- files ----

QString TTemplates::selectXLS(bool ASave) {
  QFileDialog dialog(this, QStringLiteral("Выбрать файл Excel"));
  dialog.setObjectName(QStringLiteral("SelectXLS"));
  dialog.setNameFilter(QStringLiteral("Файлы Excel (*.xlsx)"));
  dialog.setDefaultSuffix(QStringLiteral("xlsx"));
  dialog.setAcceptMode(ASave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(ASave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QString chosen;
  // The callback serves a prompt answered without the dialog: it puts the file name in chosen and
  // accepts. When the user picks a file, chosen stays empty and the name is read from the dialog
  // below.
  const int result = RunModal(
      &dialog,
      Prompts::InputRequest(TPromptKind::File, dialog.windowTitle(),
                            QStringLiteral("Файлы Excel"), QString()),
      [&dialog, &chosen](const TPromptAnswer &answer) {
        chosen = answer.Text;
        dialog.setResult(QDialog::Accepted);
        return true;
      });
  if (result != QDialog::Accepted)
    return QString();
  // value(0) yields an empty string for an empty selection, which callers treat as a cancel.
  if (chosen.isEmpty())
    chosen = dialog.selectedFiles().value(0);
  return chosen;
}

void TTemplates::UploadTemplate() {
  if (!Data.MT.HasRow() || !acUpload->isEnabled())
    return;
  // Taken before the file dialog, so the file goes to the row that was current when the upload
  // began.
  const int id = Data.CurrentID();
  const QString file = selectXLS(false);
  if (file.isEmpty())
    return;
  // Painting is held back while the rows are replaced, and must be on again before the error
  // message, which waits for the user with the tree in view.
  Tree->setUpdatesEnabled(false);
  const bool ok = Data.SetBlob(file, id);
  logRes();
  reloadAndFocus(id);
  Tree->setUpdatesEnabled(true);
  if (!ok)
    TMsgW::Error(this, QStringLiteral("Ошибка загрузки шаблона"));
}

void TTemplates::DownloadTemplate() {
  if (!Data.MT.HasRow() || !acDownLoad->isEnabled())
    return;
  const int id = Data.CurrentID();
  const QString file = selectXLS(true);
  if (file.isEmpty())
    return;
  // The outcome goes to the log only; the user gets no message.
  Data.GetBlob(file, id);
  logRes();
}

// ---- closing ----

void TTemplates::clearTempFiles() {
  for (const QString &file : std::as_const(TempFileList))
    QFile::remove(file);
  TempFileList.clear();
}

void TTemplates::closeEvent(QCloseEvent *event) {
  // Set once a close has been accepted, so a further close event neither asks again nor repeats
  // the cleanup.
  if (m_closing) {
    event->accept();
    return;
  }
  // An editor still running refuses the close (the base window's refusal) before any question.
  if (ValidateClose() && Data.SELECTIONCHANGED) {
    // Yes saves and goes on, no drops the changes and goes on, and any other answer keeps the
    // window open with nothing released.
    switch (TMsgW::Question(this, QStringLiteral("Сохранить изменения?"))) {
    case bYes:
      SaveSelected();
      break;
    case bNo:
      break;
    default:
      event->ignore();
      return;
    }
  }
  // The base window can still refuse. Everything below is final, so it waits for the accepted
  // event.
  TBase_Form::closeEvent(event);
  if (!event->isAccepted())
    return;
  m_closing = true;
  CloseTagForm();
  if (DTA) {
    DtaLayouts::SaveFormPos(*DTA, this, kFormSuffix);
    DtaLayouts::SaveTreeLayout(*DTA, Tree, kTreeLayout);
  }
  // Before the files are removed, since a file still held open by an editor may not be deletable.
  freeEditors();
  clearTempFiles();
}
