#pragma once
// What the estimate editor's document actions run: one call per action, from the document's
// creation to its removal. Every error is caught here: the user sees one box, the document's
// files are removed and the call gives false; nothing reaches the event loop.

#include <QString>

#include <functional>

class TDoc;
class TMemTable;
class TOfficeEngine;
class TPSmeta;

enum class TSmetaDocKind : quint8 {
  Short, // "Смета договорная"
  SSR, // "Смета для включения в ССР" (the caller brings the totals up to date first)
  SSRNoIndex // "Смета для включения в ССР (без индексации)" (the same)
};

// Shows the pages (the document viewer, modal): the document, whose XLS_TEMP_FILE is the saved
// workbook, and its page list as JSON text. The files are removed when it returns.
using TShowDocPages = std::function<void(TDoc &ADoc, const QString &APageList)>;

// Builds the estimate's document of AKind in a folder of its own, saves its workbook, exports
// its non-empty sheets one by one as PDF pages and shows them through AShow; then removes the
// folder. AIndexTable: the editor's period-index table, or null for the document's own.
// A template that cannot be fetched, opened or copied says "Ошибка загрузки шаблона"; a build
// that fails says the office's message; a failed save says the document's own text. A page
// that cannot be exported is left out and "Не получилось записать PDF" said once, the others
// still shown. True when the pages were shown.
bool PrintSmetaDocument(TOfficeEngine &AEngine, TPSmeta &ASmeta, TMemTable *AIndexTable,
                        TSmetaDocKind AKind, const TShowDocPages &AShow);

// The estimate exported into a workbook saved under the name AAskFile gives (empty: cancelled,
// nothing written). No template: "Ошибка загрузки шаблона"; a failed save: "Ошибка сохранения
// документа", no file left. True when the workbook was saved.
bool ExportSmetaDocument(TOfficeEngine &AEngine, TPSmeta &ASmeta,
                         const std::function<QString()> &AAskFile);
