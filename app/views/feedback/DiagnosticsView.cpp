/*
 * Builds the diagnostics dialog and keeps it in step with DiagnosticsSheetModel, which supplies
 * the folder setting, the capture statistics and the ticket sending. Every action takes the same
 * path: call the model, then refreshDiagnosticsStats reloads m_stats and refreshView rewrites each
 * label, icon, button state and visibility from m_stats, m_ticketStatus and m_sending. The folder
 * panel and the reveal step go through the m_chooseFolder and m_reveal callbacks. The constructor
 * sets them to a directory dialog and the desktop URL opener, and they can be replaced afterwards.
 * The checklist widgets built in the constructor are indexed by position against the rows
 * captureRows returns.
 */
#include "views/feedback/DiagnosticsView.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"
#include "feedback/FeedbackRetryQueue.h"
#include "views/components/GlassSection.h"
#include "views/components/Typography.h"
#include "views/settings/SettingsControls.h"
#include "views/window/DividerRule.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Builds a wrapping caption in the secondary colour. The plain-text format keeps strings supplied
// by the model from being read as rich text.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::caption());
    corvel::setTextColor(label, corvel::Color::corvelTextSecondary());
    return label;
}

// Builds a flat, translucent button. Push buttons inside a QDialog are auto-default, so a focused
// one would take the Return key; turning that off keeps Return from firing these actions.
QPushButton* ghostButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setAccessibleName(title);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,20); border: none; border-radius: 6px;"
                                         " padding: 4px 10px; } QPushButton:hover { background: rgba(255,255,255,40); }"));
    return button;
}

// A label that elides its text in the middle to fit one line.
class MiddleElided : public QLabel {
public:
    using QLabel::QLabel;
    // Keeps the whole text in m_full and as the tooltip and accessible name, then shows an elided
    // copy. The floor of 40 pixels means a label that has not been laid out yet still elides to 40
    // pixels rather than to its current width.
    void setFull(const QString& text)
    {
        m_full = text;
        setToolTip(text);
        setAccessibleName(text);
        update();
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(40, width())));
    }
    QString full() const { return m_full; }
    // Reports only 40 pixels of minimum width, so the layout may shrink the label below the width
    // of its text; the middle elision is what makes the text fit then.
    QSize minimumSizeHint() const override { return QSize(40, QLabel::minimumSizeHint().height()); }

protected:
    // Re-elides from m_full, never from the text currently shown, so widening the label brings
    // back characters that were cut earlier.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(40, width())));
    }

private:
    QString m_full;
};

// The family name plus the Monospace style hint lets font matching fall back to some fixed-pitch
// font when no family of that name is installed.
QFont mono(double size)
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(size);
    return font;
}

}   // namespace

// A null queue means the shared FeedbackRetryQueue. The pointer is kept and dereferenced on each
// send, so a queue that is passed in must outlive the dialog.
DiagnosticsView::DiagnosticsView(QWidget* parent, FeedbackRetryQueue* queue)
    : QDialog(parent)
    , m_queue(queue ? queue : &FeedbackRetryQueue::shared())
{
    // The default chooser maps a cancelled directory dialog, which returns an empty string, to
    // nullopt.
    m_chooseFolder = [](QWidget* owner) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(owner, QStringLiteral("Choose where export diagnostics get saved"));
        return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
    };
    m_reveal = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    setWindowTitle(QStringLiteral("Diagnostics"));
    setAccessibleName(QStringLiteral("Diagnostics"));
    setFixedSize(520, 460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* header = new QHBoxLayout();
    auto* icon = new corvel::CorvelIconImage(QStringLiteral("stethoscope"), 18, this);
    icon->setTint(corvel::Color::corvelAccent());
    header->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Diagnostics"), this);
    title->setFont(Typography::demiBold(15));
    header->addWidget(title);
    header->addStretch(1);
    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setIcon(SettingsControls::symbolIcon(QStringLiteral("xmark.circle.fill"), 15, corvel::Color::corvelTextSecondary()));
    corvel::CorvelTooltip::install(close, QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    QWidget* line = DividerRule::make(this);
    line->setFixedHeight(1);
    column->addWidget(line);

    auto* content = new QWidget();
    auto* stack = new QVBoxLayout(content);
    stack->setSpacing(12);
    m_intro = caption(DiagnosticsSheetModel::introText(), content);
    stack->addWidget(m_intro);

    auto* checklist = new QWidget(content);
    checklist->setObjectName(QStringLiteral("checklist"));
    checklist->setStyleSheet(QStringLiteral("#checklist { background: rgba(0,0,0,77); border-radius: 4px; }"));
    auto* checks = new QVBoxLayout(checklist);
    checks->setContentsMargins(8, 8, 8, 8);
    checks->setSpacing(6);
    // Builds exactly three checklist rows, matching the three entries of captureRows. refreshView
    // indexes m_rowIcons and m_rowLabels by row position, so these counts have to stay equal.
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        auto* rowIcon = new QLabel(checklist);
        auto* rowLabel = new QLabel(checklist);
        rowLabel->setFont(Typography::caption());
        row->addWidget(rowIcon);
        row->addWidget(rowLabel, 1);
        checks->addLayout(row);
        m_rowIcons.append(rowIcon);
        m_rowLabels.append(rowLabel);
    }
    stack->addWidget(checklist);

    auto* locationRow = new QHBoxLayout();
    auto* locationTitle = new QLabel(QStringLiteral("Location:"), content);
    locationTitle->setFont(Typography::subheadline());
    locationRow->addWidget(locationTitle);
    // m_location is declared as QLabel but is always this MiddleElided. refreshView relies on that
    // when it casts back to call setFull.
    auto* location = new MiddleElided(content);
    location->setFont(mono(11));
    m_location = location;
    locationRow->addWidget(m_location, 1);
    m_useDefault = ghostButton(QStringLiteral("Use Default"), content);
    m_chooseFolderButton = ghostButton(QStringLiteral("Choose Folder\u2026"), content);
    locationRow->addWidget(m_useDefault);
    locationRow->addWidget(m_chooseFolderButton);
    stack->addLayout(locationRow);
    connect(m_useDefault, &QPushButton::clicked, this, &DiagnosticsView::useDefaultFolder);
    connect(m_chooseFolderButton, &QPushButton::clicked, this, &DiagnosticsView::chooseDiagnosticsFolder);

    auto* statsRow = new QHBoxLayout();
    m_statsLabel = new QLabel(content);
    m_statsLabel->setFont(mono(11));
    statsRow->addWidget(m_statsLabel);
    statsRow->addStretch(1);
    m_showInFinder = ghostButton(QStringLiteral("Show in Finder"), content);
    m_clear = ghostButton(QStringLiteral("Clear"), content);
    statsRow->addWidget(m_showInFinder);
    statsRow->addWidget(m_clear);
    stack->addLayout(statsRow);
    connect(m_showInFinder, &QPushButton::clicked, this, &DiagnosticsView::showDiagnosticsFolderInFinder);
    connect(m_clear, &QPushButton::clicked, this, &DiagnosticsView::clearDiagnostics);
    stack->addWidget(caption(DiagnosticsSheetModel::clearingNote(), content));

    auto* sendRow = new QHBoxLayout();
    sendRow->setSpacing(8);
    m_send = ghostButton(QStringLiteral("Send Diagnostics Ticket"), content);
    sendRow->addWidget(m_send);
    sendRow->addStretch(1);
    m_status = caption(QString(), content);
    m_status->setWordWrap(false);
    sendRow->addWidget(m_status);
    stack->addLayout(sendRow);
    connect(m_send, &QPushButton::clicked, this, &DiagnosticsView::sendDiagnosticsTicket);
    m_sendNote = caption(DiagnosticsSheetModel::sendNote(), content);
    stack->addWidget(m_sendNote);

    auto* section = new GlassSection(QStringLiteral("Export Diagnostics"), QStringLiteral("doc.badge.gearshape"), content, true);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(section);
    column->addWidget(scroll, 1);
    // Fills m_stats and every label once at construction; until this call the checklist labels,
    // the location and the stats line are empty.
    refreshDiagnosticsStats();
}

void DiagnosticsView::refreshDiagnosticsStats()
{
    // Every action that changes the folder or its contents ends here, so the statistics are always
    // reread before the redraw.
    m_stats = DiagnosticsSheetModel::refreshDiagnosticsStats();
    refreshView();
}

// The third row's label comes from the model's latestExportLabel for the current stats. It counts
// as ticked when mostRecentExportName holds a value.
QList<std::pair<QString, bool>> DiagnosticsView::captureRows() const
{
    return { { QStringLiteral("Script baseline (before any manual edit)"), m_stats.hasScriptBaseline },
             { QStringLiteral("Match baseline (before any manual edit)"), m_stats.hasMatchBaseline },
             { DiagnosticsSheetModel::latestExportLabel(m_stats), m_stats.mostRecentExportName.has_value() } };
}

// Redraws from stored state alone, so calling it repeatedly is harmless. Use Default is shown only
// while a custom folder path is set, and Send is disabled while m_sending is true.
void DiagnosticsView::refreshView()
{
    const auto rows = captureRows();
    for (int i = 0; i < rows.size(); ++i) {
        const bool present = rows[i].second;
        m_rowIcons[i]->setPixmap(QPixmap::fromImage(corvel::CorvelIcon::render(
            corvel::CorvelIcon::SourceKind::sfSymbol, present ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.dashed"),
            12, present ? corvel::Color::green() : corvel::Color::corvelTextSecondary())));
        m_rowLabels[i]->setText(rows[i].first);
        // The tick state is also stored as a dynamic property on the label, where it can be read
        // back.
        m_rowLabels[i]->setProperty("present", present);
        corvel::setTextColor(m_rowLabels[i], present ? corvel::Color::primary() : corvel::Color::corvelTextSecondary());
    }
    static_cast<MiddleElided*>(m_location)->setFull(DiagnosticsSheetModel::locationText());
    m_useDefault->setVisible(!DiagnosticsSheetModel::customFolderPath().isEmpty());
    m_statsLabel->setText(DiagnosticsSheetModel::statsText(m_stats));
    m_status->setText(m_ticketStatus);
    m_status->setVisible(!m_ticketStatus.isEmpty());
    m_send->setEnabled(!m_sending);
}

void DiagnosticsView::chooseDiagnosticsFolder()
{
    // A missing chooser, a cancelled panel and an empty path all leave the folder setting
    // untouched.
    const auto folder = m_chooseFolder ? m_chooseFolder(this) : std::nullopt;
    if (!folder || folder->isEmpty())
        return;
    DiagnosticsSheetModel::setCustomFolderPath(*folder);
    refreshDiagnosticsStats();
}

void DiagnosticsView::useDefaultFolder()
{
    // Clearing the custom path also hides Use Default on the next refreshView, since that button
    // is visible only while customFolderPath is non-empty.
    DiagnosticsSheetModel::setCustomFolderPath(QString());
    refreshDiagnosticsStats();
}

void DiagnosticsView::showDiagnosticsFolderInFinder()
{
    const QString folder = DiagnosticsSheetModel::currentDiagnosticsDirectory();
    // Nothing happens when the current directory does not exist or no revealer is set.
    if (QFileInfo(folder).isDir() && m_reveal)
        m_reveal(folder);
}

void DiagnosticsView::clearDiagnostics()
{
    // Reloads after clearing, so the stats line and the checklist show what remains in the folder.
    DiagnosticsSheetModel::clear();
    refreshDiagnosticsStats();
}

void DiagnosticsView::sendDiagnosticsTicket()
{
    // m_sending turns away a second call while one is in progress. The first refreshView disables
    // Send and hides the previous status before the model is called.
    if (m_sending)
        return;
    m_sending = true;
    m_ticketStatus.clear();
    refreshView();
    // Queueing stores the ticket synchronously; the queue delivers it in the background.
    m_ticketStatus = DiagnosticsSheetModel::sendDiagnosticsTicket(*m_queue);
    // The returned text becomes the status caption, and the second refreshView enables Send again.
    m_sending = false;
    refreshView();
}
