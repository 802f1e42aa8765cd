#pragma once
// Controls the small dialogs place by pixel: edits with their id and limit (0: none), labels,
// buttons, and report lists tinted in one colour with grid lines and whole-row selection.
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/ui/TextLimit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace small::parts {

inline QLineEdit* Edit(QWidget* parent, int id, int limit, const QRect& at)
{
    auto* e = new QLineEdit(parent);
    platform::SetControlId(e, id);
    if (limit > 0)
        platform::LimitText(e, limit);
    e->setGeometry(at);
    return e;
}

inline QLabel* Label(QWidget* parent, const QString& text, const QRect& at)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(at);
    return l;
}

inline QPushButton* Button(QWidget* parent, const QString& text, int id, const QRect& at)
{
    auto* b = new QPushButton(text, parent);
    platform::SetControlId(b, id);
    b->setGeometry(at);
    return b;
}

inline void TintList(CReportCtrl* list, const QColor& colour)
{
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::AlternateBase, colour);
    palette.setColor(QPalette::Window, colour);
    list->setPalette(palette);
    list->SetGridLines(true);
    list->SetFullRowSelect(true);
}

}  // namespace small::parts
