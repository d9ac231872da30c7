#pragma once
// TInfoSmeta ("Итоги по смете "): the money totals of one estimate entry, as the estimate editor
// last copied them into the entry, for the base works, the additional works, the related works
// and the whole estimate. A small tool window that stays on top; its place is kept per class of
// the window it serves. Calculations and their nodes show nothing.

#include "UBase_Form.h"

#include <QHash>
#include <QPointer>

class QLineEdit;
class TPCalcData;

class TInfoSmeta : public TBase_Form {
  Q_OBJECT
public:
  explicit TInfoSmeta(QWidget *AOwner = nullptr);
  ~TInfoSmeta() override;

  // Shown for AParentForm (the keyboard left with it) and, when AData is given, filled.
  void SmetaShow(TPCalcData *AData, QWidget *AParentForm);
  void SetSmeta(TPCalcData *AData);
  void Clear();

  // The field showing an entry's total by the total's name ("O4", "T_SSRIND").
  QLineEdit *Field(const QString &ATotal) const { return m_fields.value(ATotal); }
  QPointer<QWidget> ParentForm;

private:
  QString positionSuffix() const;

  QHash<QString, QLineEdit *> m_fields;
  bool m_placed = false;
};
