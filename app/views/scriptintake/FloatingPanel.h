#pragma once
// The script screen's floating panels: titled, closable, resizable tool windows that stay above
// the main window, placed 20 points right of it (or centred on the screen without one). Each is
// kept in `panels` from showing until it closes; closing runs the caller's onClose.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    // Shows the content in a new panel of the given size; returns it.
    static FloatingPanel* show(const QString& title, int width, int height, QWidget* content,
                               std::function<void()> onClose);
    // The open panels, oldest first.
    static QList<FloatingPanel*> panels();

    QWidget* content() const { return m_content; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FloatingPanel(const QString& title, QWidget* content, std::function<void()> onClose);

    QWidget* m_content;
    std::function<void()> m_onClose;
    bool m_closed = false;
};
