#pragma once
// TFileAssociationDetails: the type names and icons of files by extension, as the desktop
// shows them (the freedesktop MIME database and the icon theme), gathered once per extension.
// Every detail adds exactly one picture, so a detail's position is also its picture's index in
// Images.

#include <QIcon>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

enum TDetailType : quint8 { dtFile, dtFolder };

struct TDetail {
  TDetailType DetailType = dtFile;
  QString Extension; // with its leading point, as FileExtension gives it
  QString Description;
  int ImageIndex = -1;
};

// The extension of a file name with its leading point: the text from the last point after the
// last path separator; empty when there is none ("a.tar.gz" -> ".gz", "dir.d/file" -> "").
QString FileExtension(const QString &FileName);

class TFileAssociationDetails {
public:
  static constexpr int ImageSize = 32;

  TFileAssociationDetails() = default;
  TFileAssociationDetails(const TFileAssociationDetails &) = delete;
  TFileAssociationDetails &operator=(const TFileAssociationDetails &) = delete;

  void Clear();
  // Null when a file detail with the file's extension exists already; otherwise the new detail
  // with the type name (at most 80 characters) and the icon of a file "*" + extension. No file
  // is touched.
  TDetail *CreateFileDetail(const QString &FileName);
  // A detail of the given kind whose picture is ImageList[ImageIndex] (an empty picture when
  // the index is out of range).
  TDetail *CreateSpecialDetail(const QList<QIcon> &ImageList, int ImageIndex,
                               const QString &AExtension, const QString &ADescription,
                               TDetailType ADetailType);
  // A non-folder detail with exactly this extension exists (case matters).
  bool Exist(const QString &Extension) const;
  // The description of the first non-folder detail with the file's extension; empty when none.
  QString GetDescription(const QString &FileName) const;
  // The position of the first detail (of either kind) with the file's extension; -1 when none.
  int GetFileImageIndex(const QString &FileName) const;
  // "<ext1><ext2>..." / "<desc1><desc2>..." over the non-folder details.
  QString ExtensionsString() const;
  QString DescriptionsString() const;

  int Count() const { return int(FDetailList.size()); }
  const TDetail *Detail(int AIndex) const { return FDetailList.at(AIndex).get(); }
  const QList<QIcon> &Images() const { return FImages; }

private:
  TDetail *append(TDetailType type, const QString &extension, const QString &description,
                  const QIcon &icon);

  std::vector<std::unique_ptr<TDetail>> FDetailList;
  QList<QIcon> FImages;
};
