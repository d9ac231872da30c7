// The estimate as text: the open part (who made it, of which kind, at which level), the closed
// part (version, networks, parameters and the design objects with all their parts) and the
// plain estimate file.
//
// The estimate is stored enciphered and can hold thousands of objects: neither a closed part
// read nor the objects' texts written are logged, only the steps and the objects' names.
//
// The plain file is all ASCII (every character outside it written as a \u sequence), so that a
// reader taking it in the Windows-1251 code page loses nothing; it is read in that code page
// whatever the process locale, which also reads a file whose Cyrillic was written unescaped.

#include "Etalon_Tabels.h"
#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UJsonReaders.h"
#include "UPSmeta.h"
#include "UPrompts.h"
#include "USSRParts.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cstdlib>
#include <cxxabi.h>
#include <stdexcept>
#include <typeinfo>

namespace {

void errorBox(const QString &Text) {
  Prompts::Ask(Prompts::MessageRequest(mError, {bOk}, Text, Prompts::ErrorHeader.toString()));
}

// A missing or unreadable stored status reads as 0 (used, not deleted, not calculated), as the
// parts read theirs.
int storedStatus(const TJSON &JS) {
  if (Json::Member(JS, "STATUS") == nullptr)
    return 0;
  const int code = JsonToInt(JS, "STATUS");
  return code < 0 ? 0 : code;
}

// The member as a part's JSON, taken out of its owner's (where a null holds its place: the
// part keeps its JSON itself), or null when there is none (the part's reader then reports its
// own missing object).
TJSON takePart(TJSON &JS, const char *Key) {
  TJSON *member = Json::Member(JS, Key);
  return member != nullptr ? std::move(*member) : TJSON();
}

QString exceptionClass(const std::exception &E) {
  const char *mangled = typeid(E).name();
  int status = 0;
  char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  const QString text = QString::fromLatin1(status == 0 && name != nullptr ? name : mangled);
  std::free(name);
  return text;
}

// The lines of a text file, whatever its line breaks.
QStringList fileLines(QString Text) {
  Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Text.replace(u'\r', u'\n');
  QStringList lines = Text.split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}

void addSSRValues(TSSRElement &E, const TForCalc &R) {
  E.NZT = R.NZT;
  E.NORMPRICESSR = R.NORMPRICESSR;
  E.NORMPRICESSRIND = R.NORMPRICESSRIND;
  E.NORMPRICESSROBL = R.NORMPRICESSROBL;
  E.NORMPRICESSROBLIND = R.NORMPRICESSROBLIND;
}

// The ready works of a list, each an element of its summary-estimate chapter.
void addWorkElements(TSSRPartList &Parts, const TWorkList &Works, const QString &ObjectName) {
  for (const auto &work : Works.List) {
    if (!work->is_Ready())
      continue;
    TSSRElement *e = Parts.AddElement(work->PARTNOSSR, work->NAME + QStringLiteral("<") +
                                                           ObjectName + QStringLiteral(">"));
    addSSRValues(*e, work->R);
  }
}

} // namespace

// ---- writing ----

QString TPSmeta::GetSmetaString(TSmetaLevel ASmetaLevel) {
  ComposeSmeta(ASmetaLevel);
  // Put together in one buffer: the closed part of a large estimate is tens of megabytes.
  const QString closed = Json::Dump(JCLOSE);
  QString text = Json::Dump(JOPEN);
  text.reserve(text.size() + closed.size() + 4);
  text += QStringLiteral("\r\n");
  text += closed;
  text += QStringLiteral("\r\n");
  return text;
}

void TPSmeta::ComposeSmeta(TSmetaLevel ASmetaLevel) {
  // The objects of the last closed part are overwritten in place: an estimate is saved again
  // and again, mostly unchanged, and its objects are nearly all of the closed part.
  TJSON objects;
  if (TJSON *last = Json::Member(JCLOSE, "SMETA"); Json::IsArray(last))
    objects = std::move(*last);
  JOPEN = TJSON::object();
  JCLOSE = TJSON::object();

  QVariant orgId, orgName, userId, userText;
  if (App_Options != nullptr) {
    if (const PClientIdentity *identity = App_Options->Act_Identity.get()) {
      orgId = identity->ID_CLIENT;
      orgName = identity->CLIENT_NAME;
    }
    userId = App_Options->Act_User.ID;
    userText = App_Options->Act_User.FIO;
  }
  SetOP_ORG_ID(orgId);
  SetOP_ORG_NAME(orgName);
  SetOP_USER_ID(userId);
  SetOP_USER_TEXT(userText);
  SetOP_CALC_DATE(Options->DATECALC.VGetVar());
  SetOP_SMETA_TYPE(0);
  SetOP_SMETA_LEVEL(ASmetaLevel);
  VERSION.VSet(2);

  Json::AppendPair(JOPEN, "OP_KIND", OP_KIND.ToString());
  Json::AppendPair(JOPEN, "OP_ORG_ID", FOP_ORG_ID.toString());
  Json::AppendPair(JOPEN, "OP_ORG_NAME", FOP_ORG_NAME.toString());
  Json::AppendPair(JOPEN, "OP_USER_ID", FOP_USER_ID.toString());
  Json::AppendPair(JOPEN, "OP_SMETA_NAME", OP_SMETA_NAME.ToString());
  Json::AppendPair(JOPEN, "OP_CALC_DATE", Options->DATECALC.ToString());
  Json::AppendPair(JOPEN, "OP_BUILD_TEXT", FOP_BUILD_TEXT.toString());
  Json::AppendPair(JOPEN, "OP_SMETA_TYPE", "0");
  Json::AppendPair(JOPEN, "OP_SMETA_LEVEL", FOP_SMETA_LEVEL == lvClose ? "1" : "0");
  Json::AppendPair(JOPEN, "OP_VERSION", VERSION.ToString());
  Json::AppendPair(JOPEN, "OP_USER_TEXT", FOP_USER_TEXT.toString());

  try {
    Json::AppendPair(JCLOSE, "VERSION", VERSION.ToString());
    // Generated afresh: a list never generated would be written {} and not read back.
    try {
      Json::AppendPair(JCLOSE, "NETWORKS", Networks->JSGenerate());
    } catch (const std::exception &) {
      errorBox(QStringLiteral("AddPair NETWORKS Error [GetSmetaString]"));
    }
    try {
      Json::AppendPair(JCLOSE, "OPTIONS", Options->JSON);
    } catch (const std::exception &) {
      errorBox(QStringLiteral("AddPair OPTIONS Error [GetSmetaString]"));
    }
    if (!objects.is_array())
      objects = TJSON::array();
    auto &items = objects.get_ref<TJSON::array_t &>();
    items.resize(List.size());
    for (std::size_t i = 0; i < List.size(); ++i)
      List[i]->ComposeJSON(items[i]);
    Json::SetPair(JCLOSE, "SMETA", std::move(objects));
  } catch (const std::exception &) {
    errorBox(QStringLiteral("JCLOSE AddPairs Error [GetSmetaString]"));
  }
}

QString TPSmeta::AsString() {
  TSSRPartList parts(ET != nullptr ? &ET->MDir10 : nullptr);
  for (const auto &object : List) {
    TPObject &o = *object;
    const QString name = o.NAME.ToString();
    TWorkBase &wb = *o.WBList;
    if (o.isCalcBaseData()) {
      TSSRElement *e = parts.AddElement(wb.PARTNOSSR, QStringLiteral("Основные работы <") + name +
                                                          QStringLiteral(">"));
      addSSRValues(*e, wb.R);
    }
    wb.BaseData->JSGenerate();
    AppLogLine(QStringLiteral("O.WBList.BaseData.JSGenerate"));
    wb.CoeffList->JSGenerate();
    AppLogLine(QStringLiteral("O.WBList.CoeffList.JSGenerate"));
    wb.STAGE->JSGenerate();
    AppLogLine(QStringLiteral("O.WBList.STAGE.JSGenerate"));
    wb.ConType->JSGenerate();
    AppLogLine(QStringLiteral("O.WBList.ConType.JSGenerate"));
    wb.Sections->JSGenerate();
    AppLogLine(QStringLiteral("O.WBList.Sections.JSGenerate"));
    wb.JSGenerate();
    AppLogLine(QStringLiteral("O.WBList.JSGenerate"));
    o.WAList->JSGenerate();
    addWorkElements(parts, *o.WAList, name);
    AppLogLine(QStringLiteral("O.WAList.JSGenerate"));
    o.WRList->JSGenerate();
    addWorkElements(parts, *o.WRList, name);
    AppLogLine(QStringLiteral("O.WRList.JSGenerate"));
    o.JSGenerate();
    AppLogLine(QStringLiteral("O.JSGenerate"));
    AppLogLine(QString());
    AppLogLine(name);
  }
  Options->JSGenerate();
  parts.Calculate();
  PARTLISTSTRING = parts.ToTotal();
  return QString();
}

bool TPSmeta::SaveToFile(const QString &AFileName) {
  try {
    QByteArray text = Json::DumpAscii(Networks->JSGenerate()).toLatin1();
    text += "\r\n\r\n";
    TJSON whole;
    for (const auto &object : List) {
      object->ComposeJSON(whole);
      text += Json::DumpAscii(whole).toLatin1();
      text += "\r\n";
    }
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
      return false;
    return file.commit();
  } catch (const std::exception &) {
    return false;
  }
}

// ---- reading ----

bool TPSmeta::ParseOpenPart(const QString &OPEN_STRING) {
  TJSON js;
  if (Json::ParseObject(OPEN_STRING, js) != Json::ParseResult::Ok)
    return true;
  try {
    QVariant v;
    JsonToVInteger(js, "OP_KIND", OP_KIND);
    JsonToVariantInt(js, "OP_ORG_ID", v);
    SetOP_ORG_ID(v);
    JsonToVariantStr(js, "OP_ORG_NAME", v);
    SetOP_ORG_NAME(v);
    JsonToVariantInt(js, "OP_USER_ID", v);
    SetOP_USER_ID(v);
    JsonToVariantStr(js, "OP_USER_TEXT", v);
    SetOP_USER_TEXT(v);
    JsonToVString(js, "OP_SMETA_NAME", OP_SMETA_NAME);
    JsonToVariantDate(js, "OP_CALC_DATE", v);
    SetOP_CALC_DATE(v);
    JsonToVariantStr(js, "OP_BUILD_TEXT", v);
    SetOP_BUILD_TEXT(v);
    JsonToVariantInt(js, "OP_SMETA_TYPE", v);
    SetOP_SMETA_TYPE(v);
    // The level is the one pair an open part cannot be without.
    const int level = JsonToInt(js, "OP_SMETA_LEVEL");
    if (level != lvOpen && level != lvClose)
      return false;
    SetOP_SMETA_LEVEL(TSmetaLevel(level));
    JsonToVInteger(js, "OP_VERSION", VERSION);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

bool TPSmeta::EqualKind(const QString &OPEN_STRING) {
  TJSON js;
  if (Json::ParseObject(OPEN_STRING, js) != Json::ParseResult::Ok)
    return false;
  try {
    if (Json::Member(js, "OP_KIND") == nullptr) {
      errorBox(QStringLiteral("Не найдена информация о типе открываемой сметы"));
      return false;
    }
    VInteger kind;
    JsonToVInteger(js, "OP_KIND", kind);
    if (kind.NotNull() && OP_KIND.NotNull() && kind.VALUE == OP_KIND.VALUE)
      return true;
    // OP_KIND is the entry's type, counted from 1.
    const QStringList &names = KindNames();
    const auto kindName = [&names](const VInteger &Kind) {
      if (Kind.IsNull() || Kind.VALUE < 1 || Kind.VALUE > names.size())
        throw std::out_of_range("estimate kind without a name");
      return names.at(Kind.VALUE - 1);
    };
    const QString fileKind = kindName(kind);
    const QString ownKind = kindName(OP_KIND);
    errorBox(QStringLiteral("Тип открываемой сметы (") + fileKind +
             QStringLiteral(") не соответствует типу текущей сметы (") + ownKind +
             QStringLiteral(")"));
    return false;
  } catch (const std::exception &) {
    errorBox(QStringLiteral("Ошибка чтения открытой части сметы"));
    return false;
  }
}

bool TPSmeta::ParseNetworks(const TJSON &JS) {
  try {
    return Networks->JSParse(JS);
  } catch (const std::exception &) {
    return false;
  }
}

// The object's text is taken over whole (a reader that keeps its own passes a copy): a closed
// part of a thousand objects is not copied once more on its way in.
bool TPSmeta::InsertParsedObject(TJSON JS, std::unique_ptr<TPObject> &NewObject) {
  if (!JS.is_object() || !Json::IsObject(Json::Member(JS, "BASEWORK")))
    return false;
  auto object = std::make_unique<TPObject>(this);
  TPObject &o = *object;
  o.JSON = std::move(JS);
  const TJSON &js = o.JSON;

  JsonToVInteger(js, "UID", o.UID);
  JsonToVInteger(js, "OBJECT_ID", o.OBJECT_ID);
  o.OBJECT_TYPE = JsonToInt(js, "OBJECT_TYPE");
  JsonToVString(js, "NAME", o.NAME);
  JsonToVString(js, "CATNAME", o.CATNAME);
  JsonToVInteger(js, "NET_ID", o.NET_ID);
  JsonToVInteger(js, "NET_SECTION_ID", o.NET_SECTION_ID);
  JsonToVString(js, "NATINDIC_TEXT", o.NATINDIC_TEXT);
  JsonToVString(js, "MEASURE_TEXT", o.MEASURE_TEXT);
  JsonToVString(js, "OBJECT_FROM", o.OBJECT_FROM);
  JsonToVInteger(js, "REC_VER", o.REC_VER);
  o.OBJ_CALC = JsonToBool(js, "OBJ_CALC");
  o.ST_Parse(storedStatus(js));
  o.SMR_FLAG = JsonToBool(js, "SMR_FLAG");
  JsonToVDate(js, "SMR_DATE_SSO", o.SMR_DATE_SSO);
  JsonToVDouble(js, "SMR_SSO", o.SMR_SSO);
  JsonToVDouble(js, "SMR_STO", o.SMR_STO);
  JsonToVDouble(js, "SMR_PERCENT", o.SMR_PERCENT);
  JsonToVString(js, "SMR_RAZ", o.SMR_RAZ);
  JsonToVDouble(js, "SMR_PERCENT_LIMIT", o.SMR_PERCENT_LIMIT);
  JsonToVString(js, "SMR_CATEGORY_TXT", o.SMR_CATEGORY_TXT);
  JsonToVInteger(js, "SMR_CATEGORY_ID", o.SMR_CATEGORY_ID);
  JsonToVString(js, "SMR_ECON_TXT", o.SMR_ECON_TXT);
  JsonToVInteger(js, "SMR_ECON_ID", o.SMR_ECON_ID);
  JsonToVDouble(js, "SMR_NZT", o.SMR_NZT);
  JsonToVString(js, "SMR_FORMULA", o.SMR_FORMULA);
  JsonToVString(js, "SMR_FORMULA_INDEX", o.SMR_FORMULA_INDEX);
  JsonToVDouble(js, "SMR_MIN", o.SMR_MIN);
  JsonToVDouble(js, "SMR_MAX", o.SMR_MAX);
  JsonToVDouble(js, "SMR_NZTMIN", o.SMR_NZTMIN);
  JsonToVDouble(js, "SMR_NZTMAX", o.SMR_NZTMAX);
  // A type outside the enumeration keeps the object's own.
  const int smrType = JsonToInt(js, "SMR_TYPE");
  if (smrType >= smtLow && smrType <= smtHigh)
    o.SMR_TYPE = TSMRType(smrType);
  JsonToVDouble(js, "SMR_INDEX", o.SMR_INDEX);
  JsonToVDouble(js, "SMR_PRICE", o.SMR_PRICE);
  JsonToVDouble(js, "SMR_PRICE_LIMIT", o.SMR_PRICE_LIMIT);
  ResultFromJSON(o.R, js);
  SSRResultFromJSON(o.R, js);

  TWorkBase &wb = *o.WBList;
  wb.JSON = takePart(o.JSON, "BASEWORK");
  JsonToVInteger(wb.JSON, "PARTNOSSR", wb.PARTNOSSR);
  if (ET != nullptr)
    wb.PARTNOSSRTEXT = ET->GetDir10ShortName(wb.PARTNOSSR);
  wb.ST_Parse(storedStatus(wb.JSON));
  ResultFromJSON(wb.R, wb.JSON);
  SSRResultFromJSON(wb.R, wb.JSON);
  wb.BaseData->JSON = takePart(wb.JSON, "BASEDATA");
  wb.BaseData->Parse();
  wb.CoeffList->JSON = takePart(wb.JSON, "COEFFS");
  wb.CoeffList->Parse();
  wb.STAGE->JSON = takePart(wb.JSON, "STAGE");
  wb.STAGE->Parse();
  wb.ConType->JSON = takePart(wb.JSON, "CONSTRUCTIONTYPE");
  wb.ConType->Parse();
  wb.Sections->JSON = takePart(wb.JSON, "SECTIONS");
  wb.Sections->Parse();

  // The base work's result is its sections' (its summary-estimate values and formula stay as
  // stored).
  const TForCalc &s = wb.Sections->R;
  wb.R.NZT = s.NZT;
  wb.R.RAZ = s.RAZ;
  wb.R.KRAZ = s.KRAZ;
  wb.R.DATEB = s.DATEB;
  wb.R.DATEE = s.DATEE;
  wb.R.KIND = s.KIND;
  wb.R.BASECOST = s.BASECOST;
  wb.R.COSTINDEX = s.COSTINDEX;
  wb.R.NORMPRICE = s.NORMPRICE;
  wb.R.DOGNZT = s.DOGNZT;
  wb.R.NZTTOTAL = s.NZTTOTAL;
  wb.R.DOGINDEX = s.DOGINDEX;
  wb.R.COSTTOTAL = s.COSTTOTAL;
  wb.R.TOTALPRICE = s.TOTALPRICE;
  wb.R.TOTAX = s.TOTAX;
  wb.R.TAXFREE = s.TAXFREE;
  wb.R.TAX = s.TAX;
  wb.R.TAXSUM = s.TAXSUM;
  wb.R.TAXPRICE = s.TAXPRICE;

  o.WAList->JSON = takePart(o.JSON, "ADDWORK");
  o.WAList->Parse(wcAdditional);
  o.WRList->JSON = takePart(o.JSON, "RELWORK");
  o.WRList->Parse(wcRelated);

  NewObject = std::move(object);
  return true;
}

bool TPSmeta::ParseSmeta(const QString &ASmetaString, bool ADraw) {
  if (ASmetaString.isEmpty())
    return false;
  LogWindowLine(QString());
  LogWindowLine(QStringLiteral("----------"));
  try {
    TJSON js;
    if (Json::ParseObject(ASmetaString, js) == Json::ParseResult::Ok) {
      JsonToVInteger(js, "VERSION", VERSION);
      LogWindowLine(VERSION.NotNull() ? QStringLiteral("---> VERSION : ") + VERSION.ToString()
                                      : QStringLiteral("---> VERSION READ ERROR"));
    }
    // A text that is no object fails every step below.
    const TJSON *networks = Json::Member(js, "NETWORKS");
    if (networks == nullptr || !ParseNetworks(*networks))
      errorBox(QStringLiteral("PARSING NETWORKS ERROR [TPSmeta.ParseSmeta]"));

    const TJSON *options = Json::Member(js, "OPTIONS");
    if (!js.is_object() || (Json::IsObject(options) && !Options->Parse(Json::Dump(*options))))
      errorBox(QStringLiteral("PARSING OPTIONS ERROR [TPSmeta.ParseSmeta]"));

    try {
      TJSON *objects = Json::Member(js, "SMETA");
      if (!Json::IsArray(objects))
        throw std::runtime_error("no object list");
      for (TJSON &element : *objects) {
        if (!element.is_object())
          continue;
        std::unique_ptr<TPObject> object;
        if (!InsertParsedObject(std::move(element), object))
          throw std::runtime_error("object unreadable");
        const QString name = object->NAME.ToString();
        Add(std::move(object));
        LogWindowLine(QStringLiteral("   > Parse OK : ") + name);
      }
    } catch (const std::exception &) {
      errorBox(QStringLiteral("Parsing SMETA Error [ParseSmeta]"));
      return false;
    }
    ParseSummary();
    if (ADraw)
      Redraw();
    return true;
  } catch (const std::exception &) {
    errorBox(QStringLiteral("Критическая ошибка [ParseSmeta]"));
    return false;
  }
}

bool TPSmeta::ParseSummary() {
  if (CALCSMETA == nullptr)
    return false;
  try {
    CALCSMETA->GetTotals(OTOTAL, ATOTAL, STOTAL, FTOTAL);
    LogWindowLine(QStringLiteral("TPSmeta.ParseSummary OK"));
    return true;
  } catch (const std::exception &e) {
    LogWindowLine(QStringLiteral("TPSmeta.ParseSummary :: ") + exceptionClass(e) +
                  QStringLiteral(" :: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

bool TPSmeta::LoadFromFile(const QString &AFileName) {
  // Read whole into lists of this estimate's own before anything shown changes: a file that
  // cannot be read, or that is not wholly an estimate, leaves the estimate as it was. A line
  // passed over would drop an object unseen and the estimate would be saved without it, so a
  // file loads only when its head is there and every object line reads; the one box then names
  // the line (never its text: an object's text stays out of messages as out of the logs).
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return false;
  file.close();
  QStringDecoder decoder("windows-1251");
  const QStringList lines = fileLines(decoder(bytes));

  const auto refuse = [](qsizetype Line, const QString &Why) {
    errorBox(QStringLiteral("Файл сметы не загружен: строка ") + QString::number(Line + 1) +
             QStringLiteral(" – ") + Why);
    return false;
  };
  // The head: the networks line (which may fail to read, see below) and the empty line after
  // it. Without them the file is no estimate file at all.
  if (lines.isEmpty() || lines.first().trimmed().isEmpty())
    return refuse(0, QStringLiteral("нет описания сетей, это не файл сметы"));
  if (lines.size() < 2 || !lines.at(1).trimmed().isEmpty())
    return refuse(1, QStringLiteral("нет пустой строки после описания сетей, это не файл сметы"));

  TNetList networks(this);
  bool networksRead = false;
  TJSON js;
  if (Json::ParseObject(lines.first(), js) == Json::ParseResult::Ok) {
    try {
      networksRead = networks.JSParse(js);
    } catch (const std::exception &) {
      networksRead = false;
    }
  }

  std::vector<std::unique_ptr<TPObject>> objects;
  for (qsizetype i = 2; i < lines.size(); ++i) {
    // A blank line holds no object to lose (an editor may leave one at the end).
    if (lines.at(i).trimmed().isEmpty())
      continue;
    if (Json::ParseObject(lines.at(i), js) != Json::ParseResult::Ok)
      return refuse(i, QStringLiteral("не объект JSON"));
    bool read = false;
    try {
      std::unique_ptr<TPObject> object;
      read = InsertParsedObject(std::move(js), object);
      if (read)
        objects.push_back(std::move(object));
    } catch (const std::exception &) {
      read = false;
    }
    if (!read)
      return refuse(i, QStringLiteral("не объект сметы"));
  }

  // Networks that do not read are told, and the objects still load.
  if (!networksRead)
    Prompts::Ask(Prompts::MessageRequest(mInfo, {bOk}, QStringLiteral("Сети не прочитаны...")));

  Clear();
  for (auto &net : networks.List)
    net->Parent = Networks.get();
  Networks->List = std::move(networks.List);
  Networks->COUNTER_NET = networks.COUNTER_NET;
  Networks->COUNTER_SECTION = networks.COUNTER_SECTION;
  Networks->JSON = std::move(networks.JSON);
  for (auto &object : objects)
    Add(std::move(object));
  Redraw();
  return true;
}
