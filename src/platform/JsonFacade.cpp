#include "JsonFacade.h"

namespace Json {

bool Parse(const QString &text, TJSON &out) {
  const QByteArray utf8 = text.toUtf8();
  TJSON parsed = TJSON::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr,
                              /*allow_exceptions=*/false);
  if (parsed.is_discarded())
    return false;
  out = std::move(parsed);
  return true;
}

QString Dump(const TJSON &value) {
  return QString::fromStdString(value.dump(-1, ' ', false, TJSON::error_handler_t::replace));
}

QString ValueText(const TJSON &value) {
  switch (value.type()) {
  case TJSON::value_t::string:
    return QString::fromStdString(value.get_ref<const std::string &>());
  case TJSON::value_t::null:
  case TJSON::value_t::discarded:
    return {};
  default:
    return Dump(value);
  }
}

} // namespace Json
