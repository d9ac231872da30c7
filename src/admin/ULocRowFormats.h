#pragma once
// The local row format of the replicated tables, and the one routine that makes a page of the
// server's records into rows of it.
//
// A stored row is a few plain key columns (integers and dates the readers filter and sort on)
// and TEXT: the rest of the record as a compact JSON object whose values are all strings,
// enciphered with the row cipher under the active identity's KEY_IDENT and the row's id. Each
// table is described once (TRowFormat): which server key fills which column or pair, in what
// written form, which key gives the row id, and the few ways the table's converter behaves
// differently. The converters of TWebCLD (Web_Client_Converters.cpp) fetch a page and hand it
// to BuildPage with their table's description.
//
// Every table name here is fixed in the code, so no name from outside reaches a statement.

#include "JsonFacadeFwd.h"
#include "USqlBatch.h"

#include <QString>

#include <vector>

namespace LocRows {

// How a value is written, in a key column and in a TEXT pair. Numbers and dates through the
// formatting module: decimal comma, "yyyy-mm-dd".
enum class TForm : quint8 {
  Int,        // decimal integer; -1 when the key is missing or no whole number
  Date,       // "yyyy-mm-dd"; 1900-01-01 when missing
  Fixed,      // Digits decimals
  Float,      // the shortest general form (15 significant digits)
  Float3,     // at most three decimals, trailing zeros dropped
  Text,       // the server's text as it is
  Deciphered, // the server's text is enciphered with the day key; stored in clear
  Base64,     // the server's text is standard Base64 of UTF-8 text; stored decoded
  Byte,       // the integer's lowest 8 bits
  Tenths,     // the number times ten, truncated toward zero (an integer)
  Joined,     // the texts of From and From2, the first first
};

struct TField {
  const char *Name; // the column or the pair
  const char *From; // the server's key
  TForm Form = TForm::Int;
  int Digits = 0;               // Fixed
  bool UnreadableIsTwo = false; // a number that does not read is 2, not -1
  const char *From2 = nullptr;  // Joined
};

// The ways a table's converter differs from the common path.
enum TRowOption : unsigned {
  // Each element is the Base64 of the record's JSON text instead of its text enciphered with
  // the day key; an element that does not open shows "Невозмозно разобрать полученные данные".
  roBase64Elements = 1u << 0,
  // The TEXT pairs' numbers and dates are read as nullable values: an absent one is empty
  // text, not the reader's default. The key columns are NOT NULL and keep the defaults.
  roNullable = 1u << 1,
  // The converter's messages go through the message box's error, not the standard dialog.
  roMessageBox = 1u << 2,
  // A failed request and an error answer are saved to the log file at once.
  roSaveLog = 1u << 3,
  // "TWebCLD.Get_<table>_data :: <start>" is logged once the request has succeeded.
  roLogStart = 1u << 4,
  // A failure while building is logged with its class and text to the error file, and shown
  // in the message box.
  roLogExceptions = 1u << 5,
};

struct TRowFormat {
  const char *Table;         // lower case, as the writers name it
  std::vector<TField> Keys;  // the key columns, in the order of the statement
  std::vector<TField> Pairs; // the TEXT pairs, in the order written
  const char *RowId = "ID";  // the server key whose integer keys the row cipher
  unsigned Options = 0;      // TRowOption
  bool Has(TRowOption o) const { return (Options & o) != 0; }
  QString Name() const { return QString::fromLatin1(Table); }
};

// The nineteen descriptions, in the order of the catalogue's list of replicated tables.
const std::vector<TRowFormat> &RowFormats();
// The description of a table (exact lower-case name); null for any other name.
const TRowFormat *FindRowFormat(const QString &Table);

// "INSERT INTO <table> (<key columns>, TEXT) ".
QString HeadLine(const TRowFormat &F);

// Why a page could not become a statement.
struct TPageFault {
  enum TKind {
    None,
    NotArray,         // the answer's data is no array
    NoRows,           // a "200" answer with no records
    ElementNotText,   // an element is no JSON string
    ElementNotOpened, // an element does not decipher (or is not Base64)
    ElementNotObject, // an element's text is no JSON object
    FieldNotOpened,   // a pair's value does not decipher (or is not Base64)
    RowNotEnciphered, // the row cipher refused (no usable KEY_IDENT)
  };
  TKind Kind = None;
  int Index = -1; // the element's position in the page, from 0
  QString Field;  // FieldNotOpened: the server's key
};

// The page's one multi-row INSERT into SQL: the head line, "VALUES", then one line of "?"
// marks per element, "," after every line but the last; SQL.Values holds, row by row, the key
// column values (integers as int, dates as "yyyy-mm-dd" text) and the enciphered TEXT. Data is
// the answer's array, DayKey opens the elements and their enciphered pairs, RowKey is the
// active identity's KEY_IDENT. False, with SQL empty and *Fault saying why, when any element
// fails: a page is written whole or not at all, and no element ever takes another's values.
// A page with no records fails too (NoRows): its statement would have no rows to run, and a page
// asked for and not sent leaves the table short, which the caller must not take for success.
// Throws nothing of its own; the caller catches what the JSON library may throw.
bool BuildPage(const TRowFormat &F, const TJSON &Data, const QString &DayKey, const QString &RowKey,
               TSqlBatch &SQL, TPageFault *Fault);

// What the user is told about a page that failed, and whether in the message box's error
// (otherwise the standard error dialog).
struct TPageMessage {
  QString Text;
  bool MessageBox = false;
};
TPageMessage PageFaultMessage(const TRowFormat &F, const TPageFault &Fault);
// The log line of a page that failed: the table and the element's place (its index in the page
// and its position on the server, RecNo being the page's first), never what the element held.
QString PageFaultLogLine(const TRowFormat &F, const TPageFault &Fault, int RecNo);

// The number of rows of a statement BuildPage made (0 for an empty batch).
int PageRows(const TSqlBatch &SQL);

} // namespace LocRows
