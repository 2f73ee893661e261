#pragma once
// A small segmented picker over the take of the current clip: its camera angles or its variants.
// Unavailable segments show like the others but cannot be chosen. It holds no state of its own:
// the caller passes the segments, the selected segment and what to do on a choice, and sets them
// again after every change.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class ClipVariantPicker : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString id;
        QString label;
        bool available = true;
        bool operator==(const Segment&) const = default;
    };
    // Labels shrink down to this part of their size before they are cut.
    static constexpr double minimumLabelScale = 0.7;

    // The id handed to onSelect when the user chooses segment c: none when c is already selected,
    // matches no segment or is unavailable.
    static std::optional<QString> choice(const QList<Segment>& segments, const QString& selectedID, const QString& c);

    explicit ClipVariantPicker(QWidget* parent = nullptr);

    void setSegments(const QList<Segment>& segments, const QString& selectedID);
    const QList<Segment>& segments() const { return m_segments; }
    QString selectedID() const { return m_selectedID; }
    std::function<void(const QString&)> onSelect;

    // A choice of the segment with this id, as a click on it makes.
    void choose(const QString& id);
    // Whether anything is drawn (two segments or more).
    bool drawsSomething() const { return m_segments.size() >= 2; }
    // The segment rectangles, in order.
    QList<QRectF> segmentRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    double segmentWidth(const Segment& s) const;

    QList<Segment> m_segments;
    QString m_selectedID;
};
