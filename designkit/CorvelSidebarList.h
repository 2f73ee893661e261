#pragma once
// The building blocks of the kit's sidebar: its layout constants, the selectable row, the section
// header with its collapse chevron and hover-revealed actions, and a footer pinned under a view.
#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;

namespace corvel {

class CorvelCountBadge;
class CorvelIconImage;

namespace CorvelSidebarMetrics {
inline constexpr double margin = 15;
inline constexpr double iconSlot = 14;
inline constexpr double iconGap = 11;
inline constexpr double rowHorizontalPadding = 0;
inline constexpr double rowVerticalPadding = 4.4;
inline constexpr double firstRowTop = 64;
inline constexpr double subRowIndent = 25;
} // namespace CorvelSidebarMetrics

class CorvelSidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    CorvelSidebarRow(const QString& icon, const QString& title, bool isSelected, std::optional<qint64> badge,
                     bool hasDisclosure, bool isExpanded, const QColor& accent, bool showsSelectionBackground,
                     const std::optional<QString>& subtitle, QWidget* parent = nullptr);

    bool isSelected() const { return m_isSelected; }
    QColor foregroundColor() const;
    QColor backgroundColor() const;
    CorvelCountBadge* badge() const { return m_badge; }
    CorvelIconImage* disclosure() const { return m_disclosure; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    bool m_isSelected;
    QColor m_accent;
    bool m_showsSelectionBackground;
    QString m_fullSubtitle;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    CorvelCountBadge* m_badge = nullptr;
    CorvelIconImage* m_disclosure = nullptr;
};

class CorvelSidebarSectionHeader : public QWidget {
    Q_OBJECT
public:
    // The action widgets are taken over and shown only while the pointer is over the header;
    // hidden, they keep their space.
    CorvelSidebarSectionHeader(const QString& title, bool isCollapsible, bool isExpanded,
                               std::function<void()> onToggle, const QList<QWidget*>& actions,
                               QWidget* parent = nullptr);
    bool isHovering() const { return m_isHovering; }
    bool hasChevron() const { return m_chevron != nullptr; }
    double chevronRotation() const { return m_isExpanded ? 90 : 0; }
    QWidget* titleGroup() const { return m_titleGroup; }
    QList<QWidget*> actions() const { return m_actions; }
    static constexpr int topPadding = 6;
    static constexpr double contentHeight = 33.5;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);

    bool m_isExpanded;
    bool m_isHovering = false;
    std::function<void()> m_onToggle;
    QWidget* m_titleGroup = nullptr;
    CorvelIconImage* m_chevron = nullptr;
    QList<QWidget*> m_actions;
};

// View.corvelFixedSidebarFooter(content:): `content` above, `footer` pinned at the bottom edge
// spanning the full width; a scrolling content keeps its last entries above the footer.
class CorvelFixedSidebarFooter : public QWidget {
    Q_OBJECT
public:
    CorvelFixedSidebarFooter(QWidget* content, QWidget* footer, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }
    QWidget* footer() const { return m_footer; }

private:
    QWidget* m_content;
    QWidget* m_footer;
};

} // namespace corvel
