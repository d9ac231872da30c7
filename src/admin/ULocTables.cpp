/*
 * Keeps the fixed table names of the local database and turns a name into something that may stand
 * in a statement. A name is tested for its characters, looked up in two constant lists, and
 * wrapped in back-quotes only if it passes the character test. The lists are built on first use
 * and then shared by reference. Apart from them the code holds no state; the layout routine works
 * on the table its caller passes in.
 */
#include "ULocTables.h"

#include "MemTable.h"

namespace LocTables {

const QStringList &ReplicatedTables() {
  static const QStringList names = {QStringLiteral("measure"),
                                    QStringLiteral("ni"),
                                    QStringLiteral("zarn_obj"),
                                    QStringLiteral("zarn_norms"),
                                    QStringLiteral("correction_factors"),
                                    QStringLiteral("work_additional"),
                                    QStringLiteral("work_related"),
                                    QStringLiteral("sections_project"),
                                    QStringLiteral("sec_sep"),
                                    QStringLiteral("smr_diffic_index"),
                                    QStringLiteral("smr_techn_index"),
                                    QStringLiteral("norms_smr"),
                                    QStringLiteral("diffic_indexes"),
                                    QStringLiteral("cost_indexes"),
                                    QStringLiteral("cost_indicat"),
                                    QStringLiteral("directory"),
                                    QStringLiteral("nam_zatr"),
                                    QStringLiteral("zarn_text"),
                                    QStringLiteral("zarn_texts")};
  return names;
}

const QStringList &LocalTables() {
  static const QStringList names = {
      QStringLiteral("loc_tables_state"),   QStringLiteral("templates"),
      QStringLiteral("loc_settings"),       QStringLiteral("loc_directory"),
      QStringLiteral("loc_constr_objects"), QStringLiteral("loc_contracts"),
      QStringLiteral("loc_customers"),      QStringLiteral("loc_perfomers"),
      QStringLiteral("loc_objects"),        QStringLiteral("sec_sep_loc"),
      QStringLiteral("loc_expand"),         QStringLiteral("calculation_list")};
  return names;
}

const QStringList &KnownTables() {
  // The local tables come first and the replicated ones after them. The joined copy is made on the
  // first call, so a table added to either list in the code shows up here without another change.
  static const QStringList names = LocalTables() + ReplicatedTables();
  return names;
}

bool IsValidIdentifier(const QString &Name) {
  if (Name.isEmpty() || Name.size() > 64)
    return false;
  for (const QChar c : Name) {
    const char16_t u = c.unicode();
    // The ranges are compared by code unit, so just the ASCII letters pass: a Cyrillic letter that
    // looks like a Latin one, a space, a dot or a back-quote is refused. A name of 64 characters
    // still passes, one of 65 does not.
    const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                    (u >= u'0' && u <= u'9') || u == u'_';
    if (!ok)
      return false;
  }
  return true;
}

bool IsReplicatedTable(const QString &Name) {
  return ReplicatedTables().contains(Name);
}

bool IsLocalTable(const QString &Name) {
  return LocalTables().contains(Name);
}

bool IsKnownTable(const QString &Name) {
  return IsValidIdentifier(Name) && KnownTables().contains(Name);
}

QString Quoted(const QString &Name) {
  if (!IsValidIdentifier(Name))
    return {};
  // No escaping is needed, because the test above has already ruled out a back-quote inside the
  // name. That test does not ask whether the table is known; IsKnownTable does.
  return QLatin1Char('`') + Name + QLatin1Char('`');
}

void MakeStateLayout(TMemTable &T) {
  // Fields of an earlier layout are dropped first, so a second call on the same table does not add
  // the columns twice.
  T.Close();
  T.ClearFields();
  T.AddField(QStringLiteral("ID"), TFieldType::Integer);
  T.AddField(QStringLiteral("TAB_ID"), TFieldType::Integer);
  T.AddField(QStringLiteral("TAble_Name"), TFieldType::String, 64);
  T.AddField(QStringLiteral("Table_Type"), TFieldType::Integer);
  T.AddField(QStringLiteral("Table_Ver"), TFieldType::Integer);
  T.AddField(QStringLiteral("Struct_Ver"), TFieldType::String, 20);
  T.AddField(QStringLiteral("Table_Type_Str"), TFieldType::String, 50);
  T.AddField(QStringLiteral("Date_Upd"), TFieldType::Date);
  T.AddField(QStringLiteral("Date_Rel"), TFieldType::Date);
  T.AddField(QStringLiteral("Rec_Count"), TFieldType::Integer);
  T.AddField(QStringLiteral("Load_Rec"), TFieldType::String, 20);
  T.AddField(QStringLiteral("Upd_Rec"), TFieldType::Memo);
  T.AddField(QStringLiteral("Table_State"), TFieldType::String, 20);
  T.AddField(QStringLiteral("Table_State_Str"), TFieldType::String, 100);
  T.AddField(QStringLiteral("JSON_Value"), TFieldType::Memo);
  T.Open();
}

} // namespace LocTables
