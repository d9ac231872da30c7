#include "ULocTables.h"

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
  static const QStringList names = {QStringLiteral("loc_tables_state"),
                                    QStringLiteral("templates")};
  return names;
}

const QStringList &KnownTables() {
  static const QStringList names = LocalTables() + ReplicatedTables();
  return names;
}

bool IsValidIdentifier(const QString &Name) {
  if (Name.isEmpty() || Name.size() > 64)
    return false;
  for (const QChar c : Name) {
    const char16_t u = c.unicode();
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
  return QLatin1Char('`') + Name + QLatin1Char('`');
}

} // namespace LocTables
