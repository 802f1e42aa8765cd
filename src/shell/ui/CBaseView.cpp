/*
 * Paints the bare pane in the palette's Base colour, through auto-fill.
 */
#include "shell/ui/CBaseView.h"

CBaseView::CBaseView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

CBaseView::~CBaseView() = default;
