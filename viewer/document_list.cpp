// Filling the document list and answering its text requests from the document table.
#include "viewer/document_list.h"

#include "viewer/app_state.h"

#include <commctrl.h>

static_assert(LVM_DELETEALLITEMS == 0x1009 && LVM_INSERTITEMA == 0x1007);
static_assert(LVM_GETNEXTITEM == 0x100C && LVNI_SELECTED == 2);

void FillDocumentList(HWND list, int count) {
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.pszText = LPSTR_TEXTCALLBACKA;
    // Items are appended: inserting each at position 0 would give the same list, but would move
    // all earlier items every time. The list is told the count beforehand and redrawn once at
    // the end rather than after every insertion, which for a large export takes minutes.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LVM_SETITEMCOUNT, count, 0);
    for (int i = 0; i < count; ++i) {
        item.iItem = i;
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void SupplyDocumentText(LPARAM dispInfo) {
    auto* info = reinterpret_cast<NMLVDISPINFOA*>(dispInfo);
    int index = info->item.iItem;
    if (index < 0 || index >= g_nDocuments)
        return;
    if (info->item.iSubItem == 2)
        info->item.pszText = g_documents[index].title;
    else if (info->item.iSubItem == 3)
        info->item.pszText = g_documents[index].type;
}

const ExportRecord* FirstSelectedDocument(HWND list) {
    int index = static_cast<int>(
        SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)));
    if (index < 0 || index >= g_nDocuments)
        return nullptr;
    return &g_documents[index];
}
