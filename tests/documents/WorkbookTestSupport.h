#pragma once
// What the workbook engine's tests share: fixture workbooks written by tests/documents/
// workbooks.py with Debian's python3-openpyxl, workbooks the engine wrote read back by the same
// script (independently of the office), and PDFs read with poppler's pdfinfo and pdftotext.
// Every test here needs LibreOffice, python3-openpyxl and poppler-utils, and fails without them.

#include "JsonFacade.h"
#include "UInstallSettings.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace WorkbookTest {

inline QString script() {
  return QStringLiteral(QT_TESTCASE_SOURCEDIR "/workbooks.py");
}

// Runs a program; its standard output, or a null string (with the reason in *error) when it
// could not run or failed.
inline QString run(const QString &program, const QStringList &args, QString *error = nullptr) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    if (error)
      *error = program + u' ' + args.join(u' ') + QStringLiteral(": ") + p.errorString() + u' ' +
               QString::fromUtf8(p.readAllStandardError());
    return {};
  }
  QString out = QString::fromUtf8(p.readAllStandardOutput());
  if (out.isNull())
    out = QStringLiteral(""); // ran, printed nothing: empty, not null
  return out;
}

// Writes the fixture KIND (markers, sheets, library, blocks, link URL) to path.
inline bool make(const QString &kind, const QString &path, const QStringList &extra = {}) {
  QString error;
  const QString out =
      run(QStringLiteral("/usr/bin/python3"),
          QStringList{script(), QStringLiteral("make"), kind, path} + extra, &error);
  if (out.isNull())
    qWarning("%s", qPrintable(error));
  return !out.isNull();
}

// The workbook as openpyxl reads it (see workbooks.py); null when it cannot be read.
inline TJSON dump(const QString &path) {
  QString error;
  const QString out =
      run(QStringLiteral("/usr/bin/python3"), {script(), QStringLiteral("dump"), path}, &error);
  TJSON json;
  if (out.isNull() || !Json::Parse(out, json)) {
    qWarning("%s", qPrintable(error));
    return TJSON();
  }
  return json;
}

inline const TJSON *sheet(const TJSON &book, const QString &title) {
  for (const TJSON &s : book["sheets"])
    if (QString::fromStdString(s["title"].get<std::string>()) == title)
      return &s;
  return nullptr;
}

inline QStringList titles(const TJSON &book) {
  QStringList out;
  for (const TJSON &s : book["sheets"])
    out << QString::fromStdString(s["title"].get<std::string>());
  return out;
}

inline QString text(const TJSON &v) {
  if (v.is_string())
    return QString::fromStdString(v.get<std::string>());
  return Json::ValueText(v);
}

// The page count pdfinfo gives; -1 when it cannot read the file.
inline int pdfPages(const QString &path) {
  const QString out = run(QStringLiteral("pdfinfo"), {path});
  const auto m =
      QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
          .match(out);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of the PDF's pages, one entry per page.
inline QStringList pdfText(const QString &path) {
  const QString out =
      run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  QStringList pages = out.split(QChar(u'\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
    pages.removeLast();
  return pages;
}

// The settings the tests run the office with: Debian's LibreOffice, a short timeout.
inline TOfficeSettings settings(int timeoutSeconds = 60, int restartJobs = 200) {
  TOfficeSettings s;
  s.TimeoutSeconds = timeoutSeconds;
  s.RestartJobs = restartJobs;
  return s;
}

} // namespace WorkbookTest
