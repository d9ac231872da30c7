/*
 * Builds a workbook from template blocks: each block's rows are copied to the next free row of an
 * output sheet, and the tag cells among them are replaced by values. TDoc owns the workbook,
 * sheets and parts; Init has to create the workbook before parts and blocks are added, since a
 * block takes its workbook pointer and template page when it is constructed. Printing goes from
 * document to part to block, with TDocSheet::Row as the shared position that each printed block
 * moves down. A part's actions run after its blocks because they work from the rows the blocks
 * landed on. Templates come from the database into the document's folder, and finished sheets
 * leave as PDF files listed in JPDFLIST.
 */
#include "UMyDocument.h"

#include "MemTable.h"
#include "TextFormat.h"
#include "UApp_Options.h"
#include "UDocStruct.h"
#include "ULogStrings.h"
#include "UOfficeEngine.h"
#include "UPSmeta.h"
#include "UTags.h"
#include "UWorkAdditional.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace {

// Writes one line in the form "TDoc.GetBlob :: QSqlError :: message". Without an application log
// the line goes to Qt's warning output, so it is not lost.
void logError(const QString &Operation, const QString &Class, const QString &Message) {
  const QString line = Operation + QStringLiteral(" :: ") + Class + QStringLiteral(" :: ") + Message;
  if (PLogStrings *log = AppLog())
    log->Error(line);
  else
    qWarning("%s", qPrintable(line));
}

// The tags after which the row is fitted to its text: titles that may run over several lines.
const QSet<QString> &AutofitTags() {
  // Matched against the whole cell text, so a cell holding one of these tags plus other words is
  // not fitted.
  static const QSet<QString> tags = {
      QStringLiteral("#SM-OBJECT"),    QStringLiteral("#SM-NAME"),
      QStringLiteral("#SM-CLIENT"),    QStringLiteral("#SM-DESIGNER"),
      QStringLiteral("#SV-OBJECT"),    QStringLiteral("#DOCUMENT-NAME"),
      QStringLiteral("#SV-CLIENT"),    QStringLiteral("#SV-DESIGNER")};
  return tags;
}

// The exception's class name as the log names it.
QString className(const std::exception &e) {
  int status = 0;
  // The demangled name is allocated with malloc and has to be freed here, after QString has copied
  // it. When demangling fails the raw type name is used, and free accepts the null pointer.
  char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  const QString out = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
  std::free(name);
  return out;
}

bool isTagText(const QString &Text) {
  // The empty test comes first because Text[0] must not be read on an empty string.
  return !Text.isEmpty() && (Text[0] == u'#' || Text[0] == u'$');
}

// The program's private temporary folder: made on first use, owner-only, removed at exit.
QTemporaryDir &DocumentsRoot() {
  static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tesvar-docs-XXXXXX"));
  return root;
}

} // namespace

// ---------------------------------------------------------------- TMan

std::unique_ptr<TMan> TMan::FromWork(const TWork &AWork, int AIndex) {
  return std::make_unique<TMan>(AWork.GetManRAZ(AIndex), AWork.GetManNZT(AIndex),
                                AWork.GetManPERCENT(AIndex), AWork.GetManETS_DOLJN(AIndex));
}

// ---------------------------------------------------------------- actions

void TBlockActionMerge::Exec() {
  const TBlock *from = Part->PrintedBlock(ItemFrom);
  const TBlock *to = Part->PrintedBlock(ItemTo);
  if (!from || !to || to->Row + to->RowCount - 1 < from->Row)
    return;
  // A first block at row 5 and a last block at row 8 with 2 rows give the range 5 to 9. The guard
  // above also drops blocks named in reverse order, whose range would end before it starts.
  Part->ParentDoc->XLS->MergeCells(Part->SheetPage(), ColumnStart, from->Row, ColumnEnd,
                                   to->Row + to->RowCount - 1);
}

void TBlockActionSetCellValue::Exec() {
  const TBlock *block = Part->PrintedBlock(BlockIndex);
  if (!block)
    return;
  // Row counts from 1 inside the block: row 3 of a block printed at row 10 is sheet row 12. The
  // final false marks the value as plain text, not markup.
  Part->ParentDoc->XLS->SetTexts(Part->SheetPage(),
                                 {TMyExcelFile::TCellText{block->Row + Row - 1, Col, Value, false}});
}

void TBlockActionAutoHeight::Exec() {
  const TBlock *block = Part->PrintedBlock(BlockIndex);
  if (!block)
    return;
  TMyExcelFile &x = *Part->ParentDoc->XLS;
  const int row = block->Row + Row - 1;
  x.AutofitRows(Part->SheetPage(), row, row, 1, x.LastColumn);
}

void TBlockActionAutoHeightMerged::Exec() {
  const TBlock *from = Part->PrintedBlock(BlockStart);
  const TBlock *to = Part->PrintedBlock(BlockEnd);
  if (!from || !to || to->Row + to->RowCount - 1 < from->Row)
    return;
  Part->ParentDoc->XLS->AutofitRows(Part->SheetPage(), from->Row, to->Row + to->RowCount - 1,
                                    ColumnStart, ColumnEnd);
}

// ---------------------------------------------------------------- TDocSheet

TDocSheet::TDocSheet(TDoc *ADoc, const QString &AName) : Doc(ADoc), Name(AName) {
  // Without a workbook Index stays -1. Printing does not rely on Index; TPart::SheetPage looks the
  // sheet up by name instead.
  if (Doc && Doc->XLS)
    Index = Doc->XLS->GetIndexPageName(AName);
}

// ---------------------------------------------------------------- TPart

TPart::TPart(TDoc *AParentDoc, TDocSheet *ADocSheet, const QString &ACaption)
    : ParentDoc(AParentDoc), DocSheet(ADocSheet), Caption(ACaption) {}

TPart::~TPart() = default;

TBlock *TPart::Add(std::unique_ptr<TBlock> Block) {
  Blocks.push_back(std::move(Block));
  // Taken after the push, so the first block gets Index 1. Actions and GetBlock use this
  // numbering.
  Blocks.back()->Index = int(Blocks.size());
  return Blocks.back().get();
}

TBlock *TPart::AddBlock(TDataSource ADataSource, const QString &AName, const QString &ACaption,
                        const QString &APage) {
  return Add(std::make_unique<TBlock>(this, ADataSource, AName, ACaption, APage));
}

TBlock *TPart::GetBlock(int Index) const {
  // Index 0 is out of range, so an action whose block number was left at its default finds no
  // block.
  if (Index < 1 || Index > int(Blocks.size()))
    return nullptr;
  return Blocks[size_t(Index - 1)].get();
}

TBlock *TPart::PrintedBlock(int Index) const {
  TBlock *block = GetBlock(Index);
  // RowCount stays 0 until TBlock::Print has found the block's rows in the template, so a block
  // that was skipped or not printed yet counts as missing here.
  return block && block->RowCount > 0 ? block : nullptr;
}

int TPart::SheetPage() const {
  // Looked up by name on each call, so a sheet that has changed position in the workbook is still
  // found. Throws instead of returning a bad page number, so callers need no check.
  const int page = ParentDoc->XLS->GetIndexPageName(DocSheet->Name);
  if (page < 1)
    throw EOfficeError(QStringLiteral("Нет листа документа ") + DocSheet->Name);
  return page;
}

void TPart::AddStructure(const QString &StructName, const QString &PageName) {
  TMyExcelFile &x = *ParentDoc->XLS;
  const int page = x.GetIndexPageName(PageName);
  if (page < 1)
    throw EOfficeError(QStringLiteral("Нет листа шаблона ") + PageName);
  TDocStruct structure;
  x.GetStructure(&structure, StructName, page);
  for (const auto &info : structure.Blocks) {
    // An ordinary entry gives exactly one block, with TagValueIndex left null.
    if (!info->BlockName.startsWith(u'$')) {
      AddBlock(ParentDoc->DefDataSource, info->BlockName, info->Caption, PageName);
      continue;
    }
    // A table tag: one copy of the block per element of its array. The value itself never
    // reaches the log, only its length.
    int count = 0;
    const QVariant value = ParentDoc->TagValues ? ParentDoc->TagValues->GetValue(info->TagKey)
                                                : QVariant();
    if (!value.isNull()) {
      const QString text = value.toString();
      LogWindowLine(QStringLiteral("---> Таблица тегов %1: %2 символов")
                        .arg(info->TagKey)
                        .arg(text.size()));
      TJSON array;
      switch (Json::ParseArray(text, array)) {
      case Json::ParseResult::Ok:
        count = int(array.size());
        break;
      case Json::ParseResult::OtherKind:
        AppLogLine(QStringLiteral("Таблица тегов %1: значение не является массивом JSON, "
                                  "блок %2 не выводится")
                       .arg(info->TagKey, info->BlockName));
        break;
      case Json::ParseResult::NotJson:
        break;
      }
    }
    // An array of 3 elements adds three blocks of the same name with TagValueIndex 0, 1 and 2.
    // Each of them takes its own Index in the part, so the Index of later blocks depends on the
    // array's length.
    for (int k = 0; k < count; ++k)
      AddBlock(ParentDoc->DefDataSource, info->BlockName, info->Caption, PageName)
          ->TagValueIndex = k;
  }
}

TBlockActionMerge *TPart::AddActionMerge(int BlockStart, int BlockEnd, int AColumnStart,
                                         int AColumnEnd) {
  // Block numbers are stored unchecked here and looked up only in Exec, so an action may be added
  // before the blocks it names. The same holds for the other Add methods below.
  auto *a = NewAction<TBlockActionMerge>();
  a->ItemFrom = BlockStart;
  a->ItemTo = BlockEnd;
  a->ColumnStart = AColumnStart;
  a->ColumnEnd = AColumnEnd;
  return a;
}

TBlockActionSetCellValue *TPart::AddActionSetCellValue(int ABlock, int ARow, int AColumn,
                                                       const QString &AValue) {
  auto *a = NewAction<TBlockActionSetCellValue>();
  a->BlockIndex = ABlock;
  a->Row = ARow;
  a->Col = AColumn;
  a->Value = AValue;
  return a;
}

TBlockActionAutoHeight *TPart::AddActionRowHeight(int ABlock, int ARow) {
  auto *a = NewAction<TBlockActionAutoHeight>();
  a->BlockIndex = ABlock;
  a->Row = ARow;
  return a;
}

TBlockActionAutoHeightMerged *TPart::AddActionRangeHeight(int ABlockStart, int ABlockEnd,
                                                          int AColumnStart, int AColumnEnd) {
  auto *a = NewAction<TBlockActionAutoHeightMerged>();
  a->BlockStart = ABlockStart;
  a->BlockEnd = ABlockEnd;
  a->ColumnStart = AColumnStart;
  a->ColumnEnd = AColumnEnd;
  return a;
}

void TPart::Print() {
  Row = DocSheet->Row + 1;
  // Each block starts where the previous one ended, so the order of Blocks is the order on the
  // sheet.
  for (const auto &block : Blocks)
    block->Print();
}

void TPart::DoActions() {
  // Actions run in the order they were added, so a height fit meant to include a text set by
  // another action has to be added after it.
  for (const auto &action : Actions)
    action->Exec();
}

// ---------------------------------------------------------------- TBlock

TBlock::TBlock(TPart *APart, TDataSource ADataSource, const QString &AName,
               const QString &ACaption, const QString &APage)
    : DataSource(ADataSource), Part(APart), Name(AName), Caption(ACaption), Page(APage) {
  // A null workbook gives PageIndex -1, and Print then throws. The template page is fixed here,
  // while the output page is looked up again at print time.
  XLS = Part->ParentDoc->XLS.get();
  PageIndex = XLS ? XLS->GetIndexPageName(APage) : -1;
}

TDoc *TBlock::Doc() const {
  return Part->ParentDoc;
}

TPSmeta *TBlock::GetSmeta() const {
  return Doc()->Smeta;
}

void TBlock::Print() {
  if (PageIndex < 1)
    throw EOfficeError(QStringLiteral("Нет листа шаблона ") + Page);
  int start = 0;
  int end = 0;
  // Row and RowCount are still 0 at this return, which is what makes PrintedBlock pass the block
  // over.
  if (!XLS->SearchRow(Name, PageIndex, start, end))
    return;
  TDocSheet &sheet = *Part->DocSheet;
  const int out = Part->SheetPage();
  Row = sheet.Row;
  // Both ends count: template rows 4 to 6 are 3 rows. With the sheet at row 10 the block takes
  // rows 10 to 12 and the next one starts at 13.
  RowCount = end - start + 1;
  XLS->CopyBlock(PageIndex, out, XLS->FirstColumn, start, XLS->LastColumn, end, Row);
  // Row and RowCount must be set and the rows copied before this call, since FillData reads the
  // tags from the output sheet and not from the template.
  FillData();
  XLS->KeepTogether(out, Row, Row + RowCount - 1);
  // Only the position moves here. Empty is not touched by this method, and ExportPages skips a
  // sheet as long as it is true.
  sheet.Row += RowCount;
}

// Reads the block's texts in one call, collects the replacements, and writes them in one call. A
// failing tag is logged and skipped, so the other cells are still filled.
void TBlock::FillData() {
  const int out = Part->SheetPage();
  const QList<QStringList> texts =
      XLS->GetTexts(out, Row, XLS->FirstColumn, Row + RowCount - 1, XLS->LastColumn);
  QList<TMyExcelFile::TCellText> cells;
  QList<int> fitRows;
  for (int r = 0; r < texts.size(); ++r) {
    for (int c = 0; c < texts[r].size(); ++c) {
      const QString &text = texts[r][c];
      if (!isTagText(text))
        continue;
      TStringType value;
      try {
        value = GetValue(text);
      } catch (const std::exception &e) {
        // The cell keeps its tag; the cause, never a value, goes to the log.
        logError(QStringLiteral("TBlock.FillData ") + text, className(e),
                 QString::fromUtf8(e.what()));
        continue;
      }
      if (value.StringType == stNull)
        continue;
      // The indexes r and c count from the block's corner: with the block at row 10 and
      // FirstColumn 1, r = 2 and c = 3 is row 12, column 4.
      const int row = Row + r;
      cells << TMyExcelFile::TCellText{row, XLS->FirstColumn + c, value.Value,
                                       value.StringType == stRichText};
      // Two title tags in one row put the row on the list once.
      if (AutofitTags().contains(text) && !fitRows.contains(row))
        fitRows << row;
    }
  }
  if (!cells.isEmpty())
    XLS->SetTexts(out, cells);
  // Fitting comes after SetTexts, because the height has to follow the new text and not the tag.
  for (int row : fitRows)
    XLS->AutofitRows(out, row, row, 1, XLS->LastColumn);
}

// Asks the block's data source first and the user tag values second. An exception from the source
// leaves this method before the second step, so a failed value is not replaced by a user value. A
// tag known to neither comes back as an empty stString, which blanks the cell.
TStringType TBlock::GetValue(const QString &S) {
  TStringType result;
  std::visit(
      [&](auto source) {
        using P = decltype(source);
        // The branches are chosen at compile time by the pointed-to type. A new alternative in
        // TDataSource without a branch here still compiles, and its tags go straight to the user
        // tag values.
        if constexpr (!std::is_same_v<P, std::monostate>) {
          using T = std::remove_cv_t<std::remove_pointer_t<P>>;
          // Leaves only the lambda: a null source leaves result at stNull, and the user tag values
          // are asked next.
          if (source == nullptr)
            return;
          if constexpr (std::is_same_v<T, TPSmeta>)
            result = ValueSmeta(S, *source);
          else if constexpr (std::is_same_v<T, TPObject> || std::is_same_v<T, TMan>)
            result = ValueObject(S, *source);
          else if constexpr (std::is_same_v<T, TWork>)
            result = ValueWork(S, *source);
          else if constexpr (std::is_same_v<T, TCoeff>)
            result = ValueCoeff(S, *source);
          else if constexpr (std::is_same_v<T, TCoeffList>)
            result = ValueCoeffList(S, *source);
          else if constexpr (std::is_same_v<T, TIndex>)
            result = ValueIndex(S, *source);
          else if constexpr (std::is_same_v<T, IDocValueSource>)
            result = source->Value(*this, S);
        }
      },
      DataSource);
  if (result.StringType != stNull)
    return result;
  // No source answered: the estimate's user tag values, element TagValueIndex of a table tag.
  const TTagValueList *tags = Doc()->TagValues;
  QVariant value;
  // A null TagValueIndex asks for the tag's value as a whole; a block repeated by AddStructure
  // passes its element number, counted from 0.
  if (tags)
    value = TagValueIndex.isNull() ? tags->GetValue(S) : tags->GetValue(S, TagValueIndex.toInt());
  result.Value = value.isNull() ? QString() : value.toString();
  result.StringType = stString;
  return result;
}

// ---------------------------------------------------------------- TDoc

TDoc::TDoc(TOfficeEngine &AEngine, TPSmeta *ASmeta, const QString &APath,
           TMemTable *AIndexTable)
    : Engine(AEngine), Smeta(ASmeta), Path(APath), IndexTable(AIndexTable),
      JPDFLIST(TJSON::array()) {
  // IndexTable points either to the caller's table, which is not owned, or to the private one, so
  // the rest of the class need not tell them apart.
  if (!IndexTable) {
    m_ownIndexTable = std::make_unique<TMemTable>();
    PrepareIndexTable(*m_ownIndexTable);
    IndexTable = m_ownIndexTable.get();
  }
  // Without an estimate DefDataSource stays monostate and TagValues null, so blocks using the
  // default source get empty texts for their tags.
  if (Smeta) {
    DefDataSource = Smeta;
    if (Smeta->Options)
      TagValues = &Smeta->Options->TagValues;
  }
}

TDoc::~TDoc() {
  // The parts refer to the workbook and the sheets: they go first.
  Parts.clear();
  Sheets.clear();
  XLS.reset();
}

QString TDoc::NewFolder() {
  QTemporaryDir &root = DocumentsRoot();
  if (!root.isValid())
    return {};
  QTemporaryDir folder(root.filePath(QStringLiteral("doc-XXXXXX")));
  if (!folder.isValid())
    return {};
  // The local QTemporaryDir would delete the folder on return. The folder lies inside the shared
  // root and goes when the root is removed.
  folder.setAutoRemove(false);
  return folder.path();
}

// Closes the table and drops its fields before laying out new ones, so a table that was already in
// use can be passed in. LocatePeriod finds and fills the fields by these names.
void TDoc::PrepareIndexTable(TMemTable &AIndexTable) {
  AIndexTable.Close();
  AIndexTable.ClearFields();
  AIndexTable.AddField(QStringLiteral("RECID"), TFieldType::Integer);
  AIndexTable.AddField(QStringLiteral("DATEB"), TFieldType::Date);
  AIndexTable.AddField(QStringLiteral("DATEE"), TFieldType::Date);
  AIndexTable.AddField(QStringLiteral("TEXT"), TFieldType::String);
  AIndexTable.AddField(QStringLiteral("BASECOST"), TFieldType::String);
  AIndexTable.AddField(QStringLiteral("VALUE"), TFieldType::String);
  AIndexTable.Open();
}

bool TDoc::Init() {
  XLS = std::make_unique<TMyExcelFile>(Engine);
  return true;
}

void TDoc::Print() {
  // Exceptions are not caught here: a missing sheet stops the printing and reaches the caller, and
  // the remaining parts are not printed.
  for (const auto &part : Parts) {
    part->Print();
    part->DoActions();
  }
}

TDocSheet *TDoc::AddSheet(const QString &AName) {
  // Held by unique_ptr, so the returned pointer stays valid when the vector grows. AddPart relies
  // on the same.
  Sheets.push_back(std::make_unique<TDocSheet>(this, AName));
  return Sheets.back().get();
}

TPart *TDoc::AddPart(TDocSheet *ADocSheet, const QString &ACaption) {
  Parts.push_back(std::make_unique<TPart>(this, ADocSheet, ACaption));
  return Parts.back().get();
}

QSqlDatabase TDoc::Connection() const {
  return App_Options ? App_Options->Loc_Connection() : QSqlDatabase();
}

// Shared by the three template getters: SQL has to return the row ID as its first column, and
// Values fill its placeholders in order.
bool TDoc::fetchTemplate(const char *Operation, const QString &SQL, const QVariantList &Values,
                         const QString &Prefix, VString &FileName) {
  QSqlQuery q(Connection());
  q.prepare(SQL);
  for (const QVariant &v : Values)
    q.addBindValue(v);
  if (!q.exec()) {
    logError(QString::fromLatin1(Operation), QStringLiteral("QSqlError"), q.lastError().text());
    return false;
  }
  if (!q.next())
    return false;
  const int id = q.value(0).toInt();
  // Prefix "~usertemplate", type 2, group 5 and ID 17 give "~usertemplate-2-5-17.xlsx" inside
  // Path. The prefix keeps a hidden and a user template of the same kind apart.
  const QString name = QDir(Path).filePath(
      QStringLiteral("%1-%2-%3-%4.xlsx").arg(Prefix).arg(DOC_TYPE).arg(DOC_GROUP).arg(id));
  FileName = name;
  if (GetBlob(name, id))
    return true;
  FileName.Clear();
  return false;
}

bool TDoc::GetHiddenTemplate(VString &FileName) {
  // A null DOC_ID marks the hidden template and 0 the default user one, so the two queries must
  // not be merged. SQL needs "is null" here, as a comparison with null matches no row.
  return fetchTemplate("TDoc.GetHiddenTemplate",
                       QStringLiteral("select ID from templates where `TYPE` = ? and GRP = ? "
                                      "and DOC_ID is null limit 1"),
                       {DOC_TYPE, DOC_GROUP}, QStringLiteral("~maintemplate"), FileName);
}

bool TDoc::GetTemplate(VString &FileName) {
  return fetchTemplate("TDoc.GetTemplate",
                       QStringLiteral("select ID from templates where `TYPE` = ? and GRP = ? "
                                      "and DOC_ID = 0 limit 1"),
                       {DOC_TYPE, DOC_GROUP}, QStringLiteral("~usertemplate"), FileName);
}

bool TDoc::GetTemplate(int ID, VString &FileName) {
  // The row is chosen by ID alone; DOC_TYPE and DOC_GROUP only enter the file name.
  return fetchTemplate("TDoc.GetTemplate", QStringLiteral("select ID from templates where ID = ?"),
                       {ID}, QStringLiteral("~usertemplate"), FileName);
}

bool TDoc::GetBlob(const QString &AFileName, int ID) {
  QSqlQuery q(Connection());
  q.prepare(QStringLiteral("select `BLOB` from templates where ID = ? and `BLOB` is not null"));
  q.addBindValue(ID);
  if (!q.exec()) {
    logError(QStringLiteral("TDoc.GetBlob"), QStringLiteral("QSqlError"), q.lastError().text());
    return false;
  }
  if (!q.next())
    return false;
  // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write leaves
  // no partial template under AFileName. Commit is reached only when open and write have
  // succeeded.
  QSaveFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(q.value(0).toByteArray()) < 0 ||
      !file.commit()) {
    logError(QStringLiteral("TDoc.GetBlob"), QStringLiteral("QSaveFile"), file.errorString());
    return false;
  }
  return true;
}

// For the list [{"TYPE":1,"ID":5},{"TYPE":2,"ID":9}] group 2 gives 9 and group 3 gives 0.
int TDoc::GetIDByGROUP(const QString &S, int AGroup) {
  TJSON list;
  if (S.isEmpty() || Json::ParseArray(S, list) != Json::ParseResult::Ok)
    return 0;
  for (const TJSON &element : list) {
    if (!element.is_object())
      continue;
    const auto type = Json::MemberText(element, "TYPE");
    bool ok = false;
    const int t = type ? TextFormat::toInt(*type, &ok) : 0;
    if (!ok || t != AGroup)
      continue;
    const auto id = Json::MemberText(element, "ID");
    const int value = id ? TextFormat::toInt(*id, &ok) : 0;
    // The first element of the right TYPE decides: if its ID is unusable the answer is 0, even
    // when a later element would match too.
    return id && ok ? value : 0;
  }
  return 0;
}

QString TDoc::GetIndex(const QString &DB, const QString &DE, const QString &Cost,
                       const QString &Formula, const QString &Formula_Result) {
  TMemTable &t = *IndexTable;
  // Text that is not a date becomes a null value instead of a zero date.
  auto dateOf = [](const QString &text) {
    TDate serial = 0;
    return TextFormat::parseDateText(text.trimmed(), &serial) ? QVariant(serial) : QVariant();
  };
  const QVariant b = dateOf(DB);
  const QVariant e = dateOf(DE);
  if (IndexSheet)
    IndexSheet->SetNotEmpty();
  // Leaves the cursor on the period's row, which RecNo below depends on. In an empty table two
  // different periods get "[И1]" and "[И2]", and registering the first again returns "[И1]".
  LocatePeriod(t, b, e, Cost, Formula, Formula_Result);
  // A caller's table may number its rows itself; the mark is the row's number in any case.
  return QStringLiteral("[И%1]").arg(t.RecNo());
}

void TDoc::LocatePeriod(TMemTable &T, const QVariant &B, const QVariant &E, const QString &Cost,
                        const QString &Formula, const QString &Formula_Result) {
  if (!T.Active())
    T.Open();
  T.First();
  // A period already listed keeps the texts it was first registered with; the Cost, Formula and
  // Formula_Result of this call are then ignored.
  if (T.Locate({QStringLiteral("DATEB"), QStringLiteral("DATEE")}, {B, E}))
    return;
  T.Append();
  // RECID numbers the rows in the order they came (the estimate editor's marks read it).
  if (const TField recId = T.FindField(QStringLiteral("RECID")); recId.IsValid())
    recId.SetValue(T.RecordCount() + 1);
  T.FieldByName(QStringLiteral("DATEB")).SetValue(B);
  T.FieldByName(QStringLiteral("DATEE")).SetValue(E);
  T.FieldByName(QStringLiteral("TEXT")).SetAsString(Formula);
  T.FieldByName(QStringLiteral("BASECOST")).SetAsString(Cost);
  T.FieldByName(QStringLiteral("VALUE")).SetAsString(Formula_Result);
  T.Post();
}

void TDoc::AddPage(const QString &AName, const QString &AFileName) {
  TJSON page = TJSON::object();
  Json::SetPair(page, "NAME", AName);
  Json::SetPair(page, "FILENAME", AFileName);
  Json::Append(JPDFLIST, std::move(page));
}

bool TDoc::ExportPages(const QList<TDocPage> &Pages) {
  bool all = true;
  // Skipped empty sheets do not count as failures, and a failed page does not stop the ones after
  // it.
  for (const TDocPage &page : Pages) {
    if (!page.Sheet || page.Sheet->Empty)
      continue;
    const QString file = SavePDF(page.Sheet->Name, page.FileName);
    if (file.isEmpty())
      all = false;
    else
      AddPage(page.Caption, file);
  }
  return all;
}

QString TDoc::SavePDF(const QString &Sheet, const QString &FileName) {
  if (!XLS || XLS->GetIndexPageName(Sheet) < 1)
    return {};
  // The page's name is the document's own; anything that would leave Path is refused.
  if (FileName.isEmpty() || QFileInfo(FileName).fileName() != FileName ||
      FileName == QStringLiteral("..")) {
    logError(QStringLiteral("TDoc.SavePDF"), QStringLiteral("EInvalidName"), FileName);
    return {};
  }
  const QString full = QDir(Path).filePath(FileName);
  // SaveAsPDF is given no sheet, so the wanted one has to be made active first. It stays active
  // afterwards.
  XLS->ActivatePage(Sheet);
  if (!XLS->SaveAsPDF(full)) {
    // Removes what a failed export may have left, so that no broken file stays under the page's
    // name.
    QFile::remove(full);
    logError(QStringLiteral("TDoc.SavePDF"), QStringLiteral("EOfficeError"),
             QStringLiteral("Не получилось записать PDF: ") + FileName);
    return {};
  }
  return full;
}

void TDoc::DeleteTemplateFiles() {
  // Only the files go: the three names keep their values. A failed removal is not reported.
  for (VString *name : {&FULL_TEMPLATE, &BASE_TEMPLATE, &USER_TEMPLATE})
    if (!name->IsEmpty())
      QFile::remove(name->VALUE);
}
