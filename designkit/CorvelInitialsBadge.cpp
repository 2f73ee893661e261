/*
 * Draws a name as a round badge: a disc in the name's tint at 22% opacity, the initials centred in
 * demi-bold type at 0.42 of the edge, and, when highlighted, an accent ring. The tint is the
 * caller's colour if one was passed. Otherwise it is a palette entry picked from a hash of the
 * name, so the same name always gets the same colour.
 */
#include "CorvelInitialsBadge.h"

#include "CorvelColor.h"
#include "CorvelTypography.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <cmath>

namespace corvel {

namespace {

// QTextBoundaryFinder gives the end of the first grapheme cluster, so an accented letter or a
// surrogate pair stays whole. When no boundary past 0 is found, it falls back to the first UTF-16
// unit.
QString firstGrapheme(const QString& word)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? word.left(end) : word.left(1);
}

} // namespace

CorvelInitialsBadge::CorvelInitialsBadge(const QString& name, double size, const std::optional<QColor>& tint,
                                         bool isHighlighted, QWidget* parent)
    : QWidget(parent), m_name(name), m_size(size), m_tint(tint), m_isHighlighted(isHighlighted)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Rounded up so the whole circle fits, which is drawn at the fractional m_size; an edge of
    // 22.5 gives a 23-pixel square.
    const int edge = int(std::ceil(size));
    setFixedSize(edge, edge);
    setAccessibleName(name.isEmpty() ? QStringLiteral("Unassigned") : name);
}

QString CorvelInitialsBadge::initials(const QString& name)
{
    QStringList words;
    QString current;
    // Runs of separators yield no empty words. "Ada  Lovelace-King" splits into Ada, Lovelace and
    // King and gives "AK", so middle words never count.
    for (const QChar c : name) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            if (!current.isEmpty())
                words.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        words.append(current);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString result = firstGrapheme(words.first());
    if (words.size() >= 2)
        result += firstGrapheme(words.last());
    return result.toUpper();
}

quint64 CorvelInitialsBadge::stableHash(const QString& name)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    // Lower-casing first makes "Ada" and "ada" share a colour. The cast through quint8 keeps bytes
    // of 0x80 and above from sign-extending into the hash.
    for (const char byte : name.toLower().toUtf8()) {
        hash ^= quint64(quint8(byte));
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

const QList<QColor>& CorvelInitialsBadge::palette()
{
    static const QList<QColor> colors { Color::corvelAccent(),          Color::rgb(0.40, 0.72, 0.52),
                                        Color::rgb(0.85, 0.60, 0.32),   Color::rgb(0.74, 0.48, 0.82),
                                        Color::rgb(0.90, 0.47, 0.47),   Color::rgb(0.40, 0.68, 0.80) };
    return colors;
}

int CorvelInitialsBadge::paletteIndex(const QString& name)
{
    // With six palette colours the index is always 0 to 5.
    return int(stableHash(name) % quint64(palette().size()));
}

QColor CorvelInitialsBadge::resolvedTint() const
{
    return m_tint ? *m_tint : palette().at(paletteIndex(m_name));
}

QSize CorvelInitialsBadge::sizeHint() const
{
    return size();
}

void CorvelInitialsBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, m_size, m_size);
    const QColor tint = resolvedTint();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(tint, 0.22));
    painter.drawEllipse(circle);
    painter.setFont(corvelFont(initialsPointSize(), CorvelFontWeight::demiBold).font());
    painter.setPen(tint);
    painter.drawText(circle, Qt::AlignCenter, initials());
    if (m_isHighlighted) {
        const double w = ringWidth();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Color::corvelAccentStroke(), w));
        // Inset by half the stroke width so the 1.5-point ring lies wholly inside the circle and
        // is not clipped at the widget's edge.
        painter.drawEllipse(circle.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
}

} // namespace corvel
