#pragma once
// The description of one downloadable component or document template with its version
// (PApp_Ver), as the server lists them, and a list that owns such descriptions (PApp_List).

#include "TextFormat.h"

#include <QList>
#include <QString>

// One program component or document template with its version, as the server lists them.
class PApp_Ver {
public:
  // MAJOR_VER * 10000 + MINOR_VER * 100 + MICRO_VER; throws std::overflow_error when that leaves
  // the 32-bit range.
  int GetFullVer() const;
  // The component kind, which is also its id: 1 the client application, 2 the administration
  // module, 4 the launcher, 20/21 the local database server (32/64-bit), 22/23 the ODBC
  // connector (32/64-bit).
  void SetApp_Type(quint8 value);
  quint8 App_Type() const { return FApp_Type; }

  int ID = 0;
  int APP_ID = 0;
  QString APP_NAME;
  int MAJOR_VER = 0;
  int MINOR_VER = 0;
  int MICRO_VER = 0;
  int STATUS = 0;
  QString PATH;
  TDateTime DATE_REL = 0;
  QString MSG;
  QString FileName;
  QString FilePath;
  QString FileFull;
  QString URL;
  QString CRC;
  QString UPD_INF;
  QString Doc_Name;
  int Doc_Type = 0;
  int Template_Type = 0;
  int Grp = 0;
  QString Info;
  QString Tags;

private:
  quint8 FApp_Type = 0;
};

class PApp_List {
public:
  PApp_List() = default;
  ~PApp_List();
  PApp_List(const PApp_List &) = delete;
  PApp_List &operator=(const PApp_List &) = delete;

  // Appends AApp_Ver; the list owns it from then on.
  void Add(PApp_Ver *AApp_Ver);

  QList<PApp_Ver *> Items;
};
