#pragma once
// The estimate's documents: the contract estimate (TShortDoc), the estimate for the summary
// estimate with or without indexation (TSSRDoc) and the export to a workbook (TExportDoc).
//
// The two estimates combine the kind's hidden template (the body blocks on "TEMPLATE" and the
// output sheets "BASE", "ADD", "REL", "INDEX") with the user template chosen in the estimate's
// active-template list, else the kind's default one (the structures "HEADER" and "FOOTER" on
// "ОСН", "ДОП", "СОП"), and print base works, additional works, related works and the periods
// the formulas cite. Deleted objects are left out, as the totals leave them out. The export
// prints every calculated object and work of method 0 and 2 onto one sheet "MAIN" of its own
// template; it has no totals, and the used and deleted marks are not looked at.
//
// Every file a document writes lands in its folder Path.

#include "UMyDocument.h"

class TPObject;
class TWork;

class TShortDoc : public TDoc {
public:
  TShortDoc(TOfficeEngine &AEngine, TPSmeta *ASmeta, const QString &APath,
            TMemTable *AIndexTable = nullptr);

  TDocSheet *BaseWork = nullptr;
  TDocSheet *AddWork = nullptr;
  TDocSheet *RelWork = nullptr;
  TDocSheet *Indexes = nullptr;

  // Fetches the hidden and the user template into Path, copies the hidden one's sheets in front
  // of the user one's, saves that as FULL_TEMPLATE and opens it as the document's workbook.
  // False when a template is missing (a chosen user template deleted since included) or its
  // sheets cannot be copied; the office's errors propagate.
  bool Init() override;
  // The part list; a sheet missing from the workbook stops it with the office's error.
  virtual void InitDocStructure();
  // Removes the template sheets and saves the workbook as XLS_TEMP_FILE in Path. A failure says
  // "Ошибка сохранения сметы" and gives false.
  bool SaveDocument() override;

protected:
  // The part of one object's norm: the cost-based blocks, or the block of its calculation type
  // (the per-unit one for a per-unit norm).
  void AddNormBlocks(TPart *APart, TPObject *AObject);
  // Whether the estimate's simplified tax chooses the "_USN" totals.
  bool Usn() const;
  // The index part, printed last: its title and a row per registered period.
  void AddIndexPart();
  // The user template's header of each of the three sheets, and its footer of each.
  void AddHeaders();
  void AddFooters();
  // A part per coefficient of the object's that is set up, each under ACaption.
  void AddCoeffParts(TPObject *AObject, const QString &ACaption);
  // A work of method 0 or 2 as its blocks, actions numbered by ACounter; other methods print
  // nothing. ARowHeights: performer lines fitted one by one.
  void AddWorkPart(TDocSheet *ASheet, const QString &ACaption, TWork *AWork, int ACounter,
                   bool ARowHeights);
  bool SaveAs(const QString &AFilePattern, const QString &AWhere);
  // Calculated and not deleted: what the documents with totals print.
  static bool Printed(const TPObject &AObject);
};

class TSSRDoc : public TShortDoc {
public:
  TSSRDoc(TOfficeEngine &AEngine, TPSmeta *ASmeta, const QString &APath,
          TMemTable *AIndexTable = nullptr);
  // With indexation: the plain totals and "SMETA_TTLIND"; without: the "_NOINDEX" ones.
  bool ShowIndexes = true;
  void InitDocStructure() override;
  bool SaveDocument() override;
};

class TExportDoc : public TDoc {
public:
  TExportDoc(TOfficeEngine &AEngine, TPSmeta *ASmeta, const QString &APath);
  TDocSheet *Main = nullptr;
  // The hidden export template as the workbook; false, the workbook unopened and FULL_TEMPLATE
  // unassigned, when there is none.
  bool Init() override;
  void InitDocStructure();

private:
  // One walk over the works of a class and method: header before the first work of the class,
  // title before the first of this walk.
  void AddWorks(bool ARelated, int AMethod, bool &AHeaderDone, int &ACounter);
};
