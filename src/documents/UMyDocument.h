#pragma once
// The document framework: an estimate turned into a workbook by copying template blocks onto
// output sheets and replacing their tag cells with values.
//
// A document (a TDoc descendant) fetches its templates from the local table `templates` into its
// own folder Path, builds a list of parts (TPart: a run of blocks bound to one output sheet, each
// block with a data source), prints the parts in order (each part's actions run after its blocks
// and before the next part), and leaves the workbook for saving and for the export of its
// non-empty sheets to PDF pages (JPDFLIST).
//
// A tag cell (text beginning with "#" or "$") takes its value from the block's data source
// (TBlock::GetValue); a source that does not answer it leaves it to the estimate's user tag
// values. A tag whose value fails keeps its text; the log names the tag and the cause, never a
// value.
//
// Nothing here writes outside Path: the template copies, the working copy and the PDF pages all
// land there, under names the document makes itself.

#include "FlexXLS.h"
#include "Tesvar_Types.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

class TBlock;
class TCoeff;
class TCoeffList;
class TDoc;
class TDocSheet;
class TMemTable;
class TOfficeEngine;
class TPart;
class TPObject;
class TPSmeta;
class TTagValueList;
class TWork;

// ---- the value of one tag ----

enum TStringTypeValues : quint8 {
  stNull,    // no value: the next source is asked
  stString,  // written as plain text
  stRichText // written as markup (<b>, <sub>, entities), shown as rich text
};

struct TStringType {
  QString Value;
  TStringTypeValues StringType = stNull;
};

// ---- data sources the documents make for the purpose ----

// One performer line of a work, as its texts stand in the work's "LINES".
class TMan {
public:
  TMan(const QString &ARaz, const QString &ANzt, const QString &APercent, const QString &ADoljn)
      : RAZ(ARaz), NZT(ANzt), PERCENT(APercent), DOLJN(ADoljn) {}
  // The line AIndex of the work, through the work's own readers.
  static std::unique_ptr<TMan> FromWork(const TWork &AWork, int AIndex);
  QString RAZ, NZT, PERCENT, DOLJN;
};

// One row of the document's period-index table, by its record number (from 1).
class TIndex {
public:
  explicit TIndex(int AID) : ID(AID) {}
  int ID = 0;
};

// A data source of another kind (calculations, summaries, flattened views): it answers the tags
// of its blocks itself. stNull leaves the tag to the user tag values.
class IDocValueSource {
public:
  virtual ~IDocValueSource() = default;
  virtual TStringType Value(TBlock &ABlock, const QString &S) = 0;
};

// What a block takes its values from; none (monostate) leaves every tag to the user tag values.
using TDataSource = std::variant<std::monostate, TPSmeta *, TPObject *, TMan *, TWork *, TCoeff *,
                                 TCoeffList *, TIndex *, IDocValueSource *>;

// ---- actions run on a part's rows after its blocks printed ----

enum TBlockActionType : quint8 { baMerge };

class TBlockAction {
public:
  explicit TBlockAction(TPart *APart) : Part(APart) {}
  virtual ~TBlockAction() = default;
  TBlockActionType ActionType = baMerge;
  QString Parameters;
  TPart *Part = nullptr;
  // An action whose block is not in the part, or printed nothing, does nothing.
  virtual void Exec() {}
};

// Merges from the first row of block ItemFrom to the last row of block ItemTo over the columns.
class TBlockActionMerge : public TBlockAction {
public:
  using TBlockAction::TBlockAction;
  int ColumnStart = 0, ColumnEnd = 0, ItemFrom = 0, ItemTo = 0;
  void Exec() override;
};

// Writes Value as plain text into row Row (1 = the block's first) and column Col of the block.
class TBlockActionSetCellValue : public TBlockAction {
public:
  using TBlockAction::TBlockAction;
  int BlockIndex = 0, Row = 0, Col = 0;
  QString Value;
  void Exec() override;
};

// Fits row Row of the block to its text over columns 1..LastColumn.
class TBlockActionAutoHeight : public TBlockAction {
public:
  using TBlockAction::TBlockAction;
  int Row = 0, BlockIndex = 0;
  void Exec() override;
};

// Fits the rows from block BlockStart's first to block BlockEnd's last; merged ranges spread
// their need over their rows.
class TBlockActionAutoHeightMerged : public TBlockAction {
public:
  using TBlockAction::TBlockAction;
  int ColumnStart = 0, ColumnEnd = 0, BlockStart = 0, BlockEnd = 0;
  void Exec() override;
};

// ---- output sheets, parts and blocks ----

class TDocSheet {
public:
  TDocSheet(TDoc *ADoc, const QString &AName);
  TDoc *Doc = nullptr;
  QString Name;
  // The sheet's position when it was made; -1 when the workbook has no such sheet.
  int Index = -1;
  // The next free row.
  int Row = 1;
  // True until something is put on the sheet: an empty sheet gets no PDF page.
  bool Empty = true;
  void SetNotEmpty() { Empty = false; }
};

class TPart {
public:
  TPart(TDoc *AParentDoc, TDocSheet *ADocSheet, const QString &ACaption);
  ~TPart();
  TPart(const TPart &) = delete;
  TPart &operator=(const TPart &) = delete;

  TDoc *ParentDoc = nullptr;
  TDocSheet *DocSheet = nullptr;
  std::vector<std::unique_ptr<TBlock>> Blocks;
  std::vector<std::unique_ptr<TBlockAction>> Actions;
  QString Caption;
  int Row = 0;

  // Appends the block (its Index becomes its 1-based position) and returns it.
  TBlock *Add(std::unique_ptr<TBlock> Block);
  // A block of this part made and appended in one step.
  TBlock *AddBlock(TDataSource ADataSource, const QString &AName, const QString &ACaption,
                   const QString &APage);
  // The block at 1-based Index; null when out of range.
  TBlock *GetBlock(int Index) const;
  // The blocks named by structure StructName of template sheet PageName, with the document's
  // default data source. A "$" entry is repeated once per element of the table tag its key
  // names (none when the tag is missing or its value is not a JSON array: logged).
  void AddStructure(const QString &StructName, const QString &PageName);

  TBlockActionMerge *AddActionMerge(int BlockStart, int BlockEnd, int AColumnStart,
                                    int AColumnEnd);
  TBlockActionSetCellValue *AddActionSetCellValue(int ABlock, int ARow, int AColumn,
                                                  const QString &AValue);
  TBlockActionAutoHeight *AddActionRowHeight(int ABlock, int ARow);
  TBlockActionAutoHeightMerged *AddActionRangeHeight(int ABlockStart, int ABlockEnd,
                                                     int AColumnStart, int AColumnEnd);

  void Print();
  void DoActions();

  // The output sheet's position in the workbook now.
  int SheetPage() const;
  // Block Index when it printed rows; null otherwise.
  TBlock *PrintedBlock(int Index) const;

private:
  // A new action of this part, appended to Actions.
  template <class TAction> TAction *NewAction() {
    auto a = std::make_unique<TAction>(this);
    TAction *raw = a.get();
    Actions.push_back(std::move(a));
    return raw;
  }
};

class TBlock {
public:
  TBlock(TPart *APart, TDataSource ADataSource, const QString &AName, const QString &ACaption,
         const QString &APage);

  TDataSource DataSource;
  TPart *Part = nullptr;
  int Index = 0;
  // Null, or the element of the table tags a repeated "$" block takes.
  QVariant TagValueIndex;
  QString Name;
  QString Caption;
  QString Page;
  int PageIndex = -1;
  TMyExcelFile *XLS = nullptr;
  // Where the block landed on the output sheet; 0 until printed (RowCount 0: nothing printed).
  int Row = 0;
  int RowCount = 0;

  // Copies the block's template rows to the output sheet's next row and fills its tags; a block
  // whose markers are missing prints nothing.
  void Print();
  void FillData();
  TStringType GetValue(const QString &S);
  TPSmeta *GetSmeta() const;
  TDoc *Doc() const;

  // The value operations by data source; each throws when a value cannot be made (the cell then
  // keeps its tag).
  TStringType ValueSmeta(const QString &S, const TPSmeta &Smeta);
  TStringType ValueObject(const QString &S, TPObject &Object);
  TStringType ValueObject(const QString &S, const TMan &Man);
  TStringType ValueWork(const QString &S, TWork &Work);
  TStringType ValueCoeff(const QString &S, const TCoeff &Coeff);
  TStringType ValueCoeffList(const QString &S, const TCoeffList &CoeffList);
  TStringType ValueIndex(const QString &S, const TIndex &Index);
};

// ---- the document ----

class TDoc {
public:
  // AEngine: the program's office engine. APath: the document's own folder, which must exist
  // (NewFolder makes one). AIndexTable: the caller's period-index table (fields RECID, DATEB,
  // DATEE, TEXT, BASECOST, VALUE; PrepareIndexTable lays one out), or null for one of the
  // document's own.
  TDoc(TOfficeEngine &AEngine, TPSmeta *ASmeta, const QString &APath,
       TMemTable *AIndexTable = nullptr);
  virtual ~TDoc();
  TDoc(const TDoc &) = delete;
  TDoc &operator=(const TDoc &) = delete;

  TOfficeEngine &Engine;
  TPSmeta *Smeta = nullptr;
  QString Path;
  VString FULL_TEMPLATE, BASE_TEMPLATE, USER_TEMPLATE, XLS_TEMP_FILE;
  TMemTable *IndexTable = nullptr;
  std::unique_ptr<TMyExcelFile> XLS;
  // Data sources made while building (performer lines, index rows), owned.
  std::vector<std::shared_ptr<void>> Heap;
  TDataSource DefDataSource;
  // The estimate's user tag values (not owned); null: none.
  TTagValueList *TagValues = nullptr;
  int DOC_GROUP = 0;
  int DOC_TYPE = 0;
  QString TEMPLATES;
  // The exported pages: [{"NAME", "FILENAME"}], in the order they were added.
  TJSON JPDFLIST;
  std::vector<std::unique_ptr<TPart>> Parts;
  std::vector<std::unique_ptr<TDocSheet>> Sheets;
  // The sheet of the period-index rows, when the document has one: a period registered by
  // GetIndex makes it not empty.
  TDocSheet *IndexSheet = nullptr;

  // A new folder for one document inside the program's private temporary folder (made once per
  // process, owner-only, removed at exit); empty when it cannot be made.
  static QString NewFolder();
  // Lays out AIndexTable's fields and opens it empty.
  static void PrepareIndexTable(TMemTable &AIndexTable);

  // Base: the workbook handle, not yet opened. False when the document cannot start.
  virtual bool Init();
  // Base: nothing saved, false.
  virtual bool SaveDocument() { return false; }
  // Every part in order: its blocks, then its actions.
  virtual void Print();

  // Keeps an object for the document's life and returns it.
  template <class T> T *Keep(std::unique_ptr<T> Object) {
    T *raw = Object.get();
    Heap.push_back(std::shared_ptr<T>(std::move(Object)));
    return raw;
  }
  TDocSheet *AddSheet(const QString &AName);
  TPart *AddPart(TDocSheet *ADocSheet, const QString &ACaption);

  // ---- templates from `templates` (the local connection) ----
  // The kind's hidden template (TYPE DOC_TYPE, GRP DOC_GROUP, no DOC_ID) written into Path.
  // No row: false, FileName untouched; a row whose template cannot be written: false, cleared.
  bool GetHiddenTemplate(VString &FileName);
  // The kind's default user template (DOC_ID 0), the same way.
  bool GetTemplate(VString &FileName);
  // The template row ID, the same way.
  bool GetTemplate(int ID, VString &FileName);
  // The BLOB of row ID into AFileName; false when there is no such row, its BLOB is NULL or
  // the file cannot be written (nothing left behind).
  bool GetBlob(const QString &AFileName, int ID);
  // The ID of the first element of the active-template list S whose TYPE is AGroup; 0 when S
  // is empty, no JSON array, or no element matches, or the match has no integer ID. Elements
  // that are no objects, or have no integer TYPE, are skipped.
  static int GetIDByGROUP(const QString &S, int AGroup);

  // Registers the period DB..DE (day.month.year texts) in the index table, once per pair of
  // dates, and returns its mark "[И<record number>]".
  QString GetIndex(const QString &DB, const QString &DE, const QString &Cost,
                   const QString &Formula, const QString &Formula_Result);
  // The row of the period B..E (dates) in index table T, appended with the other three values
  // (and RECID, when T has it, the row's number) when T has none; T's cursor is left on it.
  static void LocatePeriod(TMemTable &T, const QVariant &B, const QVariant &E, const QString &Cost,
                           const QString &Formula, const QString &Formula_Result);
  void AddPage(const QString &AName, const QString &AFileName);
  // One page of the document: an output sheet, the bare name of its PDF file, its caption.
  struct TDocPage {
    TDocSheet *Sheet = nullptr;
    QString FileName;
    QString Caption;
  };
  // Every page whose sheet is not empty, in order, exported (SavePDF) and listed (AddPage). A
  // page that fails is left out; false when one did, so that the caller reports it once.
  bool ExportPages(const QList<TDocPage> &Pages);
  // Exports sheet Sheet to Path/FileName (a bare file name) and returns the full name; "" when
  // there is no such sheet or the export failed (no file left).
  QString SavePDF(const QString &Sheet, const QString &FileName);
  // Removes the fetched templates and the working copy (FULL_TEMPLATE, BASE_TEMPLATE,
  // USER_TEMPLATE) from Path.
  void DeleteTemplateFiles();

  QSqlDatabase Connection() const;

private:
  std::unique_ptr<TMemTable> m_ownIndexTable;
  bool fetchTemplate(const char *Operation, const QString &SQL, const QVariantList &Values,
                     const QString &Prefix, VString &FileName);
};
