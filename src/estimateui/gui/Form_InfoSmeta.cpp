/*
 * Shows an estimate's totals in a small read-only tool window that stays on top of the form it
 * serves. The constructor builds a grid of fields from two tables and files each field under its
 * total's name; SetSmeta later finds the fields by those names. SmetaShow is the way in: it
 * records the parent form, restores the window position on the first call, fills the fields and
 * hands activation back to the parent. The destructor saves the position again.
 */
#include "Form_InfoSmeta.h"

#include "Datamodule.h"
#include "FDtaLayouts.h"
#include "UCalculation.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// The columns left to right: the total's suffix and its label.
struct TColumn {
  const char *Suffix;
  const char *Caption;
  const char *Hint;
};
// The order here is the order on screen, not that of the suffixes. The headings in the constructor
// span it by count: the first two columns are labour, the next six cost, and the last two the
// third heading. Moving or adding a column means adjusting those spans.
const TColumn kColumns[] = {{"1", "нормат.", nullptr},
                            {"3", "договорн.", nullptr},
                            {"2", "нормат.", nullptr},
                            {"4", "договорн.", nullptr},
                            {"5", "НДС", nullptr},
                            {"6", "Сумма с НДС", nullptr},
                            {"_TOTAX", "налогобл.", "Налогоблагаемая часть"},
                            {"_TAXFREE", "льготн.", "Льготная часть"},
                            {"_SSR", "на дату сост.", nullptr},
                            {"_SSRIND", "на нач. стр-ва", nullptr}};

// The rows top to bottom: the block's letter and its label.
const std::pair<const char *, const char *> kRows[] = {
    {"T", "ВСЕГО: "}, {"O", "Основные: "}, {"D", "Дополнит.:"}, {"S", "Сопутств.:"}};

// A total of 0 says as little as one never counted.
QString moneyText(const VDouble &AValue) {
  return AValue.ASSIGN && AValue.VALUE != 0.0 ? AValue.ToMoney() : QString();
}

} // namespace

TInfoSmeta::TInfoSmeta(QWidget *AOwner) : TBase_Form(AOwner) {
  setObjectName(QStringLiteral("TInfoSmeta"));
  setWindowTitle(QStringLiteral("Итоги по смете "));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  auto *grid = new QGridLayout(this);
  const auto heading = [this, grid](const QString &AText, int AColumn, int ASpan) {
    auto *l = new QLabel(AText, this);
    l->setAlignment(Qt::AlignCenter);
    grid->addWidget(l, 0, AColumn, 1, ASpan);
  };
  heading(QStringLiteral("ЗАТРАТЫ ТРУДА"), 1, 2);
  heading(QStringLiteral("СТОИМОСТЬ"), 3, 6);
  heading(QStringLiteral("ССР"), 9, 2);
  for (int c = 0; c < int(std::size(kColumns)); ++c) {
    auto *l = new QLabel(QString::fromUtf8(kColumns[c].Caption), this);
    if (kColumns[c].Hint != nullptr)
      l->setToolTip(QString::fromUtf8(kColumns[c].Hint));
    l->setAlignment(Qt::AlignCenter);
    grid->addWidget(l, 1, c + 1);
  }
  for (int r = 0; r < int(std::size(kRows)); ++r) {
    grid->addWidget(new QLabel(QString::fromUtf8(kRows[r].second), this), r + 2, 0);
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
      // The row letter and the column suffix form the key: "T" and "_TOTAX" give "T_TOTAX", in a
      // widget named "edT_TOTAX". The key must equal the total's name in TPCalcData::Totals(), or
      // the field stays empty.
      const QString total = QLatin1String(kRows[r].first) + QLatin1String(kColumns[c].Suffix);
      auto *e = new QLineEdit(this);
      e->setObjectName(QStringLiteral("ed") + total);
      e->setReadOnly(true);
      e->setAlignment(Qt::AlignRight);
      // Ten amounts abreast must fit the smallest screen the program is laid out for.
      e->setFixedWidth(88);
      grid->addWidget(e, r + 2, c + 1);
      m_fields.insert(total, e);
    }
  }
  adjustSize();
  setFixedSize(sizeHint());
}

TInfoSmeta::~TInfoSmeta() {
  // A window that was never shown has no position worth keeping, so it must not overwrite the
  // stored one.
  if (DTA != nullptr && m_placed)
    DtaLayouts::SaveFormPos(*DTA, this, positionSuffix());
}

QString TInfoSmeta::positionSuffix() const {
  // The parent's class name keeps a separate window position for each kind of parent form.
  return ParentForm ? QString::fromLatin1(ParentForm->metaObject()->className()) : QString();
}

void TInfoSmeta::SmetaShow(TPCalcData *AData, QWidget *AParentForm) {
  // Set before the position is restored, because positionSuffix reads it.
  ParentForm = AParentForm;
  if (!m_placed) {
    // Placed once: a refill must not move the window the user has moved since.
    if (DTA != nullptr)
      DtaLayouts::RestoreFormPos(*DTA, this, positionSuffix());
    m_placed = true;
  }
  show();
  if (AData != nullptr)
    SetSmeta(AData);
  // Showing the window may take activation, so it is given back and the user can go on working in
  // the parent.
  if (ParentForm)
    ParentForm->activateWindow();
}

void TInfoSmeta::SetSmeta(TPCalcData *AData) {
  // An estimate fills the window, while the two other kinds tested below blank it. Null or another
  // type matches no cast and leaves the old contents standing.
  if (auto *entry = dynamic_cast<TPCalcSmeta *>(AData)) {
    QString caption = QStringLiteral("Смета : ") + entry->NAME.ToString();
    if (!entry->canView)
      caption += QStringLiteral(" (нет прав на просмотр)");
    setWindowTitle(caption);
    if (!entry->canView) {
      // The fields may still hold the previous estimate's amounts, which must not remain under the
      // new title.
      Clear();
      return;
    }
    for (const TPCalcData::TTotal &t : TPCalcData::Totals())
      if (QLineEdit *e = m_fields.value(QLatin1String(t.Name)))
        e->setText(moneyText(entry->*t.Field));
    return;
  }
  if (dynamic_cast<TPCalc *>(AData) != nullptr || dynamic_cast<TPCalcNode *>(AData) != nullptr) {
    setWindowTitle(QString());
    Clear();
  }
}

void TInfoSmeta::Clear() {
  // The const view stops the Qt container from detaching, that is copying itself, during the loop.
  for (QLineEdit *e : std::as_const(m_fields))
    e->clear();
}
