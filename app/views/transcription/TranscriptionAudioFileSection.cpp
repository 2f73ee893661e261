/*
 * Builds the audio source panel of the transcription view and keeps it in step with the app state,
 * the view state and the shared Final Cut Pro share destination installer. The constructor lays
 * out two cards, wires the buttons and subscribes to change signals from all three sources.
 * refresh then recomputes every visibility, symbol and text from those sources, so the widgets
 * carry no state of their own beyond the open file dialog. Choosing a file runs showFileChooser,
 * then handleChosenFiles, which hands the file to the bookmark helper, clears the old result and
 * posts a status message. The panels follow only once the app state reports an audioFileURL
 * change.
 */
#include "views/transcription/TranscriptionAudioFileSection.h"

#include "CorvelColor.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "model/AppState.h"
#include "transcription/FCPDestinationInstaller.h"
#include "transcription/TranscriptionBookmarkHelper.h"
#include "views/transcription/TranscriptionViewState.h"
#include "views/transcription/TranscriptionWidgets.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace TW = TranscriptionWidgets;

// Two filters for the chooser: the first limits the list to the named audio and video extensions,
// and the second lets the user pick any file, so no extension check happens here.
QStringList TranscriptionAudioFileSection::audioNameFilters()
{
    return {QStringLiteral("Audio and video (*.mov *.mp4 *.m4v *.mxf *.wav *.mp3 *.m4a *.aif *.aiff *.aac *.flac *.ogg)"),
            QStringLiteral("All files (*)")};
}

TranscriptionAudioFileSection::TranscriptionAudioFileSection(AppState& appState, TranscriptionViewState& viewState,
                                                             QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
    , m_view(&viewState)
{
    const QColor secondary = corvel::Color::corvelTextSecondary();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    // "Transcription Source"
    auto* source = new QWidget();
    auto* sourceLayout = new QVBoxLayout(source);
    sourceLayout->setContentsMargins(12, 4, 12, 12);
    sourceLayout->setSpacing(12);
    // The green panel and the plain "No file selected" row below occupy the same place; refresh
    // shows exactly one of them depending on whether an audio URL is set.
    m_loaded = new TW::TintedPanel(corvel::withOpacity(corvel::Color::green(), 0.1), 8);
    auto* loadedLayout = new QVBoxLayout(m_loaded);
    loadedLayout->setContentsMargins(12, 12, 12, 12);
    loadedLayout->setSpacing(8);
    auto* readyRow = new QHBoxLayout();
    readyRow->setSpacing(8);
    readyRow->addWidget(TW::symbol(QStringLiteral("checkmark.circle.fill"), 16, corvel::Color::green()));
    auto* readyTexts = new QVBoxLayout();
    readyTexts->setSpacing(2);
    readyTexts->addWidget(TW::label(QStringLiteral("Ready for Transcription"), 13, CorvelFontWeight::demiBold, corvel::Color::green()));
    readyTexts->addWidget(TW::label(QStringLiteral("Audio file loaded and ready to process"), 12, CorvelFontWeight::regular, secondary));
    readyRow->addLayout(readyTexts, 1);
    loadedLayout->addLayout(readyRow);
    loadedLayout->addWidget(TW::dividerLine());
    auto* fileRow = new QHBoxLayout();
    fileRow->addWidget(TW::symbol(QStringLiteral("waveform"), 12, secondary));
    m_fileName = TranscriptionWidgets::plainLabel();
    corvel::setTextColor(m_fileName, corvel::Color::white());
    m_fileName->setAccessibleName(QStringLiteral("Audio file"));
    fileRow->addWidget(m_fileName, 1);
    auto* change = TW::kitButton(QStringLiteral("Change"));
    // Change and Select File both open the same chooser, so replacing a file and picking the first
    // one follow one path.
    connect(change, &QAbstractButton::clicked, this, &TranscriptionAudioFileSection::showFileChooser);
    fileRow->addWidget(change);
    loadedLayout->addLayout(fileRow);
    sourceLayout->addWidget(m_loaded);
    m_empty = new QWidget();
    auto* emptyRow = new QHBoxLayout(m_empty);
    emptyRow->setContentsMargins(0, 0, 0, 0);
    auto* none = TranscriptionWidgets::plainLabel(QStringLiteral("No file selected"));
    corvel::setTextColor(none, secondary);
    emptyRow->addWidget(none);
    emptyRow->addStretch(1);
    auto* select = TW::prominentButton(QStringLiteral("Select File"), QString());
    connect(select, &QAbstractButton::clicked, this, &TranscriptionAudioFileSection::showFileChooser);
    emptyRow->addWidget(select);
    sourceLayout->addWidget(m_empty);
    sourceLayout->addWidget(TW::label(QStringLiteral("Export your Auto Sequence timeline from FCP as ProRes Proxy (.mov)"), 12,
                                      CorvelFontWeight::regular, secondary));
    stack->addWidget(TW::card(QStringLiteral("Transcription Source"), QStringLiteral("waveform"), source));

    // "Final Cut Pro Integration"
    auto* integration = new QWidget();
    auto* integrationLayout = new QVBoxLayout(integration);
    integrationLayout->setContentsMargins(12, 4, 12, 12);
    integrationLayout->setSpacing(12);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(12);
    titleRow->addWidget(TW::symbol(QStringLiteral("film"), 20, corvel::Color::corvelAccent()));
    auto* titleTexts = new QVBoxLayout();
    titleTexts->setSpacing(4);
    titleTexts->addWidget(TW::label(QStringLiteral("Export Timeline from Final Cut Pro"), 14, CorvelFontWeight::demiBold, corvel::Color::white()));
    titleTexts->addWidget(TW::label(QStringLiteral("Export your Auto Sequence timeline as ProRes Proxy for transcription"), 12,
                                    CorvelFontWeight::regular, secondary));
    titleRow->addLayout(titleTexts, 1);
    m_toggle = TW::iconButton(QStringLiteral("chevron.down"), 28, QStringLiteral("Show/Hide Export Instructions"));
    corvel::CorvelTooltip::install(m_toggle, QStringLiteral("Show/Hide Export Instructions"));
    // The toggle only flips the flag in the view state; the view state's changed signal then
    // reaches refresh, which shows or hides the steps and swaps the chevron.
    connect(m_toggle, &QAbstractButton::clicked, this, [this]() {
        m_view->setShowingFCPInstructions(!m_view->showingFCPInstructions());
    });
    titleRow->addWidget(m_toggle, 0, Qt::AlignTop);
    integrationLayout->addLayout(titleRow);

    // Everything added to this panel, from the numbered steps through the installer message, is
    // hidden or shown as one block.
    m_instructions = new TW::TintedPanel(corvel::withOpacity(corvel::Color::white(), 0.04), 6);
    auto* steps = new QVBoxLayout(m_instructions);
    steps->setContentsMargins(8, 8, 8, 8);
    steps->setSpacing(8);
    steps->addWidget(TW::label(QStringLiteral("How to export audio from Final Cut Pro:"), 12, CorvelFontWeight::demiBold, corvel::Color::white()));
    const QStringList texts {QStringLiteral("Select your project or timeline in Final Cut Pro"),
                             QStringLiteral("Go to File > Share > Export File..."), QStringLiteral("Set Format to \"Audio Only\""),
                             QStringLiteral("Choose a location and click \"Save\""),
                             QStringLiteral("Double-click the exported file to open it here")};
    // Numbers come from the loop index, so i = 0 gives "1." and the fifth text gives "5."; adding
    // a string to texts renumbers the steps without further changes.
    for (int i = 0; i < texts.size(); ++i) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        row->addWidget(TW::label(QString::number(i + 1) + QLatin1Char('.'), 12, CorvelFontWeight::demiBold, corvel::Color::corvelAccent()),
                       0, Qt::AlignTop);
        row->addWidget(TW::label(texts.at(i), 12, CorvelFontWeight::regular, corvel::Color::white()), 1);
        steps->addLayout(row);
    }
    steps->addWidget(TW::dividerLine());
    auto* tip = new QHBoxLayout();
    tip->addWidget(TW::symbol(QStringLiteral("lightbulb.fill"), 12, QColor(255, 214, 10)));
    tip->addWidget(TW::label(QStringLiteral("Tip: You can also drag audio files directly into this window or onto the app icon."),
                             12, CorvelFontWeight::regular, secondary), 1);
    steps->addLayout(tip);
    auto* warning = new QHBoxLayout();
    warning->addWidget(TW::symbol(QStringLiteral("exclamationmark.triangle.fill"), 12, corvel::Color::orange()), 0, Qt::AlignTop);
    auto* warningTexts = new QVBoxLayout();
    warningTexts->setSpacing(2);
    warningTexts->addWidget(TW::label(QStringLiteral("Avoid duplicate audio:"), 12, CorvelFontWeight::demiBold, corvel::Color::orange()));
    warningTexts->addWidget(TW::label(QStringLiteral("Before exporting, disable attached clips on higher video lanes (e.g., Multicam "
                                                     "clips on Secondary Storylines). Otherwise, audio from those clips will be "
                                                     "mixed in twice."),
                                      12, CorvelFontWeight::regular, secondary));
    warning->addLayout(warningTexts, 1);
    steps->addLayout(warning);
    steps->addWidget(TW::dividerLine());
    auto* destinationRow = new QHBoxLayout();
    destinationRow->addWidget(TW::label(QStringLiteral("Final Cut Pro Share Destination:"), 12, CorvelFontWeight::demiBold, corvel::Color::white()));
    destinationRow->addStretch(1);
    m_installedBadge = TW::label(QStringLiteral("✓ Installed"), 12, CorvelFontWeight::regular, corvel::Color::green());
    destinationRow->addWidget(m_installedBadge);
    steps->addLayout(destinationRow);
    QLabel* adds = TW::label(QString(), 12, CorvelFontWeight::regular, secondary);
    adds->setTextFormat(Qt::RichText);
    adds->setText(QStringLiteral("Adds a \"Kestrune Pro\" option to Final Cut Pro's <b>File &gt; Share</b> menu."));
    steps->addWidget(adds);
    steps->addWidget(TW::label(QStringLiteral("After installing, you can export audio directly to Kestrune Pro with one click."), 12,
                               CorvelFontWeight::regular, secondary));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    // The installer is a shared instance, so its changed signal and status are the same for every
    // panel that uses it.
    FCPDestinationInstaller& installer = FCPDestinationInstaller::shared();
    m_install = TW::prominentButton(QStringLiteral("Install Share Destination"), QString());
    m_install->setEnabled(false); // there is no Final Cut Pro to install into here
    m_install->setToolTip(FCPDestinationInstaller::unavailableText());
    connect(m_install, &QAbstractButton::clicked, this, []() { FCPDestinationInstaller::shared().installDestination(); });
    buttons->addWidget(m_install);
    // Re-install starts disabled like Install, while Reset Status stays enabled, so resetting the
    // recorded status is the one installer action that can be clicked here.
    m_reinstall = TW::kitButton(QStringLiteral("Re-install"));
    m_reinstall->setEnabled(false);
    connect(m_reinstall, &QAbstractButton::clicked, this, []() { FCPDestinationInstaller::shared().installDestination(); });
    buttons->addWidget(m_reinstall);
    m_reset = TW::kitButton(QStringLiteral("Reset Status"));
    corvel::CorvelTooltip::install(m_reset, QStringLiteral("Reset installation status if you need to reinstall"));
    connect(m_reset, &QAbstractButton::clicked, this, []() { FCPDestinationInstaller::shared().resetInstallationStatus(); });
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    steps->addLayout(buttons);
    // Starts with the unavailable text; refresh replaces it with the installer's error message
    // when there is one.
    m_installerMessage = TW::label(FCPDestinationInstaller::unavailableText(), 12, CorvelFontWeight::regular, corvel::Color::red());
    m_installerMessage->setAccessibleName(QStringLiteral("Share destination message"));
    steps->addWidget(m_installerMessage);
    integrationLayout->addWidget(m_instructions);
    stack->addWidget(TW::card(QStringLiteral("Final Cut Pro Integration"), QStringLiteral("film"), integration));

    // Only changes to the audio file URL redraw this panel; other app state fields are ignored.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::audioFileURL)
            refresh();
    });
    // View state and installer changes redraw the panel whatever changed, which covers the
    // instruction toggle and the installed flag.
    connect(&viewState, &TranscriptionViewState::changed, this, &TranscriptionAudioFileSection::refresh);
    connect(&installer, &FCPDestinationInstaller::changed, this, &TranscriptionAudioFileSection::refresh);
    // Runs once so the first paint already matches the current file, toggle and installation
    // status before any signal arrives.
    refresh();
}

void TranscriptionAudioFileSection::refresh()
{
    // Both sources are held through QPointer, so after either is destroyed refresh does nothing
    // instead of reading freed state.
    if (!m_state || !m_view)
        return;
    const std::optional<QUrl> url = m_state->audioFileURL();
    m_loaded->setVisible(url.has_value());
    m_empty->setVisible(!url.has_value());
    // Only the last path component is shown; a URL with path "/media/Scene 4.mov" displays "Scene
    // 4.mov", and no URL clears the label.
    m_fileName->setText(url ? QFileInfo(url->path()).fileName() : QString());
    const bool expanded = m_view->showingFCPInstructions();
    m_instructions->setVisible(expanded);
    m_toggle->setSymbol(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 12);
    const FCPDestinationInstaller& installer = FCPDestinationInstaller::shared();
    // When installed, the badge, Re-install and Reset Status appear and Install is hidden; when
    // not installed, only Install shows.
    const bool installed = installer.isDestinationInstalled();
    m_installedBadge->setVisible(installed);
    m_install->setVisible(!installed);
    m_reinstall->setVisible(installed);
    m_reset->setVisible(installed);
    // Share destinations cannot be installed on this system: the reason is always shown.
    m_installerMessage->setText(installer.errorMessage().value_or(FCPDestinationInstaller::unavailableText()));
}

// Takes the dialog's result: an error, no files, or at least one URL, and handles them in that
// order.
void TranscriptionAudioFileSection::handleChosenFiles(const QList<QUrl>& urls, const std::optional<QString>& error)
{
    if (!m_state)
        return;
    // An error is reported through the transcription state and nothing else changes, even when
    // urls is not empty.
    if (error) {
        m_state->transcription().setError(*error);
        return;
    }
    // An empty selection leaves the current file, result and status as they are.
    if (urls.isEmpty())
        return;
    // Only the first URL is used; any others in the list are ignored.
    const QUrl url = urls.first();
    // A file that cannot be remembered keeps the previous file and its segments.
    if (!TranscriptionBookmarkHelper::saveAudioFileBookmark(url, *m_state))
        return;
    // The previous transcription result is cleared only after the bookmark was saved, so a failed
    // save keeps the old segments visible.
    m_state->transcription().setResult({});
    m_state->setStatusMessage(QStringLiteral("Audio file loaded: ") + QFileInfo(url.path()).fileName());
}

void TranscriptionAudioFileSection::showFileChooser()
{
    // While a chooser is still referenced, another request brings that dialog to the front instead
    // of opening a second one.
    if (m_chooser) {
        m_chooser->raise();
        return;
    }
    auto* dialog = new QFileDialog(window(), QStringLiteral("Choose an audio or video file"));
    // The dialog deletes itself when closed, so this object does not need to free it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // ExistingFile restricts the dialog to a single file that already exists, so at most one path
    // reaches the lambda.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(audioNameFilters());
    m_chooser = dialog;
    // Paths are turned into file URLs because handleChosenFiles and the app state work with QUrl.
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& files) {
        QList<QUrl> urls;
        for (const QString& file : files)
            urls.append(QUrl::fromLocalFile(file));
        handleChosenFiles(urls);
    });
    // open() shows the dialog without blocking, so this returns immediately and the file arrives
    // later through filesSelected.
    dialog->open();
}

// Gives access to the open chooser, or whatever m_chooser currently holds when no dialog has been
// opened.
QFileDialog* TranscriptionAudioFileSection::fileChooser() const { return m_chooser; }
