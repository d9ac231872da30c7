#pragma once
// The document viewer ("Просмотр документа"): a produced document's PDF pages, one tab per page
// of its page list ([{"NAME": tab caption, "FILENAME": the page's PDF file}, ...]), shown at the
// page width. A page's file is loaded once, when its tab is first chosen; printing renders the
// shown page's sheets at the printer's resolution; the shown page or the document's workbook is
// saved under a name the user chooses (the dialogs start in the program's folder), replacing a
// file of that name. Closing the window deletes the listed page files; the workbook file is the
// caller's.
//
// The print and save dialogs are prompts of the one entry point (RunModal): a scripted answer to
// the print prompt names a PDF file to print into, one to a save prompt the file to save to.

#include "JsonFacade.h"
#include "UBase_Form.h"

#include <QList>
#include <QPointer>
#include <QString>

class QPdfDocument;
class QPdfView;
class QPrinter;
class QPushButton;
class QTabBar;

class TPDFView : public TBase_Form {
  Q_OBJECT
public:
  explicit TPDFView(QWidget *AOwner = nullptr);
  ~TPDFView() override;

  // The page list as text, set by the caller before the window shows.
  QString Sample;
  // The parsed page list (an array once Parse accepted it).
  TJSON JSample;
  // The tab whose page the viewer shows.
  int CurrentTab = 0;
  // The document's saved workbook, offered by "Сохранить в формате XLS".
  QString XLS_TEMP_FILE;

  // The viewer's zoom at the page width; the caller calls it before showing.
  void FitToWidth();
  // Replaces the tabs by one per element of the page list and shows the first page; a text that
  // is not a JSON array leaves the window as it was. Always false (callers ignore it).
  bool Parse(const QString &ASample);
  // Shows the page of element AIndex, its file loaded the first time only.
  void LoadPDF(int AIndex);
  // The document a tab's page was loaded into; null while the tab was never chosen.
  QPdfDocument *PageDocument(int AIndex) const;

  // The buttons' work, callable without the buttons.
  void PrintDocument();
  void SavePDF();
  void SaveXLS();
  // The shown page's sheets onto the printer, each rendered at the printer's resolution and
  // fitted to its page; nothing shown prints one empty page.
  void PrintTo(QPrinter &APrinter);
  // Copies ASource over ATarget (a file there is replaced whole or left as it was); says where
  // it was saved, or logs the failure and says the document was not saved.
  bool CopyDocument(const QString &ASource, const QString &ATarget);

  QTabBar *TabList = nullptr;
  QPdfView *PDFViewer = nullptr;
  QPushButton *btnSavePDF = nullptr;
  QPushButton *btnPrint = nullptr;
  QPushButton *btnClose = nullptr;
  QPushButton *btnSaveXLS = nullptr;

public slots:
  void done(int r) override;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void TabListClick(int AIndex);
  // The save dialog's answer: the chosen file, empty when cancelled.
  QString AskSaveFile(const QString &ACaption, const QString &AFilter, const QString &ASuffix,
                      const QString &ABaseName);
  QString PageFile(int AIndex) const;
  // Deletes the listed page files once the pages are let go.
  void ClosePages();

  QList<QPdfDocument *> FPages;
  bool FShown = false;
  bool FClosed = false;
};

// The program's one document viewer while a document is shown, null otherwise.
extern QPointer<TPDFView> PDFView;
