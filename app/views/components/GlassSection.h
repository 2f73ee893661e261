#pragma once
// A titled card that groups controls: an optional header (symbol and upper-cased title) over
// the content, on the platform's control background or on HUD glass, clipped to radius 12.
#include <QWidget>
#include <optional>

class QLabel;

class GlassSection : public QWidget {
    Q_OBJECT
public:
    // Takes over `content`.
    GlassSection(const std::optional<QString>& title, const std::optional<QString>& systemImage, QWidget* content,
                 bool adaptiveBackground = true, QWidget* parent = nullptr);

    bool hasHeader() const { return m_header != nullptr; }
    QString shownTitle() const;
    bool adaptiveBackground() const { return m_adaptiveBackground; }
    QWidget* content() const { return m_content; }
    // The platform's control background colour (dark appearance).
    static QColor controlBackground();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_adaptiveBackground;
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_content = nullptr;
};
