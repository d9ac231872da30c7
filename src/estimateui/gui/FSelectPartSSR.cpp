/*
 * Lets the user move an amount to another chapter through a combo box holding a part of
 * ChapterCaptions. Select converts the caller's chapter number to a list position, runs the dialog
 * and converts back. V_INDEX carries the position between the combo's signal, btnSelectClick and
 * Select.
 */
#include "FSelectPartSSR.h"

#include "FSlotGuard.h"
#include "UInterfaceHelpers.h"
#include "UPrompts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Index in ChapterCaptions of the first caption in the combo; the two before it are not offered.
// It is the offset between chapter numbers and list positions.
constexpr int kFirstOffered = 2;
}

TSelectPartSSR::TSelectPartSSR(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("TSelectPartSSR"));
  setWindowTitle(QStringLiteral("SelectPartSSR"));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Выберите главу в ССР"), this));
  cxList = new QComboBox(this);
  cxList->setObjectName(QStringLiteral("cxList"));
  cxList->setEditable(false);
  cxList->setMaxVisibleItems(6);
  layout->addWidget(cxList);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  btnClose = new QPushButton(QStringLiteral("Отмена"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setAutoDefault(false);
  btnSelect = new QPushButton(QStringLiteral("Сохранить"), this);
  btnSelect->setObjectName(QStringLiteral("btnSelect"));
  btnSelect->setDefault(true);
  buttons->addWidget(btnClose);
  buttons->addWidget(btnSelect);
  layout->addLayout(buttons);
  GuardedConnect(cxList, &QComboBox::currentIndexChanged, this, QStringLiteral("Глава ССР"),
                 [this](int AIndex) { V_INDEX = AIndex; });
  GuardedConnect(btnSelect, &QPushButton::clicked, this, QStringLiteral("Сохранить"),
                 [this] { btnSelectClick(); });
  GuardedConnect(btnClose, &QPushButton::clicked, this, QStringLiteral("Отмена"),
                 [this] { reject(); });
}

// The order is significant: a caption's index is the chapter number that Select returns.
const QStringList &TSelectPartSSR::ChapterCaptions() {
  static const QStringList captions = {
      QStringLiteral("Проектные работы"), QStringLiteral("Сопутствующие работы"),
      QStringLiteral("Глава 1"),          QStringLiteral("Глава 2"),
      QStringLiteral("Глава 3"),          QStringLiteral("Глава 4")};
  return captions;
}

bool TSelectPartSSR::Select(int &SelectedIndex) {
  cxList->clear();
  cxList->addItems(ChapterCaptions().mid(kFirstOffered));
  // Chapter 3 gives position 1, "Глава 2"; chapter 1 gives -1, so nothing is preselected.
  const int position = SelectedIndex - kFirstOffered;
  cxList->setCurrentIndex(position >= 0 && position < cxList->count() ? position : -1);
  // Set directly, because currentIndexChanged is not emitted when the index stays the same.
  V_INDEX = cxList->currentIndex();
  // A scripted answer names the chapter by its caption; an empty one keeps the choice shown.
  const int modal = RunModal(this, Prompts::WindowRequest(windowTitle(), cxList->currentText()),
                             [this](const TPromptAnswer &AAnswer) {
                               if (!AAnswer.Text.isEmpty())
                                 cxList->setCurrentIndex(cxList->findText(AAnswer.Text));
                               btnSelect->click();
                               // An unknown caption makes findText return -1 and the click is
                               // ignored; reject then ends the run, which would otherwise stay
                               // open.
                               if (result() != QDialog::Accepted)
                                 reject();
                               return true;
                             });
  if (modal != QDialog::Accepted)
    return false;
  const int chosen = V_INDEX + kFirstOffered;
  // Saving the chapter already set counts as no change: position 1 gives 1 + 2 = 3, which is false
  // for a caller that passed 3.
  if (chosen == SelectedIndex)
    return false;
  SelectedIndex = chosen;
  return true;
}

void TSelectPartSSR::btnSelectClick() {
  // Without a chosen chapter the button does nothing and the dialog stays open.
  if (V_INDEX < 0)
    return;
  accept();
}
