#pragma once
// The binding coefficient of a design object adapted from an existing project: 0.1 plus the
// value of one underground reworking condition plus the values of the ticked above-ground ones.
// The conditions are correction factors of reserved collections: the underground ones of the
// collection the editor passes (31), the above-ground ones of 32, 33 and 34. The window over
// this is TBind (gui/Form_Bind).

#include "JsonFacade.h"
#include "MemTable.h"

#include <QString>

class TBindData {
public:
  TBindData();

  // Underground: ID, PARENT, VALUE, TEXT; one row chosen by the cursor.
  TMemTable Underground;
  // Land: ID, PARENT, VALUE, TEXT, CHECK; any number of leaf rows ticked.
  TMemTable Land;

  QString LBL_VAR;
  QString L_UNDER = QStringLiteral("0");
  QString L_LAND = QStringLiteral("0");
  QString L_TOTAL;
  // The result: UVALUE, UID, SUM, LIST, TOTAL, FORMULA, every value a string; rebuilt by each
  // GetSumLand.
  TJSON RES;

  // Both tables refilled: the underground rows of SB (a row that does not decipher gives the
  // message "Ошибка расшифровки FillData [I = n]", n its place in the result from 1, and is
  // skipped), the label by SB, the above-ground rows of 32, 33 and 34.
  void FillData(int SB);
  // The underground choice and the ticks of a previous result; false (nothing changed) when
  // the text is no JSON object.
  bool Restore(const QString &JEditString);
  // The cursor of Underground moved.
  void UndergroundChanged();
  // The tick of Land's current row turned over (a row with children is never ticked).
  void ChangeLand();
  bool GetSumLand();
  void ShowResult();

  // Land's rows in the order of its tree (depth first, siblings in table order).
  QList<int> LandTreeOrder() const;

private:
  void fillRows(TMemTable &Table, int SB, bool Report);
};
