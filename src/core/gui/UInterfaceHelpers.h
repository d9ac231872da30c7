#pragma once
// Small helpers the windows share: switching lists of controls together, hiding what only
// privileged users (UPrivilegedUsers) may see, the kinds of control that styles and scaling know,
// copying styles, scaling a window's controls by a step, centring a window, running a modal window,
// and the launcher of the rights editor for callers that do not hold it themselves. It includes no
// window unit (the text dialog's launcher Dlg_GetText lives beside the dialog, in Form_EditText).

#include "Tesvar_Types.h"
#include "UPrivilegedUsers.h"
#include "UPrompts.h"
#include "UStyles.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QPointer>
#include <QString>

#include <memory>
#include <span>

class QAbstractButton;
class QAbstractItemModel;
class QAbstractItemView;
class QTreeView;
class QDialog;
class QHeaderView;
class QIcon;
class QObject;
class QTableView;
class QWidget;
class TMemTable;

// ---- tags ----

// The small integer every control, menu item and view column carries for its window's own use
// (the button sets keep their on/off state in it, the rights helpers mark configurable columns
// with it). 0 until set.
int ControlTag(const QObject *AObject);
void SetControlTag(QObject *AObject, int ATag);

// A column of a grid or tree view. Columns are not objects, so their tag lives with the view,
// keyed by the column's index in the model.
struct TViewColumn {
  QPointer<QAbstractItemView> View;
  int Column = -1;
  bool IsValid() const;
};
// The header of a tree or table view; null for other views.
QHeaderView *ViewHeader(const QAbstractItemView *AView);
int ColumnTag(const QAbstractItemView *AView, int AColumn);
void SetColumnTag(QAbstractItemView *AView, int AColumn, int ATag);
// The column of the view's model that shows the field (a column of the in-memory table the
// model is built on, found by name without regard to case; for other models the column whose
// header reads the name). An invalid column when none does.
TViewColumn FindViewColumn(QAbstractItemView *AView, const QString &AFieldName);
int ModelFieldColumn(const QAbstractItemModel *AModel, const QString &AFieldName);
// A column's caption as its header shows it. Setting it on a view over an in-memory table
// changes the caption of the table's field, which every view of that table shows.
QString ColumnCaption(const QAbstractItemView *AView, int AColumn);
void SetColumnCaption(QAbstractItemView *AView, int AColumn, const QString &ACaption);
// The caption a column goes back to when the user asks for its standard name: the caption the
// column had when it was first asked for.
QString ColumnStandardName(QAbstractItemView *AView, int AColumn);
// The width of a column, also of a hidden one (the width it will have when shown again).
int ColumnWidth(const QAbstractItemView *AView, int AColumn);

// ---- lists of controls ----

// One entry of a list of controls: a control (any widget), a menu item (QAction), a column of a
// view, or any other object, which the helpers skip.
class TControlRef {
public:
  TControlRef(QObject *AObject) : m_object(AObject) {}
  TControlRef(const TViewColumn &AColumn) : m_column(AColumn), m_isColumn(true) {}
  QObject *Object() const { return m_object; }
  bool IsColumn() const { return m_isColumn; }
  const TViewColumn &Column() const { return m_column; }

private:
  QPointer<QObject> m_object;
  TViewColumn m_column;
  bool m_isColumn = false;
};
using ControlList = QList<TControlRef>;

void ControlsDisable(const ControlList &List);
void ControlsEnable(const ControlList &List);
void ControlsHide(const ControlList &List);

// ---- privileged users ----

// For a privileged user: the listed columns become configurable (tag 1) and the listed buttons
// are shown. For any other user: the listed columns are hidden with tag 0 (so the view settings
// leave them out), the listed buttons, memos and panels hidden.
void ApplyRightsVisibility(const ControlList &List);

// ---- kinds of control ----

// The kinds of control the styles and the scaling act on. Every other widget is Other.
//   Label      QLabel
//   TextEdit   QLineEdit without an input mask
//   MaskEdit   QLineEdit with an input mask
//   Button     QPushButton, QToolButton (not check boxes or radio buttons)
//   Panel      a plain QWidget or QFrame used as a container (exactly those classes)
//   StatusBar  QStatusBar
//   Memo       QPlainTextEdit, QTextEdit
enum class TControlKind { Other, Label, TextEdit, MaskEdit, Button, Panel, StatusBar, Memo };
TControlKind ControlKindOf(const QObject *AControl);

// ---- styles ----

// TcxStyle, the named look itself, is data (UStyles).

// The look of edits in one state.
struct TcxEditStyle {
  QColor BorderColor;
  int BorderStyle = 0;
  int ButtonStyle = 0;
  int ButtonTransparency = 0;
  QColor Color;
  int Edges = 0;
  QFont Font;
  QColor FontColor;
  int LookAndFeelKind = 0;
  bool NativeStyle = false;
  QColor TextColor;
  int TextStyle = 0;
  quint32 AssignedValues = 0;
};

// The shared look of a group of edits in its four states.
struct TcxEditStyleController {
  TcxEditStyle Style;
  TcxEditStyle StyleDisabled;
  TcxEditStyle StyleFocused;
  TcxEditStyle StyleHot;
};

// Colour, font name, font colour, font height and font style, text colour and the assigned set.
void CopyStyle(TcxStyle &Dest, const TcxStyle &Source);
// The style font's colour, height, name, pitch, quality and style onto the button's font.
void CopyButtonFont(QAbstractButton *Button, const TcxStyle &Style);
// The normal state in full; of the disabled, focused and hot states the border colour and
// style, button style, colour, text colour, text style and the assigned set.
void CopyEditStyleController(TcxEditStyleController &Dest, const TcxEditStyleController &Source);
// Puts the assigned values of a style on a control (its font and palette).
void ApplyStyle(QWidget *AControl, const TcxStyle &AStyle);

// The five looks of a grid: its header, its odd and even rows, the focused row while the grid
// has no focus, and the focused row.
struct TcxGridStyles {
  TcxStyle Header;
  TcxStyle Content;
  TcxStyle ContentEven;
  TcxStyle Inactive;
  TcxStyle Selection;
};
// Puts the looks on a grid or tree view: the header's on its header, the rows' font on the view,
// the rows' colours as its base and alternate base (even rows alternate when they have a colour),
// the focused row's as its highlight, the inactive one's as its highlight without focus.
void ApplyGridStyles(QAbstractItemView *AView, const TcxGridStyles &AStyles);

// The styles windows take their looks from. The program body may change them at start-up.
struct TStyleRepository {
  TcxStyle ButtonStyle;
  TcxStyle EditStyle;
  TcxStyle LabelStyle;
  TcxGridStyles TabStyles; // the grids' looks
  // Lists that can be changed now, and lists shown while they cannot (greyed).
  TcxStyle TabStyle;
  TcxStyle TabStyleGrey;
};
TStyleRepository &StyleRepository();

// ---- scaling ----

// For a control of a kind other than Other and Memo: each of left, top, width, height and font
// height whose base is above 0 becomes base + (Step x its factor, rounded to the nearest integer,
// halves to even). A base of 0 or less leaves that property alone. Width and height are fixed
// (the windows are laid out by layouts, which would otherwise override them); left and top
// move the control and matter only outside a layout.
void ScaleControl(int BaseLeft, int BaseTop, int BaseWidth, int BaseHeight, int BaseFontHeight,
                  double KLeft, double KTop, double KWidth, double KHeight, double KFontHeight,
                  int Step, QWidget *Control);
// ScaleControl with the smaller of Step and MaxStep.
void ScaleControlMax(int BaseLeft, int BaseTop, int BaseWidth, int BaseHeight, int BaseFontHeight,
                     double KLeft, double KTop, double KWidth, double KHeight, double KFontHeight,
                     int Step, int MaxStep, QWidget *Control);
int RoundHalfEven(double AValue);

// ---- grids ----

// A grid that only shows its rows: whole rows selected one at a time, nothing edited in place,
// no row numbers, captions wrapped (UseWrappedCaptions).
QTableView *NewBrowseGrid(const QString &AName, QWidget *AParent);

// The view's column captions wrap onto as many lines as the widest need, so that a long caption
// over a narrow column is read whole rather than cut at both ends; the header grows and shrinks
// as columns are resized. Column widths are left as they are.
void UseWrappedCaptions(QTableView *AView);
void UseWrappedCaptions(QTreeView *AView);

// One shown column of a grid over an in-memory table: the field and its caption.
struct TGridColumn {
  const char *Field;
  const char *Caption;
};
// Of the grid's columns over ATable (the table its model is built on) only the listed fields
// show, in the listed order, with the listed captions put on the table's fields. A field the
// table lacks is passed over.
void ShowGridColumns(QTableView *AGrid, TMemTable &ATable, std::span<const TGridColumn> AColumns);

// ---- windows ----

// The one centring rule of the windows: left := parent.left + (parent.width - width) div 2, top
// likewise with the heights (outer sizes of the window and of the parent's window); without a
// parent the same on the size of the screen that holds the window. CentredPos gives the place,
// CentreOnForm moves the window there.
QPoint CentredPos(const QWidget *AWindow, const QWidget *AParentForm);
void CentreOnForm(QWidget *AWindow, const QWidget *AParentForm);

// Where a window of the wanted place goes so that it lies inside Available (the screen less its
// panels): Wanted is the outer top-left and the size of the contents, Frame what the window
// system adds around them. A window larger than Available is shrunk, but not below Minimum (its
// contents' minimum); then moved in as far as it takes, its top-left corner last, so that the
// title bar stays reachable.
QRect FittedGeometry(const QRect &Wanted, const QMargins &Frame, const QSize &Minimum,
                     const QRect &Available);
// Moves and shrinks a top-level window into the available area of its screen. A window not
// shown yet is first given the size its contents ask for, which is what it would open with.
void FitOnScreen(QWidget *AWindow);

// The picture of a "show the password" button, drawn here: the character that would show an eye
// is missing from many fonts.
QIcon PasswordEyeIcon();

// A button whose caption changes between these texts keeps the width of the widest, so that the
// row it stands in does not move when the caption changes.
void ReserveCaptions(QAbstractButton *AButton, const QStringList &ACaptions);

// Runs one of the system's modal windows.
// - With a modal driver installed (tests), the window is shown without a modal loop and the
//   driver works its real widgets; when the driver declines the window, the next way is taken.
// - With a prompt answerer installed (tests), the request goes to Prompts::Ask; a refused
//   answer closes the window with Cancel; an accepted one is handed to AApply, which puts it
//   into the window and presses its OK button exactly as a user would, so the window's own
//   checks run (a refused entry shows its message, which the answerer answers too, and the
//   request is asked again).
// - Otherwise the window runs its modal loop.
// The result is the window's QDialog result (Accepted or Rejected).
using TModalDriver = std::function<bool(QDialog *)>;
void SetModalDriver(TModalDriver ADriver);
int RunModal(QDialog *ADialog, const TPromptRequest &ARequest,
             const std::function<bool(const TPromptAnswer &)> &AApply);

// ---- launchers ----

// The rights editor lives in the reference-books layer above this one. That layer implements
// this interface and registers it at start-up; Dlg_EditPermissions runs through it.
class IRightsEditor {
public:
  virtual ~IRightsEditor() = default;
  // A stand-alone construction object (no owning list) whose NB_PERMISS_VIEW and
  // NB_PERMISS_EDIT hold the given lists. The caller owns and frees it.
  virtual std::unique_ptr<QObject> NewConstrObject(const QString &AView, const QString &AEdit) = 0;
  // Creates the rights window "Права доступа пользователей" owned by the application, runs its
  // modal Permissions_Edit on AObject with APerm and CallBack (on saving, the window writes the
  // edited lists into AObject's NB_PERMISS_VIEW and NB_PERMISS_EDIT and calls CallBack with
  // AObject), then frees the window.
  virtual void PermissionsEdit(QObject *AObject, const TPermissionsRec &APerm,
                               const wFCallBack &CallBack) = 0;
};
void SetRightsEditor(IRightsEditor *AEditor);
IRightsEditor *RightsEditor();

// Opens the rights editor on a copy of APerm; a caller that wants the edited lists reads them
// from the construction object its callback receives. Without a registered editor nothing is
// shown and the log says so.
void Dlg_EditPermissions(const TPermissionsRec &APerm, const wFCallBack &CallBack);
