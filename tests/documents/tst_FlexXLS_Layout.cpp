// labels: office
// The layout the office computes for a printed document: rows fitted to their wrapped text
// (plain and merged cells, three font families) and blocks kept together on a printed page,
// checked in the heights read back and in the PDF's pages.

#include "FlexXLS.h"
#include "UOfficeEngine.h"
#include "WorkbookTestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace WorkbookTest;

namespace {
constexpr int kLayoutLast = 8;
constexpr int kLayoutTag = 10;
// The blocks fixture (workbooks.py): block Bn has n rows, each with a wrapped text cell in
// column A, a wrapped merged range B:D and a label in column E; the fonts of the rows cycle
// through Liberation Sans, Liberation Serif and DejaVu Sans.
QString lines(int row, int count) {
  QStringList out;
  for (int k = 1; k <= count; ++k)
    out << QStringLiteral("r%1w%2").arg(row).arg(k);
  return out.join(u'\n');
}
} // namespace

class tst_FlexXLS_Layout : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  std::unique_ptr<TOfficeEngine> m_engine;
  QString m_blocks;

  std::unique_ptr<TMyExcelFile> open(TOfficeEngine *engine = nullptr) {
    auto x = std::make_unique<TMyExcelFile>(engine ? *engine : *m_engine);
    x->Init(m_blocks);
    x->InitColumns(1, kLayoutLast, kLayoutTag);
    return x;
  }

  // Prints `count` blocks, block k of (k % 12) + 1 rows, each labelled "kKrI" in column E and
  // kept together; exports the output sheet. Returns the PDF's file name.
  QString printBlocks(int count, const QString &name, TOfficeEngine *engine = nullptr) {
    auto x = open(engine);
    const int out = x->GetIndexPageName(QStringLiteral("OUT"));
    int row = 2;
    for (int k = 0; k < count; ++k) {
      const QString block = QStringLiteral("B%1").arg(k % 12 + 1);
      int s = 0, e = 0;
      if (!x->SearchRow(block, 1, s, e))
        return {};
      x->CopyBlock(1, out, 1, s, kLayoutLast, e, row);
      QList<TMyExcelFile::TCellText> cells;
      for (int i = 0; i <= e - s; ++i) {
        cells.append({row + i, 1, QStringLiteral("текст"), false});
        cells.append({row + i, 2, QStringLiteral("объединённые ячейки"), false});
        cells.append({row + i, 5, QStringLiteral("k%1r%2").arg(k).arg(i), false});
      }
      x->SetTexts(out, cells);
      x->KeepTogether(out, row, row + e - s);
      row += e - s + 1;
    }
    x->ActivatePage(out);
    const QString pdf = m_dir.filePath(name);
    return x->SaveAsPDF(pdf) ? pdf : QString();
  }

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_blocks = m_dir.filePath(QStringLiteral("blocks.xlsx"));
    QVERIFY(make(QStringLiteral("blocks"), m_blocks));
    m_engine = std::make_unique<TOfficeEngine>(settings());
  }
  void cleanupTestCase() { m_engine.reset(); }

  // 1 to 20 wrapped lines in each of three rows (three font families), in a plain cell or in a
  // range merged over three columns: every row grows to its lines and not a line more, and
  // every word is printed.
  void autofit_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("merged");
    for (int count : {1, 2, 5, 20})
      for (bool merged : {false, true})
        QTest::addRow("%d lines, %s", count, merged ? "merged" : "plain") << count << merged;
  }
  void autofit() {
    QFETCH(int, count);
    QFETCH(bool, merged);
    auto x = open();
    const int out = x->GetIndexPageName(QStringLiteral("OUT"));
    int s = 0, e = 0;
    QVERIFY(x->SearchRow(QStringLiteral("B3"), 1, s, e));
    x->CopyBlock(1, out, 1, s, kLayoutLast, e, 2);
    const int col = merged ? 2 : 1;
    auto fill = [&](int n) {
      QList<TMyExcelFile::TCellText> cells;
      for (int r = 2; r <= 4; ++r) {
        cells.append({r, 1, QString(), false});
        cells.append({r, 2, QString(), false});
        cells.append({r, col, lines(r, n), false});
      }
      x->SetTexts(out, cells);
      x->AutofitRows(out, 2, 4, 1, kLayoutLast);
    };
    // A row of n lines must be within half a line of the height its first lines take plus the
    // further lines.
    int one[5] = {}, line[5] = {};
    fill(1);
    for (int r = 2; r <= 4; ++r)
      one[r] = x->GetHeight(out, r);
    int two[5] = {};
    fill(2);
    for (int r = 2; r <= 4; ++r)
      two[r] = x->GetHeight(out, r);
    // One line is as high as the default type of the empty cells beside it: the line's own
    // height is that of the third line.
    fill(3);
    for (int r = 2; r <= 4; ++r)
      line[r] = x->GetHeight(out, r) - two[r];
    fill(count);
    for (int r = 2; r <= 4; ++r) {
      const int h = x->GetHeight(out, r);
      const int expected = count == 1 ? one[r] : two[r] + (count - 2) * line[r];
      const QByteArray why = QStringLiteral("row %1: %2 twentieths for %3 lines, %4 for one, "
                                            "%5 a line")
                                 .arg(r)
                                 .arg(h)
                                 .arg(count)
                                 .arg(one[r])
                                 .arg(line[r])
                                 .toUtf8();
      QVERIFY2(line[r] > 150 && line[r] < 300, why.constData()); // 9 and 10 pt type
      QVERIFY2(qAbs(h - expected) < line[r] / 2, why.constData());
    }
    x->ActivatePage(out);
    const QString pdf = m_dir.filePath(QStringLiteral("autofit.pdf"));
    QVERIFY(x->SaveAsPDF(pdf));
    const QString printed = pdfText(pdf).join(u'\n');
    for (int r = 2; r <= 4; ++r)
      for (int k = 1; k <= count; ++k) {
        const QString word = QStringLiteral("r%1w%2").arg(r).arg(k);
        QVERIFY2(printed.contains(word), qPrintable(word + QStringLiteral(" not printed")));
      }
  }

  // A range merged over several rows, which the office's own fit leaves out: made by MergeCells
  // over a block's rows (over the block's own row merges too) or copied with a template block,
  // several in one autofit. When its text needs more than its rows give, the rows together get
  // the height the same text needs in a one-row cell of the same format, the shortfall spread
  // evenly; when the rows suffice they keep their own heights. Read back from the XLSX.
  void mergedRows_data() {
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("col1");
    QTest::addColumn<int>("col2");
    QTest::addColumn<bool>("mergeHere");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("copies");
    QTest::newRow("a column over 3 rows, 8 lines") << "B3" << 1 << 1 << true << 8 << 1;
    QTest::newRow("over the rows' own merges") << "B3" << 2 << 4 << true << 8 << 1;
    QTest::newRow("rows suffice, 2 lines") << "B3" << 1 << 1 << true << 2 << 1;
    QTest::newRow("12 rows, 20 lines") << "B12" << 1 << 1 << true << 20 << 1;
    QTest::newRow("template merge, a column, 3 copies") << "V3" << 1 << 1 << false << 5 << 3;
    QTest::newRow("template merge, 3 columns, 3 copies") << "V3" << 2 << 4 << false << 5 << 3;
  }
  void mergedRows() {
    QFETCH(QString, block);
    QFETCH(int, col1);
    QFETCH(int, col2);
    QFETCH(bool, mergeHere);
    QFETCH(int, count);
    QFETCH(int, copies);
    auto x = open();
    const int out = x->GetIndexPageName(QStringLiteral("OUT"));
    int s = 0, e = 0;
    QVERIFY(x->SearchRow(block, 1, s, e));
    const int k = e - s + 1;
    int bs = 0, be = 0;
    QVERIFY(x->SearchRow(QStringLiteral("B1"), 1, bs, be));
    const int refRow = 2 + copies * k + 5;
    QList<TMyExcelFile::TCellText> blank;
    for (int i = 0; i < copies; ++i) {
      const int top = 2 + i * k;
      x->CopyBlock(1, out, 1, s, kLayoutLast, e, top);
      // The reference: the same text in a one-row cell of the same format.
      x->CopyBlock(1, out, 1, bs, kLayoutLast, be, refRow + i);
      for (int r = top; r < top + k; ++r)
        blank << TMyExcelFile::TCellText{r, 1, QString(), false}
              << TMyExcelFile::TCellText{r, 2, QString(), false};
      blank << TMyExcelFile::TCellText{refRow + i, 1, QString(), false}
            << TMyExcelFile::TCellText{refRow + i, 2, QString(), false};
    }
    x->SetTexts(out, blank);
    const int last = 1 + copies * k;
    x->AutofitRows(out, 2, last, 1, kLayoutLast);
    QList<int> own;
    for (int r = 2; r <= last; ++r)
      own << x->GetHeight(out, r);
    QList<TMyExcelFile::TCellText> cells;
    for (int i = 0; i < copies; ++i) {
      const int top = 2 + i * k;
      if (mergeHere)
        x->MergeCells(out, col1, top, col2, top + k - 1);
      const QString text = lines(top, count + 3 * i);
      cells << TMyExcelFile::TCellText{top, col1, text, false}
            << TMyExcelFile::TCellText{refRow + i, col1, text, false};
    }
    x->SetTexts(out, cells);
    x->AutofitRows(out, refRow, refRow + copies - 1, 1, kLayoutLast);
    x->AutofitRows(out, 2, last, 1, kLayoutLast);
    const QString xlsx = m_dir.filePath(QStringLiteral("merged-rows.xlsx"));
    x->SaveAs(xlsx);
    x->ActivatePage(out);
    const QString pdf = m_dir.filePath(QStringLiteral("merged-rows.pdf"));
    QVERIFY(x->SaveAsPDF(pdf));

    const TJSON book = dump(xlsx);
    const TJSON *sheet = WorkbookTest::sheet(book, QStringLiteral("OUT"));
    QVERIFY(sheet);
    const QString merges = Json::Dump((*sheet)["merges"]);
    auto height = [&](int row) {
      const TJSON &h = (*sheet)["heights"][QString::number(row).toStdString()];
      return h.is_number() ? int(std::lround(h.get<double>() * 20)) : -1;
    };
    for (int i = 0; i < copies; ++i) {
      const int top = 2 + i * k;
      const QString range = QStringLiteral("%1%2:%3%4")
                                .arg(QChar(u'A' + col1 - 1))
                                .arg(top)
                                .arg(QChar(u'A' + col2 - 1))
                                .arg(top + k - 1);
      QVERIFY2(merges.contains(range), qPrintable(range + QStringLiteral(" not in ") + merges));
      const int need = height(refRow + i);
      int ownSum = 0, sum = 0;
      QList<int> growth;
      QStringList growthText;
      for (int r = top; r < top + k; ++r) {
        const int h = height(r);
        QVERIFY2(h > 0, qPrintable(QStringLiteral("row %1 has no height").arg(r)));
        ownSum += own[r - 2];
        sum += h;
        growth << h - own[r - 2];
        growthText << QString::number(growth.last());
      }
      const QByteArray why = QStringLiteral("copy %1: rows %2 twentieths (their own %3), the "
                                            "text needs %4; growth per row %5")
                                 .arg(i)
                                 .arg(sum)
                                 .arg(ownSum)
                                 .arg(need)
                                 .arg(growthText.join(u' '))
                                 .toUtf8();
      QVERIFY2(need > 150, why.constData());
      if (need > ownSum) {
        // Twentieths and the office's hundredths of a millimetre round a little per row.
        QVERIFY2(qAbs(sum - need) <= 3 * k, why.constData());
        const auto [lo, hi] = std::minmax_element(growth.cbegin(), growth.cend());
        QVERIFY2(*hi - *lo <= 3, why.constData());
      } else {
        for (int g : growth)
          QVERIFY2(qAbs(g) <= 1, why.constData());
      }
    }
    const QString printed = pdfText(pdf).join(u'\n');
    for (int i = 0; i < copies; ++i)
      for (int w = 1; w <= count + 3 * i; ++w) {
        const QString word = QStringLiteral("r%1w%2").arg(2 + i * k).arg(w);
        QVERIFY2(printed.contains(word), qPrintable(word + QStringLiteral(" not printed")));
      }
  }

  // Fits wait until the layout is read and are then made together. Twelve rows of 1 to 5
  // lines (three font families), each fitted alone: their heights are those each row gets when
  // read right after its own fit, whether the text came before or after the fit, and a height
  // set after a fit stays.
  void fitsTogether_data() {
    QTest::addColumn<bool>("textAfterFit");
    QTest::addColumn<bool>("heightAfterFit");
    QTest::newRow("text, then the fits") << false << false;
    QTest::newRow("the fits, then the text") << true << false;
    QTest::newRow("fits, then heights of every other row") << false << true;
  }
  void fitsTogether() {
    QFETCH(bool, textAfterFit);
    QFETCH(bool, heightAfterFit);
    constexpr int first = 2, count = 12;
    auto prepare = [&](TMyExcelFile &x, int out) {
      int s = 0, e = 0;
      QVERIFY(x.SearchRow(QStringLiteral("B12"), 1, s, e));
      x.CopyBlock(1, out, 1, s, kLayoutLast, e, first);
    };
    auto text = [&](TMyExcelFile &x, int out, int row) {
      x.SetTexts(out, {{row, 1, lines(row, row % 5 + 1), false}, {row, 2, QString(), false}});
    };
    // The reference: each row read right after its own fit.
    QList<int> alone;
    {
      auto x = open();
      const int out = x->GetIndexPageName(QStringLiteral("OUT"));
      prepare(*x, out);
      for (int r = first; r < first + count; ++r) {
        text(*x, out, r);
        x->AutofitRows(out, r, r, 1, kLayoutLast);
        alone << x->GetHeight(out, r);
      }
    }
    auto x = open();
    const int out = x->GetIndexPageName(QStringLiteral("OUT"));
    prepare(*x, out);
    for (int r = first; r < first + count; ++r) {
      if (!textAfterFit)
        text(*x, out, r);
      x->AutofitRows(out, r, r, 1, kLayoutLast);
      if (heightAfterFit && r % 2 == 0)
        x->SetRowHeight(out, r, 30);
    }
    if (textAfterFit)
      for (int r = first; r < first + count; ++r)
        text(*x, out, r);
    for (int r = first; r < first + count; ++r) {
      const int expected = heightAfterFit && r % 2 == 0 ? 600 : alone[r - first];
      if (r % 5 + 1 >= 3)
        QVERIFY2(alone[r - first] > 500, qPrintable(QStringLiteral("row %1 not fitted").arg(r)));
      QCOMPARE(x->GetHeight(out, r), expected);
    }
  }

  // 300 blocks of 1 to 12 rows under a title row, fit to width: no block is split by a page
  // break (every page above a moved block is well over 20 % full), and the page count is the
  // same for the same document printed again.
  void blocksKeptTogether() {
    const QString first = printBlocks(300, QStringLiteral("blocks-1.pdf"));
    QVERIFY(!first.isEmpty());
    const QStringList pages = pdfText(first);
    QVERIFY2(pages.size() > 5, qPrintable(QString::number(pages.size())));
    QCOMPARE(pdfPages(first), int(pages.size()));
    QHash<int, QSet<int>> pagesOfBlock;
    const QRegularExpression label(QStringLiteral("k(\\d+)r\\d+"));
    for (int p = 0; p < pages.size(); ++p) {
      QVERIFY2(
          pages[p].contains(QStringLiteral("Заголовок документа")),
          qPrintable(QStringLiteral("page %1 has no title row: ").arg(p + 1) + pages[p].left(300)));
      for (auto it = label.globalMatch(pages[p]); it.hasNext();)
        pagesOfBlock[it.next().captured(1).toInt()].insert(p);
    }
    QCOMPARE(pagesOfBlock.size(), 300);
    QStringList split;
    for (auto it = pagesOfBlock.cbegin(); it != pagesOfBlock.cend(); ++it)
      if (it.value().size() > 1)
        split << QString::number(it.key());
    QVERIFY2(split.isEmpty(), qPrintable(QStringLiteral("blocks split: ") + split.join(u',')));

    // Again, on an office whose calls may take two seconds: the breaks are set over several
    // calls, where they stopped each time, and come out the same.
    TOfficeEngine quick(settings(2));
    const QString second = printBlocks(300, QStringLiteral("blocks-2.pdf"), &quick);
    QVERIFY(!second.isEmpty());
    QCOMPARE(pdfPages(second), pdfPages(first));
    QCOMPARE(pdfText(second), pages);
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_FlexXLS_Layout)
#include "tst_FlexXLS_Layout.moc"
