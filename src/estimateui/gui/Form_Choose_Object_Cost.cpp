// The cost-based norm page of the design-object editor: the category of the designed object
// with its sectors, the analogue object's cost and date and the equipment cost; every change
// runs the cost-based calculation on the working copy and the page shows its results, or why
// there are none.

#include "Datamodule.h"
#include "Form_CDate.h"
#include "Form_Choose_Object.h"
#include "Form_Choose_Object_Pages.h"
#include "Form_EditText.h"
#include "Form_MsgW.h"
#include "Form_ShowIndexes.h"
#include "MemTableModels.h"
#include "TesvarUtil.h"
#include "UInterfaceHelpers.h"
#include "UOType.h"
#include "UObjectCost.h"
#include "UPSmeta.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <array>

namespace {

// Stands in the captions for an analogue date that is not set yet. The date box itself is left
// empty in that case.
const QString kNoDate = QStringLiteral("__.__.____");

// An unassigned date gives an empty text, so a box with no entry looks empty.
QString dateText(const VDate &ADate) {
  return ADate.IsNull() ? QString() : ADate.ToString();
}

// Gives an empty text for an unassigned number, so a missing result is not read as zero. EditSSO
// also uses it to fill its dialog with the present value.
QString numberText(const VDouble &AValue) {
  return AValue.IsNull() ? QString() : AValue.ToString();
}

// A category's complexity as the norm takes it, "0.0" with the decimal comma; the list may
// hold it with either separator. Unassigned when it is no number.
VString categoryText(const QString &AIndex) {
  QString text = AIndex.trimmed();
  // The separator is made uniform before parsing, so " 4.5 " and "4,5" give the same number. A
  // whole "4" leaves the function with one decimal, as "4,0".
  text.replace(QLatin1Char('.'), QLatin1Char(','));
  bool ok = false;
  const double value = TextFormat::toDouble(text, &ok);
  if (!ok)
    return VString();
  return VString(TextFormat::formatFloat(u"0.0", value));
}

// The text can be selected with the mouse, so that a calculated figure can be copied out of the
// page.
QLabel *valueLabel(QWidget *AParent, const QString &AName) {
  auto *l = new QLabel(AParent);
  l->setObjectName(AName);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

} // namespace

// Builds the page and its connections once; the page stack and the cost button must exist by then.
// Only M_STI gets its fields here. The columns of the category and norm lists are arranged in
// OpenCostPage, when their tables have been filled from the estimate's.
void TChoose_Object::buildCostPage() {
  ObjectCost::DefineM_STI(M_STI);
  tabSMR = new QWidget(Tabs);
  tabSMR->setObjectName(QStringLiteral("tabSMR"));
  Tabs->addWidget(tabSMR);
  auto *page = new QVBoxLayout(tabSMR);
  page->addWidget(new QLabel(QStringLiteral("Расчёт НЗТ от СМР"), tabSMR));

  auto *lists = new QHBoxLayout;
  page->addLayout(lists, 2);
  auto *left = new QVBoxLayout;
  lists->addLayout(left, 3);
  left->addWidget(new QLabel(
      QStringLiteral("Значения средних разрядов сложности для отдельных объектов проектирования"),
      tabSMR));
  TreeSDI = new QTreeView(tabSMR);
  UseWrappedCaptions(TreeSDI);
  TreeSDI->setObjectName(QStringLiteral("TreeSDI"));
  left->addWidget(TreeSDI);
  auto *right = new QVBoxLayout;
  lists->addLayout(right, 2);
  right->addWidget(new QLabel(QStringLiteral("Технологическая сложность проектирования по видам "
                                             "экономической деятельности"),
                              tabSMR));
  STI_VIEW = NewBrowseGrid(QStringLiteral("STI_VIEW"), tabSMR);
  right->addWidget(STI_VIEW);
  btnApply = new QPushButton(QStringLiteral("Применить"), tabSMR);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setEnabled(false);
  right->addWidget(btnApply);

  // The chosen category and sector with what they give.
  auto *chosen = new QGridLayout;
  page->addLayout(chosen);
  int row = 0;
  // Adds one caption and value pair and moves the shared row counter on, so the order of the calls
  // is the order on the page. It returns the caption label because three of the captions contain
  // dates and are rewritten later by ShowCostData.
  const auto line = [&](const QString &caption, QWidget *value) {
    auto *label = new QLabel(caption, tabSMR);
    chosen->addWidget(label, row, 0);
    chosen->addWidget(value, row, 1);
    ++row;
    return label;
  };
  LBL_CATEGORY = valueLabel(tabSMR, QStringLiteral("LBL_CATEGORY"));
  LBL_ECON = valueLabel(tabSMR, QStringLiteral("LBL_ECON"));
  LBL_RAZ = valueLabel(tabSMR, QStringLiteral("LBL_RAZ"));
  LBL_PERCENT_LIMIT = valueLabel(tabSMR, QStringLiteral("LBL_PERCENT_LIMIT"));
  line(QStringLiteral("Объект проектирования:"), LBL_CATEGORY);
  line(QStringLiteral("Вид экономической деятельности:"), LBL_ECON);
  line(QStringLiteral("Разряд сложности:"), LBL_RAZ);
  line(QStringLiteral("Предельная доля технологического оборудования:"), LBL_PERCENT_LIMIT);

  // The analogue's entries: each a read-only box with its button.
  const auto entry = [&](const QString &caption, const QString &name,
                         void (TChoose_Object::*edit)(), const QString &hint) {
    auto *holder = new QWidget(tabSMR);
    auto *l = new QHBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    QLineEdit *e = field(holder, name, edit);
    // A button is looked up only for a box that has an edit function; the share is made without
    // one.
    if (edit != nullptr && !hint.isEmpty())
      ButtonOf(name)->setToolTip(hint);
    line(caption, holder);
    return e;
  };
  ED_DATE_SSO = entry(QStringLiteral("Дата стоимости объекта-аналога:"),
                      QStringLiteral("ED_DATE_SSO"), &TChoose_Object::EditDateSSO,
                      QStringLiteral("Дата, на которую указана стоимость объекта-аналога"));
  ED_SSO = entry(QStringLiteral("Стоимость объекта-аналога, тыс.руб.:"), QStringLiteral("ED_SSO"),
                 &TChoose_Object::EditSSO, QString());
  ED_STO = entry(QStringLiteral("Стоимость технологического оборудования, тыс.руб.:"),
                 QStringLiteral("ED_STO"), &TChoose_Object::EditSTO, QString());
  // The share takes no entry: it is worked out from the two costs by Calculate_SMR_PERCENT.
  ED_PERCENT = entry(QStringLiteral("Доля технологического оборудования:"),
                     QStringLiteral("ED_PERCENT"), nullptr, QString());

  LBL_PRICE_LIMIT = valueLabel(tabSMR, QStringLiteral("LBL_PRICE_LIMIT"));
  // The caption starts empty and gets its text, with the analogue's date, from ShowCostData. The
  // two captions below are handled in the same way.
  ToDate = line(QString(), LBL_PRICE_LIMIT);
  ToDate->setObjectName(QStringLiteral("ToDate"));
  LBL_INDEX = valueLabel(tabSMR, QStringLiteral("LBL_INDEX"));
  LBL_INDEX_TEXT = line(QString(), LBL_INDEX);
  LBL_INDEX_TEXT->setObjectName(QStringLiteral("LBL_INDEX_TEXT"));
  LBL_PRICE = valueLabel(tabSMR, QStringLiteral("LBL_PRICE"));
  LBL_PRICE_TO = line(QString(), LBL_PRICE);
  LBL_PRICE_TO->setObjectName(QStringLiteral("LBL_PRICE_TO"));
  LBL_SMR_NZT = valueLabel(tabSMR, QStringLiteral("LBL_SMR_NZT"));
  line(QStringLiteral("Норма затрат трудовых ресурсов:"), LBL_SMR_NZT);
  LBL_SMR_MESSAGE = valueLabel(tabSMR, QStringLiteral("LBL_SMR_MESSAGE"));
  LBL_SMR_MESSAGE->setStyleSheet(QStringLiteral("color: #b00000"));
  LBL_SMR_MESSAGE->setWordWrap(true);
  page->addWidget(LBL_SMR_MESSAGE);

  auto *buttons = new QHBoxLayout;
  page->addLayout(buttons);
  btnShowIndexes = new QPushButton(QStringLiteral("Индексы"), tabSMR);
  btnShowIndexes->setObjectName(QStringLiteral("btnShowIndexes"));
  btnCalcM2 = new QPushButton(QStringLiteral("Рассчитать"), tabSMR);
  btnCalcM2->setObjectName(QStringLiteral("btnCalcM2"));
  buttons->addWidget(btnShowIndexes);
  buttons->addStretch();
  buttons->addWidget(btnCalcM2);

  SMR_NORMS_VIEW = NewBrowseGrid(QStringLiteral("SMR_NORMS_VIEW"), tabSMR);
  page->addWidget(SMR_NORMS_VIEW, 1);

  // Categories form a tree through ID and PARENT, while sectors and norms are flat lists.
  // Categories and sectors are bound to their table's current row because ApplySector reads it;
  // the norms are for viewing only and have no binding.
  m_sdiModel = new TGroupTreeModel(&M_SDI, QStringLiteral("ID"), QStringLiteral("PARENT"), this);
  TreeSDI->setModel(m_sdiModel);
  m_sdiModel->BindCurrentRow(TreeSDI->selectionModel());
  m_stiModel = new TMemTableModel(&M_STI, this);
  STI_VIEW->setModel(m_stiModel);
  m_stiModel->BindCurrentRow(STI_VIEW->selectionModel());
  m_smrModel = new TMemTableModel(&M_SMR, this);
  SMR_NORMS_VIEW->setModel(m_smrModel);

  // Connected after BindCurrentRow on purpose: the slot reads the row from M_SDI and not from the
  // index, and slots run in the order they were connected.
  connect(TreeSDI->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (M_SDI.HasRow())
      M_STI_Parse(M_SDI.FieldByName(QStringLiteral("LIST")).AsString());
  });
  connect(STI_VIEW->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { btnApply->setEnabled(M_STI.HasRow()); });
  connect(btnSMR, &QPushButton::clicked, this, &TChoose_Object::OpenCostPage);
  connect(btnApply, &QPushButton::clicked, this, &TChoose_Object::ApplySector);
  connect(btnCalcM2, &QPushButton::clicked, this, &TChoose_Object::CalcM2);
  connect(btnShowIndexes, &QPushButton::clicked, this, &TChoose_Object::ShowIndexes);
}

// Opens the page from its button, and in edit mode through openCostPageOnEdit. The steps go from
// check to display: the natural indicator, the index window, the columns of the three lists, then
// the page with its values.
void TChoose_Object::OpenCostPage() {
  if (!WorkObject)
    return;
  if (WorkObject->WBList->BaseData->NP.IsNull()) {
    TMsgW::Attention(this, QStringLiteral("Выберите объект и задайте натуральный показатель"));
    // On a refusal the objects page and its button are selected again, so the pressed button
    // agrees with the page in view and the user lands where the indicator is entered.
    btnObj->setChecked(true);
    Tabs->setCurrentWidget(tabObject);
    return;
  }
  // One cost-index window for the editor's life.
  if (SIForm.isNull())
    SIForm = new TShowIndexes(this);
  // The copies took the estimate's columns only now: the shown ones set on them.
  for (int c = 0; c < m_sdiModel->columnCount(); ++c) {
    // The model's columns match the table's fields by position. Only the name and the complexity
    // stay visible; ID, PARENT and LIST remain readable for the code.
    const QString name = M_SDI.FieldDef(c).Name;
    TreeSDI->setColumnHidden(c, name != QLatin1String("NAME") &&
                                    name != QLatin1String("DIFFIC_INDEX"));
  }
  // The tree's captions are its table's, as a grid's are.
  M_SDI.SetFieldCaption(QStringLiteral("NAME"), QStringLiteral("Наименование объекта проектирования"));
  M_SDI.SetFieldCaption(QStringLiteral("DIFFIC_INDEX"), QStringLiteral("Разряд сложн-ти проект. работ"));
  static constexpr std::array<TGridColumn, 2> sectors{
      {{"SECTOR", "Вид экономической деятельности"},
       {"TECHN_PROP", "Пред-я доля технол. оборуд."}}};
  ShowGridColumns(STI_VIEW, M_STI, sectors);
  static constexpr std::array<TGridColumn, 3> norms{
      {{"DATE_SMR", "Дата, на которую установлена стоим. строительства"},
       {"RCOST", "Стоимость строительства объекта-аналога"},
       {"RNZT", "Норма затрат трудовых ресурсов"}}};
  ShowGridColumns(SMR_NORMS_VIEW, M_SMR, norms);
  // Both amounts are shown with grouped thousands and two decimals, so 1234.5 gets a closing zero.
  // The field index is taken here because the table has its columns by now.
  for (const char *money : {"RCOST", "RNZT"})
    m_smrModel->SetDisplayFormat(M_SMR.FindFieldIndex(QLatin1String(money)),
                                 QStringLiteral(",0.00"));
  btnSMR->setChecked(true);
  Tabs->setCurrentWidget(tabSMR);
  ShowCostData();
}

void TChoose_Object::M_STI_Parse(const QString &AList) {
  // The category's LIST is resolved against the sector catalogue of the data module; without a
  // data module a null catalogue is passed.
  ObjectCost::M_STI_Parse(M_STI, AList, DTA != nullptr ? &DTA->MSTI_LIST : nullptr);
  // Set directly and not left to the grid's signal, so the button agrees with the refilled table
  // even if the view reports no row change.
  btnApply->setEnabled(M_STI.HasRow());
}

// The order matters, because the sectors on offer come from the category. For category 7 and
// sector 3, the row with ID 7 is found in M_SDI, its LIST fills M_STI, and only then can the row
// with ID 3 be found there. An ID that is not set skips its step.
void TChoose_Object::positionCostLists() {
  const TPObject &w = *WorkObject;
  if (w.SMR_CATEGORY_ID.NotNull() &&
      M_SDI.Locate(QStringLiteral("ID"), QVariant(w.SMR_CATEGORY_ID.VALUE)))
    M_STI_Parse(M_SDI.FieldByName(QStringLiteral("LIST")).AsString());
  if (w.SMR_ECON_ID.NotNull())
    M_STI.Locate(QStringLiteral("ID"), QVariant(w.SMR_ECON_ID.VALUE));
  btnApply->setEnabled(M_STI.HasRow());
}

void TChoose_Object::openCostPageOnEdit() {
  const TPObject &w = *WorkObject;
  // The click runs the same path as the user's own. A disabled button ignores click(), so the
  // button must have been enabled before this call.
  if (w.SMR_FLAG)
    btnSMR->click();
  if (w.SMR_CATEGORY_ID.NotNull())
    LogWindowLine(QStringLiteral("WorkObject.SMR_CATEGORY_ID  : ") + w.SMR_CATEGORY_ID.ToString());
  if (w.SMR_ECON_ID.NotNull())
    LogWindowLine(QStringLiteral("WorkObject.SMR_ECON_ID      : ") + w.SMR_ECON_ID.ToString());
}

// Takes the current category and sector into the working copy; both are needed, and without either
// nothing changes. The sector gives the economic activity and the equipment limit, the category
// gives the complexity. The norm is calculated only when all of them are in place.
void TChoose_Object::ApplySector() {
  if (!WorkObject || !M_SDI.HasRow() || !M_STI.HasRow())
    return;
  TPObject &w = *WorkObject;
  const auto sector = [this](const char *f) { return M_STI.FieldByName(QLatin1String(f)); };
  const auto category = [this](const char *f) { return M_SDI.FieldByName(QLatin1String(f)); };
  w.SMR_ECON_ID = sector("ID").AsInteger();
  w.SMR_ECON_TXT = sector("SECTOR").AsString();
  // A sector without a limit clears the field; otherwise the limit of the sector applied before
  // would stay in the calculation.
  if (sector("TECHN_PROP").IsNull())
    w.SMR_PERCENT_LIMIT.Clear();
  else
    w.SMR_PERCENT_LIMIT = sector("TECHN_PROP").AsFloat();
  // The list's text is brought to one written form first, and a complexity that is no number
  // leaves the field unassigned.
  w.SMR_RAZ = categoryText(category("DIFFIC_INDEX").AsString());
  w.SMR_CATEGORY_TXT = category("NAME").AsString();
  w.SMR_CATEGORY_ID = category("ID").AsInteger();
  w.MODIFY_FLAG = true;
  // The calculation writes to the working copy and the message label only, so the other boxes need
  // the ShowData that follows.
  CalcM2();
  ShowData();
}

void TChoose_Object::EditDateSSO() {
  TPObject &w = *WorkObject;
  const TDate dateCalc = ESmeta->Options->DATECALC.VALUE;
  TCDate dialog(this);
  // The dialog opens on the stored date, or on the calculation date while none is stored.
  const TDate chosen =
      dialog.GetDate(this, w.SMR_DATE_SSO.IsNull() ? dateCalc : w.SMR_DATE_SSO.VALUE);
  if (dialog.result() != QDialog::Accepted)
    return;
  // What is stored is the result of AnalogueDate for the picked date and the calculation date, not
  // the picked date as such.
  w.SMR_DATE_SSO = ObjectCost::AnalogueDate(chosen, dateCalc);
  w.MODIFY_FLAG = true;
  CalcM2();
  ShowData();
}

void TChoose_Object::EditSSO() {
  TPObject &w = *WorkObject;
  TEditText dialog(this);
  const double value = dialog.GetDouble(this, QStringLiteral("Введите стоимость объекта-аналога"),
                                        QStringLiteral("Значение"), numberText(w.SMR_SSO), 350);
  if (dialog.result() != QDialog::Accepted)
    return;
  // Zero and negative amounts are refused before anything is written, so the earlier cost, its
  // share and its norm remain.
  if (value <= 0) {
    TMsgW::Msg(QStringLiteral("Значение должно быть положительным"));
    return;
  }
  // The number of digits is the first argument: 1500.456 is stored as 1500.46.
  w.SMR_SSO = RoundDigits(2, value);
  // The share depends on this cost, so it is brought up to date before the norm is calculated.
  w.Calculate_SMR_PERCENT();
  w.MODIFY_FLAG = true;
  CalcM2();
  ShowData();
}

void TChoose_Object::EditSTO() {
  TPObject &w = *WorkObject;
  TEditParameters p = TEditText::DefaultDoubleValue();
  p.CAPTION_TEXT = QStringLiteral("Введите стоимость технологического оборудования");
  p.LABEL_TEXT = QStringLiteral("Значение");
  const VDouble value = TEditText::Edit_VDouble_P(this, p, w.SMR_STO);
  if (p.MODALRESULT != QDialog::Accepted || value.IsNull())
    return;
  // The equipment is a part of the analogue's cost and may not exceed it: with an analogue at
  // 1000, an equipment cost of 1200 gets the message and the old value stays.
  if (!ObjectCost::EquipmentCostFits(w.SMR_SSO, value.VALUE)) {
    TMsgW::Msg(QStringLiteral("Стоимость технологического оборудования не может быть больше "
                              "стоимости объекта-аналога"));
    return;
  }
  w.SMR_STO = value;
  // The share shown follows the equipment cost as it follows the analogue cost.
  w.Calculate_SMR_PERCENT();
  w.MODIFY_FLAG = true;
  CalcM2();
  ShowData();
}

// CalcNormBySMR works on the copy's own SMR fields, takes the object type and returns both a
// result and a text. On success the figures go to the log and the label is emptied. On failure the
// results are cleared and the text is shown. The boxes are not touched here.
bool TChoose_Object::CalcM2() {
  if (!WorkObject)
    return false;
  TPObject &w = *WorkObject;
  QString message;
  const bool ok = w.CalcNormBySMR(w.OBJECT_TYPE, message);
  if (ok) {
    LogWindowLine(QStringLiteral("----------"));
    const auto put = [](const char *caption, const QString &value) {
      LogWindowLine(QLatin1String(caption) + value);
    };
    put("SMR_MIN           : ", w.SMR_MIN.ToString());
    put("SMR_MAX           : ", w.SMR_MAX.ToString());
    put("SMR_NZTMIN        : ", w.SMR_NZTMIN.ToString());
    put("SMR_NZTMAX        : ", w.SMR_NZTMAX.ToString());
    put("SMR_PRICE_LIMIT   : ", w.SMR_PRICE_LIMIT.ToString());
    put("SMR_INDEX         : ", w.SMR_INDEX.ToString());
    put("SMR_NZT           : ", w.SMR_NZT.ToString());
    put("SMR_RAZ           : ", w.SMR_RAZ.ToString());
    put("SMR_FORMULA_INDEX : ", w.SMR_FORMULA_INDEX.ToString());
    put("SMR_FORMULA       : ", w.SMR_FORMULA.ToString());
    LogWindowLine(QStringLiteral("----------"));
  }
  // The text is logged for both outcomes, in its full form, while the page shows it only on a
  // failure.
  LogWindowLine(message);
  if (ok) {
    LBL_SMR_MESSAGE->clear();
    return true;
  }
  // A failed calculation leaves no result that could pass for its own.
  ObjectCost::ClearResults(w);
  QString shown = message;
  // The arrow is a mark for the log. Its five characters, the space included, are cut off for the
  // page, and a text without it is shown whole.
  if (shown.startsWith(QLatin1String("---> ")))
    shown.remove(0, 5);
  LBL_SMR_MESSAGE->setText(shown);
  return false;
}

void TChoose_Object::ShowIndexes() {
  if (!WorkObject)
    return;
  // Calculated anew first, so that the formula and the index passed on belong to the present
  // entries.
  CalcM2();
  const TPObject &w = *WorkObject;
  const POptions &options = *ESmeta->Options;
  // Three lines for the window: the title, the period from the analogue's date to the base date,
  // and the formula with its value.
  const QStringList info = {
      QStringLiteral("Индекс пересчета сметной стоимости строительства объекта аналога"),
      QStringLiteral("c ") + dateText(w.SMR_DATE_SSO) + QStringLiteral(" по ") +
          dateText(options.SMR_DATE_BASE),
      w.SMR_FORMULA_INDEX.ToString() + QStringLiteral(" = ") + w.SMR_INDEX.ToString()};
  // The guarded pointer turns null when the window is destroyed, so it is made again if needed.
  if (SIForm.isNull())
    SIForm = new TShowIndexes(this);
  SIForm->ShowIndexes(info, ESmeta->MIND);
}

bool TChoose_Object::IsReadyToSaveSMR() {
  const TPObject &w = *WorkObject;
  QString message;
  const QStringList texts = {ED_SSO->text(),
                             ED_STO->text(),
                             ED_PERCENT->text(),
                             LBL_RAZ->text(),
                             LBL_PERCENT_LIMIT->text(),
                             LBL_PRICE_LIMIT->text(),
                             LBL_INDEX->text(),
                             LBL_PRICE->text(),
                             LBL_SMR_NZT->text()};
  const bool ready =
      ObjectCost::IsReadyToSave(w.SMR_DATE_SSO, ESmeta->Options->DATECALC, texts, message);
  if (!message.isEmpty())
    TMsgW::Msg(message);
  return ready;
}

void TChoose_Object::TryToReadySaveSMR() {
  btnSave->setEnabled(IsReadyToSaveSMR());
}

// Copies the working copy to the controls and calculates nothing, so it has to run after CalcM2
// for new results to be seen.
void TChoose_Object::ShowCostData() {
  if (!WorkObject)
    return;
  const TPObject &w = *WorkObject;
  // In edit mode the button is always available. In the other modes it needs a user object or one
  // already marked as cost-based, so adding an object that is neither leaves it disabled.
  btnSMR->setEnabled(MODE == TChooseObjectMode::coEdit || OType_isUserObject(w.OBJECT_TYPE) ||
                     w.SMR_FLAG);
  LBL_CATEGORY->setText(w.SMR_CATEGORY_TXT.ToString());
  // The name is repeated as a tooltip, so it can be read in full when the label is too narrow.
  LBL_CATEGORY->setToolTip(w.SMR_CATEGORY_TXT.ToString());
  LBL_ECON->setText(w.SMR_ECON_TXT.ToString());
  LBL_RAZ->setText(w.SMR_RAZ.ToString());
  // The sign is added only to an existing value; an unassigned limit would otherwise show a lone
  // "%". The share below follows the same rule.
  LBL_PERCENT_LIMIT->setText(w.SMR_PERCENT_LIMIT.IsNull()
                                 ? QString()
                                 : numberText(w.SMR_PERCENT_LIMIT) + QStringLiteral("%"));
  ED_DATE_SSO->setText(dateText(w.SMR_DATE_SSO));
  ED_SSO->setText(numberText(w.SMR_SSO));
  ED_STO->setText(numberText(w.SMR_STO));
  ED_PERCENT->setText(w.SMR_PERCENT.IsNull() ? QString()
                                             : numberText(w.SMR_PERCENT) + QStringLiteral("%"));
  // The two dates are prepared once and used in all three captions, so these agree with each
  // other. A missing analogue date shows as the blank mask, and a missing base date as an empty
  // text.
  const QString sso = w.SMR_DATE_SSO.IsNull() ? kNoDate : w.SMR_DATE_SSO.ToString();
  const QString base = ESmeta->Options ? dateText(ESmeta->Options->SMR_DATE_BASE) : QString();
  ToDate->setText(
      QStringLiteral("Стоимость объекта-аналога с учетом предельной доли оборудования на %1")
          .arg(sso));
  LBL_PRICE_LIMIT->setText(numberText(w.SMR_PRICE_LIMIT));
  // Both dates are put in by one call: the analogue's date takes the first place and the base date
  // the second, which is the direction of the conversion.
  LBL_INDEX_TEXT->setText(QStringLiteral("Индекс пересчета с %1 на %2").arg(sso, base));
  LBL_INDEX->setText(numberText(w.SMR_INDEX));
  LBL_PRICE_TO->setText(QStringLiteral("Стоимость объекта-аналога на %1").arg(base));
  // The last two figures come from the calculation; when they are unassigned, their labels are
  // emptied and no earlier number stays on the page.
  LBL_PRICE->setText(numberText(w.SMR_PRICE));
  LBL_SMR_NZT->setText(numberText(w.SMR_NZT));
}
