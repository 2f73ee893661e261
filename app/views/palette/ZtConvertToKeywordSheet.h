#pragma once
// "Convert “<title>” to Keyword": turns an additional title into a new script line (numbered next
// in the clip's scene, or as a suffixed variant of a chosen line) whose block replaces the title
// over the same span. The character is prefilled from the clip's first block and stored
// upper-cased; "Convert" stays disabled without a character or, for a variant, without a base.
#include <QDialog>
#include <QUuid>
#include <optional>

class EditorState;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;

class ZtConvertToKeywordSheet : public QDialog {
    Q_OBJECT
public:
    enum class Mode { newSequential, variant };

    ZtConvertToKeywordSheet(EditorState& editor, const QUuid& ztId, QWidget* parent = nullptr);

    // "Convert" is enabled when the character holds more than white space and, for a variant, a
    // base line is chosen.
    static bool canConvert(const QString& character, Mode mode, const std::optional<QUuid>& selectedBaseId);
    // The character stored: spaces and tabs around it trimmed, upper-cased.
    static QString convertedCharacter(const QString& typed);
    // The character of the clip's first block's line; empty without one.
    static QString defaultCharacter(const EditorState& editor);
    // The title's label, empty when it is gone.
    static QString titleLabel(const EditorState& editor, const QUuid& ztId);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    std::optional<QUuid> selectedBaseId() const { return m_selectedBaseId; }
    void selectBase(const QUuid& id);
    QString headingText() const;
    QString newOptionText() const;
    QLineEdit* characterField() const { return m_character; }
    QPushButton* convertButton() const { return m_convert; }
    QPushButton* cancelButton() const { return m_cancel; }
    QRadioButton* newOption() const { return m_newOption; }
    QRadioButton* variantOption() const { return m_variantOption; }
    QList<QAbstractButton*> baseRows() const;

    void convert();

private:
    void refresh();
    void rebuildBaseList();

    EditorState& m_editor;
    QUuid m_ztId;
    Mode m_mode = Mode::newSequential;
    std::optional<QUuid> m_selectedBaseId;
    QLabel* m_heading = nullptr;
    QLineEdit* m_character = nullptr;
    QRadioButton* m_newOption = nullptr;
    QRadioButton* m_variantOption = nullptr;
    QScrollArea* m_baseScroll = nullptr;
    QWidget* m_baseHost = nullptr;
    QVBoxLayout* m_baseLayout = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_convert = nullptr;
};
