#pragma once
// What the matching screen shows before the first run: whether matching can start ("Ready to
// Match" or "Matching..."), whether script lines and captions are loaded, and "Start Matching"
// while lines exist and no run is under way (absent otherwise, not disabled).
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// One status line: a symbol in its colour and a text in the secondary colour.
class StatusRow : public QWidget {
    Q_OBJECT
public:
    StatusRow(const QString& icon, const QColor& color, const QString& text, QWidget* parent = nullptr);
    void set(const QString& icon, const QColor& color, const QString& text);
    QString text() const;
    QString icon() const { return m_icon; }

private:
    QString m_icon;
    class QLabel* m_symbol = nullptr;
    QLabel* m_text = nullptr;
};

class MatchingEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit MatchingEmptyState(std::function<void()> onMatch, QWidget* parent = nullptr);
    void setFlags(bool hasKeywords, bool hasCaptions, bool isMatching);

    QLabel* titleLabel() const { return m_title; }
    StatusRow* keywordsRow() const { return m_keywords; }
    StatusRow* captionsRow() const { return m_captions; }
    // Null while the button is absent.
    QPushButton* startButton() const;

private:
    std::function<void()> m_onMatch;
    QLabel* m_title = nullptr;
    StatusRow* m_keywords = nullptr;
    StatusRow* m_captions = nullptr;
    QPushButton* m_start = nullptr;
};
