#pragma once
// Template tags as a template defines them (a tree of groups, tags, tables and columns) and
// the values an estimate or a calculation gives them (plain TAG = VALUE pairs).

#include "JsonFacade.h"
#include "TesvarUtil.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TMemTable;

class TTagItem {
public:
  int ID = 0;
  int PARENT_ID = 0;
  QString TAGNAME;
  QString CAPTION;
  QString VALUE;
  TTagItemType ITEMTYPE = itNode;
  int SRT = 0;

  QString GetTagName() const;
  void SetTagName(const QString &NewTag);
};

class TTagList {
public:
  TTagList();
  ~TTagList();

  std::vector<std::unique_ptr<TTagItem>> Items;

  // Null on failure (nothing added).
  TTagItem *Add(int AParent_ID, TTagItemType ATagItemType);
  bool Exist(const QString &ATag) const;
  TTagItem *GetItem(int Index) const;
  int GetMaxID() const;
  TTagItem *ItemByID(int ID) const;
  QString NewName(const QString &Value) const;
  bool Parse(const QString &Value, bool ClearBeforeParse);
  bool ParsePrefix(const QString &Value, int Prefix, bool ClearBeforeParse);
  QString AsString() const;
  void Show(TMemTable &MT);
  void Update(const QString &ATag, const QString &AValue);
};

class TTagValue {
public:
  explicit TTagValue(const QString &ATag, const QString &AValue = QString());
  QString TAG;
  QString VALUE;
};

class TTagValueList {
public:
  TTagValueList();
  ~TTagValueList();

  std::vector<std::unique_ptr<TTagValue>> TAGS;

  void Add(const QString &ATag, const QString &AValue);
  void Insert(const QString &ATag, const QString &AValue);
  void Insert(const TTagList &ATagList);
  void Fill(TTagList &ATagList) const;
  TTagValue *GetTagValue(const QString &ATag) const;
  TTagValue *TagValueByIndex(int AIndex) const;
  // Null (an invalid variant) when the tag has no pair.
  QVariant GetValue(const QString &ATag) const;
  QVariant GetValue(const QString &ATag, int Index) const;
  TJSON ToJSON() const;
  void Parse(const TJSON *JA);
};
