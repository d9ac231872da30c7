#pragma once
// TSelectPartSSR: the chapter of the summary estimate calculation an amount is listed under.
// Chapters 2 to 5 ("Глава 1" to "Глава 4") are offered; the chapter number is the caption's
// index in ChapterCaptions.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

class TSelectPartSSR : public QDialog {
  Q_OBJECT
public:
  explicit TSelectPartSSR(QWidget *AOwner = nullptr);

  static const QStringList &ChapterCaptions();

  // Shown with SelectedIndex chosen (nothing when it is not an offered chapter). True, and
  // SelectedIndex the new chapter, only when another chapter was saved.
  bool Select(int &SelectedIndex);
  void btnSelectClick();

  int V_INDEX = -1; // the list position chosen; below 0 while none is

  QComboBox *cxList = nullptr;
  QPushButton *btnSelect = nullptr; // "Сохранить"
  QPushButton *btnClose = nullptr;  // "Отмена"
};
