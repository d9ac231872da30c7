#pragma once
// Texts between Qt and the office's UNO binding, for the two units that speak to the office (the
// only ones that see its headers). Both keep UTF-16, so no conversion is needed.

#include <rtl/ustring.hxx>

#include <QString>

namespace UnoText {
inline rtl::OUString toOU(const QString &s) {
  return rtl::OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), s.size());
}
inline QString fromOU(const rtl::OUString &s) {
  return QString(reinterpret_cast<const QChar *>(s.getStr()), s.getLength());
}
} // namespace UnoText
