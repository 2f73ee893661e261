/*
 * Gives each settings test a window over a temporary home: SetUp points the home variable at a
 * fresh directory and reloads the shared user defaults, then creates an app state, a shortcut
 * registry stored in that home and a language-model client. open() builds a new SettingsView wired
 * to these, with installed memory read from the memory field and the modifiers held at opening
 * fixed by the caller. TearDown destroys the view before the objects it uses, then restores the
 * home variable and reloads the defaults. click() presses an alert button by its text.
 */
#pragma once
// A settings window over a home of its own: fresh user defaults, its own shortcut registry and
// language-model client, and a chosen amount of installed memory.
#include "views/settings/SettingsView.h"

#include "core/UserDefaults.h"
#include "llm/OllamaClient.h"
#include "model/AppState.h"
#include "shortcuts/ShortcutCenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace settingstest {

// Bytes in one GiB, 1073741824.
constexpr uint64_t GiB = uint64_t(1) << 30;

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Saved so that TearDown can put the variable back.
        previousHome = qgetenv("KESTRUNE_HOME");
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        // Reloaded once the variable names the new home, and again in TearDown after the variable
        // is restored.
        UserDefaults::shared().reload();
        state = std::make_unique<AppState>();
        shortcuts = std::make_unique<ShortcutCenter>(home.filePath("keyboard-bindings.json"), UserDefaults::shared());
        client = std::make_unique<OllamaClient>();
    }
    void TearDown() override
    {
        // The view goes first because it holds raw pointers to the client and the registry and
        // refers to the state.
        view.reset();
        client.reset();
        shortcuts.reset();
        state.reset();
        qputenv("KESTRUNE_HOME", previousHome);
        UserDefaults::shared().reload();
    }

    SettingsView& open(Qt::KeyboardModifiers heldAtOpening = Qt::NoModifier, bool show = true)
    {
        // The previous window is destroyed before the new one is built, so a test holds one window
        // at a time. Any reference into the old one becomes invalid.
        view.reset();
        SettingsView::Services services;
        services.shortcuts = shortcuts.get();
        services.llm = client.get();
        // Captures this, so the value is read on each call and a later change to memory reaches
        // the view.
        services.memory = [this]() { return memory; };
        view = std::make_unique<SettingsView>(*state, services, [heldAtOpening]() { return heldAtOpening; });
        if (show) {
            view->show();
            // The window is made active and exposed so that key events and focus reach it.
            QApplication::setActiveWindow(view.get());
            EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        }
        return *view;
    }

    UserDefaults& defaults() { return UserDefaults::shared(); }

    // The alert a view put up, clicking the button with this text.
    static void click(QMessageBox* alert, const QString& text)
    {
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton* button : alert->buttons()) {
            if (button->text() == text) {
                button->click();
                // Lets whatever the button triggers finish before the caller checks the result.
                QApplication::processEvents();
                return;
            }
        }
        // Reached only when no button has the text. The test fails and names the text.
        FAIL() << "no button " << text.toStdString();
    }

    QTemporaryDir home;
    QByteArray previousHome;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ShortcutCenter> shortcuts;
    std::unique_ptr<OllamaClient> client;
    std::unique_ptr<SettingsView> view;
    // 16 GiB unless a test changes it before calling open.
    uint64_t memory = 16 * GiB;
};

}
