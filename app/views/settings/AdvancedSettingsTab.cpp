/*
 * Builds the Advanced tab: a developer-mode checkbox bound to AppState, an orange warning box, a
 * green "on" label that follows the mode, and a tip row. The checkbox and the label both read the
 * same AppState field, so a change made elsewhere shows up here too.
 */
#include "views/settings/AdvancedSettingsTab.h"

#include "CorvelIcon.h"
#include "CorvelTypography.h"
#include "model/AppState.h"
#include "views/components/Typography.h"
#include "views/settings/SettingsControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
const QColor kOrange(255, 159, 10);

// Orange at 10 % behind the warning, radius 4.
class WarningBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole widget rect with a rounded, anti-aliased path of kOrange at 10% alpha; no
    // border is drawn, and the children paint on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4, 4);
        QColor fill = kOrange;
        fill.setAlphaF(0.10);
        painter.fillPath(path, fill);
    }
};
}

AdvancedSettingsTab::AdvancedSettingsTab(AppState& state, QWidget* parent)
    : QWidget(parent)
{
    using namespace SettingsControls;
    // The getter and setter lambdas hold state by reference, so state must outlive this tab.
    m_toggle = stateToggle(
        QStringLiteral("Enable Developer Mode"), state, AppState::Field::devMode, [&state]() { return state.devMode(); },
        [&state](bool on) { state.setDevMode(on); });

    auto* warning = new WarningBox;
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(8, 8, 8, 8);
    warningRow->setSpacing(8);
    auto* triangle = new corvel::CorvelIconImage(QStringLiteral("exclamationmark.triangle.fill"), 16);
    triangle->setTint(kOrange);
    warningRow->addWidget(triangle, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* heading = new QLabel(QStringLiteral("For advanced users only"));
    heading->setFont(Typography::demiBold(12));
    corvel::setTextColor(heading, kOrange);
    texts->addWidget(heading);
    texts->addWidget(caption(QStringLiteral("Developer Mode reveals experimental options and advanced controls. These "
                                            "settings may produce unexpected results. Only enable if you know what "
                                            "you're doing.")));
    warningRow->addLayout(texts, 1);
    warning->setProperty("fillsWidth", true);

    m_onLabel = new QLabel(QStringLiteral("Developer Mode is ON"));
    m_onLabel->setFont(Typography::mono(11));
    corvel::setTextColor(m_onLabel, QColor(48, 209, 88));
    // Visibility starts from the stored mode, and the connection below keeps it in step; changes
    // to other fields are ignored.
    m_onLabel->setVisible(state.devMode());
    // m_onLabel is the context object, so the connection ends when the label is destroyed.
    connect(&state, &AppState::changed, m_onLabel, [this, &state](AppState::Field field) {
        if (field == AppState::Field::devMode)
            m_onLabel->setVisible(state.devMode());
    });

    auto* keyboard = new corvel::CorvelIconImage(QStringLiteral("keyboard"), 12);
    keyboard->setTint(secondaryColor());
    QLabel* tip = caption(QStringLiteral("Tip: You can also toggle Developer Mode with \u2325\u2318D"));
    // Turning off wrapping keeps the shortcut tip on one line beside the keyboard icon.
    tip->setWordWrap(false);

    fillTabPage(this, { section(QStringLiteral("Developer Mode"), QStringLiteral("hammer"), { m_toggle, warning, m_onLabel }),
                        row({ keyboard, tip, nullptr }) });
}
