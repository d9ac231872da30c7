/*
 * Gathers a type name and an icon per file extension from the MIME database and the icon theme.
 * Details and icons grow in step through append and are emptied together by Clear, which lets a
 * detail's position double as its image index. The look-ups by file name cut it down to its
 * extension and scan the list from the oldest entry.
 */
#include "UFileAssociationDetails.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

namespace {
constexpr int MaxDescription = 80;

// The theme's icon for the type, its generic icon, or the style's plain file icon when the
// machine has no icon theme.
QIcon iconOfType(const QMimeType &type) {
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull())
    icon = QIcon::fromTheme(type.genericIconName());
  // QApplication::style() needs a full QApplication; under a plain core or GUI application the
  // icon stays null.
  if (icon.isNull() && qobject_cast<QApplication *>(QCoreApplication::instance()))
    icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  return icon;
}
} // namespace

QString FileExtension(const QString &FileName) {
  const qsizetype dot = FileName.lastIndexOf(u'.');
  // Without a separator sep is -1, so a leading point counts: ".profile" has dot 0 and comes back
  // whole, while "name." gives just ".".
  const qsizetype sep = qMax(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
  if (dot < 0 || dot < sep)
    return QString();
  return FileName.mid(dot);
}

void TFileAssociationDetails::Clear() {
  FDetailList.clear();
  FImages.clear();
}

// The detail is held by unique_ptr, so the returned pointer survives later growth of the list and
// is valid until Clear or the end of this object.
TDetail *TFileAssociationDetails::append(TDetailType type, const QString &extension,
                                         const QString &description, const QIcon &icon) {
  auto d = std::make_unique<TDetail>();
  d->DetailType = type;
  d->Extension = extension;
  d->Description = description;
  FImages.append(icon);
  d->ImageIndex = int(FImages.size()) - 1;
  FDetailList.push_back(std::move(d));
  return FDetailList.back().get();
}

TDetail *TFileAssociationDetails::CreateFileDetail(const QString &FileName) {
  const QString ext = FileExtension(FileName);
  if (Exist(ext))
    return nullptr;
  // MatchExtension decides by the name alone, so the made-up name "*" + ext need not exist on
  // disk.
  const QMimeType type =
      QMimeDatabase().mimeTypeForFile(QStringLiteral("*") + ext, QMimeDatabase::MatchExtension);
  return append(dtFile, ext, type.comment().left(MaxDescription), iconOfType(type));
}

TDetail *TFileAssociationDetails::CreateSpecialDetail(const QList<QIcon> &ImageList, int ImageIndex,
                                                      const QString &AExtension,
                                                      const QString &ADescription,
                                                      TDetailType ADetailType) {
  // A bad index still adds an empty icon, which keeps both lists the same length. Duplicate
  // extensions are not checked here, unlike in CreateFileDetail.
  const QIcon icon =
      ImageIndex >= 0 && ImageIndex < ImageList.size() ? ImageList.at(ImageIndex) : QIcon();
  return append(ADetailType, AExtension, ADescription, icon);
}

bool TFileAssociationDetails::Exist(const QString &Extension) const {
  for (const auto &d : FDetailList)
    if (d->DetailType != dtFolder && d->Extension == Extension)
      return true;
  return false;
}

QString TFileAssociationDetails::GetDescription(const QString &FileName) const {
  const QString ext = FileExtension(FileName);
  for (const auto &d : FDetailList)
    if (d->DetailType != dtFolder && d->Extension == ext)
      return d->Description;
  return QString();
}

int TFileAssociationDetails::GetFileImageIndex(const QString &FileName) const {
  const QString ext = FileExtension(FileName);
  // Folder details count here, unlike in Exist and GetDescription. The position can be returned in
  // place of ImageIndex because append adds to both lists together.
  for (size_t i = 0; i < FDetailList.size(); ++i)
    if (FDetailList[i]->Extension == ext)
      return int(i);
  return -1;
}

QString TFileAssociationDetails::ExtensionsString() const {
  QString s;
  for (const auto &d : FDetailList)
    if (d->DetailType != dtFolder)
      s += u'<' + d->Extension + u'>';
  return s;
}

QString TFileAssociationDetails::DescriptionsString() const {
  QString s;
  for (const auto &d : FDetailList)
    if (d->DetailType != dtFolder)
      s += u'<' + d->Description + u'>';
  return s;
}
