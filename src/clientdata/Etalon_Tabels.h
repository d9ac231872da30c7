#pragma once
// TET: the in-memory table layouts of the norms collection and of the other reference data that
// the calculation windows and the estimate model show and compute with. The tables hold no rows
// of their own when made: the norms store copies their layouts into the tables it fills.
//
// One instance is shared by the program under the name ET: the one the program's norms store owns,
// published by the start-up owner. A store made for a short task keeps a private TET that never
// becomes ET.
//
// MDir10 (shared directory 10) is the one table here that holds rows: the estimate model reads
// it through GetDir10ShortName. It is filled from the local `directory` table when the shared
// store is made, and must be filled again (LoadDir10) whenever that table has been reloaded.

#include "MemTable.h"
#include "Tesvar_Types.h"

#include <QSqlDatabase>
#include <QString>

class TET {
public:
  TET();
  TET(const TET &) = delete;
  TET &operator=(const TET &) = delete;

  // S_Name of the first MDir10 row whose Val is APart, as a set text (an empty short name too);
  // unset when there is none. The cursor of MDir10 moves to the row found.
  VString GetDir10ShortName(int APart);

  // MDir10 refilled with the rows of shared directory 10 of the local `directory` table, in SRT
  // order, their TEXT deciphered under KeyIdent (the client key identifier) and the row's ID.
  // Every row counts, whatever its Typ: the chapters of directory 10 are all of Typ 0. A
  // database without that table leaves MDir10 empty and is no error; rows that do not decipher
  // are left out with one summary line in the log. False only when the query fails on an
  // existing table.
  bool LoadDir10(const QSqlDatabase &Db, const QString &KeyIdent);

  TMemTable M_OBJ;        // objects of the collection
  TMemTable M_Doc;        // texts of the collection
  TMemTable M_DocStruct;  // a tree of document structure
  TMemTable mNORMS_OBJ;   // labour-cost norms of an object
  TMemTable NZT_Norms;    // objects of one collection table with their norms, for display
  TMemTable mMeasure;     // units of measure
  TMemTable mNatIndic;    // natural indicators
  TMemTable mWA_OBJ;      // additional works of an object
  TMemTable mWR_OBJ;      // related works of an object
  TMemTable mCF_OBJ;      // correction factors of an object
  TMemTable MDir10;       // shared directory 10
  TMemTable MSections;    // documentation sections
  TMemTable MSection_Sep; // an object's norm spread over documentation sections

  // The correction factor's id column of mCF_OBJ: its first letter is the Cyrillic capital Es
  // (U+0421), as the stored layouts have always named it.
  static const QString CoeffIdField;
};

// The shared instance (the shared norms store's); null while there is none.
extern TET *ET;
