#pragma once
// The estimate editor's document actions as the user meets them: the document made, its pages
// shown in the document viewer (modal, owned by AOwner), whose "Сохранить в формате XLS" offers
// the document's workbook; then everything removed. Failures as PrintSmetaDocument says them.

#include "USmetaPrint.h"

class QWidget;

// True when the pages were shown.
bool ShowSmetaDocument(QWidget *AOwner, TOfficeEngine &AEngine, TPSmeta &ASmeta,
                       TMemTable *AIndexTable, TSmetaDocKind AKind);
