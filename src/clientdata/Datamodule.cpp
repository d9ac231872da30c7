#include "Datamodule.h"

#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "ULogStrings.h"
#include "UPrompts.h"

#include <QSqlError>
#include <QSqlQuery>

TDTA *DTA = nullptr;

namespace {
IDTAReporter *g_reporter = nullptr;

TUsersLoader &usersLoader() {
  static TUsersLoader loader;
  return loader;
}

struct TCol {
  const char *Name;
  TFieldType Type;
};

// The table closed, given the columns and opened empty.
void layout(TMemTable &T, std::initializer_list<TCol> cols) {
  T.Close();
  T.ClearFields();
  for (const TCol &c : cols)
    T.AddField(QString::fromLatin1(c.Name), c.Type);
  T.Open();
}

constexpr TFieldType I = TFieldType::Integer;
constexpr TFieldType S = TFieldType::String;
constexpr TFieldType M = TFieldType::Memo;
constexpr TFieldType F = TFieldType::Float;
constexpr TFieldType D = TFieldType::Date;
constexpr TFieldType DT = TFieldType::DateTime;

void errorBox(const QString &text) {
  Prompts::Ask(Prompts::MessageRequest(mError, {bOk}, text, Prompts::ErrorHeader.toString()));
}
} // namespace

void SetDTAReporter(IDTAReporter *Reporter) {
  g_reporter = Reporter;
}

IDTAReporter *DTAReporter() {
  return g_reporter;
}

void SetUsersLoader(TUsersLoader Loader) {
  usersLoader() = std::move(Loader);
}

void TUndecodableRows::Report() {
  if (m_ids.isEmpty())
    return;
  QStringList ids;
  for (int id : std::as_const(m_ids))
    ids << QString::number(id);
  if (PLogStrings *log = AppLog())
    log->Addt(m_message + QStringLiteral(": ID = ") + ids.join(QStringLiteral(", ")));
  errorBox(m_message + QStringLiteral(" (записей: ") + QString::number(m_ids.size()) +
           QLatin1Char(')'));
  m_ids.clear();
}

TDTA::TDTA(PApp_Options &AOptions) : Options(AOptions) {
  Query = std::make_unique<QSqlQuery>(Connection());

  layout(MMeasure, {{"ID", I}, {"SRT", I}, {"NAME", S}, {"S_NAME", S}, {"REC_VER", I}});
  layout(MNatIndic, {{"ID", I}, {"SRT", I}, {"NAME", S}, {"S_NAME", S}, {"REC_VER", I}});
  layout(MUsers, {{"ID", I},         {"PL", I},         {"PERM", S},       {"ID_CLIENT", I},
                  {"FIO", S},        {"GROUP_ID", I},   {"GROUP_TEXT", S}, {"DOLJN_ID", I},
                  {"DOLJN_TEXT", S}, {"USER_LEVEL", I}, {"LEVEL_TEXT", S}, {"TEL", S},
                  {"FAX", S},        {"EMAIL", S},      {"UPD_USER", I},   {"UPD_USER_FIO", S},
                  {"ACTIV", I},      {"ACTIV_TEXT", S}, {"UPD_DATE", DT},  {"DATE_CR", D}});
  layout(M_Loc_Settings, {{"ID", I}, {"USER_ID", I}, {"PAR_NAME", S}, {"PAR_VAL", M}});
  layout(M_LOC_OBJ, {{"ID", I},
                     {"PARENT_ID", I},
                     {"IMGINDEX", I},
                     {"TYPE", I},
                     {"SB", I},
                     {"NAME", S},
                     {"NAT_INDIC_ID", I},
                     {"NAT_INDIC", S},
                     {"MEASURE_ID", I},
                     {"MEASURE", S},
                     {"INF", M},
                     {"SRT", I},
                     {"STATE", I}});
  layout(MLocDir, {{"ID", I},
                   {"DIR_ID", I},
                   {"SRT", I},
                   {"TYP", I},
                   {"PARENT", I},
                   {"NAME", S},
                   {"S_NAME", S},
                   {"VAL", I},
                   {"VALST", M},
                   {"CAN_EDIT", I},
                   {"UPD_USER", I},
                   {"UPD_DATE", D},
                   {"STATE", I},
                   {"P", I}});
  layout(MSTI_LIST,
         {{"ID", I}, {"ID_TI", I}, {"SECTOR", S}, {"TECHN_PROP", I}, {"TECHN_INDEX", F}});
  layout(MListSections, {{"ID", I}, {"NAME", S}, {"S_NAME", S}});
  layout(MTemplateData, {{"ID", I},
                         {"FIO", S},
                         {"DOLJN", S},
                         {"RAZR", S},
                         {"NZT", F},
                         {"PERCENT", F},
                         {"ETS_DOLJN", S},
                         {"ETS_RAZR", S},
                         {"ETS_ID", I},
                         {"TASKMEMO", M}});
  layout(MTemplates, {{"NAME", S}, {"TMP_ID", I}, {"OBJ_ID", I}, {"ST", M}});
}

TDTA::~TDTA() = default;

QSqlDatabase TDTA::Connection() const {
  return Options.Loc_Connection();
}

const QStringList &TDTA::RowTables() {
  static const QStringList names = {
      QStringLiteral("loc_directory"),      QStringLiteral("loc_settings"),
      QStringLiteral("loc_constr_objects"), QStringLiteral("loc_contracts"),
      QStringLiteral("loc_customers"),      QStringLiteral("loc_perfomers"),
      QStringLiteral("loc_objects"),        QStringLiteral("sec_sep_loc"),
      QStringLiteral("calculation_list")};
  return names;
}

bool TDTA::IsRowTable(const QString &TableName) {
  return RowTables().contains(TableName);
}

bool TDTA::RowTextEncode(const TJSON &, int, QString &Text) const {
  Text.clear();
  return false;
}

bool TDTA::RowTextDecode(const QString &, int, TJSON &) const {
  return false;
}

bool TDTA::OpenSQL(const QString &, const QVariantList &) {
  return false;
}

bool TDTA::OpenSQLOn(const QString &, QSqlQuery &, const QVariantList &) {
  return false;
}

bool TDTA::ExecSQL(const QString &, const QVariantList &) {
  return false;
}

int TDTA::LastInsertID() {
  return 0;
}

int TDTA::GetNewID(const QString &) {
  return 0;
}

int TDTA::GetNewSRT(const QString &) {
  return 0;
}

bool TDTA::UpdateSRT(const QString &, int, int) {
  return false;
}

void TDTA::ShowRequest(const QString &) {}

void TDTA::MergeImages(const TImageList &, const TImageList &, TImageList &) {}

bool TDTA::InsertNewRow(const QString &, bool, const QString &, const TRowValues &, TNewRow &) {
  return false;
}

bool TDTA::LoadUsers() {
  return false;
}

bool TDTA::TCommand::Execute(const QString &SQL, const QVariantList &Params) {
  return m_owner.ExecSQL(SQL, Params);
}

void TDTA::queryError(const QString &SQL) {
  errorBox(QStringLiteral("Ошибка выполнения запроса") + QLatin1Char('\r') + SQL);
}

int TDTA::newValue(const QString &, const QString &, QSqlQuery &) {
  return 0;
}
