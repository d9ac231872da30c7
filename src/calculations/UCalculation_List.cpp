// The calculations a calculations window shows (one object's, contract's or customer's), and
// the conversion of calculation_list from its older layout, in which a row's kind was a class
// number inside its enciphered TEXT, to the tree's layout (PID, CID, TID and an enciphered
// NAME).
//
// The conversion writes only rows without a TID: rows it converted before, and rows of the
// tree's own making, serve as owners and are never written again. A node joins the calculation
// its PARENT_ID names and an estimate the node its PARENT_ID names, so rows of calculations
// whose ids interleave (two clients) stay with their own calculation. A row that could not be
// written makes the result rError (its id goes to the application log), and the check of the
// local database runs the conversion again while such rows remain.

#include "UCalcListMigration.h"
#include "UCalculation.h"

#include "DataSetRead.h"
#include "Datamodule.h"
#include "DatamoduleSupport.h"
#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UZarnEntities.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <exception>
#include <map>
#include <vector>

using DatamoduleSupport::debugLine;
using DatamoduleSupport::logLine;

namespace {

const QString kKeyColumns = QStringLiteral("ID, SRT, TYP, PID, CID, TID, NAME");
// The older record's columns, without DESCRIPTION, which the conversion leaves as it is.
const QString kOlderColumns =
    QStringLiteral("ID, SRT, TYP, CUSTOMER_ID, CONTRACT_ID, OBJECT_ID, TEXT");
// A row the conversion has not written yet.
const QString kNoTid = QStringLiteral("(TID IS NULL OR TID = 0)");
// Older classes of a row.
constexpr int kClassCalc = 1, kClassPlanNode = 2, kClassIspNode = 3, kClassPlanSmeta = 4,
              kClassIspSmeta = 5;
// The second word has a Latin c, as the system has always shown it.
const QString kNotDeciphered = QStringLiteral("Ошибка ра"
                                              "c"
                                              "шифровывания данных");

const char *filterColumn(TCalcListFilter Filter) {
  switch (Filter) {
  case clfContract:
    return "CONTRACT_ID";
  case clfCustomer:
    return "CUSTOMER_ID";
  case clfObject:
    break;
  }
  return "OBJECT_ID";
}

void errorLine(const QString &Text) {
  if (PLogStrings *log = AppLog())
    log->Error(Text);
}

// A permission list as the tree keeps it: a JSON array text, "[]" for anything else.
QString arrayText(const QString &Text) {
  TJSON a;
  return Json::Parse(Text, a) && a.is_array() ? Json::Dump(a) : QStringLiteral("[]");
}

int intOrZero(const IDataSetRead &Row, const char *Column) {
  return Row.Value(QLatin1String(Column)).toInt();
}

// ---- the conversion ----

// One row of the older layout, as the conversion reads it.
struct TOlderRow {
  int ID = 0;
  QVariant TYP;
  TCalculation_List_Rec Rec;
  TJSON Text;
};

// One row's new columns.
struct TConversion {
  int ID = 0, PID = 0, CID = 0, TID = 0;
  QString Name; // enciphered
  QString Text; // enciphered; estimates only
};

// The rows without a TID that match Where, in ID order; those whose TEXT does not decode are
// left out (and named to Undecodable when there is one).
bool readOlder(const QSqlDatabase &Db, const QString &Where, std::vector<TOlderRow> &Rows,
               TUndecodableRows *Undecodable) {
  QSqlQuery q(Db);
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT ") + kOlderColumns +
              QStringLiteral(" FROM calculation_list WHERE ") + Where + QStringLiteral(" AND ") +
              kNoTid + QStringLiteral(" ORDER BY ID"))) {
    errorLine(QStringLiteral("ERROR TPCalcList.UpdateDB : QSqlError :: ") + q.lastError().text());
    return false;
  }
  const TSqlRowRead row(q);
  while (q.next()) {
    TOlderRow older;
    older.ID = intOrZero(row, "ID");
    older.TYP = row.Value(QStringLiteral("TYP"));
    if (!DTA->RowTextDecode(row.Value(QStringLiteral("TEXT")).toString(), older.ID, older.Text)) {
      if (Undecodable)
        Undecodable->Add(older.ID);
      continue;
    }
    DTA->Parse_Calculation_data(*DTA->Options.Act_Identity, row, false, older.Rec);
    Rows.push_back(std::move(older));
  }
  return true;
}

// What the conversion would write now: the calculations and their nodes (Nodes), then the
// estimates (Estimates), each in ID order. List receives the calculations, converted before or
// now, with the ids of their nodes. False on a database error.
struct TConversionPlan {
  std::vector<TConversion> Nodes, Estimates;
  // Rows whose new texts could not be made; they count as failed.
  std::vector<int> NotEnciphered;

  bool Build(TPCalcList &List, TUndecodableRows *Undecodable) {
    const QSqlDatabase db = TPCalcData::Connection();
    // The owners already converted (or made in the tree's layout).
    struct TOwnerRow {
      int ID, CID, TID;
    };
    std::vector<TOwnerRow> owners;
    {
      QSqlQuery q(db);
      q.setForwardOnly(true);
      if (!q.exec(QStringLiteral(
              "SELECT ID, CID, TID FROM calculation_list WHERE TID IN (1, 2, 3) ORDER BY ID"))) {
        errorLine(QStringLiteral("ERROR TPCalcList.UpdateDB : QSqlError :: ") +
                  q.lastError().text());
        return false;
      }
      while (q.next())
        owners.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
    }
    std::vector<TOlderRow> nodes, estimates;
    if (!readOlder(db, QStringLiteral("TYP = 0"), nodes, Undecodable) ||
        !readOlder(db, QStringLiteral("TYP > 0"), estimates, Undecodable))
      return false;

    // The calculations in ID order, whichever layout their row has.
    std::map<int, TPCalc *> calcs;
    std::map<int, VString> names;
    for (const TOwnerRow &o : owners)
      if (o.TID == 1)
        names.emplace(o.CID, VString());
    for (const TOlderRow &r : nodes)
      if (r.Rec.CLAS == kClassCalc)
        names[r.ID] = r.Rec.NAME;
    for (const auto &[cid, name] : names) {
      auto calc = std::make_unique<TPCalc>();
      calc->PCalcList = &List;
      calc->ID = cid;
      calc->CID = cid;
      calc->NAME = name;
      calcs[cid] = calc.get();
      List.List.push_back(std::move(calc));
    }
    const auto calcOf = [&calcs](int CID) -> TPCalc * {
      const auto it = calcs.find(CID);
      return it == calcs.end() ? nullptr : it->second;
    };
    for (const TOwnerRow &o : owners) {
      TPCalc *calc = o.TID == 1 ? nullptr : calcOf(o.CID);
      if (calc)
        (o.TID == 2 ? calc->PLAN : calc->ISP)->ID = o.ID;
    }

    // Calculations and nodes of the older layout.
    for (const TOlderRow &r : nodes) {
      TConversion c;
      c.ID = r.ID;
      QString name;
      if (r.Rec.CLAS == kClassCalc) {
        TPCalc *calc = calcOf(r.ID);
        calc->USER_ID = r.Rec.USER_ID;
        calc->INUSE = r.Rec.INUSE;
        calc->PERMISS_VIEW = arrayText(r.Rec.PERMISS_VIEW);
        calc->PERMISS_EDIT = arrayText(r.Rec.PERMISS_EDIT);
        try {
          name = calc->SetName();
        } catch (const std::exception &) {
          NotEnciphered.push_back(r.ID);
          continue;
        }
        c.PID = 0;
        c.CID = r.ID;
        c.TID = 1;
      } else if (r.Rec.CLAS == kClassPlanNode || r.Rec.CLAS == kClassIspNode) {
        // The calculation the node names, not the one read last before it.
        TPCalc *calc = calcOf(r.Rec.PARENT_ID);
        if (!calc)
          continue;
        (r.Rec.CLAS == kClassPlanNode ? calc->PLAN : calc->ISP)->ID = r.ID;
        c.PID = r.Rec.PARENT_ID;
        c.CID = r.Rec.PARENT_ID;
        c.TID = r.Rec.CLAS;
      } else
        continue;
      if (!TPCalcData::RowEncipher(name, r.ID, c.Name)) {
        NotEnciphered.push_back(r.ID);
        continue;
      }
      Nodes.push_back(std::move(c));
    }

    // Estimates: the entry of the node their PARENT_ID names.
    for (TOlderRow &r : estimates) {
      if (r.Rec.CLAS != kClassPlanSmeta && r.Rec.CLAS != kClassIspSmeta)
        continue;
      TPCalc *calc = List.FindCalc(r.Rec.PARENT_ID, r.Rec.CLAS);
      if (!calc)
        continue;
      TPCalcNode *node = (r.Rec.CLAS == kClassPlanSmeta ? calc->PLAN : calc->ISP).get();
      TPCalcSmeta entry(node);
      entry.ID = r.ID;
      entry.PID = node->ID;
      entry.CID = calc->CID;
      // The estimate type moves from its column into TEXT.
      if (!r.TYP.isNull())
        Json::SetPair(r.Text, QStringLiteral("TYP"), QString::number(r.TYP.toInt()));
      entry.NAME = r.Rec.NAME;
      entry.USER_ID = r.Rec.USER_ID;
      entry.INUSE = r.Rec.INUSE;
      entry.PERMISS_VIEW = arrayText(r.Rec.PERMISS_VIEW);
      entry.PERMISS_EDIT = arrayText(r.Rec.PERMISS_EDIT);
      JsonToVInteger(r.Text, QStringLiteral("STATUS"), entry.STATUS);
      TConversion c;
      c.ID = r.ID;
      c.PID = entry.PID;
      c.CID = entry.CID;
      c.TID = r.Rec.CLAS == kClassPlanSmeta ? 10 : 20;
      bool written = false;
      try {
        written = TPCalcData::RowEncipher(entry.SetName(), r.ID, c.Name) &&
                  DTA->RowTextEncode(r.Text, r.ID, c.Text);
      } catch (const std::exception &) {
        written = false;
      }
      if (!written) {
        NotEnciphered.push_back(r.ID);
        continue;
      }
      Estimates.push_back(std::move(c));
    }
    return true;
  }
};

} // namespace

// ---- the list ----

TPCalcList::TPCalcList(TMemTable *ADataSet)
    : Identity(App_Options ? App_Options->Act_Identity.get() : nullptr), DataSet(ADataSet) {}

TPCalcList::~TPCalcList() = default;

void TPCalcList::ChangeFilter(int AFilter_ID, TCalcListFilter AFilter) {
  FILTER_ID = AFilter_ID;
  FILTER = AFilter;
}

TPCalc *TPCalcList::AddCalc(const IDataSetRead &Q) {
  auto calc = std::make_unique<TPCalc>();
  calc->PCalcList = this;
  if (calc->ParseName(Q) != rOk)
    return nullptr;
  List.push_back(std::move(calc));
  return List.back().get();
}

bool TPCalcList::LoadCalcOnly() {
  logLine(QStringLiteral("   > Start LoadCalcOnly"));
  // The column comes from the filter's kind, the id is bound.
  const QString sql =
      QStringLiteral("SELECT ") + kKeyColumns + QStringLiteral(" FROM calculation_list WHERE ") +
      QLatin1String(filterColumn(FILTER)) + QStringLiteral(" = ? AND TID = 1 ORDER BY CID");
  QSqlQuery q(TPCalcData::Connection());
  q.setForwardOnly(true);
  if (!DatamoduleSupport::runBound(q, sql, {FILTER_ID})) {
    errorLine(QStringLiteral("ERROR TPCalcList.LoadCalcOnly : QSqlError :: ") +
              q.lastError().text());
    return false;
  }
  logLine(QStringLiteral(" > ") + sql);
  logLine(QStringLiteral(" > RecordCount = ") + QString::number(q.size()));
  const TSqlRowRead row(q);
  while (q.next())
    AddCalc(row);
  logLine(QStringLiteral("   > Finish LoadCalcOnly"));
  return true;
}

bool TPCalcList::Load() {
  logLine(QStringLiteral("   > Start Load Calc"));
  QSqlQuery q(TPCalcData::Connection());
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral("SELECT ") + kKeyColumns +
                 QStringLiteral(" FROM calculation_list WHERE CID = ? AND TID > 1 "
                                "ORDER BY CID, TID, SRT, ID"))) {
    errorLine(QStringLiteral("ERROR TPCalcList.Load : QSqlError :: ") + q.lastError().text());
    return false;
  }
  for (const auto &calc : List) {
    q.bindValue(0, calc->CID);
    if (!q.exec()) {
      errorLine(QStringLiteral("ERROR TPCalcList.Load : QSqlError :: ") + q.lastError().text());
      return false;
    }
    const TSqlRowRead row(q);
    while (q.next()) {
      switch (intOrZero(row, "TID")) {
      case 2:
      case 3: {
        TPCalcNode &node = intOrZero(row, "TID") == 2 ? *calc->PLAN : *calc->ISP;
        node.ID = intOrZero(row, "ID");
        node.PID = intOrZero(row, "PID");
        node.CID = intOrZero(row, "CID");
        node.SRT = intOrZero(row, "SRT");
        node.PERMISS_VIEW = calc->PERMISS_VIEW;
        node.PERMISS_EDIT = calc->PERMISS_EDIT;
        break;
      }
      case 10:
        calc->PLAN->AddSmeta(row);
        break;
      case 20:
        calc->ISP->AddSmeta(row);
        break;
      default:
        break;
      }
    }
  }
  logLine(QStringLiteral("   > Finish Load Calc"));
  return true;
}

void TPCalcList::LoadFull() {
  for (const auto &calc : List)
    calc->LoadFull();
}

TPCalc *TPCalcList::FindCalc() {
  if (!DataSet || !DataSet->Active() || !DataSet->HasRow())
    return nullptr;
  const TField cid = DataSet->FindField(QStringLiteral("CID"));
  if (!cid.IsValid() || cid.IsNull())
    return nullptr;
  return FindCalc(cid.AsInteger());
}

TPCalc *TPCalcList::FindCalc(int ACID) {
  for (const auto &calc : List)
    if (calc->CID == ACID)
      return calc.get();
  return nullptr;
}

TPCalc *TPCalcList::FindCalc(int Smeta_Parent_ID, int AClass) {
  if (AClass != kClassPlanSmeta && AClass != kClassIspSmeta)
    return nullptr;
  for (const auto &calc : List) {
    const TPCalcNode &node = AClass == kClassPlanSmeta ? *calc->PLAN : *calc->ISP;
    if (node.ID == Smeta_Parent_ID)
      return calc.get();
  }
  return nullptr;
}

void TPCalcList::SetCursor() {
  CUR_ID.Clear();
  if (!DataSet || !DataSet->Active() || !DataSet->HasRow())
    return;
  const TField id = DataSet->FindField(QStringLiteral("ID"));
  bool ok = false;
  const int value = id.IsValid() ? id.Value().toInt(&ok) : 0;
  if (ok)
    CUR_ID.VSet(value);
}

VInteger TPCalcList::GetCursor() {
  const VInteger result = CUR_ID;
  if (CUR_ID.ASSIGN && DataSet && DataSet->Active())
    DataSet->Locate(QStringLiteral("ID"), CUR_ID.VALUE);
  return result;
}

void TPCalcList::Redraw() {
  if (!DataSet)
    return;
  // The window's controls follow the table again however the rebuild ends.
  TControlsDisabled detached(*DataSet);
  try {
    DataSet->Close();
    DataSet->Open();
    const auto row = [this](TPCalcData &Item) {
      DataSet->Append();
      Item.Redraw();
      DataSet->Post();
    };
    for (const auto &calc : List) {
      row(*calc);
      row(*calc->PLAN);
      row(*calc->ISP);
      for (const auto &entry : calc->PLAN->NodeList)
        row(*entry);
      for (const auto &entry : calc->ISP->NodeList)
        row(*entry);
    }
  } catch (const std::exception &e) {
    if (DataSet->State() == TDataSetState::Insert || DataSet->State() == TDataSetState::Edit)
      DataSet->Cancel();
    errorLine(QStringLiteral("ERROR TPCalcList.Redraw : ") + QString::fromUtf8(e.what()));
  }
}

void TPCalcList::Redraw(const TPCalcData *AObject) {
  Redraw();
  if (DataSet && AObject)
    DataSet->Locate(QStringLiteral("POINTER"),
                    QVariant::fromValue(qlonglong(reinterpret_cast<quintptr>(AObject))));
}

TOperationResult TPCalcList::UpdateDB() {
  if (!DTA || !DTA->Options.Act_Identity) {
    errorLine(QStringLiteral("ERROR TPCalcList.UpdateDB : нет модуля данных клиента"));
    return rError;
  }
  TUndecodableRows undecodable(kNotDeciphered);
  TConversionPlan plan;
  if (!plan.Build(*this, &undecodable))
    return rError;

  QSqlDatabase db = TPCalcData::Connection();
  QList<int> failed(plan.NotEnciphered.begin(), plan.NotEnciphered.end());
  // One transaction makes the many small writes fast; a failed statement undoes only itself.
  const bool inTransaction = db.transaction();
  // Each statement prepared once; a row's values bound in order.
  const auto run = [](QSqlQuery &Q, const QVariantList &Values) {
    for (int i = 0; i < Values.size(); ++i)
      Q.bindValue(i, Values.at(i));
    return Q.exec() && Q.numRowsAffected() == 1;
  };

  debugLine(QString());
  debugLine(QStringLiteral("---> START NODES UPDATE"));
  debugLine(QString());
  const QString nodeSql =
      QStringLiteral(
          "UPDATE calculation_list SET PID = ?, CID = ?, TID = ?, NAME = ? WHERE ID = ? AND ") +
      kNoTid;
  QSqlQuery nodeQuery(db);
  const bool nodePrepared = nodeQuery.prepare(nodeSql);
  for (const TConversion &c : plan.Nodes) {
    const bool ok = nodePrepared && run(nodeQuery, {c.PID, c.CID, c.TID, c.Name, c.ID});
    if (ok)
      debugLine(QStringLiteral("   > OK : ID = ") + QString::number(c.ID));
    else {
      failed << c.ID;
      debugLine(QStringLiteral("   > ERROR : ID = ") + QString::number(c.ID) +
                QStringLiteral("; NAME = ") + c.Name + QLatin1Char(' ') + nodeSql);
    }
  }

  debugLine(QString());
  debugLine(QStringLiteral("---> START UPDATE"));
  debugLine(QString());
  const QString smetaSql = QStringLiteral("UPDATE calculation_list SET PID = ?, CID = ?, TID = ?, "
                                          "NAME = ?, TEXT = ? WHERE ID = ? AND ") +
                           kNoTid;
  QSqlQuery smetaQuery(db);
  const bool smetaPrepared = smetaQuery.prepare(smetaSql);
  for (const TConversion &c : plan.Estimates) {
    const bool ok = smetaPrepared && run(smetaQuery, {c.PID, c.CID, c.TID, c.Name, c.Text, c.ID});
    if (!ok)
      failed << c.ID;
    debugLine(QStringLiteral("   > UPDATE SMETA ID : ") + QString::number(c.ID) +
              (ok ? QString() : QStringLiteral(" ERROR")));
  }

  if (inTransaction && !db.commit()) {
    errorLine(QStringLiteral("ERROR TPCalcList.UpdateDB : QSqlError :: ") + db.lastError().text());
    db.rollback();
    failed.clear();
    for (const TConversion &c : plan.Nodes)
      failed << c.ID;
    for (const TConversion &c : plan.Estimates)
      failed << c.ID;
  }
  if (failed.isEmpty())
    return rOk;
  std::sort(failed.begin(), failed.end());
  QStringList ids;
  for (int id : std::as_const(failed))
    ids << QString::number(id);
  errorLine(QStringLiteral("Перенос строк calculation_list: не обновлены строки ID = ") +
            ids.join(QStringLiteral(", ")));
  return rError;
}

// ---- the validation's hook ----

bool CalcListConversionPending() {
  if (!DTA || !DTA->Options.Act_Identity)
    return false;
  TPCalcList list(nullptr);
  TConversionPlan plan;
  return plan.Build(list, nullptr) &&
         (!plan.Nodes.empty() || !plan.Estimates.empty() || !plan.NotEnciphered.empty());
}

TOperationResult ConvertCalcList() {
  TPCalcList list(nullptr);
  return list.UpdateDB();
}
