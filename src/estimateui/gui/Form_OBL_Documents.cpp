// The estimate editor's documents: the print button's menu (the contract estimate, the estimate
// for the summary estimate with and without indexation, the export), the estimate's active
// templates and its tag values. The documents run in the program's resident office; each action
// is one call of the documents' sequence, which says every failure itself.

#include "Form_OBL.h"

#include "FSlotGuard.h"
#include "FSmetaPrint.h"
#include "FTemplates.h"
#include "TesvarUtil.h"
#include "UInterfaceHelpers.h"
#include "ULogStrings.h"
#include "UMyDocument.h"
#include "UOfficeEngine.h"
#include "UPSmeta.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <functional>

// Runs once ToolBar and the actions it names exist: Action returns null for a name it does not
// hold, and each result is used at once. Both tables below work alike, pairing an action name with
// what it runs, so a new document needs a row here and an action of that name.
void TOBL::wireDocumentActions() {
  TDoc::PrepareIndexTable(MIndex);

  btnPrint = new QToolButton(this);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  btnPrint->setText(QStringLiteral("Печать"));
  // The button only opens its menu.
  btnPrint->setPopupMode(QToolButton::InstantPopup);
  auto *menu = new QMenu(btnPrint);
  menu->setObjectName(QStringLiteral("PrintMenu"));
  btnPrint->setMenu(menu);
  // The menu's items are the actions themselves.
  const struct {
    const char *Action;
    std::function<void()> Run;
  } items[] = {{"acSmetaShort", [this] { acSmetaShortExecute(); }},
               {"acSmetaSSR", [this] { PrintSmetaSSR(true); }},
               {"acSmetaSSR2", [this] { PrintSmetaSSR(false); }},
               {"acXLExport", [this] { acXLExportExecute(); }}};
  for (const auto &item : items) {
    QAction *a = Action(QLatin1String(item.Action));
    a->setVisible(true);
    menu->addAction(a);
    // The handler is copied into the slot because items is a local array, gone when this method
    // returns, while the action can fire as long as the window lives.
    GuardedConnect(a, &QAction::triggered, this, a->text(), [run = item.Run] { run(); });
  }
  // The full estimate has no document.
  auto *full = new QAction(QStringLiteral("Полная"), menu);
  full->setObjectName(QStringLiteral("PrintFull"));
  full->setEnabled(false);
  full->setVisible(false);
  menu->addAction(full);
  ToolBar->addWidget(btnPrint);

  const struct {
    const char *Action;
    const char *Button;
    const char *Hint;
    void (TOBL::*Handler)();
  } templates[] = {
      {"acDocTemplates", "btnDocTemplates", "Шаблоны документов", &TOBL::acDocTemplatesExecute},
      {"acDocParams", "btnParamTemplates", "Параметры документов", &TOBL::acDocParamsExecute}};
  for (const auto &spec : templates) {
    QAction *a = Action(QLatin1String(spec.Action));
    a->setVisible(true);
    a->setToolTip(QString::fromUtf8(spec.Hint));
    GuardedConnect(a, &QAction::triggered, this, a->text(),
                   [this, h = spec.Handler] { (this->*h)(); });
    ToolBar->addAction(a);
    // The toolbar makes the button itself when the action is added, so it can be looked up and
    // named only after addAction.
    if (QWidget *b = ToolBar->widgetForAction(a))
      b->setObjectName(QLatin1String(spec.Button));
  }
}

// ---- printing ----

void TOBL::printDocument(TSmetaDocKind AKind) {
  // Without a loaded estimate the print actions do nothing; past this point Smeta can be
  // dereferenced.
  if (!Smeta)
    return;
  // MIndex goes by address, so the periods a document registers stay in the window's own table.
  ShowSmetaDocument(this, ResidentOffice(), *Smeta, &MIndex, AKind);
}

void TOBL::acSmetaShortExecute() {
  printDocument(TSmetaDocKind::Short);
}

void TOBL::PrintSmetaSSR(bool ShowIndexes) {
  // Must come before printDocument, which hands over the estimate as it stands at that moment.
  DoSummary();
  printDocument(ShowIndexes ? TSmetaDocKind::SSR : TSmetaDocKind::SSRNoIndex);
}

void TOBL::acXLExportExecute() {
  if (!Smeta)
    return;
  // Made on the first export and kept for later ones; the window, as its parent, deletes it.
  if (SaveExcelDialog == nullptr) {
    SaveExcelDialog = new QFileDialog(this, QStringLiteral("Экспорт в Excel"));
    SaveExcelDialog->setObjectName(QStringLiteral("SaveExcelDialog"));
    SaveExcelDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveExcelDialog->setNameFilter(QStringLiteral("Экспорт сметы (*.xlsx)"));
    // A name typed without an extension gets this one: "smeta" is saved as "smeta.xlsx".
    SaveExcelDialog->setDefaultSuffix(QStringLiteral("xlsx"));
  }
  // The file is asked for through a callback, so the export decides when the dialog appears. An
  // empty name means the user cancelled, and then nothing is logged.
  ExportSmetaDocument(ResidentOffice(), *Smeta, [this] {
    const QString file = runFileDialog(SaveExcelDialog, QString());
    if (!file.isEmpty())
      LogWindowLine(QStringLiteral("---> SAVE XLS TO ") + file);
    return file;
  });
}

// ---- templates and tag values ----

void TOBL::acDocTemplatesExecute() {
  if (!Smeta)
    return;
  // DocTemplates is a QPointer, so it turns null by itself once the library window is destroyed,
  // and the next call opens a new one.
  if (DocTemplates) {
    DocTemplates->raise();
    DocTemplates->activateWindow();
    return;
  }
  // The library gets a plain pointer; the window keeps ownership of the estimate.
  DocTemplates = TTemplates::ShowTemplates(1, Smeta.get(), this,
                                           [this](TPSmeta *ASmeta) { TemplatesSaved(ASmeta); });
}

void TOBL::TemplatesSaved(TPSmeta *ASmeta) {
  // Logging is optional and a missing estimate or Options gives an empty list, but the window is
  // marked modified either way.
  if (PLogStrings *log = AppLog())
    log->Add(QStringLiteral("CallBack OBL.SaveSelectedTemplates : ") +
             (ASmeta != nullptr && ASmeta->Options ? ASmeta->Options->TemplatesList : QString()));
  SetModified(true);
}

void TOBL::acDocParamsExecute() {
  if (!Smeta)
    return;
  if (EditSmetaTagValues(*Smeta, this))
    SetModified(true);
}

// ---- period indexes ----

QString TOBL::GetIndex(const QString &DB, const QString &DE, const QString &Formula_Result,
                       const QString &Formula, const QString &Cost) {
  // LocatePeriod takes cost, formula, result, the reverse of this method's own order; all three
  // are strings, so the compiler would not notice a swap.
  TDoc::LocatePeriod(MIndex, QVariant(UnixDateToDate(DB)), QVariant(UnixDateToDate(DE)), Cost,
                     Formula, Formula_Result);
  // RECID is read from the table's current row, so this relies on LocatePeriod leaving MIndex on
  // the period's row. With RECID 3 the mark is "[И3]".
  return QStringLiteral("[И%1]").arg(MIndex.FieldByName(QStringLiteral("RECID")).AsInteger());
}
