#pragma once
// Small pieces the timeline popups share: the list container, dividers, the plain action buttons
// with a coloured symbol, and the empty-state text.
#include <QColor>
#include <QString>

class QAbstractButton;
class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace PopupParts {

// A vertical scroll area (transparent, no frame) over a column with the given spacing.
QScrollArea* listScroll(QWidget* parent, QWidget** content, QVBoxLayout** column, int spacing);
QFrame* divider(QWidget* parent);
QAbstractButton* actionButton(const QString& symbol, const QColor& symbolColor, const QString& text,
                              const QColor& textColor, QWidget* parent);
QLabel* emptyText(const QString& text, QWidget* parent);
void clearLayout(QVBoxLayout* layout);

}
