/*
 * Carries an estimate document from a fresh folder through template loading, building and saving,
 * then hands the result over and cleans up. Both entry points keep the document in a TRun, so each
 * early return also releases it and removes its folder. They share initDoc for the template stage,
 * then call InitDocStructure and Print in that order. Printing goes on to save a workbook, export
 * up to four sheets as PDF and pass the page list to a viewer, while exporting asks for a file
 * name only after the build has succeeded.
 */
#include "USmetaPrint.h"

#include "FlexXLS.h"
#include "JsonFacade.h"
#include "TesvarUtil.h"
#include "ULogStrings.h"
#include "UOfficeEngine.h"
#include "UPrompts.h"
#include "USmetaDocs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

const QString kTemplateError = QStringLiteral("Ошибка загрузки шаблона");

void logLine(const QString &Text) {
  if (PLogStrings *log = AppLog())
    log->Addt(Text);
}

void logError(const QString &Text) {
  if (PLogStrings *log = AppLog())
    log->Error(Text);
  else
    qWarning("%s", qPrintable(Text));
}

void errorBox(const QString &Text) {
  Prompts::Ask(Prompts::MessageRequest(mError, {bClose}, Text, Prompts::ErrorHeader.toString()));
}

QString what(const std::exception &e) {
  return QString::fromUtf8(e.what());
}

// The document's folder and everything in it go when the run ends, however it ends; the
// document (its workbook in the office) first.
struct TRun {
  QString Folder = TDoc::NewFolder();
  std::unique_ptr<TDoc> Doc;
  ~TRun() {
    // Members are destroyed only after this body has run, so without the explicit reset the folder
    // would be removed while the document still existed.
    Doc.reset();
    // QDir takes an empty path as the current directory, so a run that got no folder must not
    // reach the removal.
    if (!Folder.isEmpty())
      QDir(Folder).removeRecursively();
  }
};

// An office that did not start or stopped answering says so itself: no template is at fault.
bool officeFailed(const std::exception &e) {
  const QString text = what(e);
  // Only the beginning is compared, so a message with details appended after the office's standard
  // text still counts.
  return text.startsWith(TOfficeEngine::NotStartedText()) ||
         text.startsWith(TOfficeEngine::NotRespondingText());
}

// Fetching and opening the templates: false with the box said.
bool initDoc(TDoc &Doc) {
  // Init fails in two ways, by returning false or by throwing. Both are logged with the document's
  // type and group and end at the template box below, except for office failures.
  try {
    if (Doc.Init())
      return true;
    logError(
        QStringLiteral("Документ %1/%2: шаблон не загружен").arg(Doc.DOC_TYPE).arg(Doc.DOC_GROUP));
  } catch (const std::exception &e) {
    logError(QStringLiteral("Документ %1/%2: шаблон не открыт :: ")
                 .arg(Doc.DOC_TYPE)
                 .arg(Doc.DOC_GROUP) +
             what(e));
    if (officeFailed(e)) {
      // Returning here keeps it to one box: the office's own message replaces the template text
      // instead of preceding it.
      errorBox(what(e));
      return false;
    }
  }
  errorBox(kTemplateError);
  return false;
}

} // namespace

bool PrintSmetaDocument(TOfficeEngine &AEngine, TPSmeta &ASmeta, TMemTable *AIndexTable,
                        TSmetaDocKind AKind, const TShowDocPages &AShow) {
  TRun run;
  if (run.Folder.isEmpty()) {
    logError(QStringLiteral("PrintSmetaDocument :: нет папки документа"));
    errorBox(kTemplateError);
    return false;
  }
  TShortDoc *doc = nullptr;
  if (AKind == TSmetaDocKind::Short) {
    run.Doc = std::make_unique<TShortDoc>(AEngine, &ASmeta, run.Folder, AIndexTable);
  } else {
    // ShowIndexes belongs to TSSRDoc, so it is set through the typed pointer before ownership
    // moves to the base pointer in run, and before InitDocStructure is called.
    auto ssr = std::make_unique<TSSRDoc>(AEngine, &ASmeta, run.Folder, AIndexTable);
    ssr->ShowIndexes = AKind == TSmetaDocKind::SSR;
    run.Doc = std::move(ssr);
  }
  // Both branches stored a TShortDoc or a class derived from it, which is what makes this
  // static_cast valid. A new kind of document has to keep to that.
  doc = static_cast<TShortDoc *>(run.Doc.get());
  if (!initDoc(*doc))
    return false;
  try {
    doc->InitDocStructure();
    doc->Print();
  } catch (const std::exception &e) {
    logError(QStringLiteral("PrintSmetaDocument :: ") + what(e));
    errorBox(what(e));
    return false;
  }
  logLine(QStringLiteral("Удаление временных файлов <%1>; <%2>; <%3>")
              .arg(doc->FULL_TEMPLATE.VALUE, doc->BASE_TEMPLATE.VALUE, doc->USER_TEMPLATE.VALUE));
  doc->DeleteTemplateFiles();
  if (!doc->SaveDocument())
    return false; // the document said so

  const QString stamp = NowStamp();
  const bool ssr = AKind != TSmetaDocKind::Short;
  // Picks the pattern by document kind and puts the stamp in for %1, so the pages of one run share
  // a stamp. With stamp S the base sheet becomes "~basepdfS.pdf" for the short estimate and
  // "~smeta_ssr_base_S.pdf" for the other two kinds.
  auto name = [&](const char *Short, const char *Ssr) {
    return QString::fromLatin1(ssr ? Ssr : Short).arg(stamp);
  };
  // Starting from an empty array keeps the dump below a valid JSON list even when the export adds
  // no page.
  doc->JPDFLIST = TJSON::array();
  bool all = false;
  // An exception here is only logged. It leaves all false, so the box below appears once and the
  // run continues with the pages already listed.
  try {
    all = doc->ExportPages({{doc->BaseWork, name("~basepdf%1.pdf", "~smeta_ssr_base_%1.pdf"),
                             QStringLiteral("Основные работы")},
                            {doc->AddWork, name("~addpdf%1.pdf", "~smeta_ssr_add_%1.pdf"),
                             QStringLiteral("Дополнительные работы")},
                            {doc->RelWork, name("~relpdf%1.pdf", "~smeta_ssr_rel_%1.pdf"),
                             QStringLiteral("Сопутствующие работы")},
                            {doc->Indexes, name("~indexpdf%1.pdf", "~smeta_ssr_index_%1.pdf"),
                             QStringLiteral("Индексы периодов")}});
  } catch (const std::exception &e) {
    logError(QStringLiteral("PrintSmetaDocument :: ") + what(e));
  }
  if (!all)
    errorBox(QStringLiteral("Не получилось записать PDF"));
  const QString pages = Json::Dump(doc->JPDFLIST);
  logLine(QStringLiteral("Список временных PDF : ") + pages);
  if (AShow) {
    try {
      // The viewer runs while run is still in scope, so the document and its files exist until
      // AShow returns.
      AShow(*doc, pages);
    } catch (const std::exception &e) {
      logError(QStringLiteral("PrintSmetaDocument :: ") + what(e));
    }
  }
  return true;
}

bool ExportSmetaDocument(TOfficeEngine &AEngine, TPSmeta &ASmeta,
                         const std::function<QString()> &AAskFile) {
  TRun run;
  if (run.Folder.isEmpty()) {
    logError(QStringLiteral("ExportSmetaDocument :: нет папки документа"));
    errorBox(kTemplateError);
    return false;
  }
  auto owned = std::make_unique<TExportDoc>(AEngine, &ASmeta, run.Folder);
  // The raw pointer stays valid after the move, because only ownership passes to run.
  TExportDoc *doc = owned.get();
  run.Doc = std::move(owned);
  const bool initialised = initDoc(*doc);
  // Logged before the result is checked, so a failed start leaves a record too.
  logLine(QStringLiteral("---> DOC_GROUP : %1; DOC_TYPE : %2; FULL_TEMPLATE : %3")
              .arg(doc->DOC_GROUP)
              .arg(doc->DOC_TYPE)
              .arg(doc->FULL_TEMPLATE.VALUE));
  if (!initialised)
    return false;
  try {
    doc->InitDocStructure();
    doc->Print();
  } catch (const std::exception &e) {
    logError(QStringLiteral("ExportSmetaDocument :: ") + what(e));
    errorBox(what(e));
    return false;
  }
  doc->DeleteTemplateFiles();
  // An absent callback counts as a cancelled dialog: the name is empty and the call ends without a
  // message.
  const QString file = AAskFile ? AAskFile() : QString();
  if (file.isEmpty())
    return false;
  try {
    // The block sheet served only to build MAIN and is dropped before saving. A failure to delete
    // it is reported as a failed save.
    doc->XLS->DeletePage(QStringLiteral("TEMPLATE"));
    doc->XLS->SaveAs(file);
    return true;
  } catch (const std::exception &e) {
    // The save goes through a temporary file: a failure leaves no new file behind.
    logError(QStringLiteral("Ошибка сохранения документа <%1> :: ").arg(file) + what(e));
    errorBox(QStringLiteral("Ошибка сохранения документа"));
    return false;
  }
}
