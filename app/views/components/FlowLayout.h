#pragma once
// A wrapping layout: children left to right at their ideal sizes, a new row when the next child
// would pass the width (unless it is the first of its row), rows one spacing apart below the
// tallest child of the row above. The row walk is a pure function so it can be checked without
// widgets; the QLayout places widgets with it.
#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>
#include <limits>

class FlowLayout : public QLayout {
public:
    struct Result {
        QSize size;             // total size; its width includes one spacing after the widest row
        QList<QPoint> positions; // each child's top-left corner
    };

    // proposedWidth: the width rows may take; unlimited when left open.
    static Result layout(const QList<QSize>& children, int spacing,
                         int proposedWidth = std::numeric_limits<int>::max());

    explicit FlowLayout(int spacing = 4, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void setItemSpacing(int spacing);
    int itemSpacing() const { return m_spacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSize> childSizes() const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
};
