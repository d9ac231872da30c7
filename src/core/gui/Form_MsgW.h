#pragma once
// TMsgW: the one modal message box of the system. Every operation builds a fresh window, fills
// and sizes it, centres it, runs it modally and returns the pressed button (bNil when the box
// was closed without one); nothing survives from one call to the next.
//
// Every call describes itself as a prompt request of kind "message" first. While a prompt
// answerer is installed (the tests' scripted one) that answerer gives the button and no window
// is shown.

#include "TesvarUtil.h"
#include "UPrompts.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TMsgW : public QDialog {
  Q_OBJECT
public:
  explicit TMsgW(QWidget *parent = nullptr);

  // ---- the operations ----
  static TbtnType Msg(QWidget *ParForm, const QString &Text);
  static TbtnType Msg(TmsgType MessageType, const QString &Text, const QList<TbtnType> &Buttons);
  static TbtnType Msg(const QString &Text);
  static TbtnType Msg(const QString &Text, const QList<TbtnType> &Buttons);
  static TbtnType Info(const QString &text);
  static TbtnType Info(const QString &lblText, const QString &text);
  static TbtnType Info(QWidget *ParForm, const QString &text);
  static TbtnType Error(const QString &text);
  static TbtnType Error(QWidget *ParForm, const QString &text);
  static TbtnType Attention(const QString &text);
  static TbtnType Attention(QWidget *ParForm, const QString &text);
  // Callers go on only on bYes: No, Cancel and a closed box are refusals.
  static TbtnType Question(const QString &text);
  static TbtnType Question(QWidget *ParForm, const QString &text);
  static TbtnType Block(const QString &text);
  static TbtnType Block(QWidget *ParForm, const QString &text);

  // The worker every operation delegates to.
  static TbtnType ShowMsg(QWidget *ParentForm, TmsgType MsgType, const QList<TbtnType> &Buttons,
                          const QString &Text, const QString &Header);

  // What ShowMsg hands to the prompt answerer.
  static TPromptRequest MakeRequest(TmsgType MsgType, const QList<TbtnType> &Buttons,
                                    const QString &Text, const QString &Header);
  // A window filled, sized and centred as ShowMsg does before it runs it, not shown. The caller
  // owns it (tests show it without a modal loop and drive it).
  static TMsgW *CreateMsgWindow(QWidget *ParentForm, TmsgType MsgType,
                                const QList<TbtnType> &Buttons, const QString &Text,
                                const QString &Header);
  // The one way a real box is shown: made, run modally, freed; the button pressed (bNil when
  // closed without one).
  static TbtnType RunMsgWindow(QWidget *ParentForm, TmsgType MsgType,
                               const QList<TbtnType> &Buttons, const QString &Text,
                               const QString &Header);
  // Makes the real message box the shower of "message" prompts, for code below the window layer
  // that asks through Prompts::Ask. The program body calls it at start-up.
  static void RegisterPromptShower();

  // ---- the window ----
  void ResetForm();
  void SetButtons(const QList<TbtnType> &Buttons);
  void FitText(const QString &Text);
  QString InfoText() const { return FInfoText; }
  void SetInfoText(const QString &Value);
  QWidget *ParentForm() const { return FParentForm.data(); }
  void SetParentForm(QWidget *Value);
  TmsgType MsgType() const { return FMsgType; }
  void SetMsgType(TmsgType Value);
  TbtnType ButtonClick() const { return FButtonClick; }
  const QList<TbtnType> &Buttons() const { return FButtons; }
  // The button of a value (its object name is the value's name, "bOk" ... "bClose").
  QPushButton *Button(TbtnType b) const;
  bool IsMemoMode() const { return FMemoMode; }
  int TextPanelHeight() const { return FTextPanelHeight; }

  QWidget *TextPanel = nullptr;
  QLabel *PicturePanel = nullptr;
  QLabel *lblHeader = nullptr;
  QLabel *lblText = nullptr;
  QWidget *MemoPanel = nullptr;
  QLabel *MemoPicture = nullptr;
  QPlainTextEdit *Memo = nullptr;
  QWidget *ButtonPanel = nullptr;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void btnOkClick(QPushButton *sender);
  // The key rule: Enter presses Ok, Ok, Yes, Continue, Esc presses No, Back, Cancel, Close,
  // each when shown; the last one pressed decides. True when the key was one of the two.
  bool handleKey(int key);
  void layoutChildren();
  int textWidthFor(int windowWidth) const;
  int labelHeightFor(int windowWidth) const;
  void setClientSize(int w, int h);
  int outerHeight() const;
  void enterMemoMode();

  QString FInfoText;
  QList<TbtnType> FButtons;
  QPointer<QWidget> FParentForm;
  TbtnType FButtonClick = bNil;
  TmsgType FMsgType = mInfo;
  QPushButton *FButtonWidgets[bNil] = {};
  bool FMemoMode = false;
  int FTextPanelHeight = 44;
  int FHeaderHeight = 13;
};

// The message box receiver created at start-up (App_Options.MsgW holds the same); the
// operations are static and do not use it.
extern TMsgW *MsgW;
