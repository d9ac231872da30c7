// The tag values of blocks whose data source is a part of the estimate: the estimate, a design
// object, a performer line, a work, a coefficient, a coefficient list and a period-index row.
//
// Tags are matched on the whole cell text, case and all. Numbers and dates go through the
// formats of the value records and TextFormat; texts of the estimate placed into rich markup
// are escaped, so a name holding "<" or "&" prints as written.

#include "UMyDocument.h"

#include "MemTable.h"
#include "TextFormat.h"
#include "UApp_Options.h"
#include "UNetworks.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"

#include <QHash>

#include <stdexcept>

namespace {

// A value that cannot be made: the cell keeps its tag and the log says why.
[[noreturn]] void fail(const char *why) {
  // Thrown from inside the tag functions, so a value that needs a missing part is reported as an
  // error, not printed as an empty or zero cell. Tags with no matching branch do not come here;
  // they return an empty result.
  throw std::runtime_error(why);
}

TStringType plain(const QString &Text) {
  return {Text, stString};
}
// Takes finished markup and passes it on as is. Escaping here would destroy the <sub> and <b>
// tags, so callers run esc() on each text of the estimate before they insert it.
TStringType rich(const QString &Markup) {
  return {Markup, stRichText};
}

QString esc(const QString &Text) {
  return Text.toHtmlEscaped();
}

QString money(const VDouble &V) {
  return V.ToMoney();
}
// Two decimals are fixed here: 12.5 prints with both digits, as 12.50. The performer line uses the
// same pattern for its labour cost.
QString money0(const VDouble &V) {
  return TextFormat::formatFloat(u",0.00", double(V));
}
QString norm(const VDouble &V) {
  return V.ToNZT();
}
// Up to two decimals, with trailing zeros dropped: 12.5 stays 12.5 and 12 prints without a
// fraction. Besides labour costs it prints ratios such as the "#O-KOR" factor.
QString norm0(const VDouble &V) {
  return TextFormat::formatFloat(u",0.##", double(V));
}
QString number(const VDouble &V) {
  return V.ToString();
}
// "%g": the stored value's general text, 0 when unassigned.
QString g(const VDouble &V) {
  return TextFormat::generalText(double(V));
}
QString date(const VDate &V) {
  return V.ToString();
}
QString integer(const VInteger &V) {
  return V.ToString();
}

// Used both as plain text ("#O-STPR-TXT") and inside markup ("#STG-CRLF"). A stage outside the
// three cases gives an empty text, so the formula line then ends after the value and a space.
QString stageShort(TPStage Stage) {
  switch (Stage) {
  case stArchitector:
    return QStringLiteral("(А)");
  case stBuilder:
    return QStringLiteral("(С)");
  case stSingle:
    return QStringLiteral("(СсАС)");
  default:
    return {};
  }
}

QString conTypeShort(TPConstructionType Type) {
  switch (Type) {
  case vsConstruction:
    return QStringLiteral("(возвед.)");
  case vsReconstruction:
    return QStringLiteral("(реконстр.)");
  case vsRenewal:
    return QStringLiteral("(кап.рем.)");
  case vsRepair:
    return QStringLiteral("(тек.рем.)");
  case vsRemoval:
    return QStringLiteral("(снос)");
  case vsRestoration:
    return QStringLiteral("(реставр.)");
  case vsBinding:
    return QStringLiteral("(привяз.)");
  }
  // The switch has no default, which lets a compiler warn when a new construction type is added
  // without a label. Until then such a type falls through to here and prints nothing.
  return {};
}

// The period mark of a result: the period registered in the document's index table.
QString periodMark(TDoc &Doc, const TForCalc &R) {
  // The period is looked up by the text of its five values, not by the numbers. A change in how
  // these values turn into text therefore changes the key that GetIndex receives.
  return Doc.GetIndex(R.DATEB.ToString(), R.DATEE.ToString(), R.BASECOST.ToString(),
                      R.FORMULA.ToString(), R.KIND.ToString());
}

// The used and the remaining summary-estimate prices of a result, in one of the money formats.
using TMoneyText = QString (*)(const VDouble &);

// Design objects pass money0 and works pass money, so the same line follows the number format of
// its block. With a price of 1000, an indexed price of 1200 and 200 used, the three figures are
// 200, 800 and 1000.
QString usedLine(const TForCalc &R, TMoneyText Money) {
  QString out;
  const VDouble used = R.PRICESSRUSED;
  // The used part is left out when no used price is assigned. The two remaining prices are printed
  // in either case.
  if (used.NotNull())
    out += QStringLiteral("С<sub>изр.</sub> = <b>%1</b>;  ").arg(Money(used));
  // The same used amount is taken off both the plain and the indexed price; it is not multiplied
  // by an index first.
  out += QStringLiteral("С<sub>неизр.</sub> = <b>%1</b>;  ").arg(Money(R.NORMPRICESSR - used));
  out += QStringLiteral("С<sub>неизр.[и]</sub> = <b>%1</b>").arg(Money(R.NORMPRICESSRIND - used));
  return out;
}

// The remaining price, its index and the indexed remaining price; nothing when no price
// remains (there is no index to show).
QString nonUsedInd(const TForCalc &R, TMoneyText Money) {
  // The index is derived here, not read from the result. With a price of 1000, an indexed price of
  // 1200 and 200 used, 800 and 1000 remain, so the index is 1000 / 800 = 1.25, shown to six
  // decimals.
  const VDouble rest = R.NORMPRICESSR - R.PRICESSRUSED;
  // Keeps the division below from running with a zero divisor. The test is for exact zero, so a
  // tiny or negative remainder still prints an index.
  if (rest.VALUE == 0)
    return {};
  const VDouble restInd = R.NORMPRICESSRIND - R.PRICESSRUSED;
  return QStringLiteral("%1 * %2 = %3")
      .arg(Money(rest), TextFormat::fixedText(restInd.VALUE / rest.VALUE, 6), Money(restInd));
}

// Returns a pointer into the estimate itself, so it lives no longer than the estimate. An unknown
// letter gives null, which the "#TTL-O1" form checks for. The prefix table in ValueSmeta
// dereferences the result unchecked, so a letter added there needs a case here.
const TObjectSummary *summaryOf(const TPSmeta &Smeta, QChar Letter) {
  switch (Letter.unicode()) {
  case u'O':
    return &Smeta.OTOTAL;
  case u'A':
    return &Smeta.ATOTAL;
  case u'R':
    return &Smeta.STOTAL;
  case u'T':
    return &Smeta.FTOTAL;
  }
  return nullptr;
}

// The six numbered fields of a summary, then TOTAX and TAXSUM.
const VDouble *summaryField(const TObjectSummary &S, const QString &Ending) {
  // The numbers are positions in byIndex below, so the two lists must be changed together. The
  // table is built once, on the first call, while byIndex is rebuilt each time because it points
  // into the given summary.
  static const QHash<QString, int> fields = {{QStringLiteral("1"), 0},     {QStringLiteral("2"), 1},
                                             {QStringLiteral("3"), 2},     {QStringLiteral("4"), 3},
                                             {QStringLiteral("5"), 4},     {QStringLiteral("6"), 5},
                                             {QStringLiteral("TOTAX"), 6}, {QStringLiteral("TAXSUM"), 7}};
  // TAXSUM appears twice on purpose of the lookup: the endings "5" and "TAXSUM" are two spellings
  // of one field. The returned pointer leads into S, not into this local array, so it stays valid
  // after the return.
  const VDouble *byIndex[] = {&S.NZT,        &S.NORMPRICE, &S.NZTTOTAL, &S.TOTALPRICE,
                              &S.TAXSUM,     &S.TAXPRICE,  &S.TOTAX,    &S.TAXSUM};
  const auto it = fields.constFind(Ending);
  return it == fields.constEnd() ? nullptr : byIndex[*it];
}

// The summary-estimate fields of "#TTL-BASE-", "#TTL-ADD-", "#TTL-REL-" and "#TTL-SSR-".
const VDouble *ssrField(const TObjectSummary &S, const QString &Ending) {
  // Only the NZT ending shares a field with summaryField, where it is "1". "S5" and "S6" lead to
  // the TOTAX variants of the plain and the indexed price.
  if (Ending == u"NZT")
    return &S.NZT;
  if (Ending == u"SSR")
    return &S.SSR;
  if (Ending == u"SSRIND")
    return &S.SSRIND;
  if (Ending == u"S5")
    return &S.SSR_TOTAX;
  if (Ending == u"S6")
    return &S.SSRIND_TOTAX;
  return nullptr;
}

// Accepts a null estimate so that callers can pass Object.Smeta() or GetSmeta() without a check of
// their own. The reference belongs to the estimate and is meant for use within one tag.
const POptions &optionsOf(const TPSmeta *Smeta) {
  if (!Smeta || !Smeta->Options)
    fail("no estimate options");
  return *Smeta->Options;
}

} // namespace

// ---------------------------------------------------------------- the estimate

TStringType TBlock::ValueSmeta(const QString &S, const TPSmeta &Smeta) {
  // Exact tags are tested first, then the "#TTL-" family is taken apart by prefix and ending. An
  // unknown tag returns a default TStringType, whereas the other value functions return an
  // explicit empty plain text.
  if (S == u"#SM-NUM")
    return plain(Smeta.OP_CALC_NUMBER);
  if (S == u"#SM-NAME")
    return plain(Smeta.OP_SMETA_NAME);
  if (S == u"#SM-OBJECT")
    return plain(Smeta.OP_OBJECT_TEXT);
  if (S == u"#SM-CLIENT") {
    QString text = Smeta.OP_CUSTOMER_TEXT;
    // The contract number goes in brackets after the customer, and is dropped together with its
    // brackets when empty: "Customer (15)" or just "Customer".
    if (!Smeta.OP_CONTRACT_NUM_TEXT.IsEmpty())
      text += QStringLiteral(" (%1)").arg(Smeta.OP_CONTRACT_NUM_TEXT.VALUE);
    return plain(text);
  }
  // The name comes from the application options, not from the estimate. Both the options and the
  // active identity may be absent, and the cell is then empty instead of failing.
  if (S == u"#SM-DESIGNER")
    return plain(App_Options && App_Options->Act_Identity ? App_Options->Act_Identity->CLIENT_NAME
                                                          : QString());
  if (S == u"#CR-DATE" || S == u"#SSR-DATE")
    return plain(date(optionsOf(&Smeta).SSR_DATE));
  if (!S.startsWith(u"#TTL-"))
    return {};
  // Cuts off the five characters of "#TTL-", so the tests below see "SSR", "ADD-SSR" or "O2".
  const QString rest = S.mid(5);
  // "#TTL-SSR", "#TTL-SSRIND", "#TTL-SSR-S5", "#TTL-SSR-S6" of the whole estimate.
  if (rest == u"SSR")
    return plain(money(Smeta.FTOTAL.SSR));
  if (rest == u"SSRIND")
    return plain(money(Smeta.FTOTAL.SSRIND));
  if (rest == u"SSR-S5")
    return plain(money(Smeta.FTOTAL.SSR_TOTAX));
  if (rest == u"SSR-S6")
    return plain(money(Smeta.FTOTAL.SSRIND_TOTAX));
  // Links each word prefix to the letter that summaryOf understands. "#TTL-ADD-SSR" splits into
  // "ADD-" and "SSR", picks letter A and so prints ATOTAL.SSR. "SSR-" stands for the whole
  // estimate through letter T.
  static const struct {
    const char16_t *Prefix;
    QChar Letter;
  } ssrParts[] = {{u"BASE-", u'O'}, {u"ADD-", u'A'}, {u"REL-", u'R'}, {u"SSR-", u'T'}};
  for (const auto &part : ssrParts) {
    const QString prefix = QString::fromUtf16(part.Prefix);
    if (!rest.startsWith(prefix))
      continue;
    const QString ending = rest.mid(prefix.size());
    if (const VDouble *v = ssrField(*summaryOf(Smeta, part.Letter), ending))
      return plain(money(*v));
    // A matching prefix settles the tag. With an unknown ending the result is empty, and the
    // letter form below is not tried.
    return {};
  }
  // "#TTL-O1".."#TTL-O6", "#TTL-OTOTAX", "#TTL-OTAXSUM", and the same of A, R and T.
  if (rest.size() >= 2)
    if (const TObjectSummary *sum = summaryOf(Smeta, rest[0]))
      if (const VDouble *v = summaryField(*sum, rest.mid(1)))
        return plain(money(*v));
  return {};
}

// ---------------------------------------------------------------- a design object

TStringType TBlock::ValueObject(const QString &S, TPObject &Object) {
  // These references are bound before the tag is looked at, so the object must have a base work
  // with base data even for a tag that prints just its name.
  TWorkBase &WB = *Object.WBList;
  TBaseData &BD = *WB.BaseData;
  // Two results feed the tags and are easy to mix up: BR belongs to the base data, WR to the base
  // work. "#O-NZT" prints BR.NZT while "#BW-NZT-NRM" prints WR.NZT, and the formula lines take
  // factors from both.
  const TForCalc &BR = BD.R;
  const TForCalc &WR = WB.R;

  // The texts go into one arg() call, which fills the places in a single pass. A name that itself
  // contains "%2" or "%3" is therefore printed as it is and not filled in again.
  if (S == u"#NUM-NAME")
    return plain(QStringLiteral("%1. %2 (%3)")
                     .arg(integer(Object.COUNTER), Object.NAME.VALUE, Object.OBJECT_FROM.VALUE));
  // Objects not calculated from base data get an empty number here, and the next tag leaves out
  // their source in brackets. The two tags follow the same condition so that a row stays
  // consistent.
  if (S == u"#O-CNTR")
    return plain(Object.isCalcBaseData() ? integer(Object.COUNTER) + u'.' : QString());
  if (S == u"#O-NAME-WH")
    return plain(Object.isCalcBaseData()
                     ? QStringLiteral("%1 (%2)").arg(Object.NAME.VALUE, Object.OBJECT_FROM.VALUE)
                     : Object.NAME.VALUE);
  if (S == u"#TWND")
    return plain(money0(Object.R.TOTALPRICE));
  if (S == u"#BW-RAZ")
    return plain(BR.RAZ);
  if (S == u"#BW-KRAZ")
    return plain(number(BR.KRAZ));
  if (S == u"#BW-NRMPR")
    return plain(money0(WR.NORMPRICE));
  if (S == u"#BW-KPR")
    return plain(number(BR.DOGINDEX));
  if (S == u"#BW-KNZT")
    return plain(number(BR.DOGNZT));
  if (S == u"#BW-DPR" || S == u"#BW-PR-TOT")
    return plain(money0(WR.TOTALPRICE));
  if (S == u"#BW-PRC-DG")
    return plain(norm0(WR.COSTTOTAL));
  if (S == u"#BW-NZT-NRM")
    return plain(norm0(WR.NZT));
  if (S == u"#BW-NZT-TOT")
    return plain(norm0(WR.NZTTOTAL));
  if (S == u"#BW-NDS-TOT")
    return plain(money0(WR.TAXSUM));
  if (S == u"#BW-OBL")
    return plain(money0(WR.TOTAX));
  // Shows the factors without their product; "#BW-NRMPR" prints the stored price. The index cost
  // and KRAZ come from the base data, the labour cost from the base work.
  if (S == u"#BW-FNRMPR")
    return rich(QStringLiteral("С<sub>норм</sub> = %1 * %2 * %3")
                    .arg(money(BR.COSTINDEX), BR.KRAZ.ToString(3), norm(WR.NZT)));
  // Same layout as the line above, but with the COSTTOTAL and NZTTOTAL pair in place of COSTINDEX
  // and NZT.
  if (S == u"#BW-FDPR")
    return rich(QStringLiteral("С<sub>дог</sub> = %1 * %2 * %3")
                    .arg(money(BR.COSTTOTAL), BR.KRAZ.ToString(3), norm(WR.NZTTOTAL)));
  // The period mark becomes a subscript of the result, tying the indexed cost to its row in the
  // period-index table.
  if (S == u"#BW-PRC-PRD")
    return rich(QStringLiteral("%1 * %2 = %3<sub>%4</sub>")
                    .arg(money(BR.BASECOST), BR.KIND.ToIndex(), money(BR.COSTINDEX),
                         esc(periodMark(*Doc(), BR))));
  if (S == u"#O-NP")
    return plain(number(BD.NP));
  // Measure and indicator are escaped because this cell is markup. The next tag prints the same
  // two texts as plain text and must not escape them, or entities would show in the cell.
  if (S == u"#O-NP-E")
    return rich(QStringLiteral("%1 %2 (%3)")
                    .arg(number(BD.NP), esc(Object.MEASURE_TEXT), esc(Object.NATINDIC_TEXT)));
  if (S == u"#O-MN")
    return plain(
        QStringLiteral("%1 (%2)").arg(Object.MEASURE_TEXT.VALUE, Object.NATINDIC_TEXT.VALUE));
  if (S == u"#O-PS")
    return plain(date(BR.DATEB));
  if (S == u"#O-PE")
    return plain(date(BR.DATEE));
  if (S == u"#PRD-CRLF")
    return plain(date(BR.DATEB) + QStringLiteral("\n\r") + date(BR.DATEE));
  if (S == u"#O-NZT")
    return plain(norm0(BR.NZT));
  if (S == u"#O-NP-MIN")
    return plain(number(BD.NPMIN));
  if (S == u"#O-NP-MAX")
    return plain(number(BD.NPMAX));
  if (S == u"#O-NZT-MIN")
    return plain(number(BD.NZTMIN));
  if (S == u"#O-NZT-MAX")
    return plain(number(BD.NZTMAX));
  if (S == u"#O-ID-MIN")
    return plain(BD.IDENTMIN);
  if (S == u"#O-ID-MAX")
    return plain(BD.IDENTMAX);
  if (S == u"#CST-INDEX")
    return plain(number(BR.COSTINDEX));
  if (S == u"#NZT-DOG")
    return plain(number(WR.COSTTOTAL));
  if (S == u"#KOP")
    return plain(number(WB.CoeffList->VALUE));
  if (S == u"#STG-CRLF")
    return rich(QStringLiteral("К<sub>ст</sub> = %1 %2")
                    .arg(g(WB.STAGE->VALUE), esc(stageShort(WB.STAGE->STAGE))));
  if (S == u"#CNTP-CRLF")
    return rich(QStringLiteral("К<sub>вс</sub> = %1 %2")
                    .arg(g(WB.ConType->VALUE), esc(conTypeShort(WB.ConType->CON_TYPE))));
  if (S == u"#SCTN-CRLF") {
    // Without used sections the brackets are dropped too, so the line ends with the value and not
    // with "()".
    const QString used = WB.Sections->UsedSectionsString();
    if (used.isEmpty())
      return rich(QStringLiteral("УВ<sub>р</sub> = %1").arg(g(WB.Sections->VALUE)));
    return rich(QStringLiteral("УВ<sub>р</sub> = %1 (%2)").arg(g(WB.Sections->VALUE), esc(used)));
  }
  if (S == u"#O-STPR")
    return plain(number(WB.STAGE->VALUE));
  if (S == u"#O-STPR-TXT")
    return plain(stageShort(WB.STAGE->STAGE));
  if (S == u"#O-VSTR")
    return plain(number(WB.ConType->VALUE));
  if (S == u"#O-VSTR-TXT")
    return plain(conTypeShort(WB.ConType->CON_TYPE));
  // PERCENT is stored in percent and printed as a factor: 80 prints as 0.8.
  if (S == u"#O-KOR")
    return plain(norm0(BD.PERCENT / 100));
  if (S == u"#O-SCT")
    return plain(TextFormat::formatFloat(u",0.####", double(WB.Sections->VALUE)));
  if (S == u"#O-NP-NET" || S == u"#O-NET-NAME") {
    const TNetList *nets = Object.GetNetworks();
    // A missing network list and an unknown network ID both end as a null net and so in the same
    // failure. Past that check nets is known to be non-null, which the section lookup relies on.
    const TNet *net = nets ? nets->GetNetByID(Object.NET_ID) : nullptr;
    if (!net)
      fail("the object's network is missing");
    if (S == u"#O-NP-NET")
      return plain(number(net->LENGTH));
    // Looked up after the length tag has returned, so "#O-NP-NET" still works for an object whose
    // section cannot be found.
    const TNetSection *section = nets->GetNetSection(Object.NET_SECTION_ID);
    if (!section)
      fail("the object's network section is missing");
    return plain(QStringLiteral("%1 (%2)").arg(net->NAME.VALUE, section->NAME.VALUE));
  }
  if (S == u"#O-SMR-SSO")
    return plain(number(Object.SMR_SSO));
  if (S == u"#O-SMR-STO")
    return plain(number(Object.SMR_STO));
  if (S == u"#O-SMR-SSO-DT")
    return plain(QStringLiteral("на %1").arg(date(Object.SMR_DATE_SSO)));
  // The base date comes from the options of the estimate, unlike the tag before it, which prints
  // the object's own date. Without options this tag fails.
  if (S == u"#O-SMR-SSO-DBT")
    return plain(QStringLiteral("на %1").arg(date(optionsOf(Object.Smeta()).SMR_DATE_BASE)));
  if (S == u"#O-SMR-PRC")
    return plain(number(Object.SMR_PERCENT) + u'%');
  if (S == u"#O-SMR-PRC-LIM")
    return plain(number(Object.SMR_PERCENT_LIMIT) + u'%');
  if (S == u"#O-SMR-IND")
    return plain(number(Object.SMR_INDEX));
  if (S == u"#O-SMR-PRL")
    return plain(number(Object.SMR_PRICE_LIMIT));
  // The share of the price, worked out here: a price of 2000 at 15 percent gives 300.00.
  if (S == u"#O-SMR-PRP")
    return plain(TextFormat::fixedText(double(Object.SMR_PRICE * Object.SMR_PERCENT / 100), 2));
  // Turns the percentage limit into a multiplier: a limit of 5 gives 5 / 100 + 1 = 1.05.
  if (S == u"#O-SMR-PRL-KED")
    return plain(TextFormat::fixedText(double(Object.SMR_PERCENT_LIMIT / 100 + 1), 2));
  if (S == u"#O-SMR-PR")
    return plain(number(Object.SMR_PRICE));
  if (S == u"#O-SMR-MIN")
    return plain(norm(Object.SMR_MIN));
  if (S == u"#O-SMR-MAX")
    return plain(norm(Object.SMR_MAX));
  if (S == u"#O-SMR-NZT-MIN")
    return plain(norm(Object.SMR_NZTMIN));
  if (S == u"#O-SMR-NZT-MAX")
    return plain(norm(Object.SMR_NZTMAX));
  if (S == u"#O-SMR-NZT")
    return plain(norm(Object.SMR_NZT));
  // Recalculated at output from the labour cost and the coefficients, with PERCENT brought down by
  // 100. For example 100 * 0.6 * 1.2 * 50 / 100 * 1 = 36. The next tag prints the stored WR.NZT
  // instead.
  if (S == u"#O-SMR-NZT-TMP")
    return plain(norm0(Object.SMR_NZT * WB.STAGE->VALUE * WB.ConType->VALUE * BD.PERCENT / 100 *
                       WB.Sections->VALUE));
  if (S == u"#O-SMR-NZT-OB")
    return plain(norm0(WR.NZT));
  // The three figures are stored options of the estimate and nothing is multiplied here. The line
  // is the same for each object of one estimate.
  if (S == u"#PRC-SSR-FML") {
    const POptions &o = optionsOf(Object.Smeta());
    return plain(QStringLiteral("%1 * %2 = %3")
                     .arg(number(o.SSR_BASECOST), number(o.SSR_KIND), number(o.SSR_COSTINDEX)));
  }
  if (S == u"#TTL-SSR-FML")
    return rich(QStringLiteral("С<sub>норм</sub> = %1 * %2 * %3")
                    .arg(g(optionsOf(Object.Smeta()).SSR_COSTINDEX), g(BR.KRAZ), g(WR.NZT)));
  // The same tag means something else in ValueSmeta: there it is the total of the whole estimate,
  // here the price of this one object.
  if (S == u"#TTL-SSR")
    return plain(money(WR.NORMPRICESSR));
  if (S == u"#USED-LINE")
    return rich(usedLine(WR, money0));
  if (S == u"#SSR-NONUSED")
    return plain(money0(WR.NORMPRICESSR - WR.PRICESSRUSED));
  if (S == u"#SSR-NONUSED-IND")
    return plain(nonUsedInd(WR, money0));
  if (S == u"#S1")
    return plain(money0(WR.NORMPRICESSR));
  if (S == u"#S2")
    return plain(money0(WR.NORMPRICESSRIND));
  if (S == u"#S5")
    return plain(money0(WR.NORMPRICESSROBL));
  if (S == u"#S6")
    return plain(money0(WR.NORMPRICESSROBLIND));
  // The tail splits the indexed price into its used and remaining parts: 1200 with 200 used reads
  // "= 200 + 1000". Without an assigned used price just the label is printed.
  if (S == u"#USED-FML") {
    QString text = QStringLiteral("С<sub>норм[и]</sub>");
    if (WR.PRICESSRUSED.NotNull())
      text += QStringLiteral(" = %1 + %2")
                  .arg(money0(WR.PRICESSRUSED), money0(WR.NORMPRICESSRIND - WR.PRICESSRUSED));
    return rich(text);
  }
  if (S == u"#SSR-DATE")
    // An unassigned date prints nothing, as the estimate's own tag does.
    return plain(date(optionsOf(Object.Smeta()).SSR_DATE));
  if (S == u"#USED-RES")
    return rich(QStringLiteral("<b>%1</b>").arg(money(WR.NORMPRICESSRIND)));
  return plain(QString());
}

// ---------------------------------------------------------------- a performer line

TStringType TBlock::ValueObject(const QString &S, const TMan &Man) {
  if (S == u"#DOL")
    return plain(Man.DOLJN);
  if (S == u"#PRCNT")
    return plain(Man.PERCENT);
  if (S == u"#RAZ" || S == u"#NZT") {
    // The line's texts are the work's formatted ones: the labour cost carries its thousands
    // separator from 1 000 up.
    bool ok = false;
    // The texts are parsed back into numbers so that they can be printed in this block's own
    // format. Grouping must be accepted, or a labour cost of a thousand and more would fail to
    // parse.
    const double v = TextFormat::toDouble(S == u"#RAZ" ? Man.RAZ : Man.NZT, &ok,
                                          TextFormat::Grouping::Accept);
    if (!ok)
      fail("the performer line's figure is not a number");
    // One decimal for the first figure, two with a thousands separator for the labour cost: 3
    // prints as 3.0 for "#RAZ" and as 3.00 for "#NZT".
    return plain(TextFormat::formatFloat(S == u"#RAZ" ? u"0.0" : u",0.00", v));
  }
  return plain(QString());
}

// ---------------------------------------------------------------- a work

TStringType TBlock::ValueWork(const QString &S, TWork &Work) {
  const TForCalc &R = Work.R;
  // Looks up the design object when a tag asks for it, not on entry. A work without an object can
  // thus still print its own figures, and just the tags that refer to the object fail.
  auto object = [&]() -> TPObject & {
    TPObject *o = Work.GetObject();
    if (!o)
      fail("the work has no design object");
    return *o;
  };
  // Works like object() above: the estimate is required by the tags that read its number or
  // options, and by no others.
  auto smeta = [&]() -> TPSmeta & {
    TPSmeta *s = Work.GetSmeta();
    if (!s)
      fail("the work has no estimate");
    return *s;
  };

  if (S == u"#LONG-LIST") {
    QStringList lines;
    // One line per performer, numbered from 1. The number is filled in first and the three texts
    // then go in together, so a "%" in a job title is not taken for a place to fill. A work
    // without performers gives an empty text.
    for (int i = 0; i < Work.ManCount(); ++i)
      lines << QStringLiteral("%1.%2 [%3], %4 чел.дн.")
                   .arg(i + 1)
                   .arg(Work.GetManETS_DOLJN(i), Work.GetManRAZ(i), Work.GetManNZT(i));
    return plain(lines.join(QStringLiteral("\r\n")));
  }
  if (S == u"#PERIOD-CRLF")
    return plain(date(R.DATEB) + QStringLiteral("\r\n") + date(R.DATEE));
  if (S == u"#PERIOD")
    return plain(QStringLiteral("%1 ... %2").arg(date(R.DATEB), date(R.DATEE)));
  if (S == u"#NUM_NAME_LINK")
    return plain(QStringLiteral("%1. %2 (%3); к поз.%4 ")
                     .arg(int(Work.COUNTER))
                     .arg(Work.NAME, Work.DOCNAME)
                     .arg(int(object().COUNTER)));
  // Any class other than wcRelated is worded as additional work. The estimate number is filled in
  // last, so no later step can alter its text.
  if (S == u"#LINK")
    return plain((Work.WORKCLASS == wcRelated
                      ? QStringLiteral("Сопутствующая работа к поз.%1 сметы №%2")
                      : QStringLiteral("Дополнительная работа к поз.%1 сметы №%2"))
                     .arg(int(object().COUNTER))
                     .arg(smeta().OP_CALC_NUMBER.VALUE));
  if (S == u"#COUNTER")
    return plain(integer(Work.COUNTER));
  // Shows the percentage beside the labour cost it applies to, without the resulting product. That
  // cost is read from the object's base data, not from the work or the base work.
  if (S == u"#INFO")
    return plain(QStringLiteral("%1% от НЗТ = %2")
                     .arg(g(Work.VALUE), norm(object().WBList->BaseData->R.NZT)));
  if (S == u"#VALUE")
    return plain(g(Work.VALUE) + u'%');
  if (S == u"#NZT-OBJ")
    return plain(norm(object().WBList->BaseData->R.NZT));
  if (S == u"#RAZ" || S == u"#WRAZTTL")
    return plain(R.RAZ);
  if (S == u"#NZT")
    return plain(number(R.NZT));
  if (S == u"#NAME")
    return plain(QStringLiteral("%1 (%2)").arg(Work.NAME, Work.DOCNAME));
  if (S == u"#WPS")
    return plain(date(R.DATEB));
  if (S == u"#WPE")
    return plain(date(R.DATEE));
  if (S == u"#WKS")
    return plain(number(R.DOGINDEX));
  if (S == u"#WKN")
    return plain(number(R.DOGNZT));
  if (S == u"#WKRAZ")
    return plain(number(R.KRAZ));
  if (S == u"#WNZT" || S == u"#NZTTOTAL")
    return plain(money(R.NZTTOTAL));
  if (S == u"#WNZT-TTL")
    return plain(money(R.COSTINDEX));
  if (S == u"#WNZTNRM")
    return plain(money(R.NZT));
  if (S == u"#WNPR")
    return plain(money(R.NORMPRICE));
  if (S == u"#WTTLPR" || S == u"#TOTALPRICE")
    return plain(money(R.TOTALPRICE));
  if (S == u"#TOTAX")
    return plain(money(R.TOTAX));
  if (S == u"#WTXSM")
    return plain(money(R.TAXSUM));
  if (S == u"#WTXPRC")
    return plain(money(R.TAXPRICE));
  // Uses the general number text where the object's line uses the money format, so these factors
  // are not rounded to a money format. The same holds for the two formula lines that follow.
  if (S == u"#WFRML")
    return rich(QStringLiteral("%1 * %2 = %3<sub>%4</sub>")
                    .arg(g(R.BASECOST), g(R.KIND), g(R.COSTINDEX), esc(periodMark(*Doc(), R))));
  if (S == u"#WNRM")
    return rich(QStringLiteral("С<sub>норм</sub> = %1 * %2 * %3")
                    .arg(g(R.COSTINDEX), g(R.KRAZ), g(R.NZT)));
  if (S == u"#WPRD")
    return rich(QStringLiteral("С<sub>дог</sub> = %1 * %2 * %3")
                    .arg(g(R.COSTTOTAL), g(R.KRAZ), g(R.NZTTOTAL)));
  if (S == u"#WR-SSR-FML") {
    const POptions &o = optionsOf(&smeta());
    return plain(QStringLiteral("%1 * %2 = %3")
                     .arg(number(o.SSR_BASECOST), number(o.SSR_KIND), number(o.SSR_COSTINDEX)));
  }
  if (S == u"#WR-PRC-FML")
    return rich(QStringLiteral("С<sub>норм</sub> = %1 * %2 * %3")
                    .arg(g(optionsOf(&smeta()).SSR_COSTINDEX), g(R.KRAZ), g(R.NZTTOTAL)));
  // Both tags print the same stored price; "#S1", "#S2", "#S5" and "#S6" mirror the object's tags
  // but in the money format of works.
  if (S == u"#WR-PRC" || S == u"#S1")
    return plain(money(R.NORMPRICESSR));
  if (S == u"#S2")
    return plain(money(R.NORMPRICESSRIND));
  if (S == u"#S5")
    return plain(money(R.NORMPRICESSROBL));
  if (S == u"#S6")
    return plain(money(R.NORMPRICESSROBLIND));
  if (S == u"#USED-LINE")
    return rich(usedLine(R, money));
  // The tail is printed for a non-zero used price. Its two parts add up to the indexed price: 200
  // used of 1200 reads "= 200 + 1000".
  if (S == u"#USED-FML") {
    QString text = QStringLiteral("С<sub>норм[и]</sub>");
    if (R.PRICESSRUSED.VALUE != 0)
      text += QStringLiteral(" = %1 + %2")
                  .arg(money(R.PRICESSRUSED), money(R.NORMPRICESSRIND - R.PRICESSRUSED));
    return rich(text);
  }
  if (S == u"#SSR-NONUSED")
    return plain(money(R.NORMPRICESSR - R.PRICESSRUSED));
  if (S == u"#SSR-NONUSED-IND")
    return plain(nonUsedInd(R, money));
  if (S == u"#SSR-DATE")
    return plain(date(optionsOf(&smeta()).SSR_DATE));
  if (S == u"#PARTNOSSR")
    return plain(integer(Work.PARTNOSSR));
  if (S == u"#USED-RES")
    return rich(QStringLiteral("<b>%1</b>").arg(money(R.NORMPRICESSRIND)));
  return plain(QString());
}

// ---------------------------------------------------------------- coefficients

TStringType TBlock::ValueCoeff(const QString &S, const TCoeff &Coeff) {
  // The letter K is printed by the markup, so it is taken out of the stored name to avoid a second
  // one: "K1" becomes K with the subscript 1. The removal affects each K in the name, not just the
  // first.
  if (S == u"#CF-IND") {
    QString name = Coeff.SNAME;
    name.remove(u'K');
    return rich(QStringLiteral("K<sub>%1</sub>").arg(esc(name)));
  }
  // A formula may hold "<" or "&", which would be read as markup without the escaping.
  if (S == u"#CF-FRML")
    return rich(QStringLiteral("K<sub>уф</sub> = %1").arg(esc(Coeff.FORMULA)));
  if (S == u"#CF-VALUE")
    return plain(number(Coeff.VALUE));
  if (S == u"#CF-VALUEW")
    return plain(number(Coeff.VALUEW));
  if (S == u"#CF-FACTOR")
    return plain(Coeff.FACTOR);
  return plain(QString());
}

TStringType TBlock::ValueCoeffList(const QString &S, const TCoeffList &CoeffList) {
  if (S == u"#CF-MAX")
    return plain(number(CoeffList.MAXVALUE));
  if (S == u"#CF-TVALUE")
    return plain(number(CoeffList.VALUE));
  if (S == u"#CF-TNZT") {
    // The list itself holds no labour cost; it is read from the base work that owns the list. The
    // other tags of this function work without a parent.
    const TWorkBase *wb = CoeffList.GetParent();
    if (!wb)
      fail("the coefficient list has no base work");
    return plain(number(wb->R.NZT));
  }
  // A remark for a value above its maximum: 1.3 against 1.2 prints "( > 1.2)". An equal or smaller
  // value prints nothing.
  if (S == u"#CF-COMPARE")
    return plain(CoeffList.VALUE.VALUE > CoeffList.MAXVALUE.VALUE
                     ? QStringLiteral("( > %1)").arg(number(CoeffList.MAXVALUE))
                     : QString());
  return plain(QString());
}

// ---------------------------------------------------------------- a period-index row

TStringType TBlock::ValueIndex(const QString &S, const TIndex &Index) {
  // Index.ID serves as the record number. SetRecNo moves the current record of the document's own
  // table, and the field reads below depend on it, so nothing in between may move it again. The
  // position is not restored afterwards.
  TMemTable &t = *Doc()->IndexTable;
  if (!t.SetRecNo(Index.ID))
    fail("the period-index row is missing");
  if (S == u"#PN")
    return plain(QStringLiteral("[И%1]").arg(t.RecNo()));
  // An empty date field gives an empty cell instead of being formatted as a date. The lambda reads
  // the current record, so it must be called after SetRecNo has succeeded.
  auto dateField = [&](const char *name) {
    const TField f = t.FieldByName(QString::fromLatin1(name));
    return f.IsNull() ? QString() : TextFormat::dateText(f.AsDateTime());
  };
  if (S == u"#PS")
    return plain(dateField("DATEB"));
  if (S == u"#PE")
    return plain(dateField("DATEE"));
  if (S == u"#PPR")
    return plain(t.FieldByName(QStringLiteral("BASECOST")).AsString());
  // The index text and its value are joined as they are stored, without passing through the number
  // formats used elsewhere.
  if (S == u"#PF")
    return plain(QStringLiteral("%1 = %2").arg(t.FieldByName(QStringLiteral("TEXT")).AsString(),
                                               t.FieldByName(QStringLiteral("VALUE")).AsString()));
  // The date comes from the estimate's options, not from the row, so it is the same for each row.
  // The row must exist all the same, because it is looked up before the tag is tested.
  if (S == u"#PDT")
    return rich(QStringLiteral("В<sub>14р на %1</sub>").arg(date(optionsOf(GetSmeta()).COSTDATE)));
  return plain(QString());
}
