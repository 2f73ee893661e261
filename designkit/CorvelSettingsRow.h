#pragma once
// Two small selectable controls: a full-width settings row (check circle, icon, title, optional
// coloured suffix, subtitle) and a compact segmented chip. Both are stateless buttons: the caller
// passes the selection back in.
#include <QAbstractButton>
#include <QColor>
#include <optional>

class QLabel;

namespace corvel {

class CorvelIconImage;

class CorvelSettingsRow : public QAbstractButton {
    Q_OBJECT
public:
    CorvelSettingsRow(const QString& icon, const QString& title, const QString& subtitle,
                      const std::optional<QString>& suffix, const QColor& suffixColor, bool isSelected,
                      QWidget* parent = nullptr);
    void setSelected(bool isSelected);
    bool isSelected() const { return m_isSelected; }
    QString selectionSymbol() const;
    QColor backgroundColor() const;
    QLabel* suffixLabel() const { return m_suffix; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    bool m_isSelected;
    CorvelIconImage* m_mark = nullptr;
    QLabel* m_suffix = nullptr;
};

class CorvelSegmentedChip : public QAbstractButton {
    Q_OBJECT
public:
    CorvelSegmentedChip(const QString& label, bool isSelected, QWidget* parent = nullptr);
    void setSelected(bool isSelected);
    bool isSelected() const { return m_isSelected; }
    QColor fillColor() const;
    QColor outlineColor() const;
    QColor textColor() const;
    QFont labelFont() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isSelected;
};

} // namespace corvel
