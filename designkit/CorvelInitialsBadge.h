#pragma once
// A round badge standing for a name: a tinted disc with one or two initials and an optional
// highlight ring. Without a tint each name gets a stable palette colour (FNV-1a of the name).
#include <QColor>
#include <QWidget>
#include <optional>

namespace corvel {

class CorvelInitialsBadge : public QWidget {
    Q_OBJECT
public:
    CorvelInitialsBadge(const QString& name, double size, const std::optional<QColor>& tint, bool isHighlighted,
                        QWidget* parent = nullptr);

    // The first user-perceived character of the first and last word (words split at space, "-"
    // and "."), fully upper-cased; "?" without words.
    static QString initials(const QString& name);
    // 64-bit FNV-1a over the UTF-8 bytes of the lower-cased name.
    static quint64 stableHash(const QString& name);
    static int paletteIndex(const QString& name);
    static const QList<QColor>& palette();

    QString initials() const { return initials(m_name); }
    QColor resolvedTint() const;
    double ringWidth() const { return m_isHighlighted ? 1.5 : 0; }
    double initialsPointSize() const { return m_size * 0.42; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    double m_size;
    std::optional<QColor> m_tint;
    bool m_isHighlighted;
};

} // namespace corvel
