/*
 * Builds the Parsing settings page from the shared settings controls and binds each control to a
 * user-defaults key. The three switches come from defaultsToggle, which both writes their keys and
 * follows them. The character-case picker is wired here by hand: a user choice writes the chosen
 * item's stored string, and any change to that key shows the stored value again. showStoredCase is
 * the one place that maps the stored string back to an item.
 */
#include "views/settings/ParsingSettingsTab.h"

#include "core/UserDefaults.h"
#include "settings/SettingsKeys.h"
#include "views/settings/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>

ParsingSettingsTab::ParsingSettingsTab(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
{
    using namespace SettingsControls;
    m_altCommas = defaultsToggle(QStringLiteral("Replace commas with alternative character"),
                                 SettingsKeys::useAlternativeCommas, defaults);
    // Each item carries the string stored under the key as its data, so the display text can
    // change without affecting saved values.
    m_characterCase = new QComboBox;
    m_characterCase->setAccessibleName(QStringLiteral("Character name format"));
    m_characterCase->setFixedWidth(150);
    m_characterCase->addItem(QStringLiteral("UPPERCASE"), QStringLiteral("uppercase"));
    m_characterCase->addItem(QStringLiteral("Title Case"), QStringLiteral("titlecase"));
    m_characterCase->addItem(QStringLiteral("As-is"), QStringLiteral("asis"));
    // Runs before the connections exist, so setting the initial selection writes nothing.
    showStoredCase();
    // activated fires only on a user choice, not on setCurrentIndex, so showing the stored value
    // again never writes it back.
    connect(m_characterCase, &QComboBox::activated, this, [this](int index) {
        m_defaults.set(SettingsKeys::characterNameCase, m_characterCase->itemData(index).toString());
    });
    // Keeps the picker in step when the key is changed elsewhere; the tab is the context, so the
    // connection ends with it.
    connect(&defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::characterNameCase)
            showStoredCase();
    });
    m_trimDialogue = defaultsToggle(QStringLiteral("Trim whitespace from dialogue"), SettingsKeys::trimDialogue, defaults);
    m_autoLabelRejects = defaultsToggle(QStringLiteral("Auto-label FCPX rejects as Discard"),
                                        SettingsKeys::autoLabelFCPXRejectsAsCrew, defaults);

    // In the character row, the null entry becomes a stretch, which keeps the label and picker at
    // the left.
    fillTabPage(
        this,
        { section(QStringLiteral("Script Parsing"), QStringLiteral("doc.text"),
                  { m_altCommas,
                    caption(QStringLiteral("FCP keywords cannot contain commas. Enable this to replace commas with a "
                                           "similar-looking character.")),
                    row({ subheadline(QStringLiteral("Character name format:")), m_characterCase, nullptr }),
                    m_trimDialogue }),
          section(QStringLiteral("FCP Import"), QStringLiteral("tray.and.arrow.down"),
                  { m_autoLabelRejects,
                    caption(QStringLiteral(
                        "When enabled, clips already marked Reject in Final Cut Pro's browser are automatically marked "
                        "as Discard for their full duration when they're first matched \u2014 so they're excluded from "
                        "Action keyword matching. Off by default; applies only to newly-matched clips, never "
                        "overwrites an existing manual Discard edit.")) }) });
}

void ParsingSettingsTab::showStoredCase()
{
    // A stored string that matches no item's data gives -1, which leaves the picker with no
    // selection.
    const int index = m_characterCase->findData(SettingsKeys::string(m_defaults, SettingsKeys::characterNameCase));
    // Keeps currentIndexChanged listeners from treating the sync as an edit.
    const QSignalBlocker block(m_characterCase);
    m_characterCase->setCurrentIndex(index);
}
