#pragma once
// What a person does in an editor's office, done through the office's own interfaces: the tests
// have no display, so the editor's office runs headless and its workbook is changed and closed
// this way. Documents are named by their file. Every function throws EOfficeError when the
// office fails or the document is not open.

#include <QString>

class TOfficeEngine;

namespace OfficeDocDriver {
// Whether a document of that file is open in the office.
bool IsOpen(TOfficeEngine &Office, const QString &FileName);
// The document's author, as its properties give it.
QString Author(TOfficeEngine &Office, const QString &FileName);
// Types Text into the cell (Column, Row, from 0) of the workbook's first sheet.
void SetCell(TOfficeEngine &Office, const QString &FileName, int Column, int Row,
             const QString &Text);
// Opens another file in the same office, as the user's File > Open.
void Open(TOfficeEngine &Office, const QString &FileName);
// Closes the document through its interfaces (a close that sends no "prepare unload" event);
// the call then holds the office HoldMs milliseconds longer, the caller serving its events.
void Close(TOfficeEngine &Office, const QString &FileName, int HoldMs = 0);
// Closes the document's window with the office's own command, as the user's "Close" in its
// menu: the office's own close path, with its question about unsaved changes.
void CloseWindow(TOfficeEngine &Office, const QString &FileName);
} // namespace OfficeDocDriver
