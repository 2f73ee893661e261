/*
 * Shows the privacy information as a fixed-size dialog. At the top is a header with the title and
 * a Close button above a divider. Below it, a scrolling column holds the introduction, one
 * heading-and-body pair for each entry of sections(), and a closing caption. The texts come from
 * the static introduction and sections functions, so they can be read without building the dialog.
 * Close rejects the dialog, which is the same result Escape gives a QDialog.
 */
#include "views/settings/PrivacyPolicyView.h"

#include "CorvelTypography.h"
#include "views/components/CorvelDivider.h"
#include "views/components/Typography.h"
#include "views/settings/SettingsControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Builds a plain-text, word-wrapping label in the given font; with secondary set, it takes the
// settings' secondary colour. Plain text keeps quotes and other characters in the policy from
// being read as markup.
QLabel* wrapped(const QString& text, const QFont& font, bool secondary)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    if (secondary)
        corvel::setTextColor(label, SettingsControls::secondaryColor());
    return label;
}
}

QString PrivacyPolicyView::introduction()
{
    return QStringLiteral(
        "Kestrune Pro is a local desktop tool. Your footage, scripts, transcriptions, keywords, and matches are "
        "processed entirely on this computer, and nothing is uploaded unless you send it yourself. This page covers "
        "the small amount of data the application does send: the feedback and diagnostics you submit, and the update "
        "check you start.");
}

// The order here is the order on screen, because the constructor adds the pairs as it iterates.
QList<QPair<QString, QString>> PrivacyPolicyView::sections()
{
    return {
        { QStringLiteral("Feedback"),
          QStringLiteral(
              "\"Send Feedback\u2026\" sends your message, your Linux account name, the application and system "
              "versions, and a short technical summary: the current step, item counts, the file name of the loaded "
              "audio or video, and any selected scene numbers \u2014 never the content of the script or the "
              "transcription. \"Send Diagnostics Ticket\" is different: it sends the script lines and the matched "
              "transcript texts of the session's diagnostics records, and the newest keyword export with its clip "
              "names and media file paths. Feedback and diagnostics go only to the feedback address set up for this "
              "installation; none is set by default, and then nothing is sent. If you attach a screenshot, that image "
              "is sent too. Feedback is only sent when you explicitly submit it.") },
        { QStringLiteral("Automatic Updates"),
          QStringLiteral("Nothing checks for updates on its own. Only when you choose \"Check for Updates\u2026\" does "
                         "the application request a small version list from the update feed set up for this "
                         "installation (none by default); it downloads, installs and runs nothing, and at most offers a "
                         "link to the release page. This is a standard, anonymous web request \u2014 no extra profiling "
                         "data is attached.") },
        { QStringLiteral("Where This Data Goes"),
          QStringLiteral("All of the above goes only to the addresses set up for this installation, the maker's own "
                         "backend when it is configured. It is not shared with, or sold to, any third party, and isn't "
                         "used for advertising.") },
        { QStringLiteral("On-Device Processing"),
          QStringLiteral("Speech transcription (PocketSphinx, built in) and, if you enable it, AI-assisted match "
                         "verification through the language-model server on this computer (Ollama) run entirely on "
                         "your machine. Your audio, video, and script content never leaves this device for these "
                         "features.") },
        { QStringLiteral("Your Data, Your Control"),
          QStringLiteral("To have feedback removed, reach the maker through \"Send Feedback\u2026\" or directly. Such "
                         "requests are handled individually rather than through an automated self-service flow.") },
    };
}

PrivacyPolicyView::PrivacyPolicyView(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Privacy Policy"));
    // The fixed size means the wrapped texts always lay out to the same width, and only the scroll
    // area absorbs their height.
    setFixedSize(520, 560);
    // Zero margins and spacing let the header, divider and scroll area meet edge to edge; each
    // part sets its own padding.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 16, 20, 16);
    auto* title = new QLabel(QStringLiteral("Privacy Policy"));
    title->setFont(Typography::title2());
    headerRow->addWidget(title);
    // The stretch pushes Close to the right edge of the header.
    headerRow->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    // Without autoDefault, the button does not become the dialog's default when it has focus, so
    // Return alone does not dismiss the sheet.
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(m_close);
    stack->addWidget(header);
    stack->addWidget(new CorvelDivider);

    m_scroll = new QScrollArea;
    // Resizable content follows the viewport's width, and that width is what the word-wrapped
    // labels wrap against.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Keeping the bar always shown stops the content width from changing, and the labels from
    // rewrapping, when the text length decides whether a scroll bar is needed.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    auto* items = new QVBoxLayout(content);
    items->setContentsMargins(20, 20, 20, 20);
    items->setSpacing(16);
    items->addWidget(wrapped(introduction(), Typography::bodyText(), false));
    // The pair's first and second values unpack into heading and body.
    for (const auto& [heading, body] : sections()) {
        // Each section sits in its own zero-margin column, so heading and body are 4 points apart
        // while sections stay 16 apart.
        auto* pair = new QWidget;
        auto* pairLayout = new QVBoxLayout(pair);
        pairLayout->setContentsMargins(0, 0, 0, 0);
        pairLayout->setSpacing(4);
        pairLayout->addWidget(wrapped(heading, Typography::headline(), false));
        pairLayout->addWidget(wrapped(body, Typography::bodyText(), true));
        items->addWidget(pair);
    }
    // Adds 12 to the usual 16-point spacing before the closing caption.
    items->addSpacing(12);
    items->addWidget(wrapped(QStringLiteral("Last updated: August 2026"), Typography::caption(), true));
    // Keeps the items at the top when they are shorter than the viewport.
    items->addStretch(1);
    m_scroll->setWidget(content);
    // Stretch factor 1 gives the scroll area all the height left after the header and divider.
    stack->addWidget(m_scroll, 1);
}
