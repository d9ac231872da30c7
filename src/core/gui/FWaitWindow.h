#pragma once
// The progress window (TWaitWindow): a caption, a message and an optional progress bar, shown
// without a modal loop during long work. It refuses to close until AllowClose; its caller
// frees it.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

enum TStyleWindow : quint8 { swMove, swPercent };

class TWaitWindow : public QWidget {
  Q_OBJECT
public:
  explicit TWaitWindow(QWidget *parent = nullptr);

  // A new window owned by the application, shown (bar hidden for swMove, shown for swPercent).
  // The caller frees it.
  static TWaitWindow *ShowWaitWindow(TStyleWindow Style, QWidget *Owner);

  // The label updates let pending messages run, so that they are painted during long work; so
  // does a new bar position.
  void SetMessage(const QString &ACaption, const QString &AMessage);
  void SetMinMax(int Min, int Max);
  void SetPercent(int Value);
  void SetOwnerForm(QWidget *Owner);
  void DisableOwnerForm();
  void EnableOwnerForm();
  void AllowClose();
  bool CanClose() const { return FCanClose; }
  QWidget *OwnerForm() const { return FOwnerForm.data(); }

  QLabel *LBL_CAPTION = nullptr;
  QLabel *LBL_MSG = nullptr;
  QProgressBar *PB = nullptr;

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  bool FCanClose = false;
  QPointer<QWidget> FOwnerForm;
};
