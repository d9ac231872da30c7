#pragma once
// What a template's editor in the office needs of the library window that opened it: the
// folder of its copies, the list of files removed when the library closes, the write-back
// into the template, and being let go once its workbook has closed.
#include <QString>

class TPExcel;

class TTemplateEditorHost {
public:
  virtual ~TTemplateEditorHost() = default;
  virtual QString EditorPath() const = 0;
  virtual void AddTempFile(const QString &fileName) = 0;
  virtual bool SetBlob(const QString &fileName, int id) = 0;
  virtual void ReleaseEditor(TPExcel *editor) = 0;
};
