#pragma once
// Small pieces the timeline popups share: the list container, dividers, the plain action buttons
// with a coloured symbol, and the empty-state text.
#include "model/keywords/DialogueKeyword.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

class KeywordInsertFormView;
class KeywordLineRow;
class MiniTimelineEditor;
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
// The line rows a popup's list column holds, top to bottom.
QList<KeywordLineRow*> lineRows(const QVBoxLayout* layout);

// The insert form of the keyword popups: the pane's form fields prefilled for a line placed after
// `line` (none: the first number).
void prefillInsertForm(MiniTimelineEditor& pane, const std::optional<DialogueKeyword>& line);
// Inserts the form's line at `seconds` (none: where the placement puts it) when the form is
// complete and its number readable (an unreadable number shows the form's error and keeps its
// text). True when a line was inserted.
bool submitInsertForm(MiniTimelineEditor& pane, KeywordInsertFormView* form, std::optional<double> seconds);

}
