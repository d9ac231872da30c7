#pragma once
// The template library of one group (GRP) of the local table `templates`, without its window:
// the tree table MT, the active-template list of an estimate or a calculation (JLIST), the
// internal copy-and-cut store, and every statement the library runs. The window (FTemplates)
// asks and shows; tests drive this class directly.
//
// Rows of a group: a document node per TYPE (DOC_ID NULL, its blob the hidden main template),
// the type's base template (DOC_ID 0) and user copies (DOC_ID 1 and up), SRT ordering siblings.
//
// What it keeps to:
// - Loading reads no blob bytes: MT's BLOB holds the blob's size, NULL when there is none (the
//   column is shown to privileged users only); GetBlob reads the bytes when they are wanted.
// - A copy is one transaction: the maxima under the target node read under lock and one insert
//   carrying DOC_ID, SRT and NAME; a failure leaves no row. A swap of two positions is one
//   transaction too: a failure changes neither.
// - A blob is stored only when the office opens it as a workbook: a template that is not one
//   would break every document made from it.
// - Tag lists are enciphered under the client key identifier; a stored text that does not
//   decipher into a list is read as the plain list of older rows. No log line carries a tag
//   list: the lines give the template's id and the text's length.

#include "JsonFacade.h"
#include "MemTable.h"
#include "Tesvar_Types.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class TOfficeEngine;
class TTagList;

// What the focused row allows, and the window's caption for it.
struct TTemplateActions {
  bool Copy = false, Activate = false, Delete = false, Cut = false, Rename = false, Up = false,
       Down = false, View = false, EditTag = false, Upload = false, Download = false;
  QString Caption;
};

class TTemplatesData {
public:
  TTemplatesData();
  ~TTemplatesData();
  TTemplatesData(const TTemplatesData &) = delete;
  TTemplatesData &operator=(const TTemplatesData &) = delete;

  // ---- fields ----
  TMemTable MT;
  TJSON JLIST;
  quint8 GROUP = 0;
  bool SELECTIONCHANGED = false;
  TActionMode MODE = amCut;
  // Set by the first Copy or Cut.
  bool STORED = false;
  int V_ID = 0, V_TYPE = 0, V_PARENT_ID = 0, V_DOCVER = 0, V_COUNT = 0;
  QString V_NAME;
  // The last operation's result text (what the window writes to the log).
  QString RES;

  // Checks that a file is a workbook before it is stored. By default the office engine given
  // to SetOfficeEngine (or the program's resident office) opens it.
  using TWorkbookCheck = std::function<bool(const QString &AFileName)>;
  void SetWorkbookCheck(TWorkbookCheck ACheck) { m_check = std::move(ACheck); }
  void SetOfficeEngine(TOfficeEngine *AEngine) { m_engine = AEngine; }

  // ---- the list and the tree ----
  // JLIST := AList parsed; an empty array when it is not a JSON array.
  void Init(const QString &AList);
  // The rows of the group into MT (ordered by TYPE, then SRT), the active rows marked, a type
  // missing from JLIST given its base template. False when the query fails.
  bool LoadTemplates(quint8 AGroup);
  // The ID of the first element of JLIST of the type; null when there is none.
  QVariant GetTemplateID(int AType) const;
  // The list of MT's active rows, {"ID": text, "TYPE": text} each, in MT's order.
  TJSON GetTemplatesArray();
  // Makes the current row of MT the active template of its type.
  bool SetActive();
  // What the current row allows (the privileged-user flag refreshed first).
  TTemplateActions Actions();

  // ---- copy, cut, paste ----
  bool Copy();
  bool Cut();
  // The id to focus after a successful paste (the copy, or the moved template); 0 on failure,
  // with RES and, for a failed copy, CopyFailed set.
  int Paste();
  bool CopyFailed = false;

  // ---- single rows ----
  bool DoRename(int AID, const QString &AName);
  // Why the current row cannot be deleted (the box's text), empty when it can.
  QString DeleteRefusal();
  bool DoDelete(int AID);
  // Exchanges the current user template's position with its previous (next) sibling's, when
  // that one is a user template; the id to focus, 0 when nothing moved.
  int Move(bool AUp);
  // The sibling chosen to hold the focus after the current row is deleted: the next sibling,
  // else the previous one, else the parent; 0 when there is none.
  int NearestID();

  // ---- blobs ----
  bool IsNullBlob(int AID);
  bool GetBlob(const QString &AFileName, int AID);
  // Stores the file's bytes as the template's workbook; refused when it is not a workbook.
  bool SetBlob(const QString &AFileName, int AID);
  // Whether the template may be opened for editing (privileged users always); RES tells why.
  bool CanView(int AID);
  bool IsWorkbook(const QString &AFileName);

  // ---- tags ----
  bool GetTags(TTagList &ATags, int AID);
  bool SetTags(const QString &AValue, int AID);
  // The tags of every active template into one list, each raised by TYPE x 100000.
  void ReadAllTags(TTagList &AAllTags);
  // The caption of a document type's root in the combined tag tree: the type names of 0 to 9,
  // other types the NAME of their document node, "Нет данных" without one.
  static QString TypeCaption(int AType);
  static QString TypeName(int AType);

  // ---- the current row ----
  int CurrentID();
  bool FocusID(int AID);

private:
  // The stored text as a tag list text: deciphered, or as stored when that gives no list.
  QString tagText(const QString &AStored, int AID, const QString &AWhere);
  // The focused template taken into the buffer for a copy or a cut; nodes are refused.
  bool takeIntoBuffer(TActionMode AMode, const QString &ANodeRefusal, const QString &ADone);
  bool checkPasteTarget(int &AParent);
  int doCopy(int AParent);
  int doCut(int AParent);

  TWorkbookCheck m_check;
  TOfficeEngine *m_engine = nullptr;
};
