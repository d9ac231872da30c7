/*
 * Asks the user for one value, be it text, a password, a file name, an integer or a number, in a
 * small modal dialog. An operation sets up the form through InitForm, chooses INPUT_TYPE and a key
 * filter, fills Edit and calls Execute. Typed keys go through eventFilter to FilterChar;
 * btnSaveClick then reads the whole text, stores it in the V_ field belonging to INPUT_TYPE and
 * accepts, or shows an error and leaves the dialog open. The Edit_ operations run a temporary
 * dialog of their own, while the Get operations work on an existing one and can leave its result()
 * for the caller to read.
 */
#include "Form_EditText.h"

#include "FSlotGuard.h"
#include "Form_MsgW.h"
#include "TextFormat.h"
#include "UInterfaceHelpers.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TEditText *EditText = nullptr;

namespace {
constexpr int HeightWithTick = 160;
constexpr int HeightWithoutTick = 150;
constexpr int EditMargin = 6;      // the box is 12 pixels narrower than its panel
constexpr int SaveFromRight = 109; // "Сохранить" stands this far from the right edge
constexpr int ButtonWidth = 100;
constexpr int ButtonHeight = 32;
constexpr QChar Separator = QChar(TextFormat::DecimalSeparator);

QString variantText(const QVariant &v) {
  // An unset variant gives an empty box and not a zero.
  if (v.isNull() || !v.isValid())
    return QString();
  if (TextFormat::isFloatType(v.typeId()))
    return TextFormat::generalText(v.toDouble());
  return v.toString();
}

bool isNumberType(TInputType t) {
  return t == itInteger || t == itDouble || t == itVariant;
}

// GetText and GetPassw share itString, so the password flag is what tells their prompts apart.
TPromptKind promptKind(TInputType t, bool password) {
  switch (t) {
  case itString:
    return password ? TPromptKind::Password : TPromptKind::Text;
  case itFileName:
    return TPromptKind::File;
  case itInteger:
    return TPromptKind::Integer;
  case itDouble:
  case itVariant:
    // Both leave the switch for the common return, which also gives a result for a value outside
    // the enumeration.
    break;
  }
  return TPromptKind::Number;
}
} // namespace

TEditText::TEditText(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EditText"));
  Label = new QLabel(this);
  Label->setObjectName(QStringLiteral("Label"));
  Edit = new QLineEdit(this);
  Edit->setObjectName(QStringLiteral("Edit"));
  // Password echo shows "*", as the prompts of the system always have.
  Edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  Edit->installEventFilter(this);
  cbApplyToAll = new QCheckBox(QStringLiteral("Применить для всех работ"), this);
  cbApplyToAll->setObjectName(QStringLiteral("cbApplyToAll"));
  cbApplyToAll->hide();
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  // Enter is the box's own business (it presses "Сохранить"); no button is the default.
  for (QPushButton *b : {btnCancel, btnSave}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  GuardedConnect(btnSave, &QPushButton::clicked, this, "Сохранить", &TEditText::btnSaveClick);
  // There is no layout; placeControls sets the geometry from resizeEvent whenever the size
  // changes.
  resize(350, HeightWithoutTick);
}

// ---- presets ----

TEditParameters TEditText::DefaultDoubleValue() {
  // The base that the other presets copy and adjust; MIN and MAX are left as TEditParameters
  // creates them.
  TEditParameters p;
  p.CAPTION_TEXT = QStringLiteral("Введите значение");
  p.LABEL_TEXT = QStringLiteral("Значение");
  p.FORM_WIDTH = 350;
  p.DIGITS = 2;
  return p;
}

TEditParameters TEditText::DefaultValueDogCoeff() {
  TEditParameters p = DefaultDoubleValue();
  // With Edit_VDouble_P, 0.125 can be typed but a fourth decimal is dropped by FilterChar, and 1.5
  // is refused on saving.
  p.DIGITS = 3;
  p.MIN = 0;
  p.MAX = 1;
  p.APPLYTOALL_SHOW = true;
  return p;
}

TEditParameters TEditText::DefaultPercent() {
  TEditParameters p = DefaultDoubleValue();
  // 12.5 can be typed, 12.55 cannot; 0 and 100 themselves are accepted, since the limits are
  // inclusive.
  p.DIGITS = 1;
  p.MIN = 0;
  p.MAX = 100;
  return p;
}

TEditParameters TEditText::DefaultString() {
  TEditParameters p = DefaultDoubleValue();
  p.FORM_WIDTH = 450;
  // Removes the 2 inherited from DefaultDoubleValue, as a text has no decimals to limit.
  p.DIGITS.Clear();
  return p;
}

// ---- set-up and running ----

void TEditText::InitForm(QWidget *ParentForm, const QString &FormCaption,
                         const QString &LabelCaption, int FormWidth) {
  setWindowTitle(FormCaption);
  Label->setText(LabelCaption);
  // Undoes the set-up of GetPassw, so a dialog used again shows its text. GetPassw must therefore
  // switch to password mode after this call.
  FPassword = false;
  Edit->setEchoMode(QLineEdit::Normal);
  // Only the width comes from the caller; fitHeight sets the height. Centring follows last, when
  // the final size is known.
  resize(FormWidth, height());
  fitHeight();
  CentreOnForm(this, ParentForm);
}

void TEditText::initInstance(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                             int FWidth) {
  InitForm(ParentForm, FCaption, LCaption, FWidth);
  // The Default filter takes its rules from INPUT_TYPE, which the operations set after this call.
  FKeyFilter = TEditKeyFilter::Default;
}

void TEditText::fitHeight() {
  // Run from InitForm, Execute and showEvent, so the tick box and the height agree with
  // APPLYTOALL_VISIBLE even if it was changed in between.
  cbApplyToAll->setVisible(APPLYTOALL_VISIBLE);
  resize(width(), APPLYTOALL_VISIBLE ? HeightWithTick : HeightWithoutTick);
}

void TEditText::placeControls() {
  const int w = width();
  const int h = height();
  Label->setGeometry(8, 8, w - 16, 18);
  Edit->setGeometry(EditMargin, 30, w - 2 * EditMargin, 24);
  cbApplyToAll->setGeometry(8, 62, w - 16, 20);
  // The buttons hang from the bottom edge: their top is at 160 - 32 - 8 = 120 with the tick box,
  // which ends at 82, and at 110 without it.
  btnCancel->setGeometry(EditMargin, h - ButtonHeight - 8, ButtonWidth, ButtonHeight);
  btnSave->setGeometry(w - SaveFromRight, h - ButtonHeight - 8, ButtonWidth, ButtonHeight);
}

void TEditText::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  placeControls();
}

void TEditText::showEvent(QShowEvent *event) {
  fitHeight();
  QDialog::showEvent(event);
}

int TEditText::Execute() {
  fitHeight();
  const TPromptRequest request = Prompts::InputRequest(promptKind(INPUT_TYPE, FPassword),
                                                       windowTitle(), Label->text(), Edit->text());
  return RunModal(this, request, [this](const TPromptAnswer &answer) {
    // TypeText inserts at the caret, so a preset left in the box would mix with the answer.
    Edit->clear();
    // Goes in character by character through FilterChar, under the same rules as the keyboard.
    // btnSaveClick then checks the whole, and the callback returns false if the value was refused.
    TypeText(answer.Text);
    btnSaveClick();
    return result() == QDialog::Accepted;
  });
}

// ---- the key filters ----

int TEditText::decimalsAfterSeparator(const QString &text) const {
  const qsizetype sep = text.indexOf(Separator);
  // -1 stands for no separator, 0 for a separator at the very end, 2 for two characters behind it.
  return sep < 0 ? -1 : int(text.size() - sep - 1);
}

// Returns false when the key is to be dropped. It may also rewrite ACh, so a caller has to insert
// ACh and not the character it passed in.
bool TEditText::FilterChar(QChar &ACh) const {
  // What the text becomes around the caret once the key replaces the selection.
  QString text = Edit->text();
  int caret = Edit->cursorPosition();
  if (Edit->hasSelectedText()) {
    // The selection is removed from the copy first, so a separator inside it does not count: with
    // a whole number selected, a new separator is accepted.
    caret = Edit->selectionStart();
    text.remove(caret, Edit->selectedText().size());
  }
  const qsizetype sep = text.indexOf(Separator);
  // With the separator at index 2, a caret at 2 still stands before it and a caret at 3 is behind
  // it.
  const bool afterSeparator = sep >= 0 && caret > sep;
  auto separatorKey = [&]() {
    // Either the comma or the point will do; both become the one Separator that the searches in
    // this class look for.
    if (ACh != u',' && ACh != u'.')
      return false;
    ACh = Separator;
    return true;
  };

  switch (FKeyFilter) {
  case TEditKeyFilter::Default:
    if (ACh == u'\\')
      ACh = u'/';
    if (!isNumberType(INPUT_TYPE))
      return true;
    // One separator at most: it is accepted only if none was found outside the selection.
    if (separatorKey())
      return sep < 0;
    // Two decimals at most, but only digits typed behind the separator are held back. With a comma
    // as separator, 12,34 can still become 123,34 but not 12,345.
    if (ACh >= u'0' && ACh <= u'9')
      return !(afterSeparator && decimalsAfterSeparator(text) >= 2);
    return false;
  case TEditKeyFilter::Text:
    if (ACh == u'\\')
      ACh = u'/';
    return true;
  case TEditKeyFilter::FileName:
    // These are the characters Windows forbids in file names, with "%" and "+" added. The
    // backslash is dropped here and not turned into a slash, as the slash is barred as well.
    return !QStringLiteral("\"%*+/:<>?\\|").contains(ACh);
  case TEditKeyFilter::Digits:
    return ACh >= u'0' && ACh <= u'9';
  case TEditKeyFilter::Number:
    if (separatorKey())
      return sep < 0;
    // An unassigned DIGITS leaves the number of decimals open. With DIGITS at 1, the 5 of 12.5 is
    // taken and a further digit behind it is dropped.
    if (ACh >= u'0' && ACh <= u'9')
      return !(DIGITS.NotNull() && afterSeparator && decimalsAfterSeparator(text) >= DIGITS.VALUE);
    return false;
  }
  return false;
}

void TEditText::TypeText(const QString &AText) {
  // Each insert moves the caret and changes the text that FilterChar looks at for the next
  // character. Under the Number filter with DIGITS at 2, "1.239" therefore ends after the 3.
  for (QChar ch : AText)
    if (FilterChar(ch))
      Edit->insert(QString(ch));
}

bool TEditText::eventFilter(QObject *watched, QEvent *event) {
  if (watched != Edit || event->type() != QEvent::KeyPress)
    return QDialog::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // Pressing the button sends Enter along the same connection as a mouse click. Returning true
    // keeps the key from travelling on to QDialog.
    btnSave->click();
    return true;
  }
  // Only typed characters are filtered; Backspace, Delete, the arrows and the shortcuts pass
  // (a pasted text too: "Сохранить" checks the entry whatever way it came in).
  const QString text = key->text();
  if (text.size() != 1 || !text.at(0).isPrint())
    return false;
  QChar ch = text.at(0);
  // Returning true swallows the refused key before the box sees it.
  if (!FilterChar(ch))
    return true;
  // The event still carries the original character, so a rewritten one is inserted here, replacing
  // any selection, and the event is stopped. Passing it on would type the original.
  if (ch != text.at(0)) {
    Edit->insert(QString(ch));
    return true;
  }
  return false;
}

// ---- "Сохранить" ----

void TEditText::btnSaveClick() {
  const QString text = Edit->text().trimmed();
  switch (INPUT_TYPE) {
  case itInteger: {
    // Read as a number first, so that a whole number written with decimals passes and a
    // fraction does not.
    bool ok = false;
    const double number = TextFormat::toDouble(text, &ok);
    int value = 0;
    if (ok)
      value = TextFormat::toInt(TextFormat::generalText(number), &ok);
    // One test covers both failures: a text that is no number, and a number that is not whole.
    if (!ok) {
      TMsgW::Error(QStringLiteral("Некорректное значение"));
      return;
    }
    // Stored before the sign is checked, so the field can hold a refused value; callers read it
    // only after Accepted.
    V_INT_VALUE = value;
    // The test is for values below 0, so 0 itself passes.
    if (V_POSITIVE && value < 0) {
      TMsgW::Error(QStringLiteral("Введите положительное значение"));
      return;
    }
    accept();
    return;
  }
  case itDouble: {
    bool ok = false;
    const double value = TextFormat::toDouble(text, &ok);
    if (!ok) {
      TMsgW::Error(QStringLiteral("Ошибка. Некорректные данные."));
      return;
    }
    V_DOUBLE_VALUE = value;
    // Built ahead of the two tests because both messages end with it.
    const QString range = QStringLiteral("\rЗначение должно быть от ") + V_MINVALUE.ToString() +
                          QStringLiteral(" до ") + V_MAXVALUE.ToString();
    // A limit counts only when assigned, and the limit itself is allowed: with 0 and 100, the
    // value 100 passes and 100.1 does not.
    if (V_MINVALUE.NotNull() && V_MINVALUE.VALUE > value) {
      TMsgW::Error(QStringLiteral("Значение меньше минимального") + range);
      return;
    }
    if (V_MAXVALUE.NotNull() && V_MAXVALUE.VALUE < value) {
      TMsgW::Error(QStringLiteral("Значение больше максимального") + range);
      return;
    }
    accept();
    return;
  }
  case itString:
  case itFileName:
    // Cleared first so that no value from an earlier save remains. An entry of nothing but spaces
    // is accepted too and leaves the field unassigned.
    V_STRING_VALUE.Clear();
    if (!text.isEmpty())
      V_STRING_VALUE.VSet(text);
    accept();
    return;
  case itVariant: {
    bool ok = false;
    const double value = TextFormat::toDouble(text, &ok);
    // This type refuses no entry: a number above zero is stored, while zero, a negative number or
    // an unreadable text gives an invalid QVariant.
    V_VAR_VALUE = ok && value > 0 ? QVariant(value) : QVariant();
    accept();
    return;
  }
  }
}

bool TEditText::isApplyToAll() const {
  return cbApplyToAll->isChecked();
}

// ---- instance operations ----

QString TEditText::GetText(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                           const QString &DVal, int FWidth) {
  initInstance(ParentForm, FCaption, LCaption, FWidth);
  INPUT_TYPE = itString;
  Edit->setText(DVal);
  // Puts the caret before the last character: "abc" has size 3, so it stands at 2. For an empty
  // text qMax holds it at 0.
  Edit->setCursorPosition(qMax(0, int(DVal.size()) - 1));
  if (Execute() == QDialog::Accepted)
    return Edit->text().trimmed();
  return DVal.trimmed();
}

QString TEditText::GetPassw(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                            const QString &DVal, int FWidth) {
  initInstance(ParentForm, FCaption, LCaption, FWidth);
  // Has to follow initInstance, which resets both settings. The flag selects the kind of prompt in
  // Execute, the echo mode hides the text in the box.
  FPassword = true;
  Edit->setEchoMode(QLineEdit::Password);
  INPUT_TYPE = itString;
  Edit->setText(DVal);
  if (Execute() == QDialog::Accepted)
    return Edit->text().trimmed();
  // Cancel gives an empty string and not DVal, unlike GetText.
  return QString();
}

QString TEditText::GetBEText(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                             const QLineEdit *AEdit, QChar Key, int FWidth) {
  // The box exists before the dialog is shown, so the text and the selection are set directly.
  initInstance(ParentForm, FCaption, LCaption, FWidth);
  INPUT_TYPE = itString;
  const QString original = AEdit ? AEdit->text() : QString();
  Edit->setText(original);
  if (AEdit) {
    // selectionStart is -1 without a selection, so the caret position serves then; length is 0 in
    // that case.
    const int start = AEdit->hasSelectedText() ? AEdit->selectionStart() : AEdit->cursorPosition();
    const int length = int(AEdit->selectedText().size());
    if (!Key.isNull()) {
      // Key takes the place of the selection, or is inserted at the caret if there is none: "abcd"
      // with "bc" selected and key "x" becomes "axd" with the caret at 2. The change is made on a
      // copy, as original is needed for Cancel.
      Edit->setText(QString(original).replace(start, length, Key));
      Edit->setCursorPosition(start + 1);
    } else if (length > 0) {
      Edit->setSelection(start, length);
    } else {
      Edit->setCursorPosition(start);
    }
  }
  if (Execute() == QDialog::Accepted)
    return Edit->text().trimmed();
  // The source text as it was, without Key and without trimming.
  return original;
}

double TEditText::GetDouble(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                            const QString &DVal, int FWidth) {
  initInstance(ParentForm, FCaption, LCaption, FWidth);
  INPUT_TYPE = itDouble;
  Edit->setText(DVal);
  if (Execute() == QDialog::Accepted)
    return V_DOUBLE_VALUE;
  return TextFormat::toDouble(DVal);
}

double TEditText::GetDouble(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                            const QString &DVal, double AMinValue, double AMaxValue, int FWidth) {
  initInstance(ParentForm, FCaption, LCaption, FWidth);
  INPUT_TYPE = itDouble;
  V_MINVALUE = AMinValue;
  V_MAXVALUE = AMaxValue;
  bool ok = false;
  const double preset = TextFormat::toDouble(DVal, &ok);
  // A preset of zero, or one that is no number, starts as an empty box, so there is no 0 to delete
  // before typing.
  const QString shown = ok && preset != 0 ? DVal : QString();
  Edit->setText(shown);
  if (Execute() == QDialog::Accepted)
    return V_DOUBLE_VALUE;
  // What the box started with; an entry typed before Cancel does not count.
  return TextFormat::toDouble(shown);
}

void TEditText::GetDoubleAsVar(QWidget *ParentForm, const QString &FCaption,
                               const QString &LCaption, const QVariant &DVal, double AMinValue,
                               double AMaxValue, int FWidth, QVariant &Result) {
  initInstance(ParentForm, FCaption, LCaption, FWidth);
  INPUT_TYPE = itVariant;
  V_MINVALUE = AMinValue;
  V_MAXVALUE = AMaxValue;
  Edit->setText(variantText(DVal));
  // Result is written only on acceptance, and then it may become an invalid QVariant; after Cancel
  // the caller's variant is untouched.
  if (Execute() == QDialog::Accepted)
    Result = V_VAR_VALUE;
}

int TEditText::GetInteger(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                          int DVal, int FWidth) {
  initInstance(ParentForm, FCaption, LCaption, FWidth);
  INPUT_TYPE = itInteger;
  Edit->setText(QString::number(DVal));
  if (Execute() == QDialog::Accepted)
    return V_INT_VALUE;
  // Cancel hands DVal back, whereas the overloads taking a QVariant give 0.
  return DVal;
}

int TEditText::GetInteger(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                          const QVariant &DVal, int FWidth) {
  return GetInteger(ParentForm, FCaption, LCaption, DVal, FWidth, false);
}

int TEditText::GetInteger(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                          const QVariant &DVal, int FWidth, bool Positive) {
  initInstance(ParentForm, FCaption, LCaption, FWidth);
  INPUT_TYPE = itInteger;
  // Assigned for false as well, so a true from an earlier call on the same dialog does not stay in
  // force.
  V_POSITIVE = Positive;
  Edit->setText(variantText(DVal));
  if (Execute() == QDialog::Accepted)
    return V_INT_VALUE;
  // A caller that must tell Cancel from an entered 0 has to look at result().
  return 0;
}

// ---- class operations ----

VString TEditText::Edit_VString(QWidget *ParentForm, const QString &FormCaption,
                                const QString &LabelCaption, const VString &Default,
                                int FormWidth) {
  TEditText dialog(ParentForm);
  // InitForm is called directly, without initInstance, because this operation chooses its own key
  // filter.
  dialog.InitForm(ParentForm, FormCaption, LabelCaption, FormWidth);
  dialog.INPUT_TYPE = itString;
  dialog.FKeyFilter = TEditKeyFilter::Text;
  dialog.Edit->setText(Default.VALUE);
  // The accepted value is trimmed, and unassigned for a blank entry. Cancel also gives an
  // unassigned value and not Default.
  if (dialog.Execute() == QDialog::Accepted)
    return dialog.V_STRING_VALUE;
  return VString();
}

VInteger TEditText::Edit_VInteger(QWidget *ParentForm, const QString &FormCaption,
                                  const QString &LabelCaption, const VInteger &Default,
                                  int FormWidth) {
  TEditText dialog(ParentForm);
  dialog.InitForm(ParentForm, FormCaption, LabelCaption, FormWidth);
  dialog.INPUT_TYPE = itInteger;
  // Neither a separator nor a sign can be typed; text that was pasted is still checked by
  // btnSaveClick.
  dialog.FKeyFilter = TEditKeyFilter::Digits;
  dialog.Edit->setText(Default.ToString());
  if (dialog.Execute() == QDialog::Accepted)
    return VInteger(dialog.V_INT_VALUE);
  return Default;
}

VDouble TEditText::editVDouble(QWidget *ParentForm, const QString &FormCaption,
                               const QString &LabelCaption, const VDouble &Default,
                               const VInteger &ADigits, const VDouble &MinValue,
                               const VDouble &MaxValue, bool *Check, int FormWidth) {
  // The Edit_VDouble overloads all end here. An unassigned ADigits, MinValue or MaxValue means no
  // such limit, and a null Check means that no tick box is asked for.
  TEditText dialog(ParentForm);
  dialog.DIGITS = ADigits;
  dialog.V_MINVALUE = MinValue;
  dialog.V_MAXVALUE = MaxValue;
  if (Check) {
    // Set before InitForm, whose call of fitHeight reads it; the form is then centred at its final
    // height.
    dialog.APPLYTOALL_VISIBLE = true;
    dialog.cbApplyToAll->setChecked(*Check);
  }
  dialog.InitForm(ParentForm, FormCaption, LabelCaption, FormWidth);
  dialog.INPUT_TYPE = itDouble;
  dialog.FKeyFilter = TEditKeyFilter::Number;
  dialog.Edit->setText(Default.ToString());
  if (dialog.Execute() != QDialog::Accepted)
    return Default;
  // The caller's flag is updated only on acceptance; Cancel has returned above and leaves it
  // alone.
  if (Check)
    *Check = dialog.isApplyToAll();
  return VDouble(dialog.V_DOUBLE_VALUE);
}

VDouble TEditText::Edit_VDouble(QWidget *ParentForm, const QString &FormCaption,
                                const QString &LabelCaption, const VDouble &Default,
                                int FormWidth) {
  // The unassigned arguments leave both the decimals and the range unlimited.
  return editVDouble(ParentForm, FormCaption, LabelCaption, Default, VInteger(), VDouble(),
                     VDouble(), nullptr, FormWidth);
}

VDouble TEditText::Edit_VDouble(QWidget *ParentForm, const QString &FormCaption,
                                const QString &LabelCaption, const VDouble &Default, int ADigits,
                                int FormWidth) {
  return editVDouble(ParentForm, FormCaption, LabelCaption, Default, VInteger(ADigits), VDouble(),
                     VDouble(), nullptr, FormWidth);
}

VDouble TEditText::Edit_VDouble(QWidget *ParentForm, const QString &FormCaption,
                                const QString &LabelCaption, const VDouble &Default,
                                const VDouble &MinValue, const VDouble &MaxValue, int FormWidth) {
  return editVDouble(ParentForm, FormCaption, LabelCaption, Default, VInteger(), MinValue, MaxValue,
                     nullptr, FormWidth);
}

VDouble TEditText::Edit_VDouble(QWidget *ParentForm, const QString &FormCaption,
                                const QString &LabelCaption, const VDouble &Default, int ADigits,
                                const VDouble &MinValue, const VDouble &MaxValue, int FormWidth) {
  return editVDouble(ParentForm, FormCaption, LabelCaption, Default, VInteger(ADigits), MinValue,
                     MaxValue, nullptr, FormWidth);
}

VDouble TEditText::Edit_VDouble(QWidget *ParentForm, const QString &FormCaption,
                                const QString &LabelCaption, const VDouble &Default, bool &Check,
                                int ADigits, const VDouble &MinValue, const VDouble &MaxValue,
                                int FormWidth) {
  return editVDouble(ParentForm, FormCaption, LabelCaption, Default, VInteger(ADigits), MinValue,
                     MaxValue, &Check, FormWidth);
}

VDouble TEditText::Edit_VDouble_P(QWidget *ParentForm, TEditParameters &P, const VDouble &AValue) {
  TEditText dialog(ParentForm);
  dialog.DIGITS = P.DIGITS;
  dialog.V_MINVALUE = P.MIN;
  dialog.V_MAXVALUE = P.MAX;
  dialog.APPLYTOALL_VISIBLE = P.APPLYTOALL_SHOW;
  dialog.cbApplyToAll->setChecked(P.APPLYTOALL);
  dialog.InitForm(ParentForm, P.CAPTION_TEXT, P.LABEL_TEXT, P.FORM_WIDTH);
  dialog.INPUT_TYPE = itDouble;
  dialog.FKeyFilter = TEditKeyFilter::Number;
  // P also carries results out: DEFAULT_TEXT and MODALRESULT are written on each run, APPLYTOALL
  // only on acceptance.
  P.DEFAULT_TEXT = AValue.ToString();
  dialog.Edit->setText(P.DEFAULT_TEXT);
  P.MODALRESULT = dialog.Execute();
  if (P.MODALRESULT == QDialog::Accepted) {
    P.APPLYTOALL = dialog.isApplyToAll();
    return VDouble(dialog.V_DOUBLE_VALUE);
  }
  // After Cancel the result is read back from the text the box started with, not copied from
  // AValue.
  VDouble fallback;
  fallback.VSet(P.DEFAULT_TEXT);
  return fallback;
}

VString TEditText::editStringP(QWidget *ParentForm, TEditParameters &P, const VString &AValue,
                               TInputType AType) {
  TEditText dialog(ParentForm);
  // The tick settings of P are applied for itString only; for a file name the tick box keeps its
  // initial state.
  if (AType == itString) {
    dialog.APPLYTOALL_VISIBLE = P.APPLYTOALL_SHOW;
    dialog.cbApplyToAll->setChecked(P.APPLYTOALL);
  }
  dialog.InitForm(ParentForm, P.CAPTION_TEXT, P.LABEL_TEXT, P.FORM_WIDTH);
  dialog.INPUT_TYPE = AType;
  // The FileName filter drops forbidden characters, while Text lets them through and turns a
  // backslash into a slash.
  dialog.FKeyFilter = AType == itFileName ? TEditKeyFilter::FileName : TEditKeyFilter::Text;
  P.DEFAULT_TEXT = AValue.VALUE;
  dialog.Edit->setText(P.DEFAULT_TEXT);
  P.MODALRESULT = dialog.Execute();
  if (P.MODALRESULT == QDialog::Accepted) {
    P.APPLYTOALL = dialog.isApplyToAll();
    return dialog.V_STRING_VALUE;
  }
  // Cancel gives the starting text back, whereas a blank entry that was accepted returns an
  // unassigned value above.
  return VString(P.DEFAULT_TEXT);
}

VString TEditText::Edit_VString_P(QWidget *ParentForm, TEditParameters &P, const VString &AValue) {
  return editStringP(ParentForm, P, AValue, itString);
}

VString TEditText::Edit_FileName(QWidget *ParentForm, TEditParameters &P, const VString &AValue) {
  return editStringP(ParentForm, P, AValue, itFileName);
}

TOperationResult Dlg_GetText(QWidget *ParentForm, const QString &Caption, const QString &Label,
                             const QString &Default, int FWidth, QString &Text) {
  TEditText dialog(ParentForm);
  // Text is written after Cancel as well, with Default trimmed, so only the returned rOk or
  // rCancel tells the caller whether the user confirmed.
  Text = dialog.GetText(ParentForm, Caption, Label, Default, FWidth);
  return dialog.result() == QDialog::Accepted ? rOk : rCancel;
}
