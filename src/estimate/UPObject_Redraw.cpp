// The rows of one design object in the estimate editor's tree table: the object, its base work
// with the base data, coefficients, volume coefficient, stage, construction type and sections,
// and its additional and related works, linked by ID and PARENT_ID.

#include "MemTable.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"

#include <initializer_list>

namespace {

// The columns written here. Each is looked up once per object: a tree of a thousand objects
// has tens of thousands of rows, and a look-up by name folds and hashes the name.
enum TCol : quint8 {
  // The enumerators index both kColumnNames and TRowWriter::Fields, so their order must match the
  // name array: cNAME is 8, and the name at position 8 is "NAME". cCount has to stay last, because
  // it sizes both arrays.
  cUID,
  cPARENT_ID,
  cID,
  cNUM,
  cCLASS,
  cSORT,
  cNET_ID,
  cNET_SECTION_ID,
  cNAME,
  cDATA,
  cOBJ_ID,
  cSTATUS,
  cVALUE,
  cUSE,
  cDATEB,
  cDATEE,
  cNZT,
  cRAZ,
  cKRAZ,
  cKIND,
  cDOGNZT,
  cDOGINDEX,
  cCOSTINDEX,
  cNORMPRICE,
  cBASECOST,
  cNZTTOTAL,
  cCOSTTOTAL,
  cTOTALPRICE,
  cTOTAX,
  cTAXFREE,
  cTAX,
  cTAXSUM,
  cTAXPRICE,
  cNORMPRICESSR,
  cNORMPRICESSRIND,
  cPRICESSRUSED,
  cSSRTEXT,
  cCount
};

// A list shorter than cCount still compiles and leaves null pointers at its end, so a new
// enumerator needs its name added here at the same position.
constexpr const char *kColumnNames[cCount] = {"UID",
                                              "PARENT_ID",
                                              "ID",
                                              "NUM",
                                              "CLASS",
                                              "SORT",
                                              "NET_ID",
                                              "NET_SECTION_ID",
                                              "NAME",
                                              "DATA",
                                              "OBJ_ID",
                                              "STATUS",
                                              "VALUE",
                                              "USE",
                                              "DATEB",
                                              "DATEE",
                                              "NZT",
                                              "RAZ",
                                              "KRAZ",
                                              "KIND",
                                              "DOGNZT",
                                              "DOGINDEX",
                                              "COSTINDEX",
                                              "NORMPRICE",
                                              "BASECOST",
                                              "NZTTOTAL",
                                              "COSTTOTAL",
                                              "TOTALPRICE",
                                              "TOTAX",
                                              "TAXFREE",
                                              "TAX",
                                              "TAXSUM",
                                              "TAXPRICE",
                                              "NORMPRICESSR",
                                              "NORMPRICESSRIND",
                                              "PRICESSRUSED",
                                              "SSRTEXT"};

// A result-record field in its column's terms: Null while unassigned, a date as its serial.
QVariant resultValue(const TForCalc &R, TCol Col) {
  switch (Col) {
  case cDATEB:
    return R.DATEB.VGetVar();
  case cDATEE:
    return R.DATEE.VGetVar();
  case cNZT:
    return R.NZT.VGetVar();
  case cRAZ:
    return R.RAZ.VGetVar();
  case cKRAZ:
    return R.KRAZ.VGetVar();
  case cKIND:
    return R.KIND.VGetVar();
  case cDOGNZT:
    return R.DOGNZT.VGetVar();
  case cDOGINDEX:
    return R.DOGINDEX.VGetVar();
  case cCOSTINDEX:
    return R.COSTINDEX.VGetVar();
  case cNORMPRICE:
    return R.NORMPRICE.VGetVar();
  case cBASECOST:
    return R.BASECOST.VGetVar();
  case cNZTTOTAL:
    return R.NZTTOTAL.VGetVar();
  case cCOSTTOTAL:
    return R.COSTTOTAL.VGetVar();
  case cTOTALPRICE:
    return R.TOTALPRICE.VGetVar();
  case cTOTAX:
    return R.TOTAX.VGetVar();
  case cTAXFREE:
    return R.TAXFREE.VGetVar();
  case cTAX:
    return R.TAX.VGetVar();
  case cTAXSUM:
    return R.TAXSUM.VGetVar();
  case cTAXPRICE:
    return R.TAXPRICE.VGetVar();
  case cNORMPRICESSR:
    return R.NORMPRICESSR.VGetVar();
  case cNORMPRICESSRIND:
    return R.NORMPRICESSRIND.VGetVar();
  case cPRICESSRUSED:
    return R.PRICESSRUSED.VGetVar();
  // A column with no case here yields an invalid QVariant, which Results then writes without any
  // error. Adding a column to one of the lists below therefore also takes a case in this switch.
  default:
    return {};
  }
}

// The totals an object row and its base work row show.
constexpr std::initializer_list<TCol> kObjectTotals = {
    cDATEB, cDATEE,   cNZT,    cNORMPRICE, cNZTTOTAL,     cTOTALPRICE,
    cTOTAX, cTAXFREE, cTAXSUM, cTAXPRICE,  cNORMPRICESSR, cNORMPRICESSRIND};

// The totals of a work list, shown once one of its works is calculated.
constexpr std::initializer_list<TCol> kListTotals = {
    cDATEB, cDATEE, cNZT, cNORMPRICE, cNZTTOTAL, cTOTALPRICE, cTOTAX, cTAXFREE, cNORMPRICESSR};

// The results of a calculated work.
constexpr std::initializer_list<TCol> kWorkResults = {
    cNZT,       cRAZ,      cKRAZ,     cKIND,         cDOGINDEX,        cDOGNZT,      cCOSTINDEX,
    cNORMPRICE, cBASECOST, cNZTTOTAL, cCOSTTOTAL,    cTOTALPRICE,      cTOTAX,       cTAXFREE,
    cTAX,       cTAXSUM,   cTAXPRICE, cNORMPRICESSR, cNORMPRICESSRIND, cPRICESSRUSED};

// Appends (or inserts from row AAt on) and fills the rows of one object. A row is posted whole
// or not at all: a failure part way through a row cancels that row and goes up to the estimate,
// which keeps the rows posted before it.
class TRowWriter {
public:
  // AAt below 0 puts the rows at the end of the table. From 0 up it is the row the first new one
  // takes, and the later ones follow it in the order they are posted.
  TRowWriter(TMemTable &ATable, int AAt) : Table(ATable), At(AAt) {
    for (int i = 0; i < cCount; ++i)
      Fields[i] = Table.FieldByName(QString::fromLatin1(kColumnNames[i]));
  }

  // A new row of kind AClass under the item with handle AParent; AID 0 leaves ID Null.
  void Begin(const QString &AClass, quintptr AParent, quintptr AID) {
    // With 8 rows and At 5 the new row goes in before row 5, and Post moves At to 6 for the next
    // one. At 8 there is no row to insert before, so it is appended; the count and At then grow
    // together and the rest are appended too.
    if (At >= 0 && At < Table.RecordCount()) {
      Table.SetRow(At);
      Table.Insert();
    } else {
      Table.Append();
    }
    // Handles are stored as qint64, the type the estimate's search for an object's rows compares.
    // Parent 0 marks an object's own row, and that search relies on it to find where one object
    // ends and the next begins.
    Set(cPARENT_ID, QVariant(qint64(AParent)));
    if (AID != 0)
      Set(cID, QVariant(qint64(AID)));
    Set(cCLASS, QVariant(AClass));
  }
  void Post() {
    // At moves on after the post has succeeded, so a post that throws leaves it at the place of
    // the row that failed.
    Table.Post();
    if (At >= 0)
      ++At;
  }
  // Drops a row left unposted by a failure.
  void Abandon() {
    // A failure between two rows finds the table already in Browse, and then there is nothing to
    // cancel.
    if (Table.State() != TDataSetState::Browse)
      Table.Cancel();
  }

  // The overloads below end in this one. A plain double fits int and bool equally well and would
  // not compile, so callers wrap it in QVariant; a bare string literal would quietly pick bool,
  // which is why texts are passed as QStringLiteral.
  void Set(TCol Col, const QVariant &Value) { Fields[Col].SetValue(Value); }
  void Set(TCol Col, const VDouble &Value) { Set(Col, Value.VGetVar()); }
  void Set(TCol Col, const VInteger &Value) { Set(Col, Value.VGetVar()); }
  void Set(TCol Col, const VString &Value) { Set(Col, Value.VGetVar()); }
  void Set(TCol Col, const QString &Value) { Set(Col, QVariant(Value)); }
  void Set(TCol Col, int Value) { Set(Col, QVariant(Value)); }
  void Set(TCol Col, bool Value) { Set(Col, QVariant(Value)); }
  void Status(const TBaseClass &Item) { Set(cSTATUS, Item.ST_ImageIndex()); }
  // Unassigned fields are written too, as Null, so a later call for the same column in the same
  // row replaces what an earlier one put there.
  void Results(const TForCalc &R, std::initializer_list<TCol> Cols) {
    for (TCol c : Cols)
      Set(c, resultValue(R, c));
  }

private:
  TMemTable &Table;
  int At; // where the next row goes; below 0 at the end
  TField Fields[cCount];
};

// Neither deleted nor left uncalculated: the item's figures mean something.
bool showsFigures(const TBaseClass &Item) {
  // This decides about the figures alone: a part that fails the test still gets its row with name
  // and status.
  return !Item.is_ST_Deleted() && Item.is_Calculated();
}

QString numberText(double Value) {
  return TextFormat::generalText(Value);
}

// AListHandle must be the handle listRow was given for the same list, since it is what ties these
// rows to the list's row.
void workRows(TRowWriter &W, const TWorkList &AList, quintptr AListHandle, bool ARelated) {
  for (const auto &work : AList.List) {
    const TWork &w = *work;
    W.Begin(ARelated ? QStringLiteral("WS") : QStringLiteral("WA"), AListHandle, quintptr(w.ID));
    W.Set(cNAME, w.NAME);
    // Catalogue name "A" with document "B" gives "A (B)". Both texts go in through one arg call,
    // so a "%2" that happens to stand inside a catalogue name is kept as text and not replaced.
    if (w.DOCNAME.isEmpty())
      W.Set(cDATA, w.CATNAME);
    else if (ARelated)
      W.Set(cDATA, QStringLiteral("%1 (%2)").arg(w.CATNAME, w.DOCNAME));
    else
      W.Set(cDATA, QStringLiteral("%1 (%2)").arg(w.CATNAME.trimmed(), w.DOCNAME.trimmed()));
    // The dates are shown even before the work is calculated, and kWorkResults does not hold them.
    // A related work shows its KIND early as well, while an additional one gets it with the other
    // results below.
    W.Results(w.R, {cDATEB, cDATEE});
    if (ARelated)
      W.Results(w.R, {cKIND});
    W.Status(w);
    if (w.is_Calculated()) {
      W.Results(w.R, kWorkResults);
      W.Set(cSSRTEXT, w.PARTNOSSRTEXT);
    }
    W.Post();
  }
}

void listRow(TRowWriter &W, const TWorkList &AList, quintptr AObject, quintptr AListHandle,
             bool ARelated) {
  // The row is posted for an empty list too, with its name and status but without the totals, so
  // the branch stays visible in the tree.
  W.Begin(ARelated ? QStringLiteral("SR") : QStringLiteral("DR"), AObject, AListHandle);
  W.Set(cNAME, ARelated ? QStringLiteral("Сопутствующие работы")
                        : QStringLiteral("Дополнительные работы"));
  // TAXSUM and TAXPRICE are left out of kListTotals because they follow a rule of their own at the
  // end of this function.
  if (AList.WorksCountCalc() > 0) {
    W.Results(AList.R, kListTotals);
    if (!ARelated)
      W.Results(AList.R, {cNORMPRICESSRIND});
  }
  W.Status(AList);
  // Only a positive tax is shown, whether or not a work is calculated.
  if (AList.R.TAXSUM > 0.0)
    W.Results(AList.R, {cTAXSUM});
  if (AList.R.TAXPRICE > 0.0)
    W.Results(AList.R, {cTAXPRICE});
  W.Post();
}

} // namespace

// Rows are posted parent first: the object, its base work with the parts below it, then the
// additional and the related list, each followed by its works. A caller that passes AtRow must
// have removed the object's old rows already, as nothing is replaced here.
void TPObject::Redraw(int Index, TMemTable &Table, int AtRow) {
  TControlsDisabled off(Table);
  // The writer is built outside the try block: a column look-up that throws leaves before any row
  // is begun, so there is nothing to abandon.
  TRowWriter W(Table, AtRow);
  try {
    // This handle is the ID of the object's row and the PARENT_ID of the base work row and both
    // work list rows. The estimate also finds the object's rows by it when it redraws a single
    // object.
    const quintptr self = FHandles[oiObject];

    W.Begin(QStringLiteral("O"), 0, self);
    W.Set(cUID, UID);
    // NUM holds the object's zero-based place in the estimate's list. Redrawing one object
    // compares it with the current place and falls back to a whole redraw when they differ.
    W.Set(cNUM, Index);
    W.Set(cNET_ID, NET_ID);
    W.Set(cNET_SECTION_ID, NET_SECTION_ID);
    W.Set(cNAME, NAME);
    W.Set(cDATA, CATNAME);
    W.Set(cOBJ_ID, OBJECT_ID);
    W.Status(*this);
    if (!is_ST_Deleted())
      W.Results(R, kObjectTotals);
    W.Post();

    // Without base data the object's row is followed directly by its work lists. Inside this
    // branch the parts are dereferenced unchecked, so a base work must have its BaseData,
    // CoeffList and Sections before it is drawn.
    if (WBList && isCalcBaseData()) {
      const TWorkBase &wb = *WBList;
      const TBaseData &bd = *wb.BaseData;
      const TCoeffList &coeffs = *wb.CoeffList;
      const TSectionsList &sections = *wb.Sections;
      const quintptr base = FHandles[oiBaseWork];

      W.Begin(QStringLiteral("WO"), self, base);
      W.Set(cNAME, QStringLiteral("Основные работы"));
      W.Status(wb);
      // Written ahead of the deletion test, so a deleted base work keeps this one value while its
      // totals and text stay empty.
      W.Results(wb.R, {cPRICESSRUSED});
      if (!wb.is_ST_Deleted()) {
        W.Results(wb.R, kObjectTotals);
        W.Set(cSSRTEXT, wb.PARTNOSSRTEXT);
      }
      W.Post();

      if (bd.KOB_ACTIVE) {
        // This row and the volume coefficient row further down share the class "KB" and have no
        // ID. Code that looks rows up by ID cannot reach either; they differ in NAME, and this one
        // has no SORT.
        W.Begin(QStringLiteral("KB"), base, 0);
        W.Set(cNAME, QStringLiteral("Коэффициент объема работ"));
        W.Set(cVALUE, bd.KOB_VALUE);
        W.Status(bd);
        W.Post();
      }

      W.Begin(QStringLiteral("B"), base, FHandles[oiBaseData]);
      // SORT numbers the parts under the base work from 1 to 6. The numbers are fixed, so when the
      // stage and construction type rows are absent, 4 and 5 are simply skipped and the sections
      // keep 6.
      W.Set(cSORT, 1);
      W.Set(cNAME, QStringLiteral("Базовые затраты труда"));
      W.Status(bd);
      if (showsFigures(bd)) {
        W.Set(cVALUE, bd.NP);
        W.Results(bd.R, {cNZT, cRAZ, cKIND, cDATEB, cDATEE, cDOGNZT, cDOGINDEX, cKRAZ, cCOSTINDEX,
                         cNORMPRICE, cBASECOST, cNZTTOTAL, cCOSTTOTAL, cTOTALPRICE});
      }
      W.Post();

      const quintptr coeffList = FHandles[oiCoeffs];
      W.Begin(QStringLiteral("N"), base, coeffList);
      W.Set(cSORT, 2);
      W.Set(cNAME, QStringLiteral("Коэффициенты"));
      W.Status(coeffs);
      if (showsFigures(coeffs)) {
        W.Set(cNZT, coeffs.NZT);
        const double value = coeffs.VALUE;
        W.Set(cVALUE, QVariant(value));
        // Going over the maximum changes the text, not the VALUE cell: with a maximum of 2 and a
        // value of 3 the cell holds 3 and DATA reads "K = 2 (3 > 2)".
        if (value > coeffs.MAXVALUE.VALUE)
          W.Set(cDATA, QStringLiteral("K = %1 (%2 > %3)")
                           .arg(numberText(coeffs.MAXVALUE.VALUE), numberText(value),
                                numberText(coeffs.MAXVALUE.VALUE)));
      }
      W.Post();

      // Coefficients that are not in use are listed as well, with USE telling them apart, unlike
      // the sections below, where unused ones get no row.
      for (const auto &coeff : coeffs.List) {
        W.Begin(QStringLiteral("K"), coeffList, quintptr(coeff->Handle));
        W.Set(cNAME, coeff->FACTOR);
        W.Set(cDATA, coeff->SNAME);
        W.Set(cUSE, coeff->USE);
        W.Set(cVALUE, coeff->VALUEW);
        W.Status(*coeff);
        W.Post();
      }

      W.Begin(QStringLiteral("KB"), base, 0);
      W.Set(cSORT, 3);
      W.Set(cNAME, QStringLiteral("Объемный коэффициент"));
      W.Status(coeffs);
      if (showsFigures(coeffs)) {
        // The share is shown to four places, and the labour cost follows what is shown.
        const QString share = TextFormat::formatFloat(u"0.####", double(bd.PERCENT) / 100.0);
        W.Set(cVALUE, share);
        if (coeffs.NZT.NotNull())
          W.Set(cNZT, QVariant(coeffs.NZT.VALUE * TextFormat::toDouble(share)));
      }
      W.Post();

      // The stage and construction type rows appear when the estimate's OP_KIND is set and equals
      // 1. STAGE and ConType are dereferenced in this branch alone, so other kinds of estimate do
      // not need them here.
      if (Parent != nullptr && Parent->OP_KIND.NotNull() && Parent->OP_KIND.VALUE == 1) {
        const TStage &stage = *wb.STAGE;
        W.Begin(QStringLiteral("NS"), base, FHandles[oiStage]);
        W.Set(cSORT, 4);
        W.Set(cNAME, QStringLiteral("Стадия проектирования"));
        W.Set(cDATA, stage.STAGETEXT);
        W.Status(stage);
        if (showsFigures(stage)) {
          W.Set(cVALUE, stage.VALUE);
          W.Set(cNZT, stage.NZT);
        }
        W.Post();

        const TConType &conType = *wb.ConType;
        W.Begin(QStringLiteral("NV"), base, FHandles[oiContype]);
        W.Set(cSORT, 5);
        W.Set(cNAME, QStringLiteral("Вид строительства"));
        W.Set(cDATA, conType.CON_TYPE_TEXT);
        W.Status(conType);
        if (showsFigures(conType)) {
          W.Set(cVALUE, conType.VALUE);
          W.Set(cNZT, conType.NZT);
        }
        W.Post();
      }

      const quintptr sectionList = FHandles[oiSections];
      // Taken once from the list and used for its own row and for each section row below, so a
      // section shows figures by the state of the list, not by a state of its own.
      const bool figures = showsFigures(sections);
      W.Begin(QStringLiteral("NR"), base, sectionList);
      W.Set(cSORT, 6);
      W.Set(cNAME, QStringLiteral("Разрабатываемые разделы"));
      // This text is the legend for the DATA cells of the section rows, so it is left out when no
      // section is in use.
      if (sections.UsedCount() > 0)
        W.Set(cDATA, QStringLiteral("Удельный вес раздела (Коэффициент переработки)"));
      W.Status(sections);
      if (figures) {
        W.Set(cVALUE, sections.VALUE);
        W.Results(sections.R, {cDATEB, cDATEE, cNZT, cRAZ, cDOGINDEX, cDOGNZT, cKRAZ, cCOSTINDEX,
                               cNORMPRICE, cBASECOST, cNZTTOTAL, cCOSTTOTAL, cTOTALPRICE, cTOTAX,
                               cTAXFREE, cTAXSUM, cTAXPRICE});
      }
      W.Post();

      for (const auto &section : sections.List) {
        const TSection &s = *section;
        if (!s.SC_USE)
          continue;
        W.Begin(QStringLiteral("RR"), sectionList, quintptr(s.Handle));
        W.Set(cNAME, QStringLiteral("%1 (%2)").arg(s.SC_NAME.ToString(), s.SC_SNAME.ToString()));
        // A base of 12 and a weight of 50 give "12% (50%)". The trailing percent signs survive
        // because Qt takes a percent sign as a marker only when a number follows it.
        W.Set(cDATA,
              QStringLiteral("%1% (%2%)").arg(numberText(s.SC_BASE), numberText(s.SC_WEIGHT)));
        if (figures) {
          W.Set(cUSE, s.SC_USE);
          W.Results(s.R, {cNZT, cRAZ, cNORMPRICESSR, cDOGINDEX, cDOGNZT, cKRAZ, cCOSTINDEX,
                          cNORMPRICE, cBASECOST, cNZTTOTAL, cCOSTTOTAL, cTOTALPRICE, cTOTAX,
                          cTAXFREE, cTAX, cTAXSUM, cTAXPRICE});
        }
        W.Post();
      }
    }

    if (WAList) {
      // The list row comes before its works and takes the same handle as ID that they take as
      // PARENT_ID.
      listRow(W, *WAList, self, FHandles[oiAddWork], false);
      workRows(W, *WAList, FHandles[oiAddWork], false);
    }
    if (WRList) {
      listRow(W, *WRList, self, FHandles[oiRelWork], true);
      workRows(W, *WRList, FHandles[oiRelWork], true);
    }
  } catch (...) {
    // The unfinished row is dropped before the exception goes on. The estimate's full redraw then
    // logs the failure and continues with the next object.
    W.Abandon();
    throw;
  }
}
