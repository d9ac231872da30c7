#pragma once
// The request viewer (TRequestForm, global RequestForm): a trace of the last web request in
// clear, its raw answer and its deciphered data. It is filled only while it is visible, and it
// never shows a password, a key or an enciphered secret: everything it shows goes through the
// secret masking of USecretMask first.

#include "USecretMask.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

class TRequestForm : public QWidget {
  Q_OBJECT
public:
  explicit TRequestForm(QWidget *parent = nullptr);

  // Called once at start-up with the logged-in user's id.
  void Init(int aUser_ID);

  // Opens the viewer where it was last closed. Nothing in the program calls it on its own; the
  // main window binds it to a key of its choice.
  void ShowForm();

  // What the request forms hand over. Each does nothing while the viewer is hidden; otherwise
  // it shows the text with its secrets masked and lets pending messages run.
  void ShowRequestText(const QString &Req);
  void ShowResponceText(const QString &Content);
  void ShowDataText(const QString &Data);

  // Row layout of the three panels: the memo (or list) of each at Left 3, Top 24, width =
  // panel width - 7, height = panel height - 28.
  void F_Resize();
  // Whether a splitter may give the panel above it newSize pixels: at least 150, and at least
  // 200 left for the rest of the window (window height - menu panel height - newSize).
  bool SplitterCanResize(int newSize) const;

  int User_ID = 0;

  QWidget *MenuPanel = nullptr;
  QPushButton *btnClose = nullptr;
  QCheckBox *chResponseStop = nullptr;
  QSplitter *Splitter = nullptr;
  QWidget *RequestPanel = nullptr;
  QWidget *ResponcePanel = nullptr;
  QWidget *ResPanel = nullptr;
  QPlainTextEdit *Request_Memo = nullptr;
  QPlainTextEdit *Responce_Memo = nullptr;
  // The deciphered data goes to Memo1, which is the one placed in the result panel;
  // Responce_ListBox and Memo2 are kept (hidden) for the window's layout of record.
  QListWidget *Responce_ListBox = nullptr;
  QPlainTextEdit *Memo1 = nullptr;
  QPlainTextEdit *Memo2 = nullptr;
  QLabel *lblInfo = nullptr;

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void onSplitterMoved(int index);
  QList<int> m_sizes; // the panel sizes a refused splitter move goes back to
};

// Created once at start-up by the program body; null until then.
extern TRequestForm *RequestForm;
