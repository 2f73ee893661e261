/*
 * Builds the feedback dialog and sends what the user entered through FeedbackSheetModel. The
 * constructor lays out the text field, an optional email, an optional screenshot and the read-only
 * details sent alongside. refresh then derives every changing widget from m_screenshotData,
 * m_status, m_statusOK and m_sending, and runs again on each text change. Turning the screenshot
 * on captures a window through m_capture one event-loop turn later. senden builds a payload from
 * fields() and hands it to the runSend coroutine with the retry queue. It then shows the outcome
 * and closes the dialog after a delay that depends on whether the feedback was delivered or only
 * queued.
 */
#include "views/feedback/FeedbackSheet.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelTypography.h"
#include "feedback/FeedbackRetryQueue.h"
#include "model/AppState.h"
#include "sessions/SessionManager.h"
#include "views/components/Typography.h"
#include "views/window/DividerRule.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds a wrapping secondary caption, 10 points unless a size is given. The plain-text format
// keeps strings from being read as rich text.
QLabel* caption(const QString& text, QWidget* parent, double size = 10)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::body(size));
    corvel::setTextColor(label, corvel::Color::corvelTextSecondary());
    return label;
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Typography::demiBold(12));
    return label;
}

// Wraps the one-pixel rule in a holder with 12-pixel side margins, so the line stops short of the
// dialog edges.
QWidget* divider(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(12, 0, 12, 0);
    QWidget* line = DividerRule::make(holder);
    line->setFixedHeight(1);
    row->addWidget(line);
    return holder;
}

// Takes the payload by value, so the coroutine owns it across the suspension. The sheet can be
// closed and destroyed while the send is awaited, so the QPointer is checked after resuming and
// done runs only while the sheet still exists. The queue pointer gets no such check and must
// outlive the send.
QCoro::Task<void> runSend(QPointer<FeedbackSheet> sheet, FeedbackService::Payload payload, FeedbackRetryQueue* queue,
                          std::function<void(FeedbackSheetModel::Outcome)> done)
{
    const FeedbackSheetModel::Outcome outcome = co_await FeedbackSheetModel::senden(std::move(payload), *queue);
    if (sheet)
        done(outcome);
}

}   // namespace

// A null queue means the shared FeedbackRetryQueue. The version, OS and user name are read once
// here and used both for the rows shown and for fields(), so the dialog shows exactly the values
// that get sent.
FeedbackSheet::FeedbackSheet(AppState& appState, const QString& herkunft, QWidget* parent, FeedbackRetryQueue* queue)
    : QDialog(parent)
    , m_appState(appState)
    , m_herkunft(herkunft)
    , m_queue(queue ? queue : &FeedbackRetryQueue::shared())
    , m_capture(&FeedbackSheet::captureMainWindowPNG)
    , m_appVersion(FeedbackService::appVersion())
    , m_osVersion(FeedbackService::osVersion())
    , m_userName(FeedbackService::userName())
{
    setWindowTitle(QStringLiteral("Feedback to Torvin"));
    setAccessibleName(QStringLiteral("Feedback to Torvin"));
    setFixedSize(540, 540);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    auto* icon = new corvel::CorvelIconImage(QStringLiteral("envelope.badge"), 18, header);
    icon->setTint(QColor(10, 132, 255));
    headerRow->addWidget(icon);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Feedback to Torvin"), header);
    title->setFont(Typography::demiBold(14));
    titles->addWidget(title);
    titles->addWidget(caption(QStringLiteral("Goes straight through \u2014 nothing to copy."), header));
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    column->addWidget(header);
    column->addWidget(divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(16, 12, 16, 12);
    sections->setSpacing(8);

    sections->addWidget(sectionTitle(QStringLiteral("Your Feedback"), form));
    m_text = new QPlainTextEdit(form);
    m_text->setMinimumHeight(140);
    m_text->setAccessibleName(QStringLiteral("Your Feedback"));
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid rgba(142,142,147,77); }"));
    sections->addWidget(m_text);
    sections->addWidget(caption(QStringLiteral("What's not working / what would be cool / where are you stuck?"), form));

    sections->addWidget(sectionTitle(QStringLiteral("Optional"), form));
    m_email = new QLineEdit(form);
    m_email->setPlaceholderText(QStringLiteral("Your email (optional, for a reply)"));
    m_email->setAccessibleName(QStringLiteral("Your email (optional, for a reply)"));
    // The input hints ask for email characters and turn off prediction and auto-capitalisation;
    // the address itself is not validated here.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    sections->addWidget(m_email);
    sections->addWidget(caption(QStringLiteral("We'll only use this to reply to your feedback."), form, 9));
    m_screenshotToggle = new QCheckBox(QStringLiteral("Include current screenshot"), form);
    m_screenshotToggle->setAccessibleName(QStringLiteral("Include current screenshot"));
    sections->addWidget(m_screenshotToggle);
    m_preview = new QLabel(form);
    m_preview->setAccessibleName(QStringLiteral("Screenshot"));
    m_preview->setMaximumHeight(160);
    m_preview->setAlignment(Qt::AlignLeft);
    sections->addWidget(m_preview);
    m_size = caption(QString(), form, 9);
    sections->addWidget(m_size);
    m_generating = caption(QStringLiteral("Generating screenshot\u2026"), form);
    sections->addWidget(m_generating);
    // The toggle starts or drops the capture. The preview, size and generating captions are shown
    // or hidden by refresh, not here.
    connect(m_screenshotToggle, &QCheckBox::toggled, this, &FeedbackSheet::screenshotToggled);

    sections->addWidget(sectionTitle(QStringLiteral("Sent automatically (for diagnostics)"), form));
    auto* rows = new QFormLayout();
    rows->addRow(QStringLiteral("Sender"), new QLabel(m_userName, form));
    rows->addRow(QStringLiteral("App Version"), new QLabel(m_appVersion, form));
    m_osTitle = new QLabel(QStringLiteral("OS"), form);
    rows->addRow(m_osTitle, new QLabel(m_osVersion, form));
    m_areaRow = new QWidget(form);
    auto* areaLayout = new QHBoxLayout(m_areaRow);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->addWidget(new QLabel(QStringLiteral("Area"), m_areaRow));
    areaLayout->addStretch(1);
    areaLayout->addWidget(new QLabel(m_herkunft, m_areaRow));
    sections->addLayout(rows);
    sections->addWidget(m_areaRow);
    // The Area row is shown only when a non-empty herkunft was passed.
    m_areaRow->setVisible(!m_herkunft.isEmpty());
    m_note = caption(FeedbackSheetModel::contextNote(), form, 9);
    sections->addWidget(m_note);

    m_statusRow = new QWidget(form);
    auto* statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(0, 4, 0, 0);
    m_statusIcon = new QLabel(m_statusRow);
    statusLayout->addWidget(m_statusIcon, 0, Qt::AlignTop);
    m_statusLabel = new QLabel(m_statusRow);
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setAccessibleName(QStringLiteral("Status"));
    statusLayout->addWidget(m_statusLabel, 1);
    sections->addWidget(m_statusRow);
    sections->addStretch(1);
    scroll->setWidget(form);
    column->addWidget(scroll, 1);
    column->addWidget(divider(this));

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    footerRow->addWidget(m_cancel);
    footerRow->addStretch(1);
    m_send = new QPushButton(QStringLiteral("Send Feedback"), footer);
    m_send->setAccessibleName(QStringLiteral("Send Feedback"));
    // Send is the default button, so Return triggers senden. Cancel has auto-default turned off,
    // so focusing it does not take Return away from Send.
    m_send->setDefault(true);
    connect(m_send, &QPushButton::clicked, this, &FeedbackSheet::senden);
    footerRow->addWidget(m_send);
    column->addWidget(footer);

    // Every edit re-runs refresh, which is what enables Send once canSend accepts the text.
    connect(m_text, &QPlainTextEdit::textChanged, this, &FeedbackSheet::refresh);
    refresh();
}

// Picks the window in three steps: the first visible QMainWindow, otherwise the active window,
// otherwise the first visible top-level widget that is not a dialog. A missing or zero-sized
// window, a null grab or a failed PNG encode all give nullopt. Otherwise the PNG bytes are written
// into memory through a QBuffer.
std::optional<QByteArray> FeedbackSheet::captureMainWindowPNG()
{
    QWidget* window = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(candidate) && candidate->isVisible()) {
            window = candidate;
            break;
        }
    }
    if (!window)
        window = QApplication::activeWindow();
    if (!window) {
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (candidate->isVisible() && !qobject_cast<QDialog*>(candidate)) {
                window = candidate;
                break;
            }
        }
    }
    if (!window || window->width() <= 0 || window->height() <= 0)
        return std::nullopt;
    const QPixmap image = window->grab();
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

void FeedbackSheet::screenshotToggled(bool on)
{
    // Turning the toggle off drops the captured bytes, so refresh hides the preview and fields()
    // carries no data.
    if (!on) {
        m_screenshotData.reset();
        refresh();
        return;
    }
    // Refreshes first: with no decodable data yet, this shows the generating caption. The capture
    // itself waits for the next event-loop turn. The QPointer and the null check on m_capture make
    // that late call a no-op if the sheet is gone or has no capturer.
    refresh();
    QPointer<FeedbackSheet> self(this);
    QTimer::singleShot(0, this, [self]() {
        if (!self || !self->m_capture)
            return;
        const std::optional<QByteArray> png = self->m_capture();
        // A failed capture keeps the earlier data, so when nothing has been captured the
        // generating caption stays visible.
        if (png)
            self->m_screenshotData = png;
        self->refresh();
    });
}

// Takes a snapshot of the current inputs plus the values fixed at construction, for buildPayload.
FeedbackSheetModel::Fields FeedbackSheet::fields() const
{
    FeedbackSheetModel::Fields fields;
    fields.text = m_text->toPlainText();
    fields.userName = m_userName;
    fields.appVersion = m_appVersion;
    fields.osVersion = m_osVersion;
    fields.herkunft = m_herkunft;
    fields.submitterEmail = m_email->text();
    fields.screenshotMitschicken = m_screenshotToggle->isChecked();
    fields.screenshotData = m_screenshotData;
    return fields;
}

void FeedbackSheet::senden()
{
    // canSend looks at both the text and m_sending, so a second click while a send is running does
    // nothing.
    if (!FeedbackSheetModel::canSend(m_text->toPlainText(), m_sending))
        return;
    m_sending = true;
    refresh();
    // The payload is built now, so later edits in the still-open dialog do not change what is
    // sent.
    const FeedbackService::Payload payload =
        FeedbackSheetModel::buildPayload(fields(), m_appState, SessionManager::shared().currentSessionId());
    QPointer<FeedbackSheet> self(this);
    // The callback runs only when runSend finds the sheet alive. m_sending stays true until the
    // dialog accepts, which keeps Send disabled and labelled Sending… while the status is shown.
    // The closing delay is m_deliveredDelayMs when the feedback was delivered and m_queuedDelayMs
    // otherwise.
    runSend(self, payload, m_queue, [self](FeedbackSheetModel::Outcome outcome) {
        self->m_status = outcome.status;
        self->m_statusOK = outcome.delivered;
        self->refresh();
        // The timer uses the sheet as its context, so it is dropped if the sheet is destroyed
        // first; the null check covers the same case inside the lambda.
        QTimer::singleShot(outcome.delivered ? self->m_deliveredDelayMs : self->m_queuedDelayMs, self, [self]() {
            if (!self)
                return;
            self->m_sending = false;
            self->accept();
        });
    });
}

void FeedbackSheet::refresh()
{
    const bool on = m_screenshotToggle->isChecked();
    QImage image;
    // Decoding proves the bytes form a usable image. Without that, a checked toggle shows the
    // generating caption instead of the preview and size.
    const bool decodes = m_screenshotData && image.loadFromData(*m_screenshotData);
    m_preview->setVisible(on && decodes);
    m_size->setVisible(on && decodes);
    m_generating->setVisible(on && !decodes);
    if (on && decodes) {
        // Scales to fit 480 by 160 while keeping the aspect ratio; for example, a 1920 by 1080
        // capture becomes 284 by 160.
        m_preview->setPixmap(QPixmap::fromImage(image.scaled(480, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        m_size->setText(QStringLiteral("Size: ") + FeedbackSheetModel::formatBytes(m_screenshotData->size()));
    }
    m_statusRow->setVisible(!m_status.isEmpty());
    if (!m_status.isEmpty()) {
        // An unset m_statusOK counts as not delivered and gives the orange exclamation icon.
        const bool ok = m_statusOK.value_or(false);
        m_statusIcon->setPixmap(QPixmap::fromImage(corvel::CorvelIcon::render(
            corvel::CorvelIcon::SourceKind::sfSymbol, ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.circle.fill"),
            14, ok ? corvel::Color::green() : corvel::Color::orange())));
        m_statusLabel->setText(m_status);
    }
    m_send->setText(m_sending ? QStringLiteral("Sending\u2026") : QStringLiteral("Send Feedback"));
    m_send->setEnabled(FeedbackSheetModel::canSend(m_text->toPlainText(), m_sending));
}
