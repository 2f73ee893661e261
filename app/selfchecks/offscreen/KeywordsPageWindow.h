#pragma once
// The keywords page of a session-switch scenario in an offscreen window of 1210 × 760 points:
// the page (KeywordsView over the scenario's state and editor) fills the window on the window
// background colour. The page can give way to a black placeholder and come back, as when the user
// leaves the keywords phase and returns: the page's hide and show handlers run as in the
// application.
#include <QSize>
#include <memory>

class AppState;
class EditorState;
class KeywordsView;
class OffscreenWindow;
class QStackedLayout;
class QWidget;
class SessionManager;

class KeywordsPageWindow {
public:
    static constexpr QSize size {1210, 760};

    // Builds the page and shows the window; the state and the editor must outlive this object.
    KeywordsPageWindow(AppState& state, EditorState& editor, SessionManager& sessions);
    ~KeywordsPageWindow();
    KeywordsPageWindow(const KeywordsPageWindow&) = delete;
    KeywordsPageWindow& operator=(const KeywordsPageWindow&) = delete;

    // The view that fills the window: snapshots and pixel reads take it.
    QWidget* hostingView() const;
    KeywordsView* page() const { return m_page; }

    // The placeholder takes the page's place (the page disappears), or the page comes back.
    void showPlaceholder();
    void showPage();
    void close();

private:
    KeywordsView* m_page = nullptr;
    QWidget* m_placeholder = nullptr;
    QStackedLayout* m_stack = nullptr;
    std::unique_ptr<OffscreenWindow> m_window;
};
