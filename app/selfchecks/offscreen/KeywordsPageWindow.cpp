/*
 * Stacks the KeywordsView and a black placeholder in one QStackedLayout on a root widget filled
 * with the window palette colour, and hands the root to an OffscreenWindow at the class's fixed
 * size. Changing the stack's current widget hides one child and shows the other, which is how the
 * page's hide and show run. close() first clears the raw pointers, so later calls to showPage or
 * showPlaceholder find no stack and do nothing.
 */
#include "selfchecks/offscreen/KeywordsPageWindow.h"

#include "selfchecks/offscreen/OffscreenKit.h"
#include "views/timeline/KeywordsView.h"

#include <QPalette>
#include <QStackedLayout>
#include <QWidget>

KeywordsPageWindow::KeywordsPageWindow(AppState& state, EditorState& editor, SessionManager& sessions)
{
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    root->setBackgroundRole(QPalette::Window);
    m_stack = new QStackedLayout(root);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_page = new KeywordsView(state, editor, nullptr, &sessions);
    m_placeholder = new QWidget;
    m_placeholder->setAutoFillBackground(true);
    // The placeholder gets its own palette with a black Window role; autoFillBackground makes that
    // colour paint.
    QPalette black = m_placeholder->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_placeholder->setPalette(black);
    // The page is added first and then made current explicitly, so the window opens on the page.
    m_stack->addWidget(m_page);
    m_stack->addWidget(m_placeholder);
    m_stack->setCurrentWidget(m_page);
    m_window = std::make_unique<OffscreenWindow>(root, size);
}

KeywordsPageWindow::~KeywordsPageWindow() = default;

QWidget* KeywordsPageWindow::hostingView() const
{
    return m_window ? m_window->hostingView() : nullptr;
}

void KeywordsPageWindow::showPlaceholder()
{
    if (m_stack)
        m_stack->setCurrentWidget(m_placeholder);
}

void KeywordsPageWindow::showPage()
{
    if (m_stack)
        m_stack->setCurrentWidget(m_page);
}

void KeywordsPageWindow::close()
{
    // The window deletes the page and the placeholder with itself.
    m_stack = nullptr;
    m_page = nullptr;
    m_placeholder = nullptr;
    if (m_window)
        m_window->close();
}
