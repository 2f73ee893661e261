#pragma once
// The pieces the settings tabs are built from: the shared tab layout (sections stacked at the
// top, 16 points apart, inside the default margin), titled sections, caption and label texts,
// and switches that write straight to a user-defaults key or an application-state property and
// follow it when it changes elsewhere.
#include "model/AppState.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <functional>


#include <QCheckBox>
#include <QLabel>
class QLayout;
class UserDefaults;
class QWidget;

namespace SettingsControls {
QColor secondaryColor();

// Caption style (10 points), secondary colour, wrapping.
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// Subheadline style (12 points, medium), for the label in front of a field, picker or slider.
QLabel* subheadline(const QString& text, QWidget* parent = nullptr);
// A row of widgets, left to right, `spacing` apart.
QWidget* row(const QList<QWidget*>& items, int spacing = 8, QWidget* parent = nullptr);

// A titled section whose rows stack leading-aligned, 12 points apart.
QWidget* section(const QString& title, const QString& symbol, const QList<QWidget*>& rows);
// The shared tab layout around the given items; the page takes them over.
void fillTabPage(QWidget* page, const QList<QWidget*>& items);

// A switch bound to a boolean key (its default from the settings key table).
QCheckBox* defaultsToggle(const QString& text, const QString& key, UserDefaults& defaults, QWidget* parent = nullptr);
// A switch bound to a boolean property of the application state.
QCheckBox* stateToggle(const QString& text, AppState& state, AppState::Field field, std::function<bool()> read,
                       std::function<void(bool)> write, QWidget* parent = nullptr);

// A platform symbol drawn in the kit's icons.
QIcon symbolIcon(const QString& symbolName, double pointSize = 16, const QColor& tint = QColor(235, 235, 240));
}
