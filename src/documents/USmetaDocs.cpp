/*
 * Lays out an estimate as a workbook built from template blocks, in a short form, a second form
 * with or without indexed sums, and a one-sheet export. Init opens the template workbook and adds
 * the sheets; InitDocStructure then adds parts to those sheets, each part made of named blocks
 * with a source object and some follow-up actions. TShortDoc and TSSRDoc share the template merge,
 * the helpers and SaveAs, while TExportDoc builds on TDoc directly. Init has to succeed first,
 * because the layout code uses the sheet pointers it sets. Numbering is written into the
 * estimate's own objects and works.
 */
#include "USmetaDocs.h"

#include "FlexXLS.h"
#include "MemTable.h"
#include "TesvarUtil.h"
#include "ULogStrings.h"
#include "UOType.h"
#include "UOptions.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "UPrompts.h"
#include "UWorkAdditional.h"

#include <QDir>

namespace {

const QString kTemplate = QStringLiteral("TEMPLATE");

void logError(const QString &Text) {
  if (PLogStrings *log = AppLog())
    log->Error(Text);
  else
    qWarning("%s", qPrintable(Text));
}

QString ofTwo(bool First, const char *A, const char *B) {
  return QString::fromUtf8(First ? A : B);
}

// The period of a result in the document's index table.
QString registerPeriod(TDoc &Doc, const TForCalc &R) {
  // Two results belong to the same period by dates, base cost, formula and kind together, all
  // compared as text. The layout code keeps the answer in IndexPeriod for the main works and drops
  // it for the others.
  return Doc.GetIndex(R.DATEB.ToString(), R.DATEE.ToString(), R.BASECOST.ToString(),
                      R.FORMULA.ToString(), R.KIND.ToString());
}

} // namespace

// ---------------------------------------------------------------- TShortDoc

TShortDoc::TShortDoc(TOfficeEngine &AEngine, TPSmeta *ASmeta, const QString &APath,
                     TMemTable *AIndexTable)
    : TDoc(AEngine, ASmeta, APath, AIndexTable) {
  DOC_GROUP = 1;
  DOC_TYPE = 1;
}

// An object that fails this test is skipped with all its works and takes no number. The export
// document does not use it and asks for is_Calculated alone.
bool TShortDoc::Printed(const TPObject &AObject) {
  return AObject.is_Calculated() && !AObject.is_ST_Deleted();
}

// A missing estimate or missing options count as false, which selects the block names without the
// _USN ending.
bool TShortDoc::Usn() const {
  return Smeta && Smeta->Options && Smeta->Options->USN_FLAG;
}

bool TShortDoc::Init() {
  if (!TDoc::Init())
    return false;
  TEMPLATES = Smeta && Smeta->Options ? Smeta->Options->TemplatesList : QString();
  if (!GetHiddenTemplate(BASE_TEMPLATE))
    return false;
  // The user template is this document type's entry of the list; one chosen and deleted since
  // is not replaced by the default behind the user's back.
  const int id = GetIDByGROUP(TEMPLATES, DOC_TYPE);
  // An id of 0 picks the overload that takes no id. Any other id is tried alone, and its failure
  // ends Init.
  if (!(id != 0 ? GetTemplate(id, USER_TEMPLATE) : GetTemplate(USER_TEMPLATE)))
    return false;
  {
    // The inner scope destroys both workbook objects before XLS opens the merged file below.
    TMyExcelFile base(Engine);
    base.Init(BASE_TEMPLATE.VALUE);
    TMyExcelFile user(Engine);
    user.Init(USER_TEMPLATE.VALUE);
    // The service pages are copied from the hidden template into the user's workbook. ОСН, ДОП and
    // СОП are not in this list, so these pages, which SaveAs later deletes, can only come from the
    // user's own template.
    for (const char *name : {"INDEX", "REL", "ADD", "BASE", "TEMPLATE"})
      if (!user.CopyPage(base, QString::fromLatin1(name))) {
        logError(QStringLiteral("TShortDoc.Init :: лист %1 шаблона не скопирован")
                     .arg(QString::fromLatin1(name)));
        return false;
      }
    // The merge is saved in Path under a time-stamped name, and XLS works on that file instead of
    // on either template.
    FULL_TEMPLATE = QDir(Path).filePath(QStringLiteral("~temp%1.xlsx").arg(NowStamp()));
    user.SaveAs(FULL_TEMPLATE.VALUE);
  }
  XLS->Init(FULL_TEMPLATE.VALUE);
  XLS->InitColumns(1, 60, 62);
  BaseWork = AddSheet(QStringLiteral("BASE"));
  AddWork = AddSheet(QStringLiteral("ADD"));
  RelWork = AddSheet(QStringLiteral("REL"));
  Indexes = AddSheet(QStringLiteral("INDEX"));
  IndexSheet = Indexes;
  return true;
}

// Chooses the norm blocks by the first case that fits: SMR_FLAG, then a per-unit norm, then
// TYPECALC. A network object with SMR_FLAG set gets NZT_SMR, NZT_NET_NAME and one NZT_SMR_
// variant; without the flag, and with no per-unit norm, TYPECALC 2 gives it the single block
// NZT_NET_BETWEEN.
void TShortDoc::AddNormBlocks(TPart *APart, TPObject *AObject) {
  static const char *const smr[] = {"NZT_SMR_LESS", "NZT_SMR_BETWEEN", "NZT_SMR_MORE"};
  if (AObject->SMR_FLAG) {
    APart->AddBlock(AObject, QStringLiteral("NZT_SMR"), QString(), kTemplate);
    if (AObject->isNetwork())
      APart->AddBlock(AObject, QStringLiteral("NZT_NET_NAME"), QString(), kTemplate);
    // SMR_TYPE counts from 0 here, while TYPECALC below counts from 1. The remainder wraps larger
    // values into the three names: 4 gives NZT_SMR_BETWEEN.
    APart->AddBlock(AObject, QString::fromLatin1(smr[int(AObject->SMR_TYPE) % 3]), QString(),
                    kTemplate);
    return;
  }
  if (OType_isPerUnitNorm(AObject->OBJECT_TYPE)) {
    APart->AddBlock(AObject, QStringLiteral("NZT_COUNT"), QString(), kTemplate);
    return;
  }
  const VInteger &type = AObject->WBList->BaseData->TYPECALC;
  static const char *const kinds[] = {"LESS", "BETWEEN", "MORE"};
  // The null and range checks must stay ahead of the subscript below, which takes VALUE - 1 as an
  // index into three names.
  if (!type.NotNull() || type.VALUE < 1 || type.VALUE > 3)
    return; // no norm block of its own
  APart->AddBlock(AObject,
                  (AObject->isNetwork() ? QStringLiteral("NZT_NET_") : QStringLiteral("NZT_")) +
                      QString::fromLatin1(kinds[type.VALUE - 1]),
                  QString(), kTemplate);
}

// METHOD 0 prints one WORK block for each ManCount line, and METHOD 2 prints a single WORK-2
// block. Any other method adds no part, yet the callers have already given the work its number and
// still add its result block.
void TShortDoc::AddWorkPart(TDocSheet *ASheet, const QString &ACaption, TWork *AWork, int ACounter,
                            bool ARowHeights) {
  const QString counter = QString::number(ACounter);
  if (AWork->METHOD == 0) {
    TPart *part = AddPart(ASheet, ACaption);
    const int lines = AWork->ManCount();
    for (int i = 0; i < lines; ++i) {
      // The TMan record is made on the spot and belongs to no list of the estimate, so it goes
      // through Keep before the block receives it.
      part->AddBlock(Keep(TMan::FromWork(*AWork, i)), QStringLiteral("WORK"), QString(), kTemplate);
      if (ARowHeights)
        part->AddActionRowHeight(i + 1, 1);
    }
    // The merges join all the lines of the work into one cell for the number and one for the name.
    // With three lines, rows 1 to 3 are merged over columns 1 to 4 and over columns 5 to 29, and
    // the values go into the first row at columns 1 and 5.
    if (lines > 0) {
      part->AddActionMerge(1, lines, 1, 4);
      part->AddActionMerge(1, lines, 5, 29);
      // A blank DOCNAME leaves the name without empty brackets. Both values go into one arg call,
      // which fills the places in a single pass, so a %2 inside the name stays plain text.
      part->AddActionSetCellValue(1, 1, 5,
                                  AWork->DOCNAME.trimmed().isEmpty()
                                      ? AWork->NAME
                                      : QStringLiteral("%1 (%2)").arg(AWork->NAME, AWork->DOCNAME));
    }
    part->AddActionRangeHeight(1, lines, XLS->FirstColumn, XLS->LastColumn);
    part->AddActionSetCellValue(1, 1, 1, counter);
  } else if (AWork->METHOD == 2) {
    TPart *part = AddPart(ASheet, ACaption);
    part->AddBlock(AWork, QStringLiteral("WORK-2"), QString(), kTemplate);
    part->AddActionRowHeight(1, 1);
    part->AddActionSetCellValue(1, 1, 1, counter);
  }
}

// The row count is read at the moment of the call, so this has to run after the periods of all
// objects and works have been registered.
void TShortDoc::AddIndexPart() {
  TPart *part = AddPart(Indexes, QStringLiteral("ШАПКА 2"));
  part->AddBlock(std::monostate{}, QStringLiteral("IND_TITLE"), QString(), kTemplate);
  const int rows = IndexTable->RecordCount();
  for (int n = 1; n <= rows; ++n) {
    part->AddBlock(Keep(std::make_unique<TIndex>(n)), QStringLiteral("IND_PERIOD"), QString(),
                   kTemplate);
    // The title block comes first, so the block of period 1 is number 2. The size taken just after
    // adding gives that number.
    part->AddActionRowHeight(int(part->Blocks.size()), 2);
  }
}

// Runs before the other parts are added, so that the headers lead their sheets. All three sheets
// get one whether or not they will hold any works; the index sheet gets its title in AddIndexPart.
void TShortDoc::AddHeaders() {
  AddPart(BaseWork, QStringLiteral("ШАПКА ОСНОВНЫХ РАБОТ"))
      ->AddStructure(QStringLiteral("HEADER"), QStringLiteral("ОСН"));
  AddPart(AddWork, QStringLiteral("ШАПКА ДОПОЛНИТЕЛЬНЫХ РАБОТ"))
      ->AddStructure(QStringLiteral("HEADER"), QStringLiteral("ДОП"));
  AddPart(RelWork, QStringLiteral("ШАПКА СОПУТСТВУЮЩИХ РАБОТ"))
      ->AddStructure(QStringLiteral("HEADER"), QStringLiteral("СОП"));
}

// Has to follow the totals, since it adds the last parts of the three work sheets.
void TShortDoc::AddFooters() {
  AddPart(BaseWork, QStringLiteral("FOOTER ОСНОВНЫХ РАБОТ"))
      ->AddStructure(QStringLiteral("FOOTER"), QStringLiteral("ОСН"));
  AddPart(AddWork, QStringLiteral("FOOTER ДОПОЛНИТЕЛЬНЫХ РАБОТ"))
      ->AddStructure(QStringLiteral("FOOTER"), QStringLiteral("ДОП"));
  AddPart(RelWork, QStringLiteral("FOOTER СОПУТСТВУЮЩИХ РАБОТ"))
      ->AddStructure(QStringLiteral("FOOTER"), QStringLiteral("СОП"));
}

// Each ready coefficient gets a part of its own, all under the same caption. The total is left to
// the caller, so an object with no ready coefficient still shows its COEFF_TOTAL block.
void TShortDoc::AddCoeffParts(TPObject *AObject, const QString &ACaption) {
  for (const auto &c : AObject->WBList->CoeffList->List)
    if (c->is_Ready()) {
      TPart *part = AddPart(BaseWork, ACaption);
      part->AddBlock(c.get(), QStringLiteral("COEFF"), QString(), kTemplate);
      part->AddActionRowHeight(1, 1);
    }
}

// Needs a non-null Smeta and IndexTable, although Init and Usn get by without an estimate.
void TShortDoc::InitDocStructure() {
  IndexTable->Close();
  IndexTable->Open();
  const bool usn = Usn();
  AddHeaders();

  const bool visibleAdd = Smeta->HasVisibleAdd();
  const bool visibleRel = Smeta->HasVisibleRel();
  // The three counters number main objects, additional works and related works, and run on through
  // the whole estimate. If two objects have 2 and 3 ready additional works, these are numbered 1
  // to 5.
  int k = 0, j = 0, i = 0;
  for (size_t n = 0; n < Smeta->List.size(); ++n) {
    TPObject *o = Smeta->List[n].get();
    if (!Printed(*o))
      continue;
    // The caption uses the position in the list and COUNTER the printed order: when items 0 and 1
    // are skipped, item 2 is captioned "ОБЪЕКТ 2" but can be numbered 1.
    const QString objectCaption = QStringLiteral("ОБЪЕКТ ") + QString::number(n);
    // An object without calculated base data gets no number and no rows on the main sheet, but its
    // additional and related works are still printed below.
    if (o->isCalcBaseData()) {
      o->COUNTER = ++k;
      TPart *part = AddPart(BaseWork, objectCaption);
      part->AddBlock(o, QStringLiteral("OBJ_NAME"), QString(), kTemplate);
      part->AddActionRowHeight(1, 1);
      BaseWork->SetNotEmpty();
      AddNormBlocks(part, o);
      AddCoeffParts(o, objectCaption);
      AddPart(BaseWork, QStringLiteral("Блок коэффициентов: итого"))
          ->AddBlock(o->WBList->CoeffList.get(), QStringLiteral("COEFF_TOTAL"), QString(),
                     kTemplate);
      o->WBList->IndexPeriod = registerPeriod(*this, o->WBList->BaseData->R);
      Indexes->SetNotEmpty();
      AddPart(BaseWork, QStringLiteral("Итоги по основным работам"))
          ->AddBlock(o, ofTwo(usn, "BASEWORK_TOTAL_USN", "BASEWORK_TOTAL"), QString(), kTemplate);
    }
    // The additional and the related works print alike on their own sheets, numbered apart.
    const auto printWorks = [&](TDocSheet *sheet, const QString &title, TWorkList &list,
                                int &counter, const QString &kind, const QString &kindOf,
                                bool additional) {
      // The Empty flag makes the title appear once per sheet. It is tested before the object's own
      // list, so the first printed object brings the title even if its works are all hidden.
      if (sheet->Empty) {
        // The title's tags are the user's: it takes no work as its source.
        AddPart(sheet, title)
            ->AddBlock(std::monostate{}, QStringLiteral("WORK_TITLE"), QString(), kTemplate);
        sheet->SetNotEmpty();
      }
      if (!list.HasVisible())
        return;
      for (const auto &w : list.List) {
        if (!w->is_Ready())
          continue;
        w->COUNTER = ++counter;
        // The last argument asks for row heights on the lines of METHOD 0 works: additional works
        // get them here, related works do not.
        AddWorkPart(sheet,
                    QStringLiteral("%1 <%2>. Метод расчета: %3").arg(kind, w->NAME).arg(w->METHOD),
                    w.get(), counter, additional);
        AddPart(sheet, QStringLiteral("Вывод итогов по %1 <%2>").arg(kindOf, w->NAME))
            ->AddBlock(w.get(), ofTwo(usn, "WORK_RESULT_USN", "WORK_RESULT"), QString(),
                       kTemplate);
        registerPeriod(*this, w->R);
      }
    };
    if (visibleAdd)
      printWorks(AddWork, QStringLiteral("ДОПОЛНИТЕЛЬНЫЕ РАБОТЫ"), *o->WAList, j,
                 QStringLiteral("Дополнительная работа"),
                 QStringLiteral("дополнительной работе"), true);
    if (visibleRel)
      printWorks(RelWork, QStringLiteral("Сопутствующие работы"), *o->WRList, i,
                 QStringLiteral("Сопутствующая работа"), QStringLiteral("сопутствующей работе"),
                 false);
  }
  if (visibleAdd)
    AddPart(AddWork, QStringLiteral("Итоги по дополнительным работам"))
        ->AddBlock(Smeta, ofTwo(usn, "WORK_ADD_TOTAL_USN", "WORK_ADD_TOTAL"), QString(), kTemplate);
  if (visibleRel)
    AddPart(RelWork, QStringLiteral("Итоги по сопутствующим работам"))
        ->AddBlock(Smeta, ofTwo(usn, "WORK_REL_TOTAL_USN", "WORK_REL_TOTAL"), QString(), kTemplate);
  AddPart(BaseWork, QStringLiteral("SMETA_TOTAL"))
      ->AddBlock(
          Smeta, ofTwo(usn, "SMETA_TOTAL_USN", "SMETA_TOTAL"),
          usn ? QStringLiteral("Блок \"Итоги по смете\" на листе с основными работами (с УСН)")
              : QStringLiteral("Блок \"Итоги по смете\" на листе с основными работами (с НДС)"),
          kTemplate);
  AddFooters();
  AddIndexPart();
}

// Returns false instead of throwing when the save fails. AFilePattern must hold a %1 for the time
// stamp, and AWhere is appended to the log texts as it is, so it brings its own leading space.
bool TShortDoc::SaveAs(const QString &AFilePattern, const QString &AWhere) {
  try {
    for (const char *name : {"TEMPLATE", "ОСН", "ДОП", "СОП"})
      XLS->DeletePage(QString::fromUtf8(name));
  } catch (const std::exception &e) {
    // A failed deletion is only logged and the document is still saved. The loop sits inside the
    // try, so the first failure also leaves the remaining pages in place.
    logError(QStringLiteral("PAGE DELETE ERROR") + AWhere + QStringLiteral(" :: ") +
             QString::fromUtf8(e.what()));
  }
  const QString file = QDir(Path).filePath(AFilePattern.arg(NowStamp()));
  try {
    XLS->ActivatePage(QStringLiteral("BASE"));
    XLS->SaveAs(file);
    // Set only after a successful save, so a failed one does not leave the name of an unwritten
    // file here.
    XLS_TEMP_FILE = file;
    return true;
  } catch (const std::exception &e) {
    Prompts::Ask(Prompts::MessageRequest(mError, {bClose},
                                         QStringLiteral("Ошибка сохранения сметы"),
                                         Prompts::ErrorHeader.toString()));
    logError(QStringLiteral("Ошибка сохранения сметы <%1>").arg(file) + AWhere +
             QStringLiteral(" :: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

bool TShortDoc::SaveDocument() {
  return SaveAs(QStringLiteral("~shortsmeta%1.xlsx"), QString());
}

// ---------------------------------------------------------------- TSSRDoc

TSSRDoc::TSSRDoc(TOfficeEngine &AEngine, TPSmeta *ASmeta, const QString &APath,
                 TMemTable *AIndexTable)
    : TShortDoc(AEngine, ASmeta, APath, AIndexTable) {
  // The TShortDoc constructor has just set DOC_TYPE to 1. The inherited Init looks up the user
  // template by this value, so it must be replaced before Init runs.
  DOC_GROUP = 1;
  DOC_TYPE = 3;
}

// Differs from the short form in that every printed object is numbered and gets main-sheet rows,
// with no check of isCalcBaseData. ShowIndexes, not the USN option, chooses between the block
// variants here.
void TSSRDoc::InitDocStructure() {
  IndexTable->Close();
  IndexTable->Open();
  const bool ind = ShowIndexes;
  AddHeaders();
  for (TDocSheet *sheet : {BaseWork, AddWork, RelWork})
    AddPart(sheet, QString())->AddBlock(Smeta, QStringLiteral("CREATE"), QString(), kTemplate);

  const bool visibleAdd = Smeta->HasVisibleAdd();
  const bool visibleRel = Smeta->HasVisibleRel();
  int k = 0, j = 0, i = 0;
  for (size_t n = 0; n < Smeta->List.size(); ++n) {
    TPObject *o = Smeta->List[n].get();
    if (!Printed(*o))
      continue;
    o->COUNTER = ++k;
    TPart *part = AddPart(BaseWork, QStringLiteral("ОБЪЕКТ ") + QString::number(n));
    part->AddBlock(o, QStringLiteral("OBJ_NAME"), QString(), kTemplate);
    part->AddActionRowHeight(1, 1);
    BaseWork->SetNotEmpty();
    AddNormBlocks(part, o);
    const QString coeffCaption = QStringLiteral("Коэффициенты объекта ") + o->NAME.VALUE;
    AddCoeffParts(o, coeffCaption);
    // The coefficient total and the main works' total share this part, while the short form gives
    // each its own.
    TPart *total = AddPart(BaseWork, coeffCaption);
    total->AddBlock(o->WBList->CoeffList.get(), QStringLiteral("COEFF_TOTAL"), QString(),
                    kTemplate);
    o->WBList->IndexPeriod = registerPeriod(*this, o->WBList->BaseData->R);
    Indexes->SetNotEmpty();
    total->AddBlock(o, ofTwo(ind, "BASEWORK_TOTAL", "BASEWORK_TOTAL_NOINDEX"), QString(),
                    kTemplate);

    if (visibleAdd) {
      if (AddWork->Empty) {
        TPart *title = AddPart(AddWork, QStringLiteral("ДОПОЛНИТЕЛЬНЫЕ РАБОТЫ"));
        title->AddBlock(std::monostate{}, QStringLiteral("WORK_TITLE"), QString(), kTemplate);
        title->AddActionRowHeight(1, 1);
        AddWork->SetNotEmpty();
      }
      if (o->WAList->HasVisible())
        for (const auto &w : o->WAList->List) {
          if (!w->is_Ready())
            continue;
          w->COUNTER = ++j;
          AddWorkPart(AddWork, QStringLiteral("Дополнительная работа <%1>").arg(w->NAME), w.get(),
                      j, true);
          AddPart(AddWork, QStringLiteral("Вывод итогов по дополнительной работе"))
              ->AddBlock(w.get(), ofTwo(ind, "WORK_RESULT", "WORK_RESULT_NOINDEX"), QString(),
                         kTemplate);
          registerPeriod(*this, w->R);
        }
    }
    if (visibleRel) {
      if (RelWork->Empty) {
        AddPart(RelWork, QStringLiteral("Сопутствующие работы"))
            ->AddBlock(std::monostate{}, QStringLiteral("WORK_TITLE"), QString(), kTemplate);
        RelWork->SetNotEmpty();
      }
      if (o->WRList->HasVisible())
        for (const auto &w : o->WRList->List) {
          if (!w->is_Ready())
            continue;
          w->COUNTER = ++i;
          AddWorkPart(RelWork, QStringLiteral("REL WORK <%1>").arg(w->NAME), w.get(), i, true);
          AddPart(RelWork, QStringLiteral("Вывод итогов по сопутствующей работе"))
              ->AddBlock(w.get(), ofTwo(ind, "WORK_RESULT", "WORK_RESULT_NOINDEX"), QString(),
                         kTemplate);
          registerPeriod(*this, w->R);
        }
    }
  }
  if (visibleAdd)
    AddPart(AddWork, QStringLiteral("Блок итогов по дополнительным работам"))
        ->AddBlock(Smeta, ofTwo(ind, "WORK_ADD_TOTAL", "WORK_ADD_TOTAL_NOINDEX"), QString(),
                   kTemplate);
  if (visibleRel)
    AddPart(RelWork, QStringLiteral("Блок итогов по сопутствующим работам"))
        ->AddBlock(Smeta, ofTwo(ind, "WORK_REL_TOTAL", "WORK_REL_TOTAL_NOINDEX"), QString(),
                   kTemplate);
  AddPart(BaseWork, QStringLiteral("SMETA_TTL"))
      ->AddBlock(Smeta, QStringLiteral("SMETA_TTL"),
                 QStringLiteral("Блок \"Итоги по смете\" на листе с основными работами"),
                 kTemplate);
  // ShowIndexes governs only this extra block and the _NOINDEX variants; periods are registered
  // and the index sheet is filled either way.
  if (ind)
    AddPart(BaseWork, QStringLiteral("SMETA_TTLIND"))
        ->AddBlock(Smeta, QStringLiteral("SMETA_TTLIND"),
                   QStringLiteral("Суммы индексированные (итоги)"), kTemplate);
  AddFooters();
  AddIndexPart();
}

bool TSSRDoc::SaveDocument() {
  return SaveAs(QStringLiteral("~smeta_ssr_%1.xlsx"), QStringLiteral(" [TSSRDoc.SaveDocument]"));
}

// ---------------------------------------------------------------- TExportDoc

TExportDoc::TExportDoc(TOfficeEngine &AEngine, TPSmeta *ASmeta, const QString &APath)
    : TDoc(AEngine, ASmeta, APath) {
  DOC_GROUP = 10;
  DOC_TYPE = 8;
}

// Uses the hidden template directly, with no user template and no merging. A template that is
// found but empty also ends Init with false.
bool TExportDoc::Init() {
  if (!TDoc::Init())
    return false;
  if (!GetHiddenTemplate(FULL_TEMPLATE) || FULL_TEMPLATE.IsEmpty())
    return false;
  XLS->Init(FULL_TEMPLATE.VALUE);
  XLS->InitColumns(1, 92, 94);
  Main = AddSheet(QStringLiteral("MAIN"));
  return true;
}

void TExportDoc::InitDocStructure() {
  bool first = true;
  int k = 0;
  for (const auto &object : Smeta->List) {
    TPObject *o = object.get();
    if (!o->is_Calculated())
      continue;
    // The first calculated object is the source of both the header and the title, so an estimate
    // without one gets neither.
    if (first) {
      AddPart(Main, QStringLiteral("OBJ-HEADER"))
          ->AddBlock(o, QStringLiteral("OBJ-HEADER"), QString(), kTemplate);
      AddPart(Main, QStringLiteral("OBJ-TITLE"))
          ->AddBlock(o, QStringLiteral("OBJ-TITLE"), QString(), kTemplate);
      first = false;
    }
    o->COUNTER = ++k;
    TPart *part = AddPart(Main, QStringLiteral("ОБЪЕКТ ") + QString::number(k));
    part->AddBlock(o,
                   o->isCalcBaseData() ? QStringLiteral("OBJ-BASE") : QStringLiteral("OBJ-NOBASE"),
                   QString(), kTemplate);
    part->AddActionRowHeight(1, 1);
    part->AddActionRowHeight(1, 2);
    Main->SetNotEmpty();
  }
  // The flag and the counter are passed by reference through both method passes, so each kind of
  // work has one header and one numbering. Three additional works with METHOD 0 and two with
  // METHOD 2 get 1 to 3 and 4 to 5.
  bool addHeader = false, relHeader = false;
  int j = 0, i = 0;
  AddWorks(false, 0, addHeader, j);
  AddWorks(false, 2, addHeader, j);
  AddWorks(true, 0, relHeader, i);
  AddWorks(true, 2, relHeader, i);
}

// Walks all objects for a single method, so works are grouped by method first and by object
// second. Nothing is added, not even a header, when no work matches.
void TExportDoc::AddWorks(bool ARelated, int AMethod, bool &AHeaderDone, int &ACounter) {
  if (!(ARelated ? Smeta->HasVisibleRel() : Smeta->HasVisibleAdd()))
    return;
  // Local to the call, unlike AHeaderDone, so each method pass prints its own title, just before
  // its first work.
  bool titled = false;
  for (const auto &object : Smeta->List) {
    TPObject *o = object.get();
    TWorkList &list = ARelated ? *o->WRList : *o->WAList;
    if (!list.HasVisible())
      continue;
    for (const auto &w : list.List) {
      // With the four calls made above, a work whose METHOD is neither 0 nor 2 is left out of the
      // export.
      if (!w->is_Calculated() || w->METHOD != AMethod)
        continue;
      if (!AHeaderDone) {
        const QString header =
            ARelated ? QStringLiteral("RELWORK-HEADER") : QStringLiteral("ADDWORK-HEADER");
        AddPart(Main, header)->AddBlock(o, header, QString(), kTemplate);
        AHeaderDone = true;
      }
      if (!titled) {
        const QString title = AMethod == 0 ? QStringLiteral("TITLE1") : QStringLiteral("TITLE2");
        AddPart(Main, title)->AddBlock(o, title, QString(), kTemplate);
        titled = true;
      }
      // The number is stored in the work itself and replaces whatever an earlier layout of the
      // same estimate put there.
      w->COUNTER = ++ACounter;
      QString caption;
      if (ARelated)
        caption = QStringLiteral("Соп.работа : ") + w->NAME;
      else if (AMethod == 0)
        caption = QStringLiteral("Дополнительная работа : ") + w->NAME;
      else
        caption = QStringLiteral("Дополнительная работа <%1>").arg(w->NAME);
      TPart *part = AddPart(Main, caption);
      part->AddBlock(w.get(), AMethod == 0 ? QStringLiteral("WORK1") : QStringLiteral("WORK2"),
                     QString(), kTemplate);
      part->AddActionRowHeight(1, 1);
      part->AddActionRowHeight(1, 2);
    }
  }
}
