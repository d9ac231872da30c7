/*
 * Leads from a row of the estimate's tree, or a bare handle, to the design object behind it, and
 * settles how row contents look. The row's class code gives the kind of part, and its handle is
 * searched for among the parts and list items of each object. ExpandedFlagOf builds on the same
 * search to reach the stored open state. A handle of 0 stands for none and matches nothing.
 * PeriodText and ContentStyle work from their arguments alone.
 */
#include "UOBLRows.h"

#include "TextFormat.h"
#include "UPObject.h"
#include "UPSmeta.h"

namespace OBLRows {

namespace {

// A handle as a row holds it; 0 when the value is no positive number.
quintptr handleOf(const QVariant &AValue) {
  // Text that is no number and negative values become 0, which the searches reject.
  bool ok = false;
  const qlonglong h = AValue.toLongLong(&ok);
  return ok && h > 0 ? quintptr(h) : 0;
}

quintptr partHandle(const TPObject &AObject, TObjectIndex AIndex) {
  return AObject.GetIDByIndex(QString::number(int(AIndex)));
}

// Whether the object or one of its parts, coefficients, sections or works has the handle.
bool ownsHandle(const TPObject &AObject, quintptr AHandle) {
  // Counts through the enum's numbers, so the parts must lie between oiObject and oiRelWork.
  // AHandle must not be 0; ObjectOfHandle screens that out.
  for (int i = oiObject; i <= oiRelWork; ++i)
    if (partHandle(AObject, TObjectIndex(i)) == AHandle)
      return true;
  if (const TWorkBase *wb = AObject.WBList.get()) {
    if (wb->CoeffList)
      for (const auto &c : wb->CoeffList->List)
        if (quintptr(c->Handle) == AHandle)
          return true;
    if (wb->Sections)
      for (const auto &s : wb->Sections->List)
        if (quintptr(s->Handle) == AHandle)
          return true;
  }
  for (const TWorkList *list : {AObject.WAList.get(), AObject.WRList.get()})
    if (list)
      for (const auto &w : list->List)
        if (quintptr(w->ID) == AHandle)
          return true;
  return false;
}

} // namespace

TObjectIndex IndexOfClass(const QString &AClass) {
  // Several codes share a kind: "WO" and "KB" both give oiBaseWork. An unlisted code gives oiNone.
  static const QHash<QString, TObjectIndex> kinds = {
      {QStringLiteral("O"), oiObject},     {QStringLiteral("WO"), oiBaseWork},
      {QStringLiteral("KB"), oiBaseWork},  {QStringLiteral("B"), oiBaseData},
      {QStringLiteral("N"), oiCoeffs},     {QStringLiteral("K"), oiCoeffs},
      {QStringLiteral("NS"), oiStage},     {QStringLiteral("NV"), oiContype},
      {QStringLiteral("NR"), oiSections},  {QStringLiteral("RR"), oiSections},
      {QStringLiteral("DR"), oiAddWork},   {QStringLiteral("WA"), oiAddWork},
      {QStringLiteral("SR"), oiRelWork},   {QStringLiteral("WS"), oiRelWork}};
  return kinds.value(AClass, oiNone);
}

TPObject *ObjectOfHandle(const TPSmeta &ASmeta, quintptr AHandle) {
  if (AHandle == 0)
    return nullptr;
  for (const auto &o : ASmeta.List)
    if (ownsHandle(*o, AHandle))
      return o.get();
  return nullptr;
}

TPObject *GetObjectByClass(const TPSmeta &ASmeta, const TRow &ARow) {
  // An unknown class ends the search at once, even if the row's handle belongs to an object.
  const TObjectIndex index = IndexOfClass(ARow.CLASS);
  if (index == oiNone)
    return nullptr;
  if (ARow.CLASS == QLatin1String("O")) {
    // An "O" row must match the object's own handle; the handle of one of its parts is not
    // accepted.
    const quintptr self = handleOf(ARow.ID);
    for (const auto &o : ASmeta.List)
      if (self != 0 && partHandle(*o, oiObject) == self)
        return o.get();
    return nullptr;
  }
  if (ARow.CLASS == QLatin1String("KB")) {
    // A "KB" row is found through its parent, the base work's row; its own ID is not consulted.
    const quintptr base = handleOf(ARow.PARENT_ID);
    for (const auto &o : ASmeta.List)
      if (base != 0 && partHandle(*o, oiBaseWork) == base)
        return o.get();
    return nullptr;
  }
  return ObjectOfHandle(ASmeta, handleOf(ARow.ID));
}

int GetIndexByClass(const TPSmeta &ASmeta, const TRow &ARow) {
  // The kind is reported only when the object is found, so a stale row gives oiNone despite a
  // known class.
  if (GetObjectByClass(ASmeta, ARow) == nullptr)
    return oiNone;
  return IndexOfClass(ARow.CLASS);
}

bool *ExpandedFlagOf(const TPSmeta &ASmeta, quintptr AHandle) {
  TPObject *o = ObjectOfHandle(ASmeta, AHandle);
  if (o == nullptr)
    return nullptr;
  // The handle of a single coefficient, section or work finds its object but matches none of these
  // branches, and the result is null. The pointer leads into the object itself: writing through it
  // changes the stored state, and it is valid only while that part exists.
  if (partHandle(*o, oiObject) == AHandle)
    return &o->EXPANDED;
  if (TWorkBase *wb = o->WBList.get()) {
    if (partHandle(*o, oiBaseWork) == AHandle)
      return &wb->EXPANDED;
    if (wb->CoeffList && partHandle(*o, oiCoeffs) == AHandle)
      return &wb->CoeffList->EXPANDED;
    if (wb->Sections && partHandle(*o, oiSections) == AHandle)
      return &wb->Sections->EXPANDED;
  }
  if (o->WAList && partHandle(*o, oiAddWork) == AHandle)
    return &o->WAList->EXPANDED;
  if (o->WRList && partHandle(*o, oiRelWork) == AHandle)
    return &o->WRList->EXPANDED;
  return nullptr;
}

QString PeriodText(const QVariant &ADateB, const QVariant &ADateE) {
  const auto text = [](const QVariant &v) {
    bool ok = false;
    const double serial = v.toDouble(&ok);
    // The null test is separate because a null value can still convert to 0, which would print as
    // a date.
    return v.isNull() || !ok ? QString() : TextFormat::dateText(serial);
  };
  const QString b = text(ADateB);
  const QString e = text(ADateE);
  if (b.isEmpty() && e.isEmpty())
    return QString();
  // With one date missing the dash stays, showing which end is open: a start alone gives the date
  // followed by " - ".
  return b + QStringLiteral(" - ") + e;
}

TRowStyle ContentStyle(const QString &AClass, const QString &AField) {
  // Later tests override earlier ones: VALUE is bold on an ordinary row, but light on a "K" row.
  TRowStyle style = fstOtherLine;
  if (AField == QLatin1String("VALUE") || AField == QLatin1String("NAME"))
    style = fstOtherLineBold;
  if (AClass == QLatin1String("K") || AClass == QLatin1String("RR"))
    style = fstOtherLineLight;
  if (AClass == QLatin1String("O"))
    style = fstObject;
  if (AClass == QLatin1String("WO") || AClass == QLatin1String("DR") ||
      AClass == QLatin1String("SR")) {
    // In main work rows the field decides again: NZT is bold, a field outside this list plain.
    static const QStringList bold = {QStringLiteral("NAME"), QStringLiteral("NZT"),
                                     QStringLiteral("NORMPRICE"), QStringLiteral("NZTTOTAL"),
                                     QStringLiteral("TOTALPRICE")};
    style = bold.contains(AField) ? fstMainWorkBold : fstMainWork;
  }
  return style;
}

} // namespace OBLRows
