#pragma once
// TEditText: the one-line entry dialog of the system. It asks for a text, a password, a file
// name, an integer or a number, checks the entry by its input type and gives it back.
//
// Two families of entry points: the Get operations work on a dialog the caller owns (or on the
// shared instance EditText) and keep whatever limits the instance last had unless they set
// them; the Edit operations make a dialog of their own for one question. Every run goes through
// RunModal (UInterfaceHelpers.h), so a scripted answer is typed into the real box through the
// same key filter and checked by the same "Сохранить" as a person's entry.

#include "Tesvar_Types.h"

#include <QDialog>
#include <QString>
#include <QVariant>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

enum TInputType : quint8 { itInteger, itDouble, itString, itVariant, itFileName };

// How the text box treats typed keys.
enum class TEditKeyFilter : quint8 {
  Default,  // the Get operations: by input type
  Text,     // Edit_VString, Edit_VString_P
  FileName, // Edit_FileName
  Digits,   // Edit_VInteger
  Number    // Edit_VDouble, Edit_VDouble_P
};

// The set-up of one call of the operations ending in _P.
struct TEditParameters {
  QString CAPTION_TEXT;
  QString LABEL_TEXT;
  int FORM_WIDTH = 0;
  QString DEFAULT_TEXT; // the _P operations overwrite it with the value passed
  VInteger DIGITS;      // most decimals that may be typed
  VDouble MIN;          // inclusive bounds
  VDouble MAX;
  bool APPLYTOALL_SHOW = false;
  bool APPLYTOALL = false;             // the tick, in and out
  int MODALRESULT = QDialog::Rejected; // the dialog's result, out: QDialog::Accepted on OK
};

class TEditText : public QDialog {
  Q_OBJECT
public:
  explicit TEditText(QWidget *parent = nullptr);

  // ---- presets
  static TEditParameters DefaultDoubleValue();
  static TEditParameters DefaultValueDogCoeff();
  static TEditParameters DefaultPercent();
  static TEditParameters DefaultString();

  // ---- instance operations (ParentForm: the form to centre on)
  // OK: the trimmed entry; otherwise the trimmed DVal. The caret stands before DVal's last
  // character.
  QString GetText(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                  const QString &DVal, int FWidth);
  // Echo "*". OK: the trimmed entry; otherwise empty text.
  QString GetPassw(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                   const QString &DVal, int FWidth);
  // The box starts with the field's text; a non-null key replaces the field's selection and
  // the caret follows it, a null key keeps the field's selection. OK: the trimmed entry;
  // otherwise the field's text.
  QString GetBEText(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                    const QLineEdit *Edit, QChar Key, int FWidth);
  // OK: the number; otherwise DVal as a number, 0 when it is none.
  double GetDouble(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                   const QString &DVal, int FWidth);
  // With inclusive bounds. The box starts empty when DVal is 0 or no number. OK: the number;
  // otherwise the text the box started with as a number, 0 when empty.
  double GetDouble(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                   const QString &DVal, double AMinValue, double AMaxValue, int FWidth);
  // A number above 0 or Null. OK: Result := the entry; otherwise Result is left as it was. The
  // limits become the instance's bounds, which this input type does not check.
  void GetDoubleAsVar(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                      const QVariant &DVal, double AMinValue, double AMaxValue, int FWidth,
                      QVariant &Result);
  // OK: the integer; otherwise DVal.
  int GetInteger(QWidget *ParentForm, const QString &FCaption, const QString &LCaption, int DVal,
                 int FWidth);
  int GetInteger(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                 const QVariant &DVal, int FWidth);
  // Positive: a negative entry is refused. OK: the integer; otherwise 0.
  int GetInteger(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                 const QVariant &DVal, int FWidth, bool Positive);
  bool isApplyToAll() const;

  // ---- class operations (each makes its own dialog, owned by ParentForm, centred on it or,
  // without one, on the screen)
  // OK: the trimmed entry, unassigned when empty; otherwise unassigned.
  static VString Edit_VString(QWidget *ParentForm, const QString &FormCaption,
                              const QString &LabelCaption, const VString &Default, int FormWidth);
  // Digits only. OK: the integer; otherwise Default.
  static VInteger Edit_VInteger(QWidget *ParentForm, const QString &FormCaption,
                                const QString &LabelCaption, const VInteger &Default,
                                int FormWidth);
  // Digits and one decimal comma. OK: the number; otherwise Default.
  static VDouble Edit_VDouble(QWidget *ParentForm, const QString &FormCaption,
                              const QString &LabelCaption, const VDouble &Default, int FormWidth);
  static VDouble Edit_VDouble(QWidget *ParentForm, const QString &FormCaption,
                              const QString &LabelCaption, const VDouble &Default, int ADigits,
                              int FormWidth);
  static VDouble Edit_VDouble(QWidget *ParentForm, const QString &FormCaption,
                              const QString &LabelCaption, const VDouble &Default,
                              const VDouble &MinValue, const VDouble &MaxValue, int FormWidth);
  static VDouble Edit_VDouble(QWidget *ParentForm, const QString &FormCaption,
                              const QString &LabelCaption, const VDouble &Default, int ADigits,
                              const VDouble &MinValue, const VDouble &MaxValue, int FormWidth);
  // With the tick box "Применить для всех работ" shown and ticked as Check; OK: Check := tick.
  static VDouble Edit_VDouble(QWidget *ParentForm, const QString &FormCaption,
                              const QString &LabelCaption, const VDouble &Default, bool &Check,
                              int ADigits, const VDouble &MinValue, const VDouble &MaxValue,
                              int FormWidth);
  // Set up from P; P.DEFAULT_TEXT := AValue as text. OK: the number and P.APPLYTOALL := the
  // tick; otherwise P.DEFAULT_TEXT as a number (unassigned when none).
  static VDouble Edit_VDouble_P(QWidget *ParentForm, TEditParameters &P, const VDouble &AValue);
  // OK: the trimmed entry (unassigned when empty) and P.APPLYTOALL; otherwise P.DEFAULT_TEXT as
  // an assigned value, also when it is empty.
  static VString Edit_VString_P(QWidget *ParentForm, TEditParameters &P, const VString &AValue);
  // As Edit_VString_P with the file-name filter and no tick box.
  static VString Edit_FileName(QWidget *ParentForm, TEditParameters &P, const VString &AValue);

  // Caption, label, normal echo, width; centred on ParentForm or on the screen.
  void InitForm(QWidget *ParentForm, const QString &FormCaption, const QString &LabelCaption,
                int FormWidth);
  // The key filter in use; a key refused by it is dropped.
  TEditKeyFilter KeyFilter() const { return FKeyFilter; }
  void SetKeyFilter(TEditKeyFilter AFilter) { FKeyFilter = AFilter; }
  // Runs one character through the key filter: false when it is refused; otherwise ACh is the
  // character to enter (a backslash may become a slash, a point the decimal comma).
  bool FilterChar(QChar &ACh) const;
  // Types the text into the box character by character through the key filter.
  void TypeText(const QString &AText);
  // Runs the dialog (see RunModal); the dialog's result.
  int Execute();

  // ---- dialog fields
  TInputType INPUT_TYPE = itInteger;
  VInteger DIGITS;
  int V_INT_VALUE = 0;
  double V_DOUBLE_VALUE = 0.0;
  VString V_STRING_VALUE;
  QVariant V_VAR_VALUE;
  bool V_POSITIVE = false;
  VDouble V_MINVALUE;
  VDouble V_MAXVALUE;
  bool APPLYTOALL_VISIBLE = false;

  // ---- controls
  QLabel *Label = nullptr;
  QLineEdit *Edit = nullptr;
  QCheckBox *cbApplyToAll = nullptr; // "Применить для всех работ"
  QPushButton *btnCancel = nullptr;  // "Отмена"
  QPushButton *btnSave = nullptr;    // "Сохранить"

public slots:
  // Checks the entry by input type; closes with OK only when it passes.
  void btnSaveClick();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void initInstance(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                    int FWidth);
  void fitHeight();
  void placeControls();
  int decimalsAfterSeparator(const QString &text) const;
  static VDouble editVDouble(QWidget *ParentForm, const QString &FormCaption,
                             const QString &LabelCaption, const VDouble &Default,
                             const VInteger &ADigits, const VDouble &MinValue,
                             const VDouble &MaxValue, bool *Check, int FormWidth);
  static VString editStringP(QWidget *ParentForm, TEditParameters &P, const VString &AValue,
                             TInputType AType);

  TEditKeyFilter FKeyFilter = TEditKeyFilter::Default;
  bool FPassword = false;
};

// The shared instance the start-up password prompt and the workplaces window use; the main
// window creates it when absent. Null until then.
extern TEditText *EditText;

// The launcher of the text dialog for callers that do not hold one (TEditText::GetText on a
// dialog of its own): Text := the entry, or the default on cancel; rOk when the dialog ended
// with OK, rCancel otherwise.
TOperationResult Dlg_GetText(QWidget *ParentForm, const QString &Caption, const QString &Label,
                             const QString &Default, int FWidth, QString &Text);
