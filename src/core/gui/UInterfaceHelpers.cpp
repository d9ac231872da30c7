/*
 * Gives windows a common set of helpers: per-column tags and captions, visibility by user rights,
 * style records, step-wise scaling, grid set-up, window placement and modal runs. Column data that
 * Qt has no place for is kept in dynamic properties of the view, so it goes away with the view.
 * Style records reach widgets through ApplyStyle and ApplyGridStyles, which heed the
 * AssignedValues bits. The modal driver, rights editor and style repository are single instances
 * shared by the whole process; RunModal and Dlg_EditPermissions cope with the first two being
 * unset.
 */
#include "UInterfaceHelpers.h"

#include "MemTableModels.h"
#include "ULogStrings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The two column properties hold a map from the column number, written as decimal text, to the
// value.
const char *const TagProperty = "Tag";
const char *const ColumnTagsProperty = "ColumnTags";
const char *const StandardNamesProperty = "ColumnStandardNames";

// A function-local static is built on first use, so it can be reached during the start-up of other
// translation units. The reference lets SetModalDriver replace the content.
TModalDriver &modalDriver() {
  static TModalDriver driver;
  return driver;
}
// The pointer is borrowed and nothing here deletes it: whoever registers an editor has to keep it
// alive or register null before it goes.
IRightsEditor *&rightsEditor() {
  static IRightsEditor *editor = nullptr;
  return editor;
}

void log(const QString &text) {
  if (PLogStrings *l = AppLog())
    l->Add(text);
}

// What the list helpers do to one entry: widgets and menu items; everything else is skipped.
template <typename WidgetFn, typename ActionFn>
void forEachControl(const ControlList &List, WidgetFn onWidget, ActionFn onAction) {
  for (const TControlRef &ref : List) {
    if (ref.IsColumn())
      continue;
    // A null object fails both casts and is skipped like any object that is neither a widget nor
    // an action.
    QObject *o = ref.Object();
    if (auto *w = qobject_cast<QWidget *>(o))
      onWidget(w);
    else if (auto *a = qobject_cast<QAction *>(o))
      onAction(a);
  }
}

// A QFont is sized in pixels or in points and reports -1 for the unit not in use, so the unit of
// the source is carried over. A source with neither leaves the height alone.
void setFontHeight(QFont &font, const QFont &from) {
  if (from.pixelSize() > 0)
    font.setPixelSize(from.pixelSize());
  else if (from.pointSizeF() > 0)
    font.setPointSizeF(from.pointSizeF());
}

void setFontStyle(QFont &font, const QFont &from) {
  font.setWeight(from.weight());
  font.setItalic(from.italic());
  font.setUnderline(from.underline());
  font.setStrikeOut(from.strikeOut());
}
} // namespace

// ---- tags ----

int ControlTag(const QObject *AObject) {
  return AObject ? AObject->property(TagProperty).toInt() : 0;
}

void SetControlTag(QObject *AObject, int ATag) {
  if (AObject)
    AObject->setProperty(TagProperty, ATag);
}

bool TViewColumn::IsValid() const {
  return View && View->model() && Column >= 0 && Column < View->model()->columnCount();
}

// Null for a view that is neither a tree nor a table, so callers have to test the result.
QHeaderView *ViewHeader(const QAbstractItemView *AView) {
  if (auto *tree = qobject_cast<const QTreeView *>(AView))
    return tree->header();
  if (auto *table = qobject_cast<const QTableView *>(AView))
    return table->horizontalHeader();
  return nullptr;
}

// A column without a tag reads as 0, the same as one tagged 0.
int ColumnTag(const QAbstractItemView *AView, int AColumn) {
  if (!AView)
    return 0;
  return AView->property(ColumnTagsProperty).toMap().value(QString::number(AColumn)).toInt();
}

void SetColumnTag(QAbstractItemView *AView, int AColumn, int ATag) {
  if (!AView)
    return;
  // property() returns a copy of the map, so the changed map has to be written back below.
  QVariantMap tags = AView->property(ColumnTagsProperty).toMap();
  tags.insert(QString::number(AColumn), ATag);
  AView->setProperty(ColumnTagsProperty, tags);
}

namespace {
// Reaches the table through either of the two table-backed models. Any other model, a proxy laid
// over one of them included, gives null and sends the callers down the plain headerData route.
TMemTable *tableOf(const QAbstractItemModel *model) {
  if (auto *flat = qobject_cast<const TMemTableModel *>(model))
    return flat->Table();
  if (auto *tree = qobject_cast<const TMemTreeModel *>(model))
    return tree->Table();
  return nullptr;
}
} // namespace

int ModelFieldColumn(const QAbstractItemModel *AModel, const QString &AFieldName) {
  if (!AModel)
    return -1;
  if (TMemTable *table = tableOf(AModel))
    return table->FindFieldIndex(AFieldName);
  // Without a table the caption stands in for the field name, so changing a caption with
  // SetColumnCaption also changes which name finds the column.
  for (int c = 0, n = AModel->columnCount(); c < n; ++c)
    if (AModel->headerData(c, Qt::Horizontal).toString().compare(AFieldName, Qt::CaseInsensitive) ==
        0)
      return c;
  return -1;
}

TViewColumn FindViewColumn(QAbstractItemView *AView, const QString &AFieldName) {
  TViewColumn c;
  c.View = AView;
  if (AView)
    c.Column = ModelFieldColumn(AView->model(), AFieldName);
  return c;
}

QString ColumnCaption(const QAbstractItemView *AView, int AColumn) {
  if (!AView || !AView->model())
    return QString();
  return AView->model()->headerData(AColumn, Qt::Horizontal).toString();
}

void SetColumnCaption(QAbstractItemView *AView, int AColumn, const QString &ACaption) {
  if (!AView || !AView->model())
    return;
  ColumnStandardName(AView, AColumn); // the first caption stays the standard one
  if (TMemTable *table = tableOf(AView->model())) {
    if (AColumn >= 0 && AColumn < table->FieldCount())
      table->SetFieldCaption(table->FieldDef(AColumn).Name, ACaption);
    return;
  }
  AView->model()->setHeaderData(AColumn, Qt::Horizontal, ACaption);
}

// The first call for a column records its current caption and later calls return that record. It
// therefore has to run before the caption is first changed, as SetColumnCaption sees to. The test
// is for the key, so an empty caption is recorded for good as well.
QString ColumnStandardName(QAbstractItemView *AView, int AColumn) {
  if (!AView)
    return QString();
  QVariantMap names = AView->property(StandardNamesProperty).toMap();
  const QString key = QString::number(AColumn);
  if (!names.contains(key)) {
    names.insert(key, ColumnCaption(AView, AColumn));
    AView->setProperty(StandardNamesProperty, names);
  }
  return names.value(key).toString();
}

int ColumnWidth(const QAbstractItemView *AView, int AColumn) {
  QHeaderView *header = ViewHeader(AView);
  if (!header || AColumn < 0 || AColumn >= header->count())
    return 0;
  if (!header->isSectionHidden(AColumn))
    return header->sectionSize(AColumn);
  // A hidden section reports 0; the header keeps its width for when it is shown again.
  const QSignalBlocker quiet(header);
  header->setUpdatesEnabled(false);
  header->setSectionHidden(AColumn, false);
  const int width = header->sectionSize(AColumn);
  header->setSectionHidden(AColumn, true);
  header->setUpdatesEnabled(true);
  return width;
}

// ---- lists of controls ----

void ControlsDisable(const ControlList &List) {
  forEachControl(
      List, [](QWidget *w) { w->setEnabled(false); }, [](QAction *a) { a->setEnabled(false); });
}

void ControlsEnable(const ControlList &List) {
  forEachControl(
      List, [](QWidget *w) { w->setEnabled(true); }, [](QAction *a) { a->setEnabled(true); });
}

void ControlsHide(const ControlList &List) {
  forEachControl(
      List, [](QWidget *w) { w->hide(); }, [](QAction *a) { a->setVisible(false); });
}

// ---- privileged users ----

void ApplyRightsVisibility(const ControlList &List) {
  const bool privileged = IsPrivilegedUser();
  for (const TControlRef &ref : List) {
    if (ref.IsColumn()) {
      const TViewColumn &c = ref.Column();
      if (!c.View)
        continue;
      // A privileged user's column is only tagged 1 and keeps its present visibility, so a hidden
      // one is not shown here. For others the tag becomes 0 and the section is hidden.
      if (privileged) {
        SetColumnTag(c.View, c.Column, 1);
      } else {
        SetColumnTag(c.View, c.Column, 0);
        if (QHeaderView *h = ViewHeader(c.View))
          h->setSectionHidden(c.Column, true);
      }
      continue;
    }
    auto *w = qobject_cast<QWidget *>(ref.Object());
    if (!w)
      continue;
    // Buttons follow the right in both directions. Memos and panels are hidden without it but not
    // shown with it, so their visibility stays as the window left it. Menu actions are not widgets
    // and were skipped above.
    switch (ControlKindOf(w)) {
    case TControlKind::Button:
      w->setVisible(privileged);
      break;
    case TControlKind::Memo:
    case TControlKind::Panel:
      if (!privileged)
        w->hide();
      break;
    default:
      break;
    }
  }
}

// ---- kinds of control ----

TControlKind ControlKindOf(const QObject *AControl) {
  if (!AControl)
    return TControlKind::Other;
  if (qobject_cast<const QLabel *>(AControl))
    return TControlKind::Label;
  // The kind depends on the current mask, so setting or clearing a mask turns the same control
  // from one kind into the other.
  if (auto *e = qobject_cast<const QLineEdit *>(AControl))
    return e->inputMask().isEmpty() ? TControlKind::TextEdit : TControlKind::MaskEdit;
  if (qobject_cast<const QPushButton *>(AControl) || qobject_cast<const QToolButton *>(AControl))
    return TControlKind::Button;
  if (qobject_cast<const QStatusBar *>(AControl))
    return TControlKind::StatusBar;
  if (qobject_cast<const QPlainTextEdit *>(AControl) || qobject_cast<const QTextEdit *>(AControl))
    return TControlKind::Memo;
  // Only the plain container classes: every other widget derives from QWidget, and many from
  // QFrame, without being a panel.
  const QMetaObject *mo = AControl->metaObject();
  // The meta-object is compared exactly: a subclass with its own Q_OBJECT is Other, while one
  // without the macro reports its base's meta-object and still counts as a panel.
  if (mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject)
    return TControlKind::Panel;
  return TControlKind::Other;
}

// ---- styles ----

void CopyStyle(TcxStyle &Dest, const TcxStyle &Source) {
  Dest.Color = Source.Color;
  // The font is copied attribute by attribute, so whatever is not named here, such as the style
  // hint, keeps the value it had in Dest.
  Dest.Font.setFamily(Source.Font.family());
  Dest.FontColor = Source.FontColor;
  setFontHeight(Dest.Font, Source.Font);
  setFontStyle(Dest.Font, Source.Font);
  Dest.TextColor = Source.TextColor;
  Dest.AssignedValues = Source.AssignedValues;
}

// Starts from the button's own font, so attributes not set below survive. AssignedValues is not
// consulted: family, height and style are taken over even when the svFont bit is clear.
void CopyButtonFont(QAbstractButton *Button, const TcxStyle &Style) {
  if (!Button)
    return;
  QFont f = Button->font();
  f.setFamily(Style.Font.family());
  setFontHeight(f, Style.Font);
  f.setStyleHint(Style.Font.styleHint(), Style.Font.styleStrategy()); // pitch and quality
  setFontStyle(f, Style.Font);
  Button->setFont(f);
  if (Style.FontColor.isValid()) {
    QPalette p = Button->palette();
    p.setColor(QPalette::ButtonText, Style.FontColor);
    Button->setPalette(p);
  }
}

void CopyEditStyleController(TcxEditStyleController &Dest, const TcxEditStyleController &Source) {
  Dest.Style = Source.Style;
  // The base style is assigned whole, but the three state styles go field by field: a field added
  // to TcxEditStyle has to be added here too, or Dest keeps its old value.
  auto copyState = [](TcxEditStyle &d, const TcxEditStyle &s) {
    d.BorderColor = s.BorderColor;
    d.BorderStyle = s.BorderStyle;
    d.ButtonStyle = s.ButtonStyle;
    d.Color = s.Color;
    d.TextColor = s.TextColor;
    d.TextStyle = s.TextStyle;
    d.AssignedValues = s.AssignedValues;
  };
  copyState(Dest.StyleDisabled, Source.StyleDisabled);
  copyState(Dest.StyleFocused, Source.StyleFocused);
  copyState(Dest.StyleHot, Source.StyleHot);
}

void ApplyStyle(QWidget *AControl, const TcxStyle &AStyle) {
  if (!AControl)
    return;
  if (AStyle.AssignedValues & svFont)
    AControl->setFont(AStyle.Font);
  // An assigned, valid TextColor wins; FontColor is the fallback and counts as part of the font,
  // so it needs the svFont bit.
  QColor text;
  if ((AStyle.AssignedValues & svTextColor) && AStyle.TextColor.isValid())
    text = AStyle.TextColor;
  else if ((AStyle.AssignedValues & svFont) && AStyle.FontColor.isValid())
    text = AStyle.FontColor;
  const bool background = (AStyle.AssignedValues & svColor) && AStyle.Color.isValid();
  if (!text.isValid() && !background)
    return;
  QPalette p = AControl->palette();
  // Widgets draw their text with different palette roles (labels with WindowText, edits with Text,
  // buttons with ButtonText), so all three are set. The background roles below are set for the
  // same reason.
  if (text.isValid()) {
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
  }
  if (background) {
    p.setColor(QPalette::Window, AStyle.Color);
    p.setColor(QPalette::Base, AStyle.Color);
    p.setColor(QPalette::Button, AStyle.Color);
    // A plain child widget does not paint its Window colour unless this is switched on.
    AControl->setAutoFillBackground(true);
  }
  AControl->setPalette(p);
}

// Built once by the lambda on the first call. Callers get a reference to the shared object, so a
// change they make is seen by later callers.
TStyleRepository &StyleRepository() {
  static TStyleRepository repository = [] {
    TStyleRepository r;
    for (TcxStyle *s : {&r.ButtonStyle, &r.EditStyle, &r.LabelStyle}) {
      s->Font.setPixelSize(13);
      // With just the font bit set, ApplyStyle ignores Color and TextColor of these three styles
      // until their bits are added.
      s->AssignedValues = svFont;
    }
    TcxGridStyles &tab = r.TabStyles;
    const std::pair<TcxStyle *, QColor> looks[] = {
        {&tab.Header, QColor(0xE4, 0xE8, 0xEE)},      {&tab.Content, QColor(Qt::white)},
        {&tab.ContentEven, QColor(0xF3, 0xF6, 0xFA)}, {&tab.Inactive, QColor(0xD6, 0xDC, 0xE4)},
        {&tab.Selection, QColor(0x3A, 0x6E, 0xA5)},
    };
    for (const auto &[style, colour] : looks) {
      style->Font.setPixelSize(13);
      style->Color = colour;
      // The selection has the one dark background of the five, hence white text; the pointer
      // comparison picks it out.
      style->TextColor = style == &tab.Selection ? QColor(Qt::white) : QColor(Qt::black);
      style->AssignedValues = svColor | svFont | svTextColor;
    }
    r.TabStyle.Color = QColor(Qt::white);
    r.TabStyle.TextColor = QColor(Qt::black);
    r.TabStyleGrey.Color = QColor(0xF0, 0xF0, 0xF0);
    r.TabStyleGrey.TextColor = QColor(0x80, 0x80, 0x80);
    for (TcxStyle *s : {&r.TabStyle, &r.TabStyleGrey})
      s->AssignedValues = svColor | svTextColor;
    return r;
  }();
  return repository;
}

void ApplyGridStyles(QAbstractItemView *AView, const TcxGridStyles &AStyles) {
  if (!AView)
    return;
  if (QHeaderView *header = ViewHeader(AView))
    ApplyStyle(header, AStyles.Header);
  if (AStyles.Content.AssignedValues & svFont)
    AView->setFont(AStyles.Content.Font);
  // Both lambdas give an invalid colour for a value that is not assigned, and set() skips those,
  // so the palette entry stays as it was.
  auto colour = [](const TcxStyle &s) { return (s.AssignedValues & svColor) ? s.Color : QColor(); };
  auto text = [](const TcxStyle &s) {
    if ((s.AssignedValues & svTextColor) && s.TextColor.isValid())
      return s.TextColor;
    return (s.AssignedValues & svFont) ? s.FontColor : QColor();
  };
  QPalette p = AView->palette();
  auto set = [&p](QPalette::ColorGroup group, QPalette::ColorRole role, const QColor &c) {
    if (c.isValid())
      p.setColor(group, role, c);
  };
  // Content looks the same whether or not the window is active, while the highlight differs:
  // Selection applies in the active window, Inactive in others. The Disabled group is left alone.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    set(g, QPalette::Base, colour(AStyles.Content));
    set(g, QPalette::Text, text(AStyles.Content));
    set(g, QPalette::AlternateBase, colour(AStyles.ContentEven));
  }
  set(QPalette::Active, QPalette::Highlight, colour(AStyles.Selection));
  set(QPalette::Active, QPalette::HighlightedText, text(AStyles.Selection));
  set(QPalette::Inactive, QPalette::Highlight, colour(AStyles.Inactive));
  set(QPalette::Inactive, QPalette::HighlightedText, text(AStyles.Inactive));
  AView->setPalette(p);
  // Row striping depends on ContentEven having a colour, so a style set without one also switches
  // off striping that was on before.
  AView->setAlternatingRowColors(colour(AStyles.ContentEven).isValid());
}

// ---- scaling ----

int RoundHalfEven(double AValue) {
  double r = std::round(AValue); // halves away from zero
  // The subtraction is exact for doubles, so comparing with 0.5 is reliable. For a half, the even
  // neighbour is twice the rounded half value: 2.5 gives 2 * round(1.25) = 2, 3.5 gives 2 *
  // round(1.75) = 4, and -2.5 gives -2.
  if (std::fabs(AValue - std::trunc(AValue)) == 0.5)
    r = 2.0 * std::round(AValue / 2.0);
  return static_cast<int>(r);
}

void ScaleControl(int BaseLeft, int BaseTop, int BaseWidth, int BaseHeight, int BaseFontHeight,
                  double KLeft, double KTop, double KWidth, double KHeight, double KFontHeight,
                  int Step, QWidget *Control) {
  // A null Control is reported as Other, so this test also guards the calls below.
  const TControlKind kind = ControlKindOf(Control);
  if (kind == TControlKind::Other || kind == TControlKind::Memo)
    return;
  // Sizes are computed from the base and not from the control's current state, so repeated calls
  // do not pile up rounding errors. Base 100 with Step 3 and factor 1.5 gives 100 +
  // RoundHalfEven(4.5) = 104. A base of 0 or less means that the value is left as it is.
  auto scaled = [Step](int base, double factor) { return base + RoundHalfEven(Step * factor); };
  if (BaseLeft > 0 || BaseTop > 0)
    Control->move(BaseLeft > 0 ? scaled(BaseLeft, KLeft) : Control->x(),
                  BaseTop > 0 ? scaled(BaseTop, KTop) : Control->y());
  // A fixed width sets both the minimum and the maximum, so a layout cannot stretch the control
  // afterwards; the height below works alike.
  if (BaseWidth > 0)
    Control->setFixedWidth(scaled(BaseWidth, KWidth));
  if (BaseHeight > 0)
    Control->setFixedHeight(scaled(BaseHeight, KHeight));
  if (BaseFontHeight > 0) {
    QFont f = Control->font();
    f.setPixelSize(scaled(BaseFontHeight, KFontHeight));
    Control->setFont(f);
  }
}

// Caps growth and nothing else: Step 7 with MaxStep 5 scales as 5, while a negative Step passes
// through unchanged.
void ScaleControlMax(int BaseLeft, int BaseTop, int BaseWidth, int BaseHeight, int BaseFontHeight,
                     double KLeft, double KTop, double KWidth, double KHeight, double KFontHeight,
                     int Step, int MaxStep, QWidget *Control) {
  ScaleControl(BaseLeft, BaseTop, BaseWidth, BaseHeight, BaseFontHeight, KLeft, KTop, KWidth,
               KHeight, KFontHeight, qMin(Step, MaxStep), Control);
}

// ---- grids ----

namespace {
// A horizontal header whose captions wrap at word boundaries. Qt's header measures and draws a
// caption on one line; here a section's height is what its caption needs at the section's
// current width, and the header's height follows the widest need.
class TWrappedHeader final : public QHeaderView {
public:
  // Takes over what the view had set on the header it replaces.
  TWrappedHeader(const QHeaderView &AOld, QWidget *AParent)
      : QHeaderView(Qt::Horizontal, AParent) {
    setSectionsClickable(AOld.sectionsClickable());
    setHighlightSections(AOld.highlightSections());
    setSectionsMovable(AOld.sectionsMovable());
    setStretchLastSection(AOld.stretchLastSection());
    // The horizontal part of the old alignment is kept and the vertical part is replaced by
    // centring.
    Qt::Alignment align = AOld.defaultAlignment() & Qt::AlignHorizontal_Mask;
    align |= Qt::AlignVCenter;
    // The header hands its alignment to the style's text drawing, which takes the wrap flag too.
    setDefaultAlignment(Qt::Alignment::fromInt(align.toInt() | Qt::TextWordWrap));
    setTextElideMode(Qt::ElideNone);
    // The height a caption needs changes with its width.
    connect(this, &QHeaderView::sectionResized, this, [this](int ALogical, int, int) {
      headerDataChanged(Qt::Horizontal, ALogical, ALogical);
    });
  }

protected:
  QSize sectionSizeFromContents(int ALogical) const override {
    QSize size = QHeaderView::sectionSizeFromContents(ALogical);
    if (!model())
      return size;
    const QString text = model()->headerData(ALogical, Qt::Horizontal).toString();
    if (text.isEmpty())
      return size;
    // A font the model gives for this caption takes precedence over the header's own, so that the
    // measurement fits a caption drawn in that font.
    QFont f = font();
    const QVariant own = model()->headerData(ALogical, Qt::Horizontal, Qt::FontRole);
    if (own.canConvert<QFont>())
      f = qvariant_cast<QFont>(own);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // The floor of 8 pixels keeps the rectangle valid for very narrow sections and for hidden
    // ones, whose size is 0. The huge height passed below leaves width as the only limit.
    const int width = std::max(sectionSize(ALogical) - 2 * margin, 8);
    const QRect need =
        QFontMetrics(f).boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    const int oneLine = QFontMetrics(f).height();
    // The base size already holds one text line, so that line is swapped for the wrapped text. A
    // base height of 24 with a 16-pixel line and 48 pixels of wrapped text gives 24 - 16 + 48 =
    // 56. The maximum stops the result from falling below the base height.
    size.setHeight(std::max(size.height(), size.height() - oneLine + need.height()));
    return size;
  }
};
} // namespace

// TWrappedHeader has no Q_OBJECT, so dynamic_cast is what tells it apart, and a second call leaves
// the header in place. The new header does not take over section widths, hidden sections or their
// order, so call this before arranging columns.
void UseWrappedCaptions(QTableView *AView) {
  if (AView && !dynamic_cast<TWrappedHeader *>(AView->horizontalHeader()))
    AView->setHorizontalHeader(new TWrappedHeader(*AView->horizontalHeader(), AView));
}

void UseWrappedCaptions(QTreeView *AView) {
  if (AView && !dynamic_cast<TWrappedHeader *>(AView->header()))
    AView->setHeader(new TWrappedHeader(*AView->header(), AView));
}

// The caption header is installed first, while there are no columns to arrange. AParent owns the
// grid; with a null parent the caller does.
QTableView *NewBrowseGrid(const QString &AName, QWidget *AParent) {
  auto *grid = new QTableView(AParent);
  UseWrappedCaptions(grid);
  grid->setObjectName(AName);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSortingEnabled(false);
  grid->verticalHeader()->hide();
  return grid;
}

// Field indexes of ATable are used as column numbers of the grid, so the grid's model must already
// show this table. Columns not listed end up hidden.
void ShowGridColumns(QTableView *AGrid, TMemTable &ATable, std::span<const TGridColumn> AColumns) {
  for (int c = 0; c < ATable.FieldCount(); ++c)
    AGrid->setColumnHidden(c, true);
  QHeaderView *header = AGrid->horizontalHeader();
  int shown = 0;
  for (const TGridColumn &col : AColumns) {
    const QString field = QString::fromLatin1(col.Field);
    const int c = ATable.FindFieldIndex(field);
    // An unknown field takes no position, so the following columns close up.
    if (c < 0)
      continue;
    ATable.SetFieldCaption(field, QString::fromUtf8(col.Caption));
    AGrid->setColumnHidden(c, false);
    // Each listed column moves to the next free place from the left. With fields 0 to 3 in natural
    // order and a list naming 3 and then 1, the order becomes 3,0,1,2 and then 3,1,0,2.
    header->moveSection(header->visualIndex(c), shown++);
  }
}

// ---- windows ----

QPoint CentredPos(const QWidget *AWindow, const QWidget *AParentForm) {
  if (!AWindow)
    return {};
  const QSize own = AWindow->frameGeometry().size();
  if (AParentForm) {
    // window() climbs to the top-level window, so a control inside the form may be passed as well.
    // A parent at left 100 that is 800 wide and an own width of 300 give 100 + 250 = 350.
    const QRect parent = AParentForm->window()->frameGeometry();
    return {parent.left() + (parent.width() - own.width()) / 2,
            parent.top() + (parent.height() - own.height()) / 2};
  }
  QScreen *screen = AWindow->screen();
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  if (!screen)
    return AWindow->pos();
  const QSize area = screen->size();
  return {(area.width() - own.width()) / 2, (area.height() - own.height()) / 2};
}

void CentreOnForm(QWidget *AWindow, const QWidget *AParentForm) {
  if (AWindow)
    AWindow->move(CentredPos(AWindow, AParentForm));
}

// Wanted carries the outer corner but the inner size, and so does the result, as QWidget::move and
// resize expect. With 1000 pixels available from 0, side frames of 4 each and a window 300 wide
// wanted at 900, left becomes 1000 - 308 = 692.
QRect FittedGeometry(const QRect &Wanted, const QMargins &Frame, const QSize &Minimum,
                     const QRect &Available) {
  const int frameWidth = Frame.left() + Frame.right();
  const int frameHeight = Frame.top() + Frame.bottom();
  const int width =
      std::max(std::min(Wanted.width(), Available.width() - frameWidth), Minimum.width());
  const int height =
      std::max(std::min(Wanted.height(), Available.height() - frameHeight), Minimum.height());
  // QRect::right() is left + width - 1, hence the + 1; bottom() works the same way.
  int left = std::min(Wanted.left(), Available.right() + 1 - (width + frameWidth));
  int top = std::min(Wanted.top(), Available.bottom() + 1 - (height + frameHeight));
  // Applied last on purpose: when the minimum size exceeds the screen, the top left corner stays
  // visible and the overflow goes to the right and bottom.
  left = std::max(left, Available.left());
  top = std::max(top, Available.top());
  return {left, top, width, height};
}

void FitOnScreen(QWidget *AWindow) {
  if (!AWindow || !AWindow->isWindow())
    return;
  const QScreen *screen = AWindow->screen() ? AWindow->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  QSize size = AWindow->size();
  // A window neither shown nor explicitly resized still has Qt's default size, so the size it
  // would open with is worked out from its hints. The layout is activated first so that those
  // hints are up to date.
  if (!AWindow->isVisible() && !AWindow->testAttribute(Qt::WA_Resized)) {
    if (QLayout *layout = AWindow->layout())
      layout->activate();
    size = AWindow->sizeHint().expandedTo(AWindow->minimumSizeHint()).expandedTo(
        AWindow->minimumSize());
  }
  const QRect outer = AWindow->frameGeometry();
  const QRect inner = AWindow->geometry();
  QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                 outer.right() - inner.right(), outer.bottom() - inner.bottom());
  // Before the window system has framed the window its frame is unknown: the style's title bar
  // and a border of at least 4 pixels (window managers draw them wider than the style's frames)
  // are counted, so that the framed window still fits.
  if (frame.isNull() && !AWindow->windowFlags().testFlag(Qt::FramelessWindowHint)) {
    const int border = std::max(AWindow->style()->pixelMetric(QStyle::PM_DefaultFrameWidth), 4);
    frame = QMargins(border, AWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight), border,
                     border);
  }
  const QRect fitted = FittedGeometry(QRect(outer.topLeft(), size), frame,
                                      AWindow->minimumSize(), screen->availableGeometry());
  if (fitted.topLeft() != outer.topLeft())
    AWindow->move(fitted.topLeft());
  // For an unshown window the comparison is with its present size, so it takes on its hinted size
  // here even when nothing had to shrink.
  if (fitted.size() != AWindow->size())
    AWindow->resize(fitted.size());
}

QIcon PasswordEyeIcon() {
  QIcon icon;
  // Drawn separately for each size, in proportion to the side, so that small icons are not blurred
  // by scaling: side 24 gives a pen of 2 and an eye 20.16 by 12. The colour is read at the time of
  // the call, so a later palette change needs a new icon.
  for (const int side : {16, 24, 32}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QGuiApplication::palette().color(QPalette::ButtonText);
    painter.setPen(QPen(ink, side / 12.0));
    const QRectF eye(side * 0.08, side * 0.25, side * 0.84, side * 0.5);
    painter.drawEllipse(eye);
    painter.setBrush(ink);
    painter.drawEllipse(eye.center(), side * 0.14, side * 0.14);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

void ReserveCaptions(QAbstractButton *AButton, const QStringList &ACaptions) {
  if (!AButton)
    return;
  const QString shown = AButton->text();
  // The present minimum is the starting point, so the button's minimum width can grow here but not
  // shrink.
  int width = AButton->minimumWidth();
  for (const QString &caption : ACaptions) {
    // sizeHint() measures the current text, so each caption is put on the button in turn and the
    // shown one restored afterwards. Set the font and style beforehand, as the widths depend on
    // them.
    AButton->setText(caption);
    width = std::max(width, AButton->sizeHint().width());
  }
  AButton->setText(shown);
  AButton->setMinimumWidth(width);
}

// ---- modal windows ----

void SetModalDriver(TModalDriver ADriver) {
  modalDriver() = std::move(ADriver);
}

int RunModal(QDialog *ADialog, const TPromptRequest &ARequest,
             const std::function<bool(const TPromptAnswer &)> &AApply) {
  // A dialog object that is run again would otherwise still carry the result of its last run.
  ADialog->setResult(QDialog::Rejected);
  // A copy: the driver may open further windows that come back here.
  if (const TModalDriver driver = modalDriver()) {
    ADialog->show();
    // A driver that returns false declines the dialog, which is then offered to the prompt
    // answerer or run normally. One that returns true must have set the dialog's result, since
    // that is what the caller gets.
    const bool handled = driver(ADialog);
    ADialog->hide();
    if (handled)
      return ADialog->result();
  }
  if (Prompts::HasAnswerer()) {
    // When AApply refuses an answer, the same request is asked again, so the answerer has to come
    // up with an acceptable answer or decline. AApply sets the dialog's result itself; without
    // that the call returns Rejected even after success.
    for (;;) {
      const TPromptAnswer answer = Prompts::Ask(ARequest);
      if (!answer.Accepted) {
        ADialog->setResult(QDialog::Rejected);
        return QDialog::Rejected;
      }
      if (AApply(answer))
        return ADialog->result();
    }
  }
  return ADialog->exec();
}

// ---- launchers ----

void SetRightsEditor(IRightsEditor *AEditor) {
  rightsEditor() = AEditor;
}
IRightsEditor *RightsEditor() {
  return rightsEditor();
}

void Dlg_EditPermissions(const TPermissionsRec &APerm, const wFCallBack &CallBack) {
  IRightsEditor *editor = RightsEditor();
  // Without an editor the request is logged and dropped, and CallBack is not called.
  if (!editor) {
    log(QStringLiteral("Dlg_EditPermissions: редактор прав доступа не подключен"));
    return;
  }
  // Both editor calls work on this copy, so they see the same values even if the caller's record
  // changes in between.
  const TPermissionsRec perm = APerm;
  // The carrier is destroyed when this function returns, so PermissionsEdit must be done with it
  // by then.
  std::unique_ptr<QObject> carrier = editor->NewConstrObject(perm.View, perm.Edit);
  if (!carrier)
    return;
  editor->PermissionsEdit(carrier.get(), perm, CallBack);
}
