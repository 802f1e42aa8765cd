#pragma once
// Keeps chosen controls of a resizable dialog anchored to the dialog's edges: Add registers a
// control with its anchors, Resize (from the dialog's resize handling) moves them.
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <vector>

class CDlgItemResizer {
public:
    enum : uint32_t {
        ANCHOR_LEFT = 0x01,
        ANCHOR_RIGHT = 0x02,
        ANCHOR_TOP = 0x04,
        ANCHOR_BOTTOM = 0x08,
        ANCHOR_HIDE_OUTSIDE = 0x10,
    };

    virtual ~CDlgItemResizer() = default;

    // Registers a control of the dialog (flags 0: nothing is registered). The first
    // registration takes the dialog's current client size as its reference.
    void Add(QWidget* control, uint32_t flags);
    // Moves the registered controls for the parent's current size; nothing while the parent
    // is minimised or before a reference size exists.
    void Resize(QWidget* parent);

private:
    struct Anchor {
        uint32_t flags;
        QPointer<QWidget> control;
        QRect first;
    };
    std::vector<Anchor> m_anchors;
    QSize m_parentSize{0, 0};
};
