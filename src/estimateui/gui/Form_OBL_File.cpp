// The estimate editor's estimate file: the estimate written to a file another installation can
// read, and a file's estimate taken in place of the open one.

#include "Form_OBL.h"

#include "Datamodule.h"
#include "FTemplates.h"
#include "Form_MsgW.h"
#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UEstimateFile.h"
#include "UInterfaceHelpers.h"
#include "ULogStrings.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "UPrompts.h"
#include "UWorkAdditional.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeView>

#include <exception>

namespace {

QString appKey() {
  return App_Options != nullptr ? App_Options->RC4_Key : QString();
}

// The writing organisation's key identifier: the protected form is readable only where it is.
QString clientKey() {
  if (App_Options == nullptr || !App_Options->Act_Identity)
    return QString();
  return App_Options->Act_Identity->KEY_IDENT;
}

QString appPath() {
  return App_Options != nullptr ? App_Options->AppPath : QDir::currentPath();
}

void waitStart(QWidget *AParent, const QString &AMessage) {
  if (App_Options != nullptr)
    App_Options->WaitWin_Start(AParent, AMessage);
}

void waitStop() {
  if (App_Options != nullptr)
    App_Options->WaitWin_Stop();
}

} // namespace

QString TOBL::runFileDialog(QFileDialog *ADialog, const QString &AFileName) {
  const QString folder = appPath();
  ADialog->setDirectory(folder);
  if (!AFileName.isEmpty())
    ADialog->selectFile(AFileName);
  QString chosen;
  const int result =
      RunModal(ADialog,
               Prompts::InputRequest(TPromptKind::File, ADialog->windowTitle(),
                                     QStringLiteral("Файл:"), QDir(folder).filePath(AFileName)),
               [ADialog, &chosen](const TPromptAnswer &AAnswer) {
                 chosen = AAnswer.Text;
                 ADialog->setResult(QDialog::Accepted);
                 return true;
               });
  if (result != QDialog::Accepted)
    return QString();
  if (chosen.isEmpty())
    return ADialog->selectedFiles().value(0);
  // A typed name is taken as the dialog takes it: in the folder shown, with the default
  // extension when it has none.
  if (QFileInfo(chosen).isRelative())
    chosen = QDir(folder).filePath(chosen);
  if (ADialog->acceptMode() == QFileDialog::AcceptSave && QFileInfo(chosen).suffix().isEmpty())
    chosen += u'.' + ADialog->defaultSuffix();
  return chosen;
}

void TOBL::caSaveToFileExecute() {
  if (!Smeta)
    return;
  if (SaveDialog == nullptr) {
    SaveDialog = new QFileDialog(this, QStringLiteral("Сохранить смету в файл"));
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setNameFilter(EstimateFile::DialogFilter());
    SaveDialog->setDefaultSuffix(EstimateFile::DefaultSuffix.toString());
  }
  LogWindowLine(QStringLiteral("SaveDialog.InitialDir: Ok"));
  // The estimate's name only suggests the file's: a separator in it would choose a folder.
  QString name = Smeta->OP_SMETA_NAME.ToString();
  name.replace(u'/', u'_').replace(u'\\', u'_');
  LogWindowLine(QStringLiteral("SaveDialog.FileName: Ok"));
  const QString file = runFileDialog(SaveDialog, name);
  if (file.isEmpty()) {
    LogWindowLine(QStringLiteral("SaveDialog not Execute"));
    return;
  }
  SaveSmetaToFile(file, EstimateFile::LevelForFileName(file));
  waitStop();
}

void TOBL::caLoadFromFileExecute() {
  if (!Smeta)
    return;
  if (OpenDialog == nullptr) {
    OpenDialog = new QFileDialog(this, QStringLiteral("Открыть смету из файла"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setNameFilter(EstimateFile::DialogFilter());
    OpenDialog->setDefaultSuffix(EstimateFile::DefaultSuffix.toString());
  }
  const QString file = runFileDialog(OpenDialog, QString());
  if (!file.isEmpty())
    LoadSmetaFromFile(file);
}

bool TOBL::SaveSmetaToFile(const QString &FileName, TSmetaLevel ASmetaLevel) {
  if (!Smeta)
    return false;
  waitStart(this, QStringLiteral("Сохранение сметы в файл"));
  bool written = false;
  try {
    Smeta->AsString();
    // The two parts GetSmetaString would join, each taken as it is: the closed part of a large
    // estimate is tens of megabytes, and joined it would only be cut apart again.
    Smeta->ComposeSmeta(ASmetaLevel);
    const QString open = Json::Dump(Smeta->JOPEN);
    const QString closed = Json::Dump(Smeta->JCLOSE);
    DoSummary();
    QByteArray fileText;
    written = EstimateFile::Compose(open, closed, ASmetaLevel, appKey(), clientKey(), fileText) &&
              EstimateFile::WriteFile(FileName, fileText);
  } catch (const std::exception &) {
    written = false;
  }
  waitStop();
  if (!written) {
    TMsgW::Error(this, QStringLiteral("Ошибка записи сметы в файл:\r") + FileName);
    return false;
  }
  // The first letter is a Latin C, as the message has always been written.
  TMsgW::Info(this, QStringLiteral("Cмета успешно сохранена в файл:\r") + FileName);
  return true;
}

bool TOBL::LoadSmetaFromFile(const QString &FileName) {
  if (!Smeta || WorkSmeta == nullptr || DTA == nullptr)
    return false;
  // 1. the two lines
  QByteArray line1, line2;
  {
    QByteArray bytes;
    if (!EstimateFile::ReadFile(FileName, bytes) ||
        !EstimateFile::SplitLines(bytes, line1, line2)) {
      TMsgW::Error(this, QStringLiteral("Ошибка чтения файла \r") + FileName);
      return false;
    }
  }
  // 2. the open part
  QString open;
  if (!EstimateFile::DecipherOpen(line1, appKey(), open)) {
    TMsgW::Error(this, QStringLiteral("Ошибка расшифровки открытой части сметы"));
    return false;
  }
  TJSON probe;
  if (Json::ParseObject(open, probe) != Json::ParseResult::Ok) {
    TMsgW::Error(this, QStringLiteral("Ошибка чтения открытой части сметы"));
    return false;
  }
  // 3. the kind
  if (!Smeta->EqualKind(open))
    return false;

  // 4. From here on the file is read into an estimate of its own, which takes the open one's
  // place only once it has been read whole: a part that does not decipher or parse leaves the
  // open estimate, its texts and its modified flag as they were.
  auto loaded = std::make_unique<TPSmeta>();
  loaded->Init(nullptr, WorkSmeta->AsEntry());
  loaded->NORMS = &NORMS;
  loaded->MIND = &MIND;
  loaded->MSMR = &MSMR;
  loaded->MSDI = &MSDI;
  loaded->M_OBJ = &M_OBJ;
  loaded->CALCSMETA = &WorkSmeta->AsEntry();
  loaded->OP_OBJECT_TEXT = Smeta->OP_OBJECT_TEXT;
  loaded->SetOP_BUILD_TEXT(Smeta->FOP_BUILD_TEXT);
  loaded->OP_CUSTOMER_TEXT = Smeta->OP_CUSTOMER_TEXT;
  loaded->OP_CONTRACT_TEXT = Smeta->OP_CONTRACT_TEXT;
  loaded->OP_CONTRACT_NUM_TEXT = Smeta->OP_CONTRACT_NUM_TEXT;
  loaded->OP_CALC_NUMBER = Smeta->OP_CALC_NUMBER;
  if (!loaded->ParseOpenPart(open)) {
    TMsgW::Error(this, QStringLiteral("Ошибка чтения открытой части сметы"));
    return false;
  }

  // 5. - 6. the closed part
  waitStart(this, QStringLiteral("Загрузка сметы: ") + FileName);
  QString closed;
  if (!EstimateFile::DecipherClosed(std::move(line2), loaded->FOP_SMETA_LEVEL, appKey(),
                                    clientKey(), closed)) {
    waitStop();
    TMsgW::Error(this, QStringLiteral("Ошибка расшифровки закрытой части сметы"));
    return false;
  }

  // 7. Drawn below, on the editor's tree, once it takes the open estimate's place: drawn here it
  // would fill the loaded estimate's own table, which nothing shows.
  if (!loaded->ParseSmeta(closed, false)) {
    waitStop();
    TMsgW::Error(this, QStringLiteral("Ошибка открытия сметы"));
    return false;
  }
  LogWindowLine(QStringLiteral("---> PARSING CLOSE PART :: OK"));

  // The loaded estimate in place of the open one, on the editor's tree.
  Smeta->fOBL = nullptr;
  loaded->Table = &OL;
  loaded->fOBL = this;
  Smeta = std::move(loaded);
  // An open template library saves its choice into the estimate shown.
  if (DocTemplates)
    DocTemplates->SMETA = Smeta.get();
  if (ESmeta) {
    ESmeta->BorrowOptionsAndNetworks(*Smeta);
    ESmeta->CLR = Smeta->CLR;
  }

  Tree->setUpdatesEnabled(false);
  Smeta->Redraw();
  Tree->setCurrentIndex(TreeModel->index(0, 0));
  Tree->collapseAll();
  // What the file says was expanded is not: the state kept at closing is what is shown.
  for (const auto &o : Smeta->List) {
    o->EXPANDED = false;
    if (TWorkBase *wb = o->WBList.get()) {
      wb->EXPANDED = false;
      if (wb->CoeffList)
        wb->CoeffList->EXPANDED = false;
      if (wb->Sections)
        wb->Sections->EXPANDED = false;
    }
    for (TWorkList *works : {o->WAList.get(), o->WRList.get()})
      if (works != nullptr)
        works->EXPANDED = false;
  }
  Tree->setUpdatesEnabled(true);
  ShowCaption();

  // The collection objects and the cost-based norms at the loaded estimate's calculation date.
  DTA->GetTable_Objects(WorkSmeta->TYP, M_OBJ, Smeta->Options->DATECALC);
  if (WorkSmeta->TYP == 1)
    DTA->Loc_Objects_AppendToTree(M_OBJ);
  Smeta->SetDateCalc(Smeta->Options->DATECALC);
  DoSummary();
  FieldsShowByUSN();
  waitStop();
  TMsgW::Info(this, QStringLiteral("Смета успешно загружена"));

  // 8.
  SetModified(true);
  TreeSelectionChanged();
  return true;
}
