/*
 * Builds the About page inside a borderless scroll area: an app icon, name, version and
 * description, a list of workflow features, and two buttons that open sheets. The feedback button
 * goes through a process-wide factory shared by every AboutTab. When no factory is registered, the
 * request is posted to AppState instead. Each button keeps at most one sheet open at a time,
 * tracked by a guarded pointer that empties when the sheet deletes itself on close.
 */
#include "views/settings/AboutTab.h"

#include "CorvelIcon.h"
#include "CorvelTypography.h"
#include "model/AppState.h"
#include "views/components/CorvelDivider.h"
#include "views/components/Typography.h"
#include "views/settings/PrivacyPolicyView.h"
#include "views/settings/SettingsControls.h"

#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Same blue as the rgb(10,132,255) in the button style sheets below, so tinted icons and buttons
// match.
const QColor kAccent(10, 132, 255);

// Function-local static: one factory for all tabs, created on first use and empty until
// setFeedbackSheetFactory stores one.
AboutTab::FeedbackSheetFactory& factory()
{
    static AboutTab::FeedbackSheetFactory instance;
    return instance;
}

// Plain-text format keeps any markup characters in the text from being rendered as rich text;
// secondary labels take the settings' secondary colour.
QLabel* centred(const QString& text, const QFont& font, bool secondary)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    if (secondary)
        corvel::setTextColor(label, SettingsControls::secondaryColor());
    return label;
}

QWidget* featureRow(const QString& icon, const QString& text)
{
    auto* image = new corvel::CorvelIconImage(icon, 13);
    image->setTint(kAccent);
    // A fixed width lines up the feature labels even when the icons differ in width.
    image->setFixedWidth(20);
    auto* label = new QLabel(text);
    label->setFont(Typography::caption());
    return SettingsControls::row({ image, label, nullptr }, 8);
}
}

void AboutTab::setFeedbackSheetFactory(FeedbackSheetFactory sheetFactory)
{
    factory() = std::move(sheetFactory);
}

AboutTab::AboutTab(AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    auto* scroll = new QScrollArea(this);
    // Resizable so the content widget follows the scroll area's width and the word-wrapped labels
    // reflow.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);
    stack->setAlignment(Qt::AlignHCenter);

    auto* film = new corvel::CorvelIconImage(QStringLiteral("film.stack"), 56);
    film->setTint(kAccent);
    stack->addWidget(film, 0, Qt::AlignHCenter);
    stack->addWidget(centred(QStringLiteral("Kestrune Pro"), Typography::title(), false));
    stack->addWidget(centred(QStringLiteral("Version 1.0"), Typography::subheadline(), true));
    QLabel* description = centred(
        QStringLiteral("A professional tool for synchronizing screenplay scripts with Final Cut Pro, enabling efficient "
                       "clip organization through AI-powered dialogue matching and keyword generation."),
        Typography::caption(), true);
    // Side margins keep the wrapped description 40 pixels in from each edge.
    description->setContentsMargins(40, 0, 40, 0);
    stack->addWidget(description);
    stack->addWidget(new CorvelDivider);

    auto* features = new QWidget;
    auto* featureStack = new QVBoxLayout(features);
    featureStack->setContentsMargins(0, 0, 0, 0);
    featureStack->setSpacing(4);
    auto* heading = new QLabel(QStringLiteral("Workflow Features:"));
    heading->setFont(Typography::headline());
    featureStack->addWidget(heading);
    featureStack->addWidget(featureRow(QStringLiteral("doc.text"), QStringLiteral("Parse PDF scripts or text input")));
    featureStack->addWidget(featureRow(QStringLiteral("list.bullet"), QStringLiteral("Review and edit keywords")));
    featureStack->addWidget(featureRow(QStringLiteral("arrow.left.arrow.right"), QStringLiteral("Match captions to script")));
    featureStack->addWidget(featureRow(QStringLiteral("square.and.arrow.up"), QStringLiteral("Export to FCPXML")));
    stack->addWidget(features, 0, Qt::AlignHCenter);
    stack->addWidget(new CorvelDivider);

    auto* feedback = new QPushButton(SettingsControls::symbolIcon(QStringLiteral("envelope.badge"), 14, Qt::white),
                                     QStringLiteral("Send Feedback\u2026"));
    feedback->setAccessibleName(QStringLiteral("Send Feedback\u2026"));
    feedback->setStyleSheet(QStringLiteral("QPushButton { background: rgb(10,132,255); color: white; border-radius: 6px; "
                                           "padding: 6px 14px; }"));
    connect(feedback, &QPushButton::clicked, this, &AboutTab::showFeedback);
    // Kept for sendFeedbackButton(), which exposes the button.
    m_feedback = feedback;
    stack->addWidget(feedback, 0, Qt::AlignHCenter);
    stack->addWidget(centred(QStringLiteral("Goes straight to Torvin \u2014 bug, feature request, or question. \u2318? "
                                            "works from anywhere."),
                             Typography::caption(), true));
    auto* privacy = new QPushButton(QStringLiteral("Privacy Policy"));
    privacy->setAccessibleName(QStringLiteral("Privacy Policy"));
    privacy->setFlat(true);
    privacy->setCursor(Qt::PointingHandCursor);
    privacy->setStyleSheet(QStringLiteral("QPushButton { color: rgb(10,132,255); border: none; }"));
    connect(privacy, &QPushButton::clicked, this, &AboutTab::showPrivacyPolicy);
    m_privacy = privacy;
    stack->addWidget(privacy, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    // Set last, after every child has been added to content; the scroll area takes ownership of
    // content.
    scroll->setWidget(content);
}

void AboutTab::showFeedback()
{
    // If a sheet is still up, a second click returns here instead of stacking another.
    if (m_feedbackSheet)
        return;
    if (!factory()) {
        // Without a registered sheet the main window's feedback sheet takes the request.
        m_state.postShowFeedbackSheet();
        return;
    }
    // The tab is the parent, and "About" names the area the feedback comes from; a factory that
    // returns null leaves nothing tracked.
    QDialog* sheet = factory()(m_state, QStringLiteral("About"), this);
    if (!sheet)
        return;
    // Deleted on close, which clears m_feedbackSheet through QPointer, so the next click builds a
    // fresh sheet.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_feedbackSheet = sheet;
    // open() shows the dialog window-modal and returns at once, unlike exec().
    sheet->open();
}

void AboutTab::showPrivacyPolicy()
{
    // Same one-at-a-time guard as showFeedback; the sheet is modal to this window only, and
    // closing it deletes it and clears m_privacySheet.
    if (m_privacySheet)
        return;
    auto* sheet = new PrivacyPolicyView(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_privacySheet = sheet;
    sheet->open();
}
