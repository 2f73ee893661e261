/*
 * Supplies the building blocks shared by the settings tabs: labels in the settings' typography,
 * rows, titled sections, the page layout a tab fills itself with, and switches bound both ways to
 * a store. Each bound switch writes to its store when the user toggles it. When the store's
 * changed signal reports its value, the switch re-reads it with its own signals blocked, so the
 * sync does not write back. Both connections use the switch as their context, so they end when the
 * switch is deleted.
 */
#include "views/settings/SettingsControls.h"

#include "CorvelIcon.h"
#include "CorvelTypography.h"
#include "core/UserDefaults.h"
#include "settings/SettingsKeys.h"
#include "views/components/GlassSection.h"
#include "views/components/Typography.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace SettingsControls {

QColor secondaryColor()
{
    // An alpha of 150 out of 255 gives roughly 59 percent opacity over the background.
    return QColor(235, 235, 245, 150);
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text, so captions are never parsed as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::caption());
    corvel::setTextColor(label, secondaryColor());
    return label;
}

QLabel* subheadline(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::subheadline());
    return label;
}

QWidget* row(const QList<QWidget*>& items, int spacing, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        // A null entry becomes a stretch of factor 1; for example, {label, picker, nullptr} keeps
        // both widgets at the left and leaves the slack at the end.
        if (item)
            layout->addWidget(item);
        else
            layout->addStretch(1);
    }
    return widget;
}

QWidget* section(const QString& title, const QString& symbol, const QList<QWidget*>& rows)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget* r : rows)
        layout->addWidget(r, 0, Qt::AlignLeft);
    // This second pass clears the left alignment set above for labels and for widgets with a true
    // fillsWidth property, so they stretch across the section.
    for (QWidget* r : rows)
        if (qobject_cast<QLabel*>(r) || r->property("fillsWidth").toBool())
            layout->setAlignment(r, Qt::Alignment());  // wrapping texts take the full width
    auto* glass = new GlassSection(title, symbol, content, true);
    glass->setAccessibleName(title);
    return glass;
}

void fillTabPage(QWidget* page, const QList<QWidget*>& items)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    for (QWidget* item : items)
        layout->addWidget(item);
    // The final stretch keeps the sections stacked at the top instead of spreading them over the
    // page's height.
    layout->addStretch(1);
}

QCheckBox* defaultsToggle(const QString& text, const QString& key, UserDefaults& defaults, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setAccessibleName(text);
    box->setChecked(SettingsKeys::boolValue(defaults, key));
    QObject::connect(box, &QCheckBox::toggled, box, [&defaults, key](bool on) {
        // Writes when the new state differs from the effective value, or when the key has no
        // stored bool yet, so a user toggle always leaves an explicit value behind.
        if (SettingsKeys::boolValue(defaults, key) != on || !defaults.optionalBool(key))
            defaults.set(key, on);
    });
    QObject::connect(&defaults, &UserDefaults::changed, box, [box, &defaults, key](const QString& changed) {
        // Only this key's changes matter here, and a switch that already matches needs no update.
        if (changed != key)
            return;
        const bool on = SettingsKeys::boolValue(defaults, key);
        if (box->isChecked() != on) {
            const QSignalBlocker block(box);
            box->setChecked(on);
        }
    });
    return box;
}

QCheckBox* stateToggle(const QString& text, AppState& state, AppState::Field field, std::function<bool()> read,
                       std::function<void(bool)> write, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setAccessibleName(text);
    box->setChecked(read());
    QObject::connect(box, &QCheckBox::toggled, box, [read, write](bool on) {
        // Writes only when the state does not already hold the new value.
        if (read() != on)
            write(on);
    });
    QObject::connect(&state, &AppState::changed, box, [box, field, read](AppState::Field changed) {
        if (changed != field || box->isChecked() == read())
            return;
        const QSignalBlocker block(box);
        box->setChecked(read());
    });
    return box;
}

QIcon symbolIcon(const QString& symbolName, double pointSize, const QColor& tint)
{
    // Rendered at scale 2.0; a null image from the renderer yields an empty icon rather than a
    // blank pixmap.
    const QImage image = corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol, symbolName, pointSize, tint, 2.0);
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(image));
}

}
