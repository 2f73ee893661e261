/*
 * Declares the improvisations sheet, which holds its selection as a set of improvisation ids. The
 * accessors hand out the add button, both pickers and the current selected set, so callers can
 * read or drive the sheet from outside.
 */
#pragma once
// The improvisations sheet: every improvised passage of the analysis with a tick each, a
// speaker and a scene to give them, and "Add N Lines".
#include "script/ScriptAnalyzer.h"

#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QVBoxLayout;

class ImprovisationsSheet : public QWidget {
    Q_OBJECT
public:
    using OnAdd = std::function<void(const QList<ScriptAnalyzer::Improvisation>&, const QString&, const std::optional<QString>&)>;

    ImprovisationsSheet(const QList<ScriptAnalyzer::Improvisation>& improvisations, const QStringList& existingCharacters,
                        const QStringList& existingScenes, OnAdd onAdd, QWidget* parent = nullptr);

    void toggleSelection(const QUuid& id);
    void selectAll();
    void add();
    const QSet<QUuid>& selectedIds() const { return m_selected; }
    QAbstractButton* addButton() const { return m_add; }
    QComboBox* characterPicker() const { return m_character; }
    QComboBox* scenePicker() const { return m_scene; }

signals:
    void dismissRequested();

private:
    // Every change to the selection or the character ends by calling this.
    void refresh();

    QList<ScriptAnalyzer::Improvisation> m_improvisations;
    OnAdd m_onAdd;
    QSet<QUuid> m_selected;
    QLabel* m_selectedCount = nullptr;
    // Parallel by index to m_improvisations.
    QList<QAbstractButton*> m_rows;
    QComboBox* m_character = nullptr;
    QComboBox* m_scene = nullptr;
    QAbstractButton* m_add = nullptr;
};
