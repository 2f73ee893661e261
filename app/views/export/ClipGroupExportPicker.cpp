/*
 * Shows a fixed-size dialog that lists clip groups, one clickable row per group, with bulk buttons
 * above the list and a Done button below it. The dialog keeps no selection of its own. It reads
 * the chosen group ids through the Selection callback and writes them through SetSelection. Every
 * click goes through choose, which writes the set and then calls refresh to redraw the count, the
 * rows and the Marked Done button from what it reads back. Rows are built once, in the order of
 * the groups list, and refresh pairs them with that list by index.
 */
#include "views/export/ClipGroupExportPicker.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"
#include "export/ClipGroupExportSelection.h"
#include "views/window/DividerRule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Starts from a default QFont, so the family is the application default and only the point size
// and boldness are set.
QFont systemFont(double size, bool bold = false)
{
    QFont font;
    font.setPointSizeF(size);
    font.setBold(bold);
    return font;
}

// One group: check box, name, done mark, camera labels. A click toggles it.
class ClipGroupExportRow : public QWidget {
public:
    // The done mark is added only when isDone is true. The camera line appears only when the group
    // has camera labels, joined with a comma and a space. A row keeps the unselected look until
    // setSelected runs.
    ClipGroupExportRow(const ClipGroup& group, bool isDone, std::function<void()> onToggle, QWidget* parent)
        : QWidget(parent)
        , m_onToggle(std::move(onToggle))
    {
        setAccessibleName(group.displayName);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 4, 6, 4);
        layout->setSpacing(6);
        m_check = new corvel::CorvelIconImage(QStringLiteral("square"), 13, this);
        layout->addWidget(m_check);
        m_name = new QLabel(group.displayName, this);
        m_name->setTextFormat(Qt::PlainText);
        m_name->setFont(systemFont(11, true));
        layout->addWidget(m_name);
        if (isDone) {
            auto* done = new corvel::CorvelIconImage(QStringLiteral("checkmark.circle.fill"), 10, this);
            done->setTint(corvel::Color::green());
            corvel::CorvelTooltip::install(done, QStringLiteral("Marked as done"));
            layout->addWidget(done);
        }
        if (!group.cameraLabels.isEmpty()) {
            auto* cameras = new QLabel(group.cameraLabels.join(QStringLiteral(", ")), this);
            cameras->setTextFormat(Qt::PlainText);
            cameras->setFont(systemFont(8));
            corvel::setTextColor(cameras, QColor(142, 142, 147, 153));
            cameras->setObjectName(QStringLiteral("cameraLabels"));
            layout->addWidget(cameras);
        }
        layout->addStretch(1);
    }

    // Swaps the check icon and its tint, dims the name when unselected and stores the state both
    // in the selected property and in m_selected, which paintEvent reads.
    void setSelected(bool selected)
    {
        m_selected = selected;
        m_check->setName(selected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"));
        m_check->setTint(selected ? corvel::Color::corvelAccent() : QColor(142, 142, 147, 128));
        corvel::setTextColor(m_name, QColor(255, 255, 255, selected ? 255 : 178));
        setProperty("selected", selected);
        update();
    }

protected:
    // Only a selected row paints anything: a rounded rectangle in the accent colour at 12 percent
    // opacity behind its children.
    void paintEvent(QPaintEvent*) override
    {
        if (!m_selected)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = corvel::Color::corvelAccent();
        fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    // Toggles only when the left button is released with the pointer still inside the row, so
    // pressing and dragging off the row does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onToggle();
    }

private:
    // Supplied by the picker to flip this row's group in the shared selection.
    std::function<void()> m_onToggle;
    corvel::CorvelIconImage* m_check = nullptr;
    QLabel* m_name = nullptr;
    bool m_selected = false;
};

QWidget* rule(QWidget* parent)
{
    QWidget* line = DividerRule::make(parent);
    line->setFixedHeight(1);
    return line;
}

QPushButton* smallButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setAccessibleName(title);
    button->setFont(systemFont(11));
    // Not auto-default, so Return goes to the dialog's default Done button instead of a focused
    // bulk button.
    button->setAutoDefault(false);
    return button;
}

}   // namespace

ClipGroupExportPicker::ClipGroupExportPicker(QList<ClipGroup> groups, QSet<QString> doneGroupIDs, Selection selection,
                                             SetSelection setSelection, QWidget* parent)
    : QDialog(parent)
    , m_groups(std::move(groups))
    , m_doneGroupIDs(std::move(doneGroupIDs))
    , m_selection(std::move(selection))
    , m_setSelection(std::move(setSelection))
{
    setWindowTitle(QStringLiteral("Clip Groups to Export"));
    setAccessibleName(QStringLiteral("Clip Groups to Export"));
    setFixedSize(420, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    auto* icon = new corvel::CorvelIconImage(QStringLiteral("checklist"), 16, this);
    icon->setTint(corvel::Color::corvelAccent());
    header->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Clip Groups to Export"), this);
    title->setFont(systemFont(15, true));
    header->addWidget(title);
    header->addStretch(1);
    m_count = new QLabel(this);
    QFont rounded = systemFont(11, true);
    m_count->setFont(rounded);
    m_count->setAccessibleName(QStringLiteral("Chosen groups"));
    header->addWidget(m_count);
    column->addLayout(header);

    auto* bulk = new QHBoxLayout();
    bulk->setSpacing(6);
    m_all = smallButton(QStringLiteral("All"), this);
    m_none = smallButton(QStringLiteral("None"), this);
    m_invert = smallButton(QStringLiteral("Invert"), this);
    m_markedDone = smallButton(QStringLiteral("Marked Done"), this);
    corvel::CorvelTooltip::install(m_markedDone, QStringLiteral("Select exactly the clip groups with a green checkmark"));
    for (QPushButton* button : { m_all, m_none, m_invert, m_markedDone })
        bulk->addWidget(button);
    bulk->addStretch(1);
    column->addLayout(bulk);
    // All builds its set from the groups list, Invert from the list and the selection as it is at
    // click time, and None passes an empty set.
    connect(m_all, &QPushButton::clicked, this, [this]() { choose(ClipGroupExportSelection::all(m_groups)); });
    connect(m_none, &QPushButton::clicked, this, [this]() { choose({}); });
    connect(m_invert, &QPushButton::clicked, this,
            [this]() { choose(ClipGroupExportSelection::invert(m_groups, m_selection())); });
    connect(m_markedDone, &QPushButton::clicked, this,
            [this]() { choose(ClipGroupExportSelection::doneIDsInList(m_groups, m_doneGroupIDs)); });

    column->addWidget(rule(this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(4, 0, 4, 0);
    rows->setSpacing(2);
    // Rows are appended in the order of m_groups, so m_rows[i] belongs to m_groups[i], and refresh
    // depends on that pairing. The id is copied into the callback, which reads the current
    // selection at click time before toggling.
    for (const ClipGroup& group : m_groups) {
        const QString id = group.id;
        auto* row = new ClipGroupExportRow(group, m_doneGroupIDs.contains(id),
                                           [this, id]() { choose(ClipGroupExportSelection::toggle(m_selection(), id)); }, list);
        rows->addWidget(row);
        m_rows.append(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    column->addWidget(rule(this));

    auto* footer = new QHBoxLayout();
    auto* note = new QLabel(QStringLiteral("Only these groups' clips are written to the FCPXML."), this);
    note->setFont(systemFont(10));
    corvel::setTextColor(note, corvel::Color::corvelTextSecondary());
    footer->addWidget(note);
    footer->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setAccessibleName(QStringLiteral("Done"));
    m_done->setDefault(true);
    // Done only accepts the dialog; each earlier click has already written the selection.
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(m_done);
    column->addLayout(footer);
    // Sets the first count text, row looks and button state from the selection as it stands.
    refresh();
}

// Writes first, then refreshes from what the selection callback returns, so the display shows the
// stored selection rather than the ids passed in.
void ClipGroupExportPicker::choose(const QSet<QString>& ids)
{
    m_setSelection(ids);
    refresh();
}

void ClipGroupExportPicker::refresh()
{
    // The selection is read once per refresh; an empty set turns the count orange and sets the
    // warning property.
    const QSet<QString> selection = m_selection();
    m_count->setText(ClipGroupExportSelection::countText(m_groups, selection));
    corvel::setTextColor(m_count, selection.isEmpty() ? corvel::Color::orange() : corvel::Color::corvelTextSecondary());
    m_count->setProperty("warning", selection.isEmpty());
    // Marked Done is enabled only when doneIDsInList gives a non-empty set for these groups, the
    // same call its click uses.
    m_markedDone->setEnabled(!ClipGroupExportSelection::doneIDsInList(m_groups, m_doneGroupIDs).isEmpty());
    for (int i = 0; i < m_rows.size(); ++i)
        static_cast<ClipGroupExportRow*>(m_rows[i])->setSelected(selection.contains(m_groups[i].id));
}
