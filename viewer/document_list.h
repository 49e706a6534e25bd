// The report list of the export's documents: items without text of their own.
#pragma once

#include "viewer/index.h"

#include <windows.h>

// Removes every item of `list` and inserts `count` items whose text the list asks for when it
// draws them (LVN_GETDISPINFOA); item i stands for document record i.
void FillDocumentList(HWND list, int count);

// Answers the list's request for the text of a cell: the title in column 2, the type in
// column 3, pointers into the document table; columns 0 and 1 have none.
void SupplyDocumentText(LPARAM dispInfo);

// The record of the lowest-numbered selected row, or null when no row is selected.
const ExportRecord* FirstSelectedDocument(HWND list);
