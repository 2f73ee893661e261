#pragma once
// The "plus.circle" button beside a numbered line of the classic script list: its popover asks
// for a speaker (the script's speakers or a typed "Custom..." name) and a dialogue, and hands
// both to onInsert, as typed (a typed name upper-cased).
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <functional>

#include "views/scriptintake/LinePopover.h"
class QComboBox;
class QLineEdit;
class QPushButton;

class InsertLineButton : public QToolButton {
    Q_OBJECT
public:
    // The speakers are asked for when the popover opens.
    InsertLineButton(std::function<QStringList()> existingCharacters, const QString& defaultCharacter,
                     std::function<void(const QString& character, const QString& dialogue)> onInsert,
                     QWidget* parent = nullptr);

    void setDefaultCharacter(const QString& character) { m_defaultCharacter = character; }
    void setOnInsert(std::function<void(const QString&, const QString&)> onInsert) { m_onInsert = std::move(onInsert); }

    void open();
    void insert();
    bool canAdd() const;

    LinePopover* popover() const { return m_popover; }
    QComboBox* picker() const { return m_picker; }
    QLineEdit* customField() const { return m_customField; }
    QLineEdit* dialogueField() const { return m_dialogueField; }
    QPushButton* addButton() const { return m_add; }

private:
    void build();
    void refreshAdd();

    std::function<QStringList()> m_existingCharacters;
    QString m_defaultCharacter;
    std::function<void(const QString&, const QString&)> m_onInsert;
    QString m_character;
    QString m_dialogue;
    QString m_customCharacter;
    bool m_useCustomCharacter = false;

    QPointer<LinePopover> m_popover;
    QComboBox* m_picker = nullptr;
    QLineEdit* m_customField = nullptr;
    QLineEdit* m_dialogueField = nullptr;
    QPushButton* m_add = nullptr;
};
