#pragma once
// Texts, file names and argument lists between Qt and the office's UNO binding, for the units
// that speak to the office (the only ones that see its headers). Qt and the binding both keep
// UTF-16, so texts need no conversion.

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <rtl/ustring.hxx>

#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <initializer_list>

namespace UnoText {
inline rtl::OUString toOU(const QString &s) {
  return rtl::OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), s.size());
}
inline QString fromOU(const rtl::OUString &s) {
  return QString(reinterpret_cast<const QChar *>(s.getStr()), s.getLength());
}
// A local file as the office names it: the URL of its absolute path.
inline QString fileUrl(const QString &path) {
  return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}
// One named argument of a call, and a list of them.
inline com::sun::star::beans::PropertyValue prop(const char *name,
                                                 const com::sun::star::uno::Any &value) {
  com::sun::star::beans::PropertyValue p;
  p.Name = rtl::OUString::createFromAscii(name);
  p.Value = value;
  return p;
}
inline com::sun::star::uno::Sequence<com::sun::star::beans::PropertyValue>
props(std::initializer_list<com::sun::star::beans::PropertyValue> list) {
  com::sun::star::uno::Sequence<com::sun::star::beans::PropertyValue> seq(sal_Int32(list.size()));
  std::copy(list.begin(), list.end(), seq.getArray());
  return seq;
}
} // namespace UnoText
