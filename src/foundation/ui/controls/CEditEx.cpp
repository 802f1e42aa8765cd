/*
 * A line edit whose colours live in two members and reach the screen through the palette, so both
 * setters and CopyStyle end in ApplyColours. All font setters likewise end in ApplyFont. Typed
 * characters pass the optional filter before QLineEdit sees them.
 */
#include "foundation/ui/controls/CEditEx.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPalette>

#include <algorithm>
#include <cstdlib>

CEditEx::CEditEx(QWidget* parent) : QLineEdit(parent)
{
    // Starting from the inherited palette lets one colour be set without changing the other.
    m_back = palette().color(QPalette::Base);
    m_text = palette().color(QPalette::Text);
}

CEditEx::~CEditEx() = default;

void CEditEx::ApplyColours()
{
    QPalette p = palette();
    p.setColor(QPalette::Base, m_back);
    p.setColor(QPalette::Text, m_text);
    setPalette(p);
    update();
}

QColor CEditEx::SetTextColor(const QColor& colour)
{
    const QColor previous = m_text;
    m_text = colour;
    ApplyColours();
    return previous;
}

QColor CEditEx::SetBackColor(const QColor& colour)
{
    const QColor previous = m_back;
    m_back = colour;
    ApplyColours();
    return previous;
}

void CEditEx::ApplyFont(const QFont& font)
{
    setFont(font);
    update();
}

void CEditEx::SetTextFont(int height, int weight, int pitchAndFamily, const QString& faceName)
{
    QFont f(faceName);
    // The sign is dropped, so -16 and 16 both give 16 pixels; 0 keeps the default size.
    if (height != 0)
        f.setPixelSize(std::abs(height));
    if (weight > 0)
        f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    // The pitch bits: 1 fixed, 2 variable.
    f.setFixedPitch((pitchAndFamily & 3) == 1);
    ApplyFont(f);
}

void CEditEx::SetLogFont(const QFont* font)
{
    if (font)
        ApplyFont(*font);
}

void CEditEx::SetDefaultFont()
{
    ApplyFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

void CEditEx::CopyStyle(const CEditEx* other)
{
    // Colours and font are copied; the character filter is not.
    if (!other || other == this)
        return;
    m_back = other->m_back;
    m_text = other->m_text;
    ApplyColours();
    ApplyFont(other->font());
}

void CEditEx::keyPressEvent(QKeyEvent* e)
{
    const QString text = e->text();
    // Keys without printable text, such as arrows or Backspace, bypass the filter, so editing
    // still works. One refused character drops the whole text of the event.
    if (m_filter && !text.isEmpty() && text.at(0).isPrint()) {
        for (char32_t ch : text.toUcs4()) {
            if (!m_filter->Accepts(ch)) {
                QApplication::beep();
                e->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(e);
}
