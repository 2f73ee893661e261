#pragma once
// The small edit forms of the classic script list: a popup frame opened under its button that
// closes on a click outside (keeping its fields), confirms on Return and cancels on Escape.
#include <QFrame>
#include <functional>

class LinePopover : public QFrame {
    Q_OBJECT
public:
    explicit LinePopover(QWidget* parent = nullptr);

    // Return anywhere in the popover (unless a focused control takes it).
    void setOnReturn(std::function<void()> action) { m_onReturn = std::move(action); }
    // Escape; without one, Escape just closes.
    void setOnEscape(std::function<void()> action) { m_onEscape = std::move(action); }
    // Shows the popover under the anchor, in the anchor's window.
    void openAt(QWidget* anchor);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onReturn;
    std::function<void()> m_onEscape;
};
