#pragma once
// An edit control with its own text colour, background colour and font, and an optional
// character filter (a refused character beeps and is dropped).
#include <QColor>
#include <QFont>
#include <QLineEdit>

#include <functional>
#include <memory>

class CEditEx : public QLineEdit {
    Q_OBJECT
public:
    // Answers whether the edit accepts a character.
    class CharFilter {
    public:
        virtual ~CharFilter() = default;
        virtual bool Accepts(char32_t ch) const = 0;
    };

    explicit CEditEx(QWidget* parent = nullptr);
    ~CEditEx() override;

    // Each returns the colour it replaced; the control repaints at once.
    QColor SetTextColor(const QColor& colour);
    QColor SetBackColor(const QColor& colour);
    QColor TextColor() const { return m_text; }
    QColor BackColor() const { return m_back; }
    // A font of the given height (pixels), weight (100..900), pitch-and-family and face.
    void SetTextFont(int height, int weight, int pitchAndFamily, const QString& faceName);
    void SetLogFont(const QFont* font);   // null: nothing
    void SetDefaultFont();
    void CopyStyle(const CEditEx* other);
    // The edit owns the filter; null removes it.
    void SetCharFilter(std::unique_ptr<CharFilter> filter) { m_filter = std::move(filter); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ApplyColours();
    void ApplyFont(const QFont& font);

    QColor m_back;
    QColor m_text;
    std::unique_ptr<CharFilter> m_filter;
};
