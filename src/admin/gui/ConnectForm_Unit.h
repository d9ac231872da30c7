#pragma once
// TConnectForm (global ConnectForm): the splash window shown while the module starts. The
// administrator password prompt is asked over it, and download progress windows later take it
// as their parent.

#include <QDialog>

class QLabel;
class QProgressBar;

class TConnectForm : public QDialog {
  Q_OBJECT
  Q_PROPERTY(int State MEMBER State)

public:
  explicit TConnectForm(QWidget *parent = nullptr);

  // For the launcher (AppType 4) only: shows its own title, then the window.
  void ConnectFormShow(int AppType);
  // A click on the image closes the window with OK once State is 2.
  void k052imageClick();

  QLabel *k141label = nullptr; // status text
  QLabel *lbAdmin = nullptr;
  QProgressBar *k151prbar = nullptr;
  QLabel *k052image = nullptr;
  int State = 0;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TConnectForm *ConnectForm;
