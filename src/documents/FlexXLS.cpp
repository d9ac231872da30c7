#include "FlexXLS.h"
#include "UUnoText.h"

#include "TextFormat.h"
#include "UDocStruct.h"
#include "ULogStrings.h"
#include "UOfficeEngine.h"

#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XHeaderFooterContent.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/view/XRenderable.hpp>
#include <rtl/ustring.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <atomic>
#include <climits>
#include <cmath>

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;
using UnoText::fromOU;
using UnoText::toOU;

namespace {

// The office names files by URL.
OUString fileUrl(const QString &path) {
  return toOU(UnoText::fileUrl(path));
}
using UnoText::prop;
using UnoText::props;

// The markers compare with the Latin letters a-z upper-cased and nothing else: other letters,
// Cyrillic ones included, must match as they are.
QString latinUpper(QString s) {
  for (QChar &c : s)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
      c = QChar(c.unicode() - 'a' + 'A');
  return s;
}

QString anyText(const Any &value) {
  OUString s;
  if (value >>= s)
    return fromOU(s);
  double v = 0;
  if (value >>= v)
    return TextFormat::generalText(v);
  return {};
}

// Heights: the office keeps hundredths of a millimetre, the workbook's unit is the twentieth of
// a point; every read and write rounds to the nearest.
int toTwips(sal_Int32 mm100) {
  return int(std::lround(double(mm100) * 1440.0 / 2540.0));
}
sal_Int32 fromTwips(int twips) {
  return sal_Int32(std::lround(double(twips) * 2540.0 / 1440.0));
}

// The markup the documents write: bold and subscript runs over plain text.
struct TRichRun {
  int Start = 0;
  int Length = 0;
  bool Bold = false;
  bool Sub = false;
};
QString parseRich(const QString &html, QList<TRichRun> &runs) {
  static const struct {
    const char *text;
    QChar ch;
  } entities[] = {{"&lt;", u'<'}, {"&gt;", u'>'}, {"&amp;", u'&'}, {"&quot;", u'"'}};
  QString out;
  int bold = 0;
  int sub = 0;
  auto mark = [&](int from) {
    if (out.size() == from || (bold == 0 && sub == 0))
      return;
    runs.append({int(from), int(out.size() - from), bold > 0, sub > 0});
  };
  int runStart = 0;
  for (int i = 0; i < html.size();) {
    if (html[i] == u'<') {
      const int close = html.indexOf(u'>', i);
      const QString tag = close < 0 ? QString() : html.mid(i, close - i + 1).toLower();
      int *depth = nullptr;
      bool opening = true;
      if (tag == QLatin1String("<b>") || tag == QLatin1String("</b>"))
        depth = &bold;
      else if (tag == QLatin1String("<sub>") || tag == QLatin1String("</sub>"))
        depth = &sub;
      if (depth)
        opening = tag[1] != u'/';
      if (depth && (opening || *depth > 0)) {
        mark(runStart);
        *depth += opening ? 1 : -1;
        runStart = int(out.size());
        i = close + 1;
        continue;
      }
    } else if (html[i] == u'&') {
      bool matched = false;
      for (const auto &e : entities) {
        const QLatin1String name(e.text);
        if (QStringView(html).mid(i).startsWith(name)) {
          out += e.ch;
          i += int(name.size());
          matched = true;
          break;
        }
      }
      if (matched)
        continue;
    }
    out += html[i++];
  }
  mark(runStart);
  return out;
}

// The letters of a text with markup, as the cell shows them.
QString richText(const QString &html) {
  QList<TRichRun> runs;
  return parseRich(html, runs);
}

void logLine(const QString &line) {
  if (PLogStrings *log = AppLog())
    log->Add(line);
  else
    qWarning("%s", qPrintable(line));
}

} // namespace

struct TMyExcelFile::Impl {
  TOfficeEngine &engine;
  int generation = -1;
  bool jobOpen = false;
  QString privateCopy;
  Reference<css::sheet::XSpreadsheetDocument> doc;
  Reference<css::sheet::XSpreadsheets2> sheets;
  Reference<css::container::XIndexAccess> sheetIndex;
  QStringList names;
  int active = 1;
  // Sheets by position, and what was read of them: valid until a sheet is added or removed,
  // or, per sheet, until it is written.
  QHash<int, Reference<css::sheet::XSpreadsheet>> sheetRefs;
  QHash<int, QStringList> tagTexts;                // the tag column's marker rows
  QHash<int, QHash<int, sal_Int32>> heights;       // row -> height in 1/100 mm
  QHash<int, QMap<int, sal_Int32>> pendingHeights; // heights not yet given to the office
  // Row fits asked for and not yet made, in the order asked: made together before anything
  // reads the layout (a height, a page, a file) or adds or removes a sheet.
  struct TFit {
    int page = 0, row1 = 0, row2 = 0, col1 = 0, col2 = 0;
  };
  QList<TFit> pendingFits;
  QHash<int, int> bottom;  // the last row of a sheet that holds anything, once asked
  QHash<int, int> touched; // the last row written here (merges without text count too)
  bool dirty = false;      // cells written since the last recalculation
  // The page breaks stand as the last save or PDF set them: nothing was written, fitted,
  // grouped, added or removed since (a PDF right after its XLSX paginates no more).
  bool breaksFresh = false;
  // Keep-together groups per output sheet, by name (positions move when sheets come and go).
  QHash<QString, QList<QPair<int, int>>> groups;

  explicit Impl(TOfficeEngine &e) : engine(e) {}

  void call(const QString &operation, const std::function<void()> &work) {
    if (!doc.is())
      throw EOfficeError(QStringLiteral("Книга не открыта (") + operation + u')');
    if (engine.Generation() != generation)
      throw EOfficeError(QStringLiteral("Книга утрачена: офисный пакет был перезапущен (") +
                         operation + u')');
    engine.Run(operation, [&work](css::uno::XComponentContext *) { work(); });
  }

  void structureChanged() {
    breaksFresh = false;
    breakRun = TBreakRun();
    sheetRefs.clear();
    bottom.clear();
    touched.clear();
    lastRead = TBox();
    lastCopy = TCopy();
    sourceCells.clear();
    tagTexts.clear();
    heights.clear();
    names.clear();
    for (const OUString &n :
         Reference<css::container::XNameAccess>(sheets, UNO_QUERY_THROW)->getElementNames())
      names << fromOU(n);
    if (active > names.size())
      active = names.size();
    if (active < 1)
      active = 1;
  }

  // A sheet's cells changed: its markers are read again, formulas recalculated before they are
  // read or printed. Heights do not change with the cells (the office fits none by itself).
  void sheetWritten(int page, int lastRow = 0) {
    breaksFresh = false;
    tagTexts.remove(page);
    dirty = true;
    lastRead = TBox();
    lastCopy = TCopy();
    for (auto it = sourceCells.begin(); it != sourceCells.end();)
      it = it.key().page == page ? sourceCells.erase(it) : std::next(it);
    if (lastRow > touched.value(page))
      touched.insert(page, lastRow);
  }

  void checkPage(int page) const {
    if (page < 1 || page > names.size())
      throw EOfficeError(QStringLiteral("Нет листа с номером %1").arg(page));
  }

  Reference<css::sheet::XSpreadsheet> sheet(int page) {
    checkPage(page);
    auto it = sheetRefs.find(page);
    if (it != sheetRefs.end())
      return *it;
    Reference<css::sheet::XSpreadsheet> s(sheetIndex->getByIndex(page - 1), UNO_QUERY_THROW);
    sheetRefs.insert(page, s);
    return s;
  }

  Reference<css::table::XCellRange> range(int page, int col1, int row1, int col2, int row2) {
    return sheet(page)->getCellRangeByPosition(col1 - 1, row1 - 1, col2 - 1, row2 - 1);
  }

  const QStringList &markerTexts(int page, int tagColumn) {
    auto it = tagTexts.find(page);
    if (it != tagTexts.end())
      return *it;
    Reference<css::sheet::XCellRangeData> data(range(page, tagColumn, 1, tagColumn, MarkerRows),
                                               UNO_QUERY_THROW);
    QStringList texts;
    for (const auto &row : data->getDataArray())
      texts << latinUpper(row.getLength() ? anyText(row[0]) : QString()).trimmed();
    return *tagTexts.insert(page, texts);
  }

  // The first row from `from` (1-based) whose marker text is `marker`; 0 when none.
  static int findMarker(const QStringList &texts, const QString &marker, int from) {
    for (int r = from; r <= texts.size(); ++r)
      if (texts[r - 1] == marker)
        return r;
    return 0;
  }

  // A paste overwrites the cells it lands on, merges too: the office would keep a merged area
  // of the target and drop the block's own.
  // Below the last row that holds anything there is nothing to unmerge: the common case of a
  // document printed from the top costs no call.
  void unmergeTarget(int page, int row, int cols, int rows) {
    auto it = bottom.find(page);
    if (it == bottom.end())
      it = bottom.insert(page, lastUsedRow(page));
    if (row > std::max(*it, touched.value(page)))
      return;
    Reference<css::util::XMergeable>(range(page, 1, row, cols, row + rows - 1), UNO_QUERY_THROW)
        ->merge(false);
  }

  Reference<css::beans::XPropertySet> rowProps(int page, int row1, int row2) {
    Reference<css::table::XColumnRowRange> cr(range(page, 1, row1, 1, row2), UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(cr->getRows(), UNO_QUERY_THROW);
  }

  sal_Int32 rowHeight(int page, int row) {
    for (const TFit &f : pendingFits)
      if (f.page == page) {
        flushFits();
        break;
      }
    auto &cache = heights[page];
    auto it = cache.find(row);
    if (it != cache.end())
      return *it;
    Reference<css::table::XColumnRowRange> cr(sheet(page), UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> p(cr->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
    sal_Int32 h = 0;
    p->getPropertyValue("Height") >>= h;
    cache.insert(row, h);
    return h;
  }

  // Gives rows their heights. Setting heights costs the office milliseconds a call whatever
  // the number of rows, so they are gathered and set before anything reads the layout, one
  // call per run of rows of one height (a document of repeated blocks makes long runs).
  void setHeights(int page, int firstRow, const QList<sal_Int32> &hs) {
    // A height given to a row that waits for its fit must land after the fit.
    const int lastRow = firstRow + int(hs.size()) - 1;
    for (const TFit &f : pendingFits)
      if (f.page == page && f.row1 <= lastRow && f.row2 >= firstRow) {
        flushFits();
        break;
      }
    breaksFresh = false;
    auto &pending = pendingHeights[page];
    auto &known = heights[page];
    for (int i = 0; i < hs.size(); ++i) {
      pending.insert(firstRow + i, hs[i]);
      known.insert(firstRow + i, hs[i]);
    }
  }
  // Free rows (by sheet) are about to be fitted: whatever height they get here is replaced, so
  // they join the run of either neighbour and runs grow longer.
  void flushHeights(const QHash<int, QSet<int>> &free = {}) {
    for (auto it = pendingHeights.cbegin(); it != pendingHeights.cend(); ++it) {
      const QSet<int> freeRows = free.value(it.key());
      QMap<int, sal_Int32> rows = it.value();
      for (int r : freeRows)
        rows.insert(r, -1);
      int first = 0, last = -1;
      sal_Int32 h = -1;
      auto close = [&] {
        if (h >= 0)
          rowProps(it.key(), first, last)->setPropertyValue("Height", Any(h));
      };
      for (auto r = rows.cbegin(); r != rows.cend(); ++r) {
        const sal_Int32 want = freeRows.contains(r.key()) ? -1 : r.value();
        if (r.key() == last + 1 && (want < 0 || h < 0 || want == h)) {
          last = r.key();
          if (h < 0)
            h = want;
          continue;
        }
        close();
        first = last = r.key();
        h = want;
      }
      close();
    }
    pendingHeights.clear();
  }

  QString uniqueStyleName(const Reference<css::container::XNameContainer> &styles,
                          const QString &base) {
    QString name = base;
    for (int n = 2; styles->hasByName(toOU(name)); ++n)
      name = base + QStringLiteral("_%1").arg(n);
    return name;
  }

  // The sheet import leaves the page style behind: a copy of the source sheet's style is made
  // here and given to the new sheet.
  void copyPageStyle(Impl &source, int sourcePage, int page) {
    Reference<css::beans::XPropertySet> srcSheet(source.sheet(sourcePage), UNO_QUERY_THROW);
    OUString styleName;
    srcSheet->getPropertyValue("PageStyle") >>= styleName;
    auto families = [](const Reference<css::sheet::XSpreadsheetDocument> &d) {
      Reference<css::style::XStyleFamiliesSupplier> s(d, UNO_QUERY_THROW);
      return Reference<css::container::XNameContainer>(
          s->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
    };
    const auto srcStyles = families(source.doc);
    Reference<css::beans::XPropertySet> srcStyle(srcStyles->getByName(styleName), UNO_QUERY_THROW);
    const auto styles = families(doc);
    const QString name = uniqueStyleName(styles, fromOU(styleName));
    Reference<css::lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> style(
        factory->createInstance("com.sun.star.style.PageStyle"), UNO_QUERY_THROW);
    styles->insertByName(toOU(name), Any(style));

    Sequence<OUString> writable;
    {
      std::vector<OUString> list;
      for (const auto &p : srcStyle->getPropertySetInfo()->getProperties())
        if (!(p.Attributes & css::beans::PropertyAttribute::READONLY) &&
            p.Name != "UserDefinedAttributes" && p.Name != "DisplayName" && p.Name != "Hidden")
          list.push_back(p.Name);
      writable = Sequence<OUString>(list.data(), sal_Int32(list.size()));
    }
    Reference<css::beans::XMultiPropertySet> srcMulti(srcStyle, UNO_QUERY_THROW);
    const Sequence<Any> values = srcMulti->getPropertyValues(writable);
    Reference<css::beans::XMultiPropertySet> multi(style, UNO_QUERY_THROW);
    try {
      multi->setPropertyValues(writable, values);
    } catch (const css::uno::Exception &) {
      // One property the new style refuses stops the batch: the rest go one by one.
      for (sal_Int32 i = 0; i < writable.getLength(); ++i) {
        try {
          style->setPropertyValue(writable[i], values[i]);
        } catch (const css::uno::Exception &) {
        }
      }
    }
    Reference<css::beans::XPropertySet>(sheet(page), UNO_QUERY_THROW)
        ->setPropertyValue("PageStyle", Any(toOU(name)));
  }

  // A range merged over more than one row: its top-left cell and its size.
  struct TMergedArea {
    int col = 0, row = 0, cols = 0, rows = 0;
  };

  // The ranges merged over more than one row whose top-left cell lies in the area. A merge's
  // top-left cell carries the merge's size in its format, and the office lists an area's cells
  // grouped by format: one cell of each format is asked for its merge, not every cell.
  QList<TMergedArea> mergedAreas(int page, int col1, int row1, int col2, int row2) {
    QList<TMergedArea> out;
    const Reference<css::sheet::XSpreadsheet> s = sheet(page);
    Reference<css::sheet::XUniqueCellFormatRangesSupplier> supplier(
        range(page, col1, row1, col2, row2), UNO_QUERY_THROW);
    const Reference<css::container::XIndexAccess> formats = supplier->getUniqueCellFormatRanges();
    for (sal_Int32 i = 0, n = formats->getCount(); i < n; ++i) {
      Reference<css::sheet::XSheetCellRanges> ranges(formats->getByIndex(i), UNO_QUERY_THROW);
      const Sequence<css::table::CellRangeAddress> addresses = ranges->getRangeAddresses();
      if (!addresses.hasElements())
        continue;
      const css::table::CellRangeAddress &first = addresses[0];
      Reference<css::sheet::XSheetCellRange> cell(
          s->getCellRangeByPosition(first.StartColumn, first.StartRow, first.StartColumn,
                                    first.StartRow),
          UNO_QUERY_THROW);
      const Reference<css::sheet::XSheetCellCursor> cursor = s->createCursorByRange(cell);
      cursor->collapseToMergedArea();
      const css::table::CellRangeAddress m =
          Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
      // A covered cell widens to the merge too, but does not begin it.
      if (m.StartColumn != first.StartColumn || m.StartRow != first.StartRow ||
          m.EndRow == m.StartRow)
        continue;
      for (const css::table::CellRangeAddress &a : addresses)
        for (sal_Int32 r = a.StartRow; r <= a.EndRow; ++r)
          for (sal_Int32 c = a.StartColumn; c <= a.EndColumn; ++c)
            out.append({int(c) + 1, int(r) + 1, int(m.EndColumn - m.StartColumn) + 1,
                        int(m.EndRow - m.StartRow) + 1});
    }
    return out;
  }

  // The office's fit leaves out ranges merged over several rows. Each range's text is measured
  // alone on a scratch sheet, in a cell with the range's own format as wide as the range, all
  // of them fitted in one call: the height each range needs, in the order given.
  QList<sal_Int32> measureMergedAreas(const QList<QPair<int, TMergedArea>> &areas) {
    QString scratchName = QStringLiteral("~autofit");
    for (int n = 2; names.contains(scratchName, Qt::CaseInsensitive); ++n)
      scratchName = QStringLiteral("~autofit%1").arg(n);
    // The scratch sheet goes after every other one and leaves before anything else happens:
    // the positions of the others stand, and with them what is known of them.
    const sal_Int16 scratchIndex = sal_Int16(names.size());
    sheets->insertNewByName(toOU(scratchName), scratchIndex);
    QList<sal_Int32> need;
    try {
      Reference<css::sheet::XSpreadsheet> scratch(sheetIndex->getByIndex(scratchIndex),
                                                  UNO_QUERY_THROW);
      Reference<css::table::XColumnRowRange> scratchCR(scratch, UNO_QUERY_THROW);
      const Reference<css::table::XTableColumns> columns = scratchCR->getColumns();
      Reference<css::sheet::XCellRangeMovement> move(scratch, UNO_QUERY_THROW);
      QHash<sal_Int32, int> columnOfWidth;
      QList<int> scratchRow;
      int next = 0;
      int lastColumn = 0;
      for (const auto &[page, a] : areas) {
        css::awt::Size size;
        Reference<css::beans::XPropertySet>(
            range(page, a.col, a.row, a.col + a.cols - 1, a.row + a.rows - 1), UNO_QUERY_THROW)
            ->getPropertyValue("Size") >>= size;
        auto col = columnOfWidth.find(size.Width);
        if (col == columnOfWidth.end()) {
          // One column per width; a copy lands over as many columns as its range has, so a new
          // width takes the first column right of every copy so far.
          col = columnOfWidth.insert(size.Width, lastColumn);
          Reference<css::beans::XPropertySet>(columns->getByIndex(lastColumn), UNO_QUERY_THROW)
              ->setPropertyValue("Width", Any(size.Width));
        }
        lastColumn = std::max(lastColumn, *col + a.cols);
        css::table::CellRangeAddress from;
        from.Sheet = sal_Int16(page - 1);
        from.StartColumn = from.EndColumn = a.col - 1;
        from.StartRow = from.EndRow = a.row - 1;
        css::table::CellAddress to;
        to.Sheet = scratchIndex;
        to.Column = *col;
        to.Row = next;
        move->copyRange(to, from);
        scratchRow << next;
        next += a.rows;
      }
      Reference<css::util::XMergeable>(
          scratch->getCellRangeByPosition(0, 0, std::max(lastColumn, 1) - 1, next - 1),
          UNO_QUERY_THROW)
          ->merge(false);
      // The scratch rows fitted in one call; only the row a copy begins on is read.
      Reference<css::table::XColumnRowRange> all(scratch->getCellRangeByPosition(0, 0, 0, next - 1),
                                                 UNO_QUERY_THROW);
      Reference<css::beans::XPropertySet>(all->getRows(), UNO_QUERY_THROW)
          ->setPropertyValue("OptimalHeight", Any(true));
      const Reference<css::table::XTableRows> scratchRows = scratchCR->getRows();
      for (int r : scratchRow) {
        sal_Int32 h = 0;
        Reference<css::beans::XPropertySet>(scratchRows->getByIndex(r), UNO_QUERY_THROW)
            ->getPropertyValue("Height") >>= h;
        need << h;
      }
    } catch (...) {
      Reference<css::container::XNameContainer>(sheets, UNO_QUERY_THROW)
          ->removeByName(toOU(scratchName));
      throw;
    }
    Reference<css::container::XNameContainer>(sheets, UNO_QUERY_THROW)
        ->removeByName(toOU(scratchName));
    return need;
  }

  // A range whose rows are lower than its need gets the shortfall spread evenly over its rows
  // in [row1, row2] (rows outside keep their heights).
  void spreadMergedNeeds(int page, const QList<TMergedArea> &areas, const QList<sal_Int32> &need,
                         int row1, int row2) {
    for (int i = 0; i < areas.size(); ++i) {
      const TMergedArea &a = areas[i];
      sal_Int32 have = 0;
      QList<int> inside;
      for (int r = a.row; r < a.row + a.rows; ++r) {
        have += rowHeight(page, r);
        if (r >= row1 && r <= row2)
          inside << r;
      }
      if (need[i] <= have || inside.isEmpty())
        continue;
      const sal_Int32 share =
          (need[i] - have + sal_Int32(inside.size()) - 1) / sal_Int32(inside.size());
      for (int r : inside)
        setHeights(page, r, {rowHeight(page, r) + share});
    }
    flushHeights();
  }

  // Fits rows row1..row2 of a sheet to their text, the height then fixed as one set by hand.
  void fitRows(int page, int row1, int row2) {
    auto rows = rowProps(page, row1, row2);
    rows->setPropertyValue("OptimalHeight", Any(true));
    rows->setPropertyValue("OptimalHeight", Any(false));
    heights.remove(page);
  }

  // Makes the fits asked for, as if each had been made when asked but over the text and merges
  // as they stand now: a row's text written after its fit counts too. Fits that touch no range
  // merged over several rows go together, in runs of rows, one call a run; the ranges of the
  // others are measured together on one scratch sheet.
  using TClock = std::chrono::steady_clock;
  void flushFits(TClock::time_point deadline = TClock::time_point::max()) {
    if (pendingFits.isEmpty())
      return;
    QList<TFit> fits;
    fits.swap(pendingFits);
    QHash<int, QSet<int>> fitted;
    for (const TFit &f : fits)
      for (int r = f.row1; r <= f.row2; ++r)
        fitted[f.page].insert(r);
    flushHeights(fitted);
    breaksFresh = false;
    // The ranges merged over several rows, read once a sheet over the area its fits cover, and
    // those each fit begins.
    QHash<int, TFit> box;
    for (const TFit &f : fits) {
      auto it = box.find(f.page);
      if (it == box.end()) {
        box.insert(f.page, f);
        continue;
      }
      it->row1 = std::min(it->row1, f.row1);
      it->row2 = std::max(it->row2, f.row2);
      it->col1 = std::min(it->col1, f.col1);
      it->col2 = std::max(it->col2, f.col2);
    }
    QHash<int, QList<TMergedArea>> sheetAreas;
    for (const TFit &b : box)
      sheetAreas.insert(b.page, mergedAreas(b.page, b.col1, b.row1, b.col2, b.row2));
    QList<QList<TMergedArea>> areasOf;
    for (const TFit &f : fits) {
      QList<TMergedArea> own;
      for (const TMergedArea &a : sheetAreas.value(f.page))
        if (a.row >= f.row1 && a.row <= f.row2 && a.col >= f.col1 && a.col <= f.col2)
          own << a;
      areasOf << own;
    }
    // A fit whose rows a later fit of the sheet covers is made again by it: unless a fit that
    // spreads merged ranges (and so reads heights) stands between them, it is left out.
    QList<bool> keep(fits.size(), true);
    for (int i = 0; i < fits.size(); ++i)
      for (int j = i + 1; j < fits.size(); ++j) {
        if (fits[j].page == fits[i].page && fits[j].row1 <= fits[i].row1 &&
            fits[j].row2 >= fits[i].row2) {
          keep[i] = false;
          break;
        }
        if (!areasOf[j].isEmpty())
          break;
      }
    QList<QPair<int, TMergedArea>> measured;
    for (int i = 0; i < fits.size(); ++i)
      if (keep[i])
        for (const TMergedArea &a : areasOf[i])
          measured << qMakePair(fits[i].page, a);

    Reference<css::beans::XPropertySet> settings(doc, UNO_QUERY_THROW);
    // Heights are fitted only here: the office's own fitting after every write is off.
    settings->setPropertyValue("IsAdjustHeightEnabled", Any(true));
    try {
      const QList<sal_Int32> need =
          measured.isEmpty() ? QList<sal_Int32>() : measureMergedAreas(measured);
      QMap<int, QSet<int>> plain;
      auto fitPlain = [&] {
        for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
          QList<int> rows = it.value().values();
          std::sort(rows.begin(), rows.end());
          for (int i = 0; i < rows.size();) {
            int j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
              ++j;
            fitRows(it.key(), rows[i], rows[j]);
            i = j + 1;
          }
        }
        plain.clear();
      };
      int next = 0;
      bool progressed = false;
      for (int i = 0; i < fits.size(); ++i) {
        if (!keep[i])
          continue;
        if (progressed && TClock::now() > deadline) {
          // The rest in a call of its own, within the office's timeout.
          pendingFits = fits.mid(i) + pendingFits;
          break;
        }
        progressed = true;
        const TFit &f = fits[i];
        if (areasOf[i].isEmpty()) {
          for (int r = f.row1; r <= f.row2; ++r)
            plain[f.page].insert(r);
          continue;
        }
        fitPlain();
        fitRows(f.page, f.row1, f.row2);
        const QList<sal_Int32> own = need.mid(next, areasOf[i].size());
        next += int(areasOf[i].size());
        spreadMergedNeeds(f.page, areasOf[i], own, f.row1, f.row2);
      }
      fitPlain();
    } catch (...) {
      settings->setPropertyValue("IsAdjustHeightEnabled", Any(false));
      throw;
    }
    settings->setPropertyValue("IsAdjustHeightEnabled", Any(false));
  }

  // What waits to be given to the office: heights, then fits.
  void flushLayout(TClock::time_point deadline = TClock::time_point::max()) {
    flushHeights();
    flushFits(deadline);
  }

  // The time one call of a long piece of work may take: well within the office's timeout.
  TClock::time_point stepDeadline() const {
    return TClock::now() + std::chrono::milliseconds(engine.Settings().TimeoutSeconds * 250);
  }

  // The layout waiting to be made, in calls of their own, each within the office's timeout.
  void settleLayout() {
    while (!pendingFits.isEmpty() || !pendingHeights.isEmpty())
      call(QStringLiteral("Layout"), [&] { flushLayout(stepDeadline()); });
  }

  // The layout and the page breaks, ready for a save or a PDF.
  void settleOutput() {
    settleLayout();
    try {
      while (!breaksFresh)
        call(QStringLiteral("PageBreaks"), [&] {
          flushLayout();
          recalculate();
          breaksFresh = applyBreaks(stepDeadline());
        });
    } catch (...) {
      breakRun = TBreakRun();
      throw;
    }
  }

  // The used rows of a sheet: the last row holding anything.
  int lastUsedRow(int page) {
    Reference<css::sheet::XSheetCellRange> r(sheet(page), UNO_QUERY_THROW);
    Reference<css::sheet::XSheetCellCursor> cursor = sheet(page)->createCursorByRange(r);
    Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
    used->gotoEndOfUsedArea(false);
    Reference<css::sheet::XCellRangeAddressable> a(cursor, UNO_QUERY_THROW);
    return a->getRangeAddress().EndRow + 1;
  }

  bool copyPage(Impl &source, int sourcePage, const QString &newName) {
    flushLayout();
    const QString sourceName = source.names.value(sourcePage - 1);
    const QString finalName = newName.isEmpty() ? sourceName : newName;
    // The office keeps no two sheet names that differ only in case; a clash is refused rather
    // than renamed behind the caller's back.
    for (const QString &n : names)
      if (n.compare(finalName, Qt::CaseInsensitive) == 0)
        return false;
    sheets->importSheet(source.doc, toOU(sourceName), 0);
    structureChanged();
    const int page = 1;
    if (names.value(0) != finalName)
      Reference<css::container::XNamed>(sheet(page), UNO_QUERY_THROW)->setName(toOU(finalName));
    copyPageStyle(source, sourcePage, page);
    // The import keeps the rows' heights (checked by the tests on the copied sheets); giving
    // them again would cost three calls a row.
    structureChanged();
    return true;
  }

  void touchPageStyle(int page) {
    OUString name;
    Reference<css::beans::XPropertySet>(sheet(page), UNO_QUERY_THROW)
        ->getPropertyValue("PageStyle") >>= name;
    Reference<css::style::XStyleFamiliesSupplier> s(doc, UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> styles(s->getStyleFamilies()->getByName("PageStyles"),
                                                  UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> style(styles->getByName(name), UNO_QUERY_THROW);
    style->setPropertyValue("PrintAnnotations", style->getPropertyValue("PrintAnnotations"));
  }

  // Every sheet but `page` hidden (hidden sheets are neither printed nor paginated); what was
  // hidden here is shown again by showAgain.
  struct THidden {
    QList<Reference<css::beans::XPropertySet>> others;
    Reference<css::beans::XPropertySet> own;
  };
  THidden showOnly(int page) {
    THidden h;
    Reference<css::beans::XPropertySet> own(sheet(page), UNO_QUERY_THROW);
    bool visible = true;
    own->getPropertyValue("IsVisible") >>= visible;
    if (!visible) {
      own->setPropertyValue("IsVisible", Any(true));
      h.own = own;
    }
    for (int p = 1; p <= names.size(); ++p) {
      if (p == page)
        continue;
      Reference<css::beans::XPropertySet> s(sheet(p), UNO_QUERY_THROW);
      bool shown = false;
      s->getPropertyValue("IsVisible") >>= shown;
      if (shown) {
        s->setPropertyValue("IsVisible", Any(false));
        h.others << s;
      }
    }
    return h;
  }
  static void showAgain(const THidden &h) {
    for (const auto &s : h.others)
      s->setPropertyValue("IsVisible", Any(true));
    if (h.own.is())
      h.own->setPropertyValue("IsVisible", Any(false));
  }

  // The printed pages of the one shown sheet as the office's printing lays them out: the first
  // row (0-based) of each page, read page by page as asked for.
  struct TPages {
    Reference<css::view::XRenderable> renderer;
    Any selection;
    Sequence<css::beans::PropertyValue> options;
    int count = 0;
    QList<int> starts; // the pages read so far
    // Lays the pages out anew; the first `keep` pages are known to stand as they were (a break
    // moves only the pages after it), so they are not asked for again.
    void refresh(int keep = 0) {
      count = renderer->getRendererCount(selection, options);
      starts.resize(std::min<qsizetype>(starts.size(), keep));
    }
    // The first row of page i; -1 beyond the last page.
    int start(int i) {
      if (i >= count)
        return -1;
      while (starts.size() <= i) {
        int row = -1;
        for (const auto &p : renderer->getRenderer(sal_Int32(starts.size()), selection, options))
          if (p.Name == "SourceRange") {
            css::table::CellRangeAddress r;
            if (p.Value >>= r)
              row = r.StartRow;
          }
        starts << row;
      }
      return starts[i];
    }
  };

  // The page breaks of the sheet under way, when they take more than one call.
  struct TBreakRun {
    QString sheet; // empty: none under way
    QList<QPair<int, int>> list;
    int index = 0; // the next group
    int p = 0;     // the page the current group begins on
    TPages pages;
    QStringList done; // the sheets whose breaks stand
  };
  TBreakRun breakRun;

  // Page breaks that cross a keep-together group move before the group when the page above
  // it is at least 20 % full; the office's own printing decides where a page ends. True when
  // the sheet's groups are all done; false when the deadline came first (the run then goes
  // on from where it stopped).
  bool applyBreaks(int page, TClock::time_point deadline) {
    TBreakRun &b = breakRun;
    if (b.sheet != names[page - 1]) {
      b.sheet = names[page - 1];
      b.list = groups.value(b.sheet);
      std::sort(b.list.begin(), b.list.end());
      b.index = 0;
      b.p = 0;
      // Pagination read right after an import is stale until the page style is touched: a
      // property of the style set again makes the office lay the sheet's pages out anew.
      touchPageStyle(page);
      b.pages = TPages();
      b.pages.renderer.set(doc, UNO_QUERY_THROW);
      b.pages.selection <<= Reference<css::frame::XModel>(doc, UNO_QUERY_THROW);
      b.pages.count = -1;
    }
    const THidden hidden = showOnly(page);
    bool finished = true;
    try {
      TPages &pages = b.pages;
      if (pages.count < 0)
        pages.refresh();
      Reference<css::table::XColumnRowRange> cr(sheet(page), UNO_QUERY_THROW);
      const Reference<css::table::XTableRows> rows = cr->getRows();
      auto rowTop = [&](int row0) {
        Reference<css::beans::XPropertySet> cell(sheet(page)->getCellByPosition(0, row0),
                                                 UNO_QUERY_THROW);
        css::awt::Point p;
        cell->getPropertyValue("Position") >>= p;
        return double(p.Y);
      };
      int &p = b.p;
      // Each call takes at least one group, so that the run always goes on.
      for (bool progressed = false; b.index < b.list.size(); ++b.index, progressed = true) {
        if (progressed && TClock::now() > deadline) {
          finished = false;
          break;
        }
        const auto &g = b.list[b.index];
        const int first = g.first - 1;
        const int last = g.second - 1;
        while (pages.start(p + 1) >= 0 && pages.start(p + 1) <= first)
          ++p;
        const int next = pages.start(p + 1);
        const int top = pages.start(p);
        if (next < 0 || next > last || top < 0 || first <= top)
          continue;
        const double pageTop = rowTop(top);
        const double above = rowTop(first) - pageTop;
        const double whole = rowTop(next) - pageTop;
        if (whole <= 0 || above / whole < 0.2)
          continue;
        Reference<css::beans::XPropertySet> row(rows->getByIndex(first), UNO_QUERY_THROW);
        row->setPropertyValue("IsStartOfNewPage", Any(true));
        pages.refresh(p + 1);
        // The page after the new break begins with it.
        if (pages.count > p + 1)
          pages.starts << first;
      }
    } catch (...) {
      showAgain(hidden);
      breakRun = TBreakRun();
      throw;
    }
    showAgain(hidden);
    if (finished)
      b.sheet.clear();
    return finished;
  }

  // Every sheet's page breaks, as far as the deadline allows; true when all stand.
  bool applyBreaks(TClock::time_point deadline = TClock::time_point::max()) {
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
      const int page = int(names.indexOf(it.key())) + 1;
      if (page < 1 || it.value().isEmpty() || breakRun.done.contains(it.key()))
        continue;
      if (!applyBreaks(page, deadline))
        return false;
      breakRun.done << it.key();
    }
    breakRun = TBreakRun();
    return true;
  }

  void recalculate() {
    if (dirty)
      Reference<css::sheet::XCalculatable>(doc, UNO_QUERY_THROW)->calculate();
    dirty = false;
  }

  void prepareOutput() {
    flushLayout();
    recalculate();
    if (!breaksFresh)
      applyBreaks();
    breaksFresh = true;
  }

  // Text with markup into a cell: the text itself, unless the caller wrote it already (with
  // the cells around it, in one call), then its bold and subscript runs, one cursor for them
  // all and each run's properties in one call.
  void writeRich(int page, int row, int col, const QString &html, bool textWritten = false) {
    QList<TRichRun> runs;
    const QString text = parseRich(html, runs);
    if (textWritten && runs.isEmpty())
      return;
    Reference<css::text::XText> cell(sheet(page)->getCellByPosition(col - 1, row - 1),
                                     UNO_QUERY_THROW);
    if (!textWritten)
      cell->setString(toOU(text));
    if (runs.isEmpty())
      return;
    const Reference<css::text::XTextCursor> cursor = cell->createTextCursor();
    const Reference<css::beans::XMultiPropertySet> p(cursor, UNO_QUERY_THROW);
    for (const TRichRun &run : runs) {
      cursor->gotoStart(false);
      if (run.Start > 0)
        cursor->goRight(sal_Int16(run.Start), false);
      cursor->goRight(sal_Int16(run.Length), true);
      // The names in alphabetical order, as the office wants them.
      std::vector<OUString> names;
      std::vector<Any> values;
      if (run.Sub) {
        names.push_back("CharEscapement");
        values.push_back(Any(sal_Int16(-33)));
        names.push_back("CharEscapementHeight");
        values.push_back(Any(sal_Int8(58)));
      }
      if (run.Bold) {
        names.push_back("CharWeight");
        values.push_back(Any(css::awt::FontWeight::BOLD));
      }
      p->setPropertyValues(Sequence<OUString>(names.data(), sal_Int32(names.size())),
                           Sequence<Any>(values.data(), sal_Int32(values.size())));
    }
  }

  // A range's cells as read for a fill: their values and formulas, and the range to write them
  // back to. The last one read stays until its sheet is written, so a block read by GetTexts
  // and filled by SetTexts costs one call more, the write.
  struct TBox {
    int page = 0, r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    Reference<css::sheet::XCellRangeData> data; // taken when first written, when not read
    Sequence<Sequence<Any>> values;
    Sequence<Sequence<OUString>> formulas;
    bool valid = false;
    bool covers(int p, int top, int left, int down, int right) const {
      return valid && p == page && top >= r1 && down <= r2 && left >= c1 && right <= c2;
    }
  };
  TBox lastRead;

  // The last block copy, until its sheet is written again: its cells are those of its template
  // range, read once per range and kept until that sheet is written. A block read right after
  // its copy (as every printed block is) then costs no call; a range holding a formula is read
  // where it landed, since the formula's value may differ there.
  struct TRange {
    int page = 0, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    bool operator==(const TRange &) const = default;
    friend size_t qHash(const TRange &r, size_t seed = 0) {
      return qHashMulti(seed, r.page, r.c1, r.r1, r.c2, r.r2);
    }
  };
  struct TCopy {
    TRange source;
    TRange target; // page 0: none
  };
  TCopy lastCopy;
  struct TCells {
    Sequence<Sequence<Any>> values;
    Sequence<Sequence<OUString>> formulas;
    bool formula = false;
  };
  QHash<TRange, TCells> sourceCells;

  void copied(int sourcePage, int c1, int r1, int c2, int r2, int page, int targetRow) {
    lastCopy.source = {sourcePage, c1, r1, c2, r2};
    lastCopy.target = {page, 1, targetRow, 1 + c2 - c1, targetRow + r2 - r1};
  }

  // The cells GetTexts asks for, from the last copy's template range when they lie within the
  // copy; false when they must be read.
  bool boxFromCopy(int page, int c1, int r1, int c2, int r2) {
    const TRange &t = lastCopy.target;
    if (t.page != page || t.page == 0 || r1 < t.r1 || r2 > t.r2 || c1 < t.c1 || c2 > t.c2)
      return false;
    auto it = sourceCells.find(lastCopy.source);
    if (it == sourceCells.end()) {
      const TRange &s = lastCopy.source;
      const TBox read = readBox(s.page, s.c1, s.r1, s.c2, s.r2);
      TCells cells{read.values, read.formulas, false};
      for (const auto &row : cells.formulas)
        for (const OUString &f : row)
          cells.formula = cells.formula || f.startsWith("=");
      it = sourceCells.insert(s, cells);
    }
    if (it->formula)
      return false;
    lastRead = TBox{page, t.r1, t.c1, t.r2, t.c2, {}, it->values, it->formulas, true};
    return true;
  }

  TBox readBox(int page, int c1, int r1, int c2, int r2) {
    TBox box{page, r1, c1, r2, c2, {}, {}, {}, true};
    const auto cells = range(page, c1, r1, c2, r2);
    box.data.set(cells, UNO_QUERY_THROW);
    box.values = box.data->getDataArray();
    box.formulas =
        Reference<css::sheet::XCellRangeFormula>(cells, UNO_QUERY_THROW)->getFormulaArray();
    return box;
  }

  void setTexts(int page, const QList<TCellText> &cells) {
    if (cells.isEmpty())
      return;
    int r1 = INT_MAX, r2 = 0, c1 = INT_MAX, c2 = 0;
    QList<TCellText> texts;
    for (const TCellText &c : cells) {
      // A rich text's letters go with the plain texts; its runs are set after.
      texts << (c.Rich ? TCellText{c.Row, c.Col, richText(c.Text), true} : c);
      r1 = std::min(r1, c.Row);
      r2 = std::max(r2, c.Row);
      c1 = std::min(c1, c.Col);
      c2 = std::max(c2, c.Col);
    }
    bool richWritten = false;
    {
      QSet<qint64> written;
      for (const TCellText &c : texts)
        written.insert(qint64(c.Row) << 32 | c.Col);
      // Cells that fill their box (a single cell, say) need nothing read: every one is written.
      TBox box;
      if (lastRead.covers(page, r1, c1, r2, c2)) {
        box = lastRead;
      } else if (written.size() == qsizetype(r2 - r1 + 1) * (c2 - c1 + 1)) {
        box = TBox{page, r1, c1, r2, c2, {}, {}, {}, true};
        box.values.realloc(r2 - r1 + 1);
        Sequence<Any> *rows = box.values.getArray();
        for (int r = 0; r <= r2 - r1; ++r)
          rows[r].realloc(c2 - c1 + 1);
      } else {
        box = readBox(page, c1, r1, c2, r2);
      }
      // A formula among the cells written back would become its value: then the cells are
      // written one by one.
      bool formulaInBox = false;
      const auto &f = box.formulas;
      for (sal_Int32 r = 0; r < f.getLength() && !formulaInBox; ++r)
        for (sal_Int32 c = 0; c < f[r].getLength(); ++c)
          if (f[r][c].startsWith("=") &&
              !written.contains(qint64(box.r1 + r) << 32 | (box.c1 + c))) {
            formulaInBox = true;
            break;
          }
      if (formulaInBox) {
        for (const TCellText &c : texts)
          if (!c.Rich)
            Reference<css::text::XText>(sheet(page)->getCellByPosition(c.Col - 1, c.Row - 1),
                                        UNO_QUERY_THROW)
                ->setString(toOU(c.Text));
      } else {
        richWritten = true;
        Sequence<Sequence<Any>> values = box.values;
        Sequence<Any> *rowsRange = values.getArray();
        for (const TCellText &c : texts)
          rowsRange[c.Row - box.r1].getArray()[c.Col - box.c1] <<= toOU(c.Text);
        if (!box.data.is())
          box.data.set(range(page, box.c1, box.r1, box.c2, box.r2), UNO_QUERY_THROW);
        // Empty cells go back as empty text, never as nothing, which the office refuses.
        for (sal_Int32 r = 0; r < values.getLength(); ++r) {
          Any *row = rowsRange[r].getArray();
          for (sal_Int32 c = 0; c < rowsRange[r].getLength(); ++c)
            if (!row[c].hasValue())
              row[c] <<= OUString();
        }
        box.data->setDataArray(values);
      }
    }
    for (const TCellText &c : cells)
      if (c.Rich)
        writeRich(page, c.Row, c.Col, c.Text, richWritten);
    int last = 0;
    for (const TCellText &c : cells)
      last = std::max(last, c.Row);
    sheetWritten(page, last);
  }
};

TMyExcelFile::TMyExcelFile(TOfficeEngine &Engine) : d(std::make_unique<Impl>(Engine)) {}

TMyExcelFile::~TMyExcelFile() {
  if (d->doc.is() && d->engine.Generation() == d->generation) {
    try {
      Reference<css::util::XCloseable> closeable(d->doc, UNO_QUERY);
      auto doc = d->doc;
      d->engine.Run(QStringLiteral("Close"), [&closeable](css::uno::XComponentContext *) {
        if (closeable.is())
          closeable->close(true);
      });
    } catch (...) {
      // A workbook that cannot be closed goes with its office process.
    }
  }
  if (d->doc.is() || d->sheets.is() || d->sheetIndex.is() || !d->sheetRefs.isEmpty() ||
      d->lastRead.data.is()) {
    // The references are let go in the office's thread order: the bridge may be gone.
    try {
      d->engine.Run(QStringLiteral("Release"), [this](css::uno::XComponentContext *) {
        d->sheetRefs.clear();
        d->lastRead = Impl::TBox();
        d->sheetIndex.clear();
        d->sheets.clear();
        d->doc.clear();
      });
    } catch (...) {
    }
  }
  if (d->jobOpen)
    d->engine.JobClosed();
  if (!d->privateCopy.isEmpty())
    QFile::remove(d->privateCopy);
}

void TMyExcelFile::Init(const QString &AFileName) {
  if (d->doc.is())
    throw EOfficeError(QStringLiteral("Книга уже открыта"));
  const QFileInfo info(AFileName);
  if (!info.isFile())
    throw EOfficeError(QStringLiteral("Нет файла книги: ") + AFileName);
  // The office opens a private copy: the template itself is never locked nor touched, and two
  // workbooks may come from one template at once.
  static std::atomic<int> counter{0};
  d->privateCopy =
      QDir(d->engine.PrivateFolder())
          .filePath(QStringLiteral("book-%1.%2")
                        .arg(++counter)
                        .arg(info.suffix().isEmpty() ? QStringLiteral("xlsx") : info.suffix()));
  QFile::remove(d->privateCopy);
  if (!QFile::copy(AFileName, d->privateCopy))
    throw EOfficeError(QStringLiteral("Не удалось прочитать файл книги: ") + AFileName);
  d->engine.JobOpened();
  d->jobOpen = true;
  Reference<css::sheet::XSpreadsheetDocument> loaded;
  const OUString url = fileUrl(d->privateCopy);
  d->engine.Run(QStringLiteral("Init"), [&](css::uno::XComponentContext *office) {
    // The workbook is loaded as a model alone, without a frame or a view: nothing of the
    // office's window machinery runs beside our calls (a hidden view crashed the office in a
    // sheet import), and a file that is not an XLSX workbook fails to load.
    Reference<css::frame::XLoadable> loadable(
        office->getServiceManager()->createInstanceWithContext(
            "com.sun.star.sheet.SpreadsheetDocument", office),
        UNO_QUERY_THROW);
    const Sequence<css::beans::PropertyValue> args =
        props({prop("URL", Any(url)), prop("FilterName", Any(OUString("Calc MS Excel 2007 XML"))),
               prop("AsTemplate", Any(true)),
               prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
               prop("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
               prop("Silent", Any(true))});
    try {
      loadable->load(args);
    } catch (const css::uno::Exception &) {
      if (Reference<css::util::XCloseable> c{loadable, UNO_QUERY}; c.is())
        c->close(true);
      return;
    }
    Reference<css::frame::XModel> model(loadable, UNO_QUERY_THROW);
    loaded.set(loadable, UNO_QUERY_THROW);
    // While the document is built: no view updates, no recalculation after every write.
    model->lockControllers();
    Reference<css::sheet::XCalculatable>(loaded, UNO_QUERY_THROW)
        ->enableAutomaticCalculation(false);
    // Nothing is undone, row heights are fitted only when asked, and links never run.
    Reference<css::beans::XPropertySet> settings(loaded, UNO_QUERY_THROW);
    settings->setPropertyValue("IsUndoEnabled", Any(false));
    settings->setPropertyValue("IsAdjustHeightEnabled", Any(false));
    settings->setPropertyValue("IsExecuteLinkEnabled", Any(false));
    d->doc = loaded;
    d->sheets.set(loaded->getSheets(), UNO_QUERY_THROW);
    d->sheetIndex.set(loaded->getSheets(), UNO_QUERY_THROW);
    d->structureChanged();
  });
  if (!d->doc.is())
    throw EOfficeError(QStringLiteral("Файл не является книгой Excel: ") + AFileName);
  d->generation = d->engine.Generation();
  d->active = 1;
}

void TMyExcelFile::InitColumns(int AFirstColumn, int ALastColumn, int ATagColumn) {
  FirstColumn = AFirstColumn;
  LastColumn = ALastColumn;
  TagColumn = ATagColumn;
}

int TMyExcelFile::SheetCount() const {
  return int(d->names.size());
}
QStringList TMyExcelFile::SheetNames() const {
  return d->names;
}

int TMyExcelFile::GetIndexPageName(const QString &APageName) const {
  const QString wanted = latinUpper(APageName);
  for (int i = int(d->names.size()) - 1; i >= 0; --i)
    if (latinUpper(d->names[i]) == wanted)
      return i + 1;
  return -1;
}

void TMyExcelFile::ActivatePage(const QString &PageName) {
  const int page = GetIndexPageName(PageName);
  if (page < 0)
    throw EOfficeError(QStringLiteral("Нет листа ") + PageName);
  d->active = page;
}
void TMyExcelFile::ActivatePage(ISheet ActivePage) {
  this->ActivatePage(int(ActivePage));
}
void TMyExcelFile::ActivatePage(int Index) {
  d->checkPage(Index);
  d->active = Index;
}
int TMyExcelFile::ActivePage() const {
  return d->active;
}

bool TMyExcelFile::CopyPage(TMyExcelFile &SourceXLS, int IndexPage) {
  if (IndexPage < 1 || IndexPage > SourceXLS.SheetCount() ||
      SourceXLS.d->generation != d->generation)
    return false;
  bool ok = false;
  try {
    d->settleLayout();
    d->call(QStringLiteral("CopyPage"),
            [&] { ok = d->copyPage(*SourceXLS.d, IndexPage, QString()); });
  } catch (const EOfficeError &e) {
    logLine(QStringLiteral("CopyPage :: ") + e.Message());
    return false;
  }
  return ok;
}

bool TMyExcelFile::CopyPage(TMyExcelFile &SourceXLS, const QString &PageName) {
  const int index = SourceXLS.GetIndexPageName(PageName);
  if (index < 0 || SourceXLS.d->generation != d->generation)
    return false;
  bool ok = false;
  try {
    d->settleLayout();
    d->call(QStringLiteral("CopyPage"),
            [&] { ok = d->copyPage(*SourceXLS.d, index, latinUpper(PageName)); });
  } catch (const EOfficeError &e) {
    logLine(QStringLiteral("CopyPage :: ") + e.Message());
    return false;
  }
  return ok;
}

void TMyExcelFile::RemovePage(const QString &PageName) {
  const int page = GetIndexPageName(PageName);
  if (page < 0)
    return;
  d->active = page;
  const QString name = d->names[page - 1];
  d->settleLayout();
  d->call(QStringLiteral("DeletePage"), [&] {
    d->flushLayout();
    Reference<css::container::XNameContainer>(d->sheets, UNO_QUERY_THROW)->removeByName(toOU(name));
    d->structureChanged();
  });
  d->groups.remove(name);
}
void TMyExcelFile::DeletePage(const QString &PageName) {
  RemovePage(PageName);
}

void TMyExcelFile::SaveAs(const QString &AFileName) {
  const QFileInfo target(AFileName);
  // The office would make missing folders on its way: a document goes only where asked.
  if (!QFileInfo(target.absolutePath()).isDir())
    throw EOfficeError(QStringLiteral("Нет папки для файла ") + AFileName);
  const QString temp =
      target.absolutePath() + QStringLiteral("/.~") + target.fileName() + QStringLiteral(".part");
  try {
    d->settleOutput();
    d->call(QStringLiteral("SaveAs"), [&] {
      d->prepareOutput();
      Reference<css::frame::XStorable> storable(d->doc, UNO_QUERY_THROW);
      storable->storeToURL(fileUrl(temp),
                           props({prop("FilterName", Any(OUString("Calc MS Excel 2007 XML"))),
                                  prop("Overwrite", Any(true))}));
    });
  } catch (...) {
    QFile::remove(temp);
    throw;
  }
  if (::rename(QFile::encodeName(temp).constData(),
               QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
    QFile::remove(temp);
    throw EOfficeError(QStringLiteral("Не удалось записать файл ") + AFileName);
  }
}

bool TMyExcelFile::SaveAsPDF(const QString &AFileName) {
  const QString path = QFileInfo(AFileName).absoluteFilePath();
  if (!QFileInfo(QFileInfo(path).absolutePath()).isDir() || QFileInfo(path).isDir())
    return false;
  bool ok = false;
  try {
    d->settleOutput();
    d->call(QStringLiteral("SaveAsPDF"), [&] {
      d->prepareOutput();
      // Hidden sheets are not printed: every other sheet is hidden for the export and shown
      // again after it.
      const Impl::THidden hidden = d->showOnly(d->active);
      try {
        QFile::remove(path);
        Reference<css::frame::XStorable>(d->doc, UNO_QUERY_THROW)
            ->storeToURL(fileUrl(path),
                         props({prop("FilterName", Any(OUString("calc_pdf_Export")))}));
        ok = QFileInfo(path).size() > 0;
      } catch (const css::uno::Exception &) {
        ok = false;
      }
      Impl::showAgain(hidden);
    });
  } catch (const EOfficeError &) {
    return false;
  }
  return ok;
}

bool TMyExcelFile::SearchRow(const QString &Tag, int APageIndex, int &StartBlock, int &EndBlock) {
  StartBlock = 0;
  EndBlock = 0;
  ActivatePage(APageIndex);
  QStringList texts;
  d->call(QStringLiteral("SearchRow"), [&] { texts = d->markerTexts(APageIndex, TagColumn); });
  const QString name = latinUpper(Tag);
  const int open = Impl::findMarker(texts, u'<' + name + u'>', 1);
  if (open == 0)
    return false;
  StartBlock = open + 1;
  const int close = Impl::findMarker(texts, u'<' + name + QStringLiteral("/>"), open + 2);
  if (close == 0)
    return false;
  EndBlock = close - 1;
  return EndBlock >= StartBlock;
}

bool TMyExcelFile::SearchRow(const QString &Tag, int &Index) {
  QStringList texts;
  const int page = d->active;
  d->call(QStringLiteral("SearchRow"), [&] { texts = d->markerTexts(page, TagColumn); });
  const int open = Impl::findMarker(texts, u'<' + latinUpper(Tag) + u'>', 1);
  if (open == 0)
    return false;
  Index = open;
  return true;
}

bool TMyExcelFile::GetStructure(TDocStruct *AStructure, const QString &Tag, int APageIndex) {
  if (!AStructure)
    return false;
  AStructure->Clear();
  ActivatePage(APageIndex);
  const QString name = latinUpper(Tag);
  QStringList texts;
  QList<QStringList> cells;
  bool unclosed = false;
  d->call(QStringLiteral("GetStructure"), [&] {
    texts = d->markerTexts(APageIndex, TagColumn);
    const int open = Impl::findMarker(texts, u'[' + name + u']', 1);
    if (open == 0)
      return;
    int close = Impl::findMarker(texts, u'[' + name + QStringLiteral("/]"), open + 1);
    if (close == 0) {
      unclosed = true;
      close = MarkerRows + 1;
    }
    if (close - open < 2)
      return;
    // Column 1 and the three columns from the tag column, as they stand, in two reads.
    auto read = [&](int col1, int col2) {
      Reference<css::sheet::XCellRangeData> data(
          d->range(APageIndex, col1, open + 1, col2, close - 1), UNO_QUERY_THROW);
      QList<QStringList> out;
      for (const auto &row : data->getDataArray()) {
        QStringList line;
        for (const Any &v : row)
          line << anyText(v);
        out << line;
      }
      return out;
    };
    const auto captions = read(1, 1);
    const auto tags = read(TagColumn, TagColumn + 2);
    for (int i = 0; i < tags.size(); ++i)
      cells << QStringList{captions[i].value(0), tags[i].value(0), tags[i].value(1),
                           tags[i].value(2)};
  });
  if (unclosed) {
    const QString line = QStringLiteral("Шаблон: у структуры [%1] нет закрывающей метки, "
                                        "прочитаны строки до %2")
                             .arg(Tag)
                             .arg(MarkerRows);
    logLine(line);
  }
  for (const QStringList &row : cells)
    if (!row[1].trimmed().isEmpty())
      AStructure->AddBlock(row[0], row[1], row[2], row[3]);
  return !AStructure->Blocks.empty();
}

void TMyExcelFile::CopyBlock(int SourcePage, int DestinationPage, int ColFrom, int RowFrom,
                             int ColTo, int RowTo, int TargetRow) {
  d->call(QStringLiteral("CopyBlock"), [&] {
    d->checkPage(SourcePage);
    Reference<css::sheet::XCellRangeMovement> move(d->sheet(DestinationPage), UNO_QUERY_THROW);
    css::table::CellRangeAddress from;
    from.Sheet = sal_Int16(SourcePage - 1);
    from.StartColumn = ColFrom - 1;
    from.StartRow = RowFrom - 1;
    from.EndColumn = ColTo - 1;
    from.EndRow = RowTo - 1;
    css::table::CellAddress to;
    to.Sheet = sal_Int16(DestinationPage - 1);
    to.Column = 0;
    to.Row = TargetRow - 1;
    QList<sal_Int32> hs;
    for (int r = RowFrom; r <= RowTo; ++r)
      hs << d->rowHeight(SourcePage, r);
    d->unmergeTarget(DestinationPage, TargetRow, ColTo - ColFrom + 1, RowTo - RowFrom + 1);
    move->copyRange(to, from);
    d->sheetWritten(DestinationPage, TargetRow + RowTo - RowFrom);
    d->copied(SourcePage, ColFrom, RowFrom, ColTo, RowTo, DestinationPage, TargetRow);
    d->setHeights(DestinationPage, TargetRow, hs);
  });
}

void TMyExcelFile::CopyBlock(ISheet SourcePage, ISheet DestinationPage, int ColFrom, int RowFrom,
                             int ColTo, int RowTo, int TargetRow) {
  const int source = int(SourcePage);
  const int target = int(DestinationPage);
  d->call(QStringLiteral("CopyBlock"), [&] {
    d->checkPage(source);
    Reference<css::sheet::XCellRangeMovement> move(d->sheet(target), UNO_QUERY_THROW);
    css::table::CellRangeAddress from;
    from.Sheet = sal_Int16(source - 1);
    from.StartColumn = ColFrom - 1;
    from.StartRow = RowFrom - 1;
    from.EndColumn = ColTo - 1;
    from.EndRow = RowTo - 1;
    css::table::CellAddress to;
    to.Sheet = sal_Int16(target - 1);
    to.Column = 0;
    to.Row = TargetRow - 1;
    d->unmergeTarget(target, TargetRow, ColTo - ColFrom + 1, RowTo - RowFrom + 1);
    move->copyRange(to, from);
    d->sheetWritten(target, TargetRow + RowTo - RowFrom);
    d->copied(source, ColFrom, RowFrom, ColTo, RowTo, target, TargetRow);
  });
}

void TMyExcelFile::SetValue(int Row, int Col, const QString &TextString) {
  SetTexts(d->active, {TCellText{Row, Col, TextString, false}});
}
void TMyExcelFile::SetValue(int Row, int Col, const VDouble &Value) {
  SetValue(Row, Col, Value.ToString());
}
void TMyExcelFile::SetValue(int Row, int Col, const VDate &Value) {
  SetValue(Row, Col, Value.ToString());
}
void TMyExcelFile::SetValue(int Row, int Col, const VString &Value) {
  SetValue(Row, Col, Value.ToString());
}

void TMyExcelFile::SetValueRichText(ISheet DestinationPage, int Row, int Col,
                                    const QString &RichTextString) {
  SetValueRichText(int(DestinationPage), Row, Col, RichTextString);
}
void TMyExcelFile::SetValueRichText(int DestinationPage, int Row, int Col,
                                    const QString &RichTextString) {
  ActivatePage(DestinationPage);
  SetTexts(DestinationPage, {TCellText{Row, Col, RichTextString, true}});
}

QString TMyExcelFile::GetValue(int Row, int Col) {
  QString text;
  d->call(QStringLiteral("GetValue"), [&] {
    // Recalculation is off while the workbook is built: what a formula shows is brought up
    // to date first.
    d->recalculate();
    Reference<css::text::XText> cell(d->sheet(d->active)->getCellByPosition(Col - 1, Row - 1),
                                     UNO_QUERY_THROW);
    text = fromOU(cell->getString());
  });
  return text;
}

void TMyExcelFile::MergeCells(int ActivePage, int ColFrom, int RowFrom, int ColTo, int RowTo) {
  this->ActivatePage(ActivePage);
  d->call(QStringLiteral("MergeCells"), [&] {
    // The office refuses, without a word, to merge over cells already merged (a block's own
    // merges): those are undone first, as the new merge covers them.
    Reference<css::util::XMergeable> m(d->range(ActivePage, ColFrom, RowFrom, ColTo, RowTo),
                                       UNO_QUERY_THROW);
    m->merge(false);
    m->merge(true);
    d->sheetWritten(ActivePage, RowTo);
  });
}

int TMyExcelFile::GetHeight(ISheet Page, int Row) {
  return GetHeight(int(Page), Row);
}
int TMyExcelFile::GetHeight(int Page, int Row) {
  sal_Int32 h = 0;
  d->settleLayout();
  d->call(QStringLiteral("GetHeight"), [&] { h = d->rowHeight(Page, Row); });
  return toTwips(h);
}

void TMyExcelFile::SetRowHeight(ISheet DestinationPage, int Row, int Height) {
  SetRowHeight(int(DestinationPage), Row, Height);
}
void TMyExcelFile::SetRowHeight(int DestinationPage, int Row, int Height) {
  d->call(QStringLiteral("SetRowHeight"),
          [&] { d->setHeights(DestinationPage, Row, {fromTwips(Height * 20)}); });
}

QList<QStringList> TMyExcelFile::GetTexts(int Page, int RowFrom, int ColFrom, int RowTo,
                                          int ColTo) {
  QList<QStringList> out;
  d->call(QStringLiteral("GetTexts"), [&] {
    if (!d->boxFromCopy(Page, ColFrom, RowFrom, ColTo, RowTo)) {
      d->lastRead = d->readBox(Page, ColFrom, RowFrom, ColTo, RowTo);
      // Recalculation is off while the workbook is built: a formula the office has not
      // calculated since it was copied reads as 0. Only a box holding one pays for the
      // calculation and the second read.
      if (d->dirty) {
        bool formula = false;
        for (const auto &row : d->lastRead.formulas)
          for (const OUString &f : row)
            formula = formula || f.startsWith("=");
        if (formula) {
          d->recalculate();
          d->lastRead.values = d->lastRead.data->getDataArray();
        }
      }
    }
    const Impl::TBox &box = d->lastRead;
    for (int r = RowFrom; r <= RowTo; ++r) {
      const Sequence<Any> &row = box.values[r - box.r1];
      QStringList line;
      for (int c = ColFrom; c <= ColTo; ++c)
        line << anyText(row[c - box.c1]);
      out << line;
    }
  });
  return out;
}

void TMyExcelFile::SetTexts(int Page, const QList<TCellText> &Cells) {
  d->call(QStringLiteral("SetValue"), [&] { d->setTexts(Page, Cells); });
}

void TMyExcelFile::AutofitRows(int Page, int RowFrom, int RowTo, int ColFrom, int ColTo) {
  d->checkPage(Page);
  if (RowFrom < 1 || RowTo < RowFrom)
    throw EOfficeError(QStringLiteral("Нет строк %1-%2 для подбора высоты").arg(RowFrom).arg(RowTo));
  // Made with the others before the layout is next read: one call a run of rows, not a row.
  d->pendingFits.append({Page, RowFrom, RowTo, std::max(ColFrom, 1), std::max(ColTo, ColFrom)});
  d->breaksFresh = false;
}

void TMyExcelFile::KeepTogether(int Page, int RowFrom, int RowTo) {
  d->checkPage(Page);
  d->groups[d->names[Page - 1]].append({RowFrom, RowTo});
  d->breaksFresh = false;
}
