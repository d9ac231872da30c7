#pragma once
// The document generator's handle on one workbook, held in the resident office process
// (UOfficeEngine): open a template, find sheets by name, copy sheets between workbooks, delete
// sheets, find blocks and structures by their markers in the tag column, copy a block's rows
// with their heights, write and read cells (plain and rich text), merge, autofit, keep groups of
// rows on one printed page, save as XLSX and export one sheet to PDF.
//
// Template markers, in the tag column of a sheet, rows 1 to 500 only, read as text, trimmed and
// compared with the Latin letters a-z upper-cased (others as they are), first match from the top:
//   block NAME      rows between "<NAME>" and the next "<NAME/>" (sought from two rows below the
//                   opening marker, so a block has at least one row);
//   structure NAME  rows between "[NAME]" and the next "[NAME/]" (may be empty); each row in it
//                   with a non-blank tag cell names one block (TDocStruct).
// Inside a block's printed area (FirstColumn..LastColumn) a cell beginning with "#" or "$" is a
// tag cell.
//
// Sheets and rows and columns are 1-based; row heights are in twentieths of a point except where
// said. Errors of the office propagate as EOfficeError, except where an operation says otherwise.

#include "TesvarUtil.h" // ISheet
#include "Tesvar_Types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TDocStruct;
class TOfficeEngine;

class TMyExcelFile {
public:
  // The markers are looked for in rows 1 to this one.
  static constexpr int MarkerRows = 500;

  explicit TMyExcelFile(TOfficeEngine &Engine);
  // Closes the workbook in the office (what was not saved is lost).
  ~TMyExcelFile();
  TMyExcelFile(const TMyExcelFile &) = delete;
  TMyExcelFile &operator=(const TMyExcelFile &) = delete;

  // A running row counter, advanced by NewLine.
  int Row = 0;
  // The printed area of a block and the column of the markers.
  int FirstColumn = 1;
  int LastColumn = 1;
  int TagColumn = 1;

  // Opens the XLSX file: a private copy, as a template (the file itself is never locked nor
  // written), macros never run, links never updated. A file that is no workbook fails.
  void Init(const QString &AFileName);
  void InitColumns(int AFirstColumn, int ALastColumn, int ATagColumn);

  // ---- sheets ----
  int SheetCount() const;
  QStringList SheetNames() const;
  // The position of the sheet whose name equals APageName with the Latin letters upper-cased
  // (the last one when several do); -1 when none.
  int GetIndexPageName(const QString &APageName) const;
  // The active sheet: the one the cell operations and SaveAsPDF work on.
  void ActivatePage(const QString &PageName);
  void ActivatePage(ISheet ActivePage);
  void ActivatePage(int Index);
  int ActivePage() const;
  // A copy of sheet IndexPage of SourceXLS (values, formats and styles, merges, column widths,
  // row heights, print ranges and titles, the page style) inserted as sheet 1; false when the
  // office refuses it or the name is taken here.
  bool CopyPage(TMyExcelFile &SourceXLS, int IndexPage);
  // The same for the sheet named PageName, renamed to PageName with its Latin letters
  // upper-cased; false when SourceXLS has no such sheet.
  bool CopyPage(TMyExcelFile &SourceXLS, const QString &PageName);
  // Deletes the named sheet; nothing when there is none.
  void RemovePage(const QString &PageName);
  void DeletePage(const QString &PageName);

  // Saves the workbook as XLSX, over an existing file, through a temporary file in the same
  // folder (a failed save leaves the old file).
  void SaveAs(const QString &AFileName);
  // Exports the active sheet alone to PDF; false when it cannot be written (nothing is shown:
  // the caller reports). The workbook is left as it was.
  bool SaveAsPDF(const QString &AFileName);

  // ---- markers ----
  // Block Tag on sheet APageIndex (made active): its first and last row; false when either
  // marker is missing.
  bool SearchRow(const QString &Tag, int APageIndex, int &StartBlock, int &EndBlock);
  // The row of the opening marker "<Tag>" on the active sheet.
  bool SearchRow(const QString &Tag, int &Index);
  // The entries of structure Tag on sheet APageIndex (made active), after clearing
  // AStructure's; true when at least one was found. A structure whose closing marker is
  // missing collects entries down to the last marker row (logged).
  bool GetStructure(TDocStruct *AStructure, const QString &Tag, int APageIndex);

  // ---- blocks ----
  // Copies rows RowFrom..RowTo, columns ColFrom..ColTo of the source sheet (values, formats,
  // merges, formulas, as a paste) to the destination sheet at TargetRow, column 1, overwriting
  // without shifting; then gives every copied row its source row's height.
  void CopyBlock(int SourcePage, int DestinationPage, int ColFrom, int RowFrom, int ColTo,
                 int RowTo, int TargetRow);
  // The same copy without the heights.
  void CopyBlock(ISheet SourcePage, ISheet DestinationPage, int ColFrom, int RowFrom, int ColTo,
                 int RowTo, int TargetRow);

  // ---- cells ----
  // A plain string into the active sheet's cell, the cell's format kept.
  void SetValue(int Row, int Col, const QString &TextString);
  void SetValue(int Row, int Col, const VDouble &Value);
  void SetValue(int Row, int Col, const VDate &Value);
  void SetValue(int Row, int Col, const VString &Value);
  // Text with the markup <b>, <sub> (nested, closed) and the entities &lt; &gt; &amp; &quot;
  // as rich text over the cell's own font; any other markup is written as text.
  void SetValueRichText(ISheet DestinationPage, int Row, int Col, const QString &RichTextString);
  void SetValueRichText(int DestinationPage, int Row, int Col, const QString &RichTextString);
  // The active sheet's cell as it shows (by its format); empty for an empty cell.
  QString GetValue(int Row, int Col);
  void MergeCells(int ActivePage, int ColFrom, int RowFrom, int ColTo, int RowTo);
  int GetHeight(ISheet Page, int Row);
  int GetHeight(int Page, int Row);
  // Height in points.
  void SetRowHeight(ISheet DestinationPage, int Row, int Height);
  void SetRowHeight(int DestinationPage, int Row, int Height);
  void NewLine() { ++Row; }
  void NewLine(int Count) { Row += Count; }

  // ---- batched services of the document framework ----
  // The cells of a range as texts (numbers by the general form), one call to the office.
  QList<QStringList> GetTexts(int Page, int RowFrom, int ColFrom, int RowTo, int ColTo);
  struct TCellText {
    int Row = 0;
    int Col = 0;
    QString Text;
    bool Rich = false; // Text holds the markup of SetValueRichText
  };
  // Writes the cells' texts as plain strings (or rich text), formats kept, in as few calls as
  // the sheet allows (one data array unless a formula stands among them).
  void SetTexts(int Page, const QList<TCellText> &Cells);
  // Fits rows RowFrom..RowTo to their text (every row fitted, the height then fixed, at least 10
  // twentieths of a point); a range merged over several rows spreads its need evenly over them.
  // The fit is made when the layout is next read (a height, a save, a PDF, a sheet added or
  // removed), with the others asked meanwhile, over the text as it then stands; a height set
  // after it stays.
  void AutofitRows(int Page, int RowFrom, int RowTo, int ColFrom, int ColTo);
  // Rows RowFrom..RowTo are kept on one printed page: before each save and PDF, a group that a
  // page break crosses gets a break before it when the page above is at least 20 % full.
  void KeepTogether(int Page, int RowFrom, int RowTo);

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
