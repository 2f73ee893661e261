/*
 * Builds the header row of one scene and runs the two popovers that edit that scene. The row holds
 * a film icon, the title, a line count, a starting-number button, a merge button and an Add Line
 * button. The list calls setHeader to push in the count and a merge callback, and the merge button
 * is shown only while a callback is held. Each popover is built on its first open and copies its
 * inputs into member strings as they change. Its Apply or Add step hands those strings to
 * SceneHeaderModel, which writes AppState; refreshStart then updates the start button from
 * AppState.
 */
#include "views/scriptintake/SceneHeaderView.h"

#include "CorvelColor.h"
#include "CorvelTooltip.h"
#include "model/AppState.h"
#include "scriptintake/SceneHeaderModel.h"
#include "scriptintake/WholeNumber.h"
#include "views/scriptintake/ClassicListKit.h"
#include "views/scriptintake/LinePopover.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;

SceneHeaderView::SceneHeaderView(AppState& appState, const QString& scene, QWidget* parent)
    : QWidget(parent)
    , m_appState(&appState)
    , m_scene(scene)
{
    // WA_Hover makes Qt send hover enter and leave events to this widget, and enterEvent below
    // reacts to them.
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    auto* film = new QLabel(this);
    film->setPixmap(ClassicListKit::icon(QStringLiteral("film"), 10, Color::corvelAccent()).pixmap(12, 12));
    row->addWidget(film);
    m_title = ClassicListKit::label(QStringLiteral("Scene %1").arg(scene), 12, CorvelFontWeight::demiBold, Color::corvelAccent(), this);
    row->addWidget(m_title);
    m_count = ClassicListKit::label(QString(), 12, CorvelFontWeight::regular, Color::corvelTextSecondary(), this);
    row->addWidget(m_count);
    m_start = ClassicListKit::labelButton(QStringLiteral("number"), QString(), 12, Color::corvelTextSecondary(), this);
    m_start->setAccessibleName(QStringLiteral("Starting number of scene %1").arg(scene));
    corvel::CorvelTooltip::install(m_start, QStringLiteral("Set this scene's starting dialogue number"));
    row->addWidget(m_start);
    // Lines without a scene are numbered without a start: their group offers none.
    m_start->setVisible(scene != QStringLiteral("Unknown"));
    row->addStretch(1);
    m_merge = ClassicListKit::labelButton(QStringLiteral("arrow.up.to.line"), QStringLiteral("Merge ↑"), 12, Color::orange(), this);
    corvel::CorvelTooltip::install(m_merge, QStringLiteral("Merge this scene into the one above"));
    // The merge button stays hidden until setHeader supplies a callback for a scene that is not
    // the first.
    m_merge->hide();
    row->addWidget(m_merge);
    m_addLine = ClassicListKit::labelButton(QStringLiteral("plus"), QStringLiteral("Add Line"), 12, Color::corvelAccent(), this);
    m_addLine->setAccessibleName(QStringLiteral("Add script line to scene %1").arg(scene));
    corvel::CorvelTooltip::install(m_addLine, QStringLiteral("Add script line to scene ") + scene);
    row->addWidget(m_addLine);

    connect(m_start, &QToolButton::clicked, this, &SceneHeaderView::openRenumber);
    // The callback is checked at click time because setHeader can replace it or clear it.
    connect(m_merge, &QToolButton::clicked, this, [this]() {
        if (m_onMergeWithPrevious)
            m_onMergeWithPrevious();
    });
    connect(m_addLine, &QToolButton::clicked, this, &SceneHeaderView::openAddLine);
    // m_shownStart starts at -1, so this first call fills in the button unless the looked-up start
    // is itself -1.
    refreshStart();
}

void SceneHeaderView::setHeader(qsizetype count, bool isFirstScene, std::function<void()> onMergeWithPrevious)
{
    m_count->setText(SceneHeaderModel::countText(count));
    // A first scene never keeps a merge callback, even when the list passes one.
    m_onMergeWithPrevious = isFirstScene ? nullptr : std::move(onMergeWithPrevious);
    // Visibility follows the stored callback alone, so an empty function hides the button for any
    // scene.
    m_merge->setVisible(bool(m_onMergeWithPrevious));
    refreshStart();
}

qint64 SceneHeaderView::currentStartNumber() const
{
    // m_appState is a QPointer; once the state object is gone, the start falls back to 1.
    return m_appState ? KeywordNumbering::startNumber(m_scene, m_appState->sceneStartNumbers()) : 1;
}

QStringList SceneHeaderView::existingCharacters() const
{
    // Without a state the list is empty, which leaves the picker empty and Add disabled.
    return m_appState ? SceneHeaderModel::existingCharacters(m_appState->keywords(), m_scene) : QStringList();
}

void SceneHeaderView::refreshStart()
{
    const qint64 start = currentStartNumber();
    // The cached value skips rebuilding the icon and text when nothing changed, as happens after a
    // failed apply.
    if (start == m_shownStart)
        return;
    m_shownStart = start;
    // A start of 26 is drawn in the accent colour, while a start of 1 (the default) is drawn
    // muted.
    const QColor color = start > 1 ? Color::corvelAccent() : Color::corvelTextSecondary();
    m_start->setText(SceneHeaderModel::startText(start));
    m_start->setIcon(ClassicListKit::icon(QStringLiteral("number"), 10, color));
    ClassicListKit::setTextColor(m_start, color);
}

// ---- Starting number ---------------------------------------------------------------------------

void SceneHeaderView::buildRenumber()
{
    // Built only from openRenumber on its first use; later opens reuse the same widgets.
    auto* popover = new LinePopover(this);
    m_renumber = popover;
    auto* column = new QVBoxLayout(popover);
    column->setSpacing(12);
    column->addWidget(ClassicListKit::label(QStringLiteral("Scene %1 Starting Number").arg(m_scene), 13,
                                            CorvelFontWeight::medium, Color::primary(), popover));
    QLabel* help = ClassicListKit::label(
        QStringLiteral("Numbers this scene's dialogue from the value below instead of 001, and keeps doing so across "
                       "re-parses. Use it when a scene is shot over several days: enter 26 to carry on where day one "
                       "stopped. Other scenes are unaffected — set 1 to reset."),
        12, CorvelFontWeight::regular, Color::corvelTextSecondary(), popover);
    help->setWordWrap(true);
    help->setFixedWidth(260);
    column->addWidget(help);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(ClassicListKit::label(QStringLiteral("Starting number:"), 12, CorvelFontWeight::regular,
                                              Color::primary(), popover));
    m_renumberField = new QLineEdit(popover);
    m_renumberField->setFixedWidth(60);
    m_renumberField->setAccessibleName(QStringLiteral("Starting number"));
    fieldRow->addWidget(m_renumberField);
    fieldRow->addStretch(1);
    column->addLayout(fieldRow);
    m_renumberError = ClassicListKit::label(QString(), 12, CorvelFontWeight::regular, Color::red(), popover);
    m_renumberError->setWordWrap(true);
    m_renumberError->setFixedWidth(260);
    m_renumberError->hide();
    column->addWidget(m_renumberError);
    m_apply = ClassicListKit::addButtonRow(column, popover, QStringLiteral("Apply"));

    // Apply and Return read m_renumberText, not the field, so this handler must keep the two in
    // sync.
    connect(m_renumberField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_renumberText = text;
        refreshApply();
    });
    connect(m_apply, &QPushButton::clicked, this, &SceneHeaderView::applyRenumber);
    // Return in the field applies also a text that does not parse (and shows why).
    popover->setOnReturn([this]() { applyRenumber(); });
}

void SceneHeaderView::openRenumber()
{
    if (!m_renumber)
        buildRenumber();
    // setText fires textChanged, which copies the shown number into m_renumberText and sets
    // Apply's state before the popover opens.
    m_renumberField->setText(QString::number(currentStartNumber()));
    // Clears any error left over from the previous time the popover was open.
    setRenumberError(std::nullopt);
    m_renumber->openAt(m_start);
    m_renumberField->setFocus(Qt::PopupFocusReason);
    // Selecting the text lets typing replace the current number at once.
    m_renumberField->selectAll();
}

void SceneHeaderView::refreshApply()
{
    if (m_apply)
        m_apply->setEnabled(WholeNumber::parse(m_renumberText).has_value());
}

void SceneHeaderView::setRenumberError(const std::optional<QString>& message)
{
    // Before the popover is built there is no label to update.
    if (!m_renumberError)
        return;
    m_renumberError->setText(message.value_or(QString()));
    m_renumberError->setVisible(message.has_value());
    // Resizes the popover so it grows when an error appears and shrinks when it goes away.
    if (m_renumber)
        m_renumber->adjustSize();
}

void SceneHeaderView::applyRenumber()
{
    if (!m_appState)
        return;
    // The model returns a message when it rejects the text and nullopt when it has stored the new
    // start.
    const std::optional<QString> error = SceneHeaderModel::applyRenumber(*m_appState, m_scene, m_renumberText);
    setRenumberError(error);
    // On an error the popover stays open so the number can be corrected.
    if (!error && m_renumber)
        m_renumber->close();
    // After a failure the start is unchanged, so refreshStart returns early.
    refreshStart();
}

// ---- Add line ----------------------------------------------------------------------------------

void SceneHeaderView::buildAddLine()
{
    auto* popover = new LinePopover(this);
    m_addPopover = popover;
    auto* column = new QVBoxLayout(popover);
    column->setSpacing(12);
    column->addWidget(ClassicListKit::label(QStringLiteral("Add Script Line"), 13, CorvelFontWeight::medium,
                                            Color::primary(), popover));
    m_picker = ClassicListKit::addCharacterRow(column, popover, 12);
    m_dialogueField = ClassicListKit::addTextField(column, popover, QStringLiteral("Dialogue..."), QStringLiteral("Dialogue"));
    m_add = ClassicListKit::addButtonRow(column, popover, QStringLiteral("Add"));

    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Each item's data holds the character name; index -1 (an empty picker) means no
        // character.
        m_selectedCharacter = index < 0 ? QString() : m_picker->itemData(index).toString();
        refreshAdd();
    });
    // textEdited does not fire for programmatic changes, so the clear() in openAddLine leaves
    // m_newDialogue alone and openAddLine resets it itself.
    connect(m_dialogueField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_newDialogue = text;
        refreshAdd();
    });
    connect(m_add, &QPushButton::clicked, this, &SceneHeaderView::addLine);
    // Unlike the renumber popover, Return here does nothing until both a character and dialogue
    // are present.
    popover->setOnReturn([this]() {
        if (canAdd())
            addLine();
    });
}

void SceneHeaderView::openAddLine()
{
    if (!m_addPopover)
        buildAddLine();
    // Names are read again on each open, so characters added since the last open appear.
    const QStringList names = existingCharacters();
    {
        // The blocker stops currentIndexChanged during the clear and refill, so
        // m_selectedCharacter is set by hand below.
        const QSignalBlocker block(m_picker);
        m_picker->clear();
        for (const QString& name : names)
            m_picker->addItem(name, name);
        m_picker->setCurrentIndex(names.isEmpty() ? -1 : 0);
    }
    // Mirrors the picker's index: the first name, or empty when there are no names.
    m_selectedCharacter = names.isEmpty() ? QString() : names.first();
    m_newDialogue.clear();
    m_dialogueField->clear();
    refreshAdd();
    // This popover is anchored to the whole header, while the renumber popover is anchored to the
    // start button.
    m_addPopover->openAt(this);
    m_dialogueField->setFocus(Qt::PopupFocusReason);
}

bool SceneHeaderView::canAdd() const
{
    return !m_selectedCharacter.isEmpty() && !m_newDialogue.isEmpty();
}

void SceneHeaderView::refreshAdd()
{
    if (m_add)
        m_add->setEnabled(canAdd());
}

void SceneHeaderView::addLine()
{
    // canAdd is checked again because addLine is public and can be reached without the Add button
    // being enabled.
    if (!m_appState || !canAdd())
        return;
    // The popover closes before the model writes the new line.
    if (m_addPopover)
        m_addPopover->close();
    SceneHeaderModel::addLine(*m_appState, m_scene, m_selectedCharacter, m_newDialogue);
}

// ---- Look --------------------------------------------------------------------------------------

void SceneHeaderView::paintEvent(QPaintEvent* event)
{
    // The rounded tint is painted after the base paint, so it covers the header's full rect at 10%
    // accent opacity.
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, corvel::withOpacity(Color::corvelAccent(), 0.1));
}

void SceneHeaderView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // raise() moves this header to the top of its siblings' stacking order whenever the pointer
    // enters it.
    raise();
}
