/*
 * Builds the event import section: a drop zone whose dropped text, dropped file URL and
 * choose-file request go to an EventIntake, with an error panel below it. refresh copies the error
 * text, the app state's event URL and the intake's clip count into the panel and the drop zone. It
 * runs on construction and whenever the error text, the clip count or the event URL changes.
 */
#include "views/transcription/EventImportSection.h"

#include "CorvelColor.h"
#include "import/EventIntake.h"
#include "model/AppState.h"
#include "model/EventErrorText.h"
#include "views/transcription/EventXMLDropZone.h"
#include "views/transcription/TranscriptionWidgets.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace TW = TranscriptionWidgets;

QStringList EventImportSection::fcpxmlNameFilters()
{
    // The first filter is the default; "All files" lets any other file through.
    return {QStringLiteral("Final Cut Pro XML (*.fcpxml *.fcpxmld *.xml)"), QStringLiteral("All files (*)")};
}

EventImportSection::EventImportSection(AppState& appState, EventErrorText& errorMessage, QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
    , m_error(&errorMessage)
{
    // The intake is parented to the section, so it is deleted with it.
    m_intake = new EventIntake(appState, errorMessage, EventIntake::Steps::live(), this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    m_dropZone = new EventXMLDropZone(appState, this);
    m_dropZone->setOnFCPXMLData([this](const QString& text) { m_intake->handleFCPXMLData(text); });
    m_dropZone->setOnFileURL([this](const QUrl& url) { m_intake->processSelectedFile(url); });
    m_dropZone->setOnChooseFile([this]() { showFileChooser(); });
    m_dropZone->setMinimumHeight(220);
    stack->addWidget(m_dropZone);

    m_errorBox = new TW::TintedPanel(corvel::withOpacity(corvel::Color::red(), 0.1), 8, this);
    auto* row = new QHBoxLayout(m_errorBox);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    row->addWidget(TW::symbol(QStringLiteral("exclamationmark.triangle.fill"), 12, corvel::Color::red()), 0, Qt::AlignVCenter);
    m_errorText = TW::label(QString(), 12, CorvelFontWeight::regular, corvel::Color::red());
    m_errorText->setAccessibleName(QStringLiteral("Event error"));
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_errorText, 1);
    m_errorBox->setMaximumWidth(500);
    stack->addWidget(m_errorBox);

    connect(&errorMessage, &EventErrorText::changed, this, &EventImportSection::refresh);
    connect(m_intake, &EventIntake::clipCountChanged, this, &EventImportSection::refresh);
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::eventXMLURL)
            refresh();
    });
    // Brings the panel and the drop zone in line with state that exists before any signal fires.
    refresh();
}

// Uses isHidden rather than isVisible, so the answer holds while the section itself is off screen.
bool EventImportSection::isErrorShown() const { return !m_errorBox->isHidden(); }

void EventImportSection::refresh()
{
    // A null error model counts as no error, but a present empty text still shows the panel.
    const std::optional<QString> text = m_error ? m_error->value() : std::nullopt;
    m_errorBox->setVisible(text.has_value());
    m_errorText->setText(text.value_or(QString()));
    if (m_state)
        m_dropZone->setLoadedURL(m_state->eventXMLURL());
    m_dropZone->setClipCount(m_intake->clipCount());
}

void EventImportSection::showFileChooser()
{
    // Only one chooser is open at a time: a second request raises the open one.
    if (m_chooser) {
        m_chooser->raise();
        return;
    }
    auto* dialog = new QFileDialog(window(), QStringLiteral("Choose an FCP Event"));
    // The dialog deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A bundle is a folder here: the chooser takes files and folders alike.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::DontUseNativeDialog, false);
    dialog->setNameFilters(fcpxmlNameFilters());
    m_chooser = dialog;
    // Every chosen path goes to the intake as a local file URL, all in one result; a cancel emits
    // nothing, so the intake is not called.
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& files) {
        EventIntake::ChooserResult result;
        for (const QString& file : files)
            result.urls.append(QUrl::fromLocalFile(file));
        m_intake->handleFileImport(result);
    });
    // open() returns at once, and the result arrives through filesSelected.
    dialog->open();
}

QFileDialog* EventImportSection::fileChooser() const { return m_chooser; }
