#pragma once
// Small builders shared by the transcription screen's sections: kit-font labels, tinted symbols,
// the kit's buttons, a divider line and a tinted rounded panel.
#include "CorvelIcon.h"
#include "CorvelStyledButton.h"
#include "CorvelTypography.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QBoxLayout;

namespace TranscriptionWidgets {

QLabel* label(const QString& text, double size, corvel::CorvelFontWeight weight, const QColor& color,
              QWidget* parent = nullptr);
// A one-line label in the kit's face (13 points), white unless told.
QLabel* plainLabel(const QString& text = QString(), QWidget* parent = nullptr);
corvel::CorvelIconImage* symbol(const QString& name, double size, const QColor& tint, QWidget* parent = nullptr);
// The app's filled accent button (prominent).
corvel::CorvelStyledButton* prominentButton(const QString& text, const QString& symbolName, QWidget* parent = nullptr);
// The kit's button style, not active.
corvel::CorvelStyledButton* kitButton(const QString& text, const QString& symbolName = QString(), QWidget* parent = nullptr);
// The kit's square icon button.
corvel::CorvelStyledButton* iconButton(const QString& symbolName, double size, const QString& accessibleName,
                                       QWidget* parent = nullptr);
// A 1-point line in the kit's divider colour with 12 points of inset left and right.
QWidget* dividerLine(QWidget* parent = nullptr);
// A rounded panel filled with a colour (radius 8).
class TintedPanel : public QWidget {
public:
    TintedPanel(const QColor& fill, double radius = 8, QWidget* parent = nullptr);
    void setFill(const QColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    double m_radius;
};
// A card: the kit's card fill with a faint white edge, radius 12, a header of the symbol and the
// upper-cased title in the kit's face, then the content (taken over).
QWidget* card(const QString& title, const QString& symbolName, QWidget* content, QWidget* parent = nullptr);
// Removes and deletes every item of a layout (widgets and nested layouts).
void clearLayout(QBoxLayout* layout);

}
