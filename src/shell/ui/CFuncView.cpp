/*
 * Sets up the tree as one headerless column with 20-pixel icons; no items are added here.
 */
#include "shell/ui/CFuncView.h"

CFuncView::CFuncView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(20, 20));
    // Top-level items get expand controls too.
    setRootIsDecorated(true);
    setFrameShape(QFrame::StyledPanel);
}

CFuncView::~CFuncView() = default;

int CFuncView::QuerySaveSmsList()
{
    return 1;
}

int CFuncView::QuerySaveMmsList()
{
    return 1;
}

int CFuncView::QuerySaveFaxList()
{
    return 1;
}

void CFuncView::StopSendLists()
{
}
