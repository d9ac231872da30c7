// labels: db net gui office
// The document templates our web API server hands out, as the documents meet them: the
// administration module's template update stores them in the local table `templates` (hidden
// templates with DOC_ID NULL, the kinds' default user templates with DOC_ID 0 under their hidden
// row); each stored workbook opens in the workbook engine with every sheet, block and structure
// its document names, the blocks and structures within the rows the markers are sought in;
// openpyxl reads the same files (output sheets with print titles and fit to width); and a
// contract estimate's hidden and user templates combine into one workbook whose output sheets
// keep their print titles.

#include "DemoTemplatesSupport.h"
#include "FlexXLS.h"
#include "UCiphers.h"
#include "UDocStruct.h"
#include "UOfficeEngine.h"
#include "UTags.h"
#include "WorkbookTestSupport.h"

#include <QCryptographicHash>
#include <QMap>
#include <QTemporaryDir>

#include <memory>

namespace {

struct TStored {
  QVariant docId, parentId;
  int id = 0, type = 0, grp = 0;
  QString name, crc, tags;
  QByteArray blob;
};

// The body blocks each hidden template's sheet "TEMPLATE" must hold for its document.
QStringList estimateBlocks() {
  return {QStringLiteral("OBJ_NAME"),
          QStringLiteral("NZT_SMR"),
          QStringLiteral("NZT_NET_NAME"),
          QStringLiteral("NZT_SMR_LESS"),
          QStringLiteral("NZT_SMR_BETWEEN"),
          QStringLiteral("NZT_SMR_MORE"),
          QStringLiteral("NZT_NET_LESS"),
          QStringLiteral("NZT_NET_BETWEEN"),
          QStringLiteral("NZT_NET_MORE"),
          QStringLiteral("NZT_LESS"),
          QStringLiteral("NZT_BETWEEN"),
          QStringLiteral("NZT_MORE"),
          QStringLiteral("NZT_COUNT"),
          QStringLiteral("COEFF"),
          QStringLiteral("COEFF_TOTAL"),
          QStringLiteral("WORK_TITLE"),
          QStringLiteral("WORK"),
          QStringLiteral("WORK-2"),
          QStringLiteral("IND_TITLE"),
          QStringLiteral("IND_PERIOD")};
}
QStringList contractBlocks() {
  QStringList out = estimateBlocks();
  for (const char *name :
       {"BASEWORK_TOTAL", "WORK_RESULT", "WORK_ADD_TOTAL", "WORK_REL_TOTAL", "SMETA_TOTAL"})
    out << QString::fromLatin1(name) << QString::fromLatin1(name) + QStringLiteral("_USN");
  return out;
}
QStringList summaryBlocks() {
  QStringList out = estimateBlocks();
  out << QStringLiteral("CREATE") << QStringLiteral("SMETA_TTL") << QStringLiteral("SMETA_TTLIND");
  for (const char *name : {"BASEWORK_TOTAL", "WORK_RESULT", "WORK_ADD_TOTAL", "WORK_REL_TOTAL"})
    out << QString::fromLatin1(name) << QString::fromLatin1(name) + QStringLiteral("_NOINDEX");
  return out;
}
QStringList exportBlocks() {
  return {QStringLiteral("OBJ-HEADER"),     QStringLiteral("OBJ-TITLE"),
          QStringLiteral("OBJ-BASE"),       QStringLiteral("OBJ-NOBASE"),
          QStringLiteral("ADDWORK-HEADER"), QStringLiteral("RELWORK-HEADER"),
          QStringLiteral("TITLE1"),         QStringLiteral("TITLE2"),
          QStringLiteral("WORK1"),          QStringLiteral("WORK2")};
}

const QStringList kUserSheets{QStringLiteral("ОСН"), QStringLiteral("ДОП"), QStringLiteral("СОП")};

} // namespace

class tst_DemoTemplates : public QObject, DemoTemplates::TFixture {
  Q_OBJECT

  QTemporaryDir m_dir;
  std::unique_ptr<TOfficeEngine> m_engine;
  QMap<int, TStored> m_rows; // by the server's template id, matched through the stored blob

  // The stored template as a file of the test's folder.
  QString fileOf(int id) {
    const QString path = m_dir.filePath(QStringLiteral("template-%1.xlsx").arg(id));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(m_rows.value(id).blob) != m_rows.value(id).blob.size())
      return QString();
    return path;
  }
  std::unique_ptr<TMyExcelFile> open(int id, int last, int tag) {
    const QString path = fileOf(id);
    if (path.isEmpty())
      return {};
    auto x = std::make_unique<TMyExcelFile>(*m_engine);
    x->Init(path);
    x->InitColumns(1, last, tag);
    return x;
  }

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    StartWithTemplates(QStringLiteral("doctpl_admin"));
    if (QTest::currentTestFailed())
      return;
    QSqlQuery q(admin());
    QVERIFY(q.exec(QStringLiteral("SELECT ID, PARENT_ID, DOC_ID, TYPE, GRP, NAME, CRC, TAGS, "
                                  "`BLOB` FROM tesvar_local.templates ORDER BY ID")));
    QMap<QByteArray, int> byBytes;
    for (auto it = DemoTemplates::Files().cbegin(); it != DemoTemplates::Files().cend(); ++it) {
      const QByteArray bytes = DemoTemplates::Served(it.key());
      QVERIFY2(!bytes.isEmpty(), qPrintable(it.value()));
      byBytes.insert(bytes, it.key());
    }
    while (q.next()) {
      TStored r;
      r.id = q.value(0).toInt();
      r.parentId = q.value(1);
      r.docId = q.value(2);
      r.type = q.value(3).toInt();
      r.grp = q.value(4).toInt();
      r.name = q.value(5).toString();
      r.crc = q.value(6).toString();
      r.tags = q.value(7).toString();
      r.blob = q.value(8).toByteArray();
      QVERIFY2(byBytes.contains(r.blob),
               qPrintable(QStringLiteral("row %1 holds no served template").arg(r.id)));
      m_rows.insert(byBytes.value(r.blob), r);
    }
    QCOMPARE(m_rows.size(), 5);
    m_engine = std::make_unique<TOfficeEngine>(WorkbookTest::settings(), [](const QString &line) {
      qWarning("office: %s", qPrintable(line));
    });
  }
  void cleanupTestCase() {
    m_engine.reset();
    StopAll();
  }

  // Each template's row as the documents look for it: the hidden one of its kind by TYPE and
  // GRP with DOC_ID NULL, the default user template with DOC_ID 0 under the hidden row of its
  // TYPE; the file is the served one, its MD5 the row's CRC.
  void storedRows_data() {
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("grp");
    QTest::addColumn<int>("parent"); // the server id of the hidden row, 0 for a hidden one
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tags"); // the user template's tags, with its table tag
    // How the server publishes the list: in clear, or enciphered under the organisation's key.
    QTest::addColumn<bool>("plain");
    QTest::newRow("contract estimate, hidden")
        << 101 << 1 << 1 << 0 << "Смета договорная" << false << false;
    QTest::newRow("summary estimate, hidden")
        << 102 << 3 << 1 << 0 << "Смета для включения в ССР" << false << false;
    QTest::newRow("contract estimate, default")
        << 103 << 1 << 1 << 101 << "Смета договорная" << true << false;
    QTest::newRow("summary estimate, default")
        << 104 << 3 << 1 << 102 << "Смета для включения в ССР" << true << true;
    QTest::newRow("export, hidden")
        << 105 << 8 << 10 << 0 << "Экспорт сметы в Excel" << false << false;
  }
  void storedRows() {
    QFETCH(int, server);
    QFETCH(int, type);
    QFETCH(int, grp);
    QFETCH(int, parent);
    QFETCH(QString, name);
    QFETCH(bool, tags);
    QFETCH(bool, plain);
    QVERIFY(m_rows.contains(server));
    const TStored r = m_rows.value(server);
    QCOMPARE(r.type, type);
    QCOMPARE(r.grp, grp);
    QCOMPARE(r.name, name);
    if (parent == 0) {
      QVERIFY(r.docId.isNull());
      QVERIFY(r.parentId.isNull());
    } else {
      QCOMPARE(r.docId.toInt(), 0);
      QCOMPARE(r.parentId.toInt(), m_rows.value(parent).id);
    }
    QCOMPARE(r.crc.toUpper(),
             QString::fromLatin1(
                 QCryptographicHash::hash(r.blob, QCryptographicHash::Md5).toHex().toUpper()));
    QVERIFY(r.blob.startsWith("PK\x03\x04"));
    QCOMPARE(r.tags.startsWith(u'['), plain);
    const QString text = plain ? r.tags : RC4DecryptText(r.tags, options->Act_Identity->KEY_IDENT);
    if (tags) {
      TTagList list;
      QVERIFY(list.Parse(text, true));
      QStringList names;
      for (const auto &item : list.Items)
        names << item->TAGNAME + u':' + QString::number(int(item->ITEMTYPE));
      QCOMPARE(names,
               (QStringList{QStringLiteral(":0"), QStringLiteral("#U_УТВ_ДОЛЖН:1"),
                            QStringLiteral("#U_СОСТАВИЛ:1"), QStringLiteral("$TAB-ПОДПИСИ:2"),
                            QStringLiteral("$COL-ДОЛЖНОСТЬ:3"), QStringLiteral("$COL-ФИО:3")}));
    } else {
      QCOMPARE(text, QStringLiteral("[]"));
    }
  }

  // The hidden templates in the engine: their sheets, and every body block of the sheet
  // "TEMPLATE" found with at least one row, above the last row the markers are sought in.
  void hiddenBlocks_data() {
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<QStringList>("blocks");
    const QStringList estimateSheets{QStringLiteral("TEMPLATE"), QStringLiteral("BASE"),
                                     QStringLiteral("ADD"), QStringLiteral("REL"),
                                     QStringLiteral("INDEX")};
    QTest::newRow("contract estimate") << 101 << 60 << 62 << estimateSheets << contractBlocks();
    QTest::newRow("summary estimate") << 102 << 60 << 62 << estimateSheets << summaryBlocks();
    QTest::newRow("export") << 105 << 92 << 94
                            << QStringList{QStringLiteral("MAIN"), QStringLiteral("TEMPLATE")}
                            << exportBlocks();
  }
  void hiddenBlocks() {
    QFETCH(int, server);
    QFETCH(int, last);
    QFETCH(int, tag);
    QFETCH(QStringList, sheets);
    QFETCH(QStringList, blocks);
    auto x = open(server, last, tag);
    QVERIFY(x);
    QCOMPARE(x->SheetNames(), sheets);
    const int page = x->GetIndexPageName(QStringLiteral("TEMPLATE"));
    QVERIFY(page > 0);
    for (const QString &block : blocks) {
      int start = 0, end = 0;
      QVERIFY2(x->SearchRow(block, page, start, end), qPrintable(block));
      QVERIFY2(start <= end && end < TMyExcelFile::MarkerRows, qPrintable(block));
    }
    // The output sheets carry nothing before the documents print on them.
    for (const QString &sheet : sheets) {
      if (sheet == QLatin1String("TEMPLATE"))
        continue;
      const QList<QStringList> cells = x->GetTexts(x->GetIndexPageName(sheet), 1, 1, 20, tag + 2);
      for (const QStringList &row : cells)
        QVERIFY2(row.join(QString()).isEmpty(), qPrintable(sheet));
    }
  }

  // The default user templates: the sheets "ОСН", "ДОП" and "СОП", each with the structures
  // HEADER and FOOTER whose named blocks stand on the same sheet; the base works' footer ends
  // with a table block repeated per row of the signatures table.
  void userStructures_data() {
    QTest::addColumn<int>("server");
    QTest::newRow("contract estimate") << 103;
    QTest::newRow("summary estimate") << 104;
  }
  void userStructures() {
    QFETCH(int, server);
    auto x = open(server, 60, 62);
    QVERIFY(x);
    QCOMPARE(x->SheetNames(), kUserSheets);
    for (const QString &sheet : kUserSheets) {
      const int page = x->GetIndexPageName(sheet);
      QVERIFY(page > 0);
      QStringList expectedFooter{sheet + QStringLiteral("_ПОДВАЛ")};
      if (sheet == QStringLiteral("ОСН"))
        expectedFooter << QStringLiteral("$ОСН_ПОДПИСЬ");
      const QList<QPair<QString, QStringList>> structures{
          {QStringLiteral("HEADER"),
           {sheet + QStringLiteral("_ШАПКА"), sheet + QStringLiteral("_ГРАФЫ")}},
          {QStringLiteral("FOOTER"), expectedFooter}};
      for (const auto &[name, expected] : structures) {
        TDocStruct s;
        QVERIFY2(x->GetStructure(&s, name, page), qPrintable(sheet + u' ' + name));
        QStringList got;
        for (const auto &b : s.Blocks) {
          got << b->BlockName;
          QVERIFY(!b->Caption.isEmpty());
          // Only a table block names a table tag: a column of the signatures table.
          QCOMPARE(b->TagKey,
                   b->BlockName.startsWith(u'$') ? QStringLiteral("$COL-ДОЛЖНОСТЬ") : QString());
          int start = 0, end = 0;
          QVERIFY2(x->SearchRow(b->BlockName, page, start, end), qPrintable(b->BlockName));
          QVERIFY(end < TMyExcelFile::MarkerRows);
        }
        QCOMPARE(got, expected);
      }
    }
  }

  // The same files through openpyxl: the output sheets print their column captions on every
  // page and fit the page width; every template sheet keeps its markers within the rows the
  // engine reads.
  void readByOpenpyxl_data() {
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("titles"); // sheet=rows, ...
    QTest::addColumn<QStringList>("sheets");
    const QString estimate = QStringLiteral("BASE=$9:$10,ADD=$9:$10,REL=$9:$10,INDEX=$2:$2");
    QTest::newRow("contract estimate, hidden")
        << 101 << estimate << QStringList{"TEMPLATE", "BASE", "ADD", "REL", "INDEX"};
    QTest::newRow("summary estimate, hidden")
        << 102 << estimate << QStringList{"TEMPLATE", "BASE", "ADD", "REL", "INDEX"};
    QTest::newRow("contract estimate, default") << 103 << QString() << kUserSheets;
    QTest::newRow("summary estimate, default") << 104 << QString() << kUserSheets;
    QTest::newRow("export") << 105 << QStringLiteral("MAIN=$2:$2")
                            << QStringList{"MAIN", "TEMPLATE"};
  }
  void readByOpenpyxl() {
    QFETCH(int, server);
    QFETCH(QString, titles);
    QFETCH(QStringList, sheets);
    const QString path = fileOf(server);
    QVERIFY(!path.isEmpty());
    const TJSON book = WorkbookTest::dump(path);
    QVERIFY(book.is_object());
    QCOMPARE(WorkbookTest::titles(book), sheets);
    QMap<QString, QString> printTitles;
    for (const QString &pair : titles.split(u',', Qt::SkipEmptyParts))
      printTitles.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    for (const QString &name : sheets) {
      const TJSON *s = WorkbookTest::sheet(book, name);
      QVERIFY(s);
      QCOMPARE(WorkbookTest::text((*s)["fit_to_width"]), QStringLiteral("1"));
      QCOMPARE(WorkbookTest::text((*s)["print_titles"]), printTitles.value(name));
      int lastRow = 0;
      for (const auto &[cell, value] : (*s)["cells"].items()) {
        Q_UNUSED(value);
        const QString ref = QString::fromStdString(cell);
        lastRow =
            qMax(lastRow, ref.mid(ref.indexOf(QRegularExpression(QStringLiteral("\\d")))).toInt());
      }
      QVERIFY2(lastRow < TMyExcelFile::MarkerRows, qPrintable(name));
    }
  }

  // The contract estimate's start: the hidden template's sheets copied into the user template
  // one by one as its first sheet, saved, read back: the sheets in the documents' order and the
  // output sheets with their print titles.
  void contractTemplatesCombine() {
    auto hidden = open(101, 60, 62);
    auto user = open(103, 60, 62);
    QVERIFY(hidden && user);
    for (const char *name : {"INDEX", "REL", "ADD", "BASE", "TEMPLATE"})
      QVERIFY2(user->CopyPage(*hidden, QString::fromLatin1(name)), name);
    QCOMPARE(user->SheetNames(),
             (QStringList{"TEMPLATE", "BASE", "ADD", "REL", "INDEX", "ОСН", "ДОП", "СОП"}));
    const QString combined = m_dir.filePath(QStringLiteral("combined.xlsx"));
    user->SaveAs(combined);
    const TJSON book = WorkbookTest::dump(combined);
    QVERIFY(book.is_object());
    for (const char *name : {"BASE", "ADD", "REL"}) {
      const TJSON *s = WorkbookTest::sheet(book, QString::fromLatin1(name));
      QVERIFY(s);
      QCOMPARE(WorkbookTest::text((*s)["print_titles"]), QStringLiteral("$9:$10"));
    }
  }
};

TESVAR_TEST_MAIN(tst_DemoTemplates)
#include "tst_DemoTemplates.moc"
