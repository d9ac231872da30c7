#pragma once
// TPExcel: one template of the library edited in an office of its own. The editor starts a
// visible LibreOffice process (headless where there is no display) for itself alone (its own
// profile, so the process is ours and ends with the editor; the user's office is never touched),
// opens the template's working copy in it marked with the author "TESVAR", and when the user closes
// that workbook it saves it, saves a copy beside it and asks whether to write the copy back into
// the template.
//
// The office tells of the close on one of its own threads: the saves run there, while the
// office waits (so the office finds the workbook saved and asks the user nothing of its own),
// and the question, the write-back and the release run afterwards on the interface thread.
// When the office ends without closing the workbook (it crashed, or was killed), the editor
// lets itself go without writing anything back.

#include "UInstallSettings.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class TOfficeEngine;
class TTemplateEditorHost;

class TPExcel : public QObject {
public:
  // The author that marks the workbooks the system opened for editing.
  static QString Author(); // "TESVAR"
  // The installation's office settings (the options object's, the defaults without one).
  static TOfficeSettings InstalledOffice();

  // Starts the office and opens FileName in it. An EOfficeError reaches the caller when the
  // office cannot be started or the file is not a workbook it can open; nothing is left running.
  TPExcel(int AID, QString ATemplateName, QString AFileName, TTemplateEditorHost *AParent,
          const TOfficeSettings &Office = InstalledOffice());
  // Ends the office without writing anything back (the library closing under an open editor
  // is refused there; this is the last resort).
  ~TPExcel() override;
  TPExcel(const TPExcel &) = delete;
  TPExcel &operator=(const TPExcel &) = delete;

  const int ID;
  const QString TEMPLATENAME;
  const QString FILENAME;
  TTemplateEditorHost *const PARENT;

  // The editor's office, for looking at what runs in it.
  TOfficeEngine &Office() const { return *m_office; }
  // The workbook's close has been taken: the user closed it (its question is being or has been
  // handled), or its office ended.
  bool Closed() const;

  // The part of the workbook's close that runs on the interface thread (questions through the
  // prompt entry point): the copy's file name, and the saves' failures (empty when both were
  // saved).
  void OnWorkbookBeforeClose(const QString &CopyName, const QString &SaveFailure);

  struct TShared; // what the office's listener and the editor share

private:
  void watchOffice();

  std::unique_ptr<TOfficeEngine> m_office;
  std::shared_ptr<TShared> m_shared;
  QTimer m_watch;
};
