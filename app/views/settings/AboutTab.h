#pragma once
// The "About" tab: the application's identity and features, the way into the feedback sheet
// (area "About") and the privacy information sheet.
#include "views/settings/PrivacyPolicyView.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
class QAbstractButton;

class AboutTab : public QWidget {
    Q_OBJECT
public:
    // Makes the feedback sheet for an area ("About"); the feedback subsystem registers it.
    using FeedbackSheetFactory = std::function<QDialog*(AppState& state, const QString& area, QWidget* parent)>;
    static void setFeedbackSheetFactory(FeedbackSheetFactory factory);

    explicit AboutTab(AppState& state, QWidget* parent = nullptr);

    QAbstractButton* sendFeedbackButton() const { return m_feedback; }
    QAbstractButton* privacyButton() const { return m_privacy; }
    // The sheets while they are up.
    PrivacyPolicyView* privacySheet() const { return m_privacySheet.data(); }
    QDialog* feedbackSheet() const { return m_feedbackSheet.data(); }

    void showFeedback();
    void showPrivacyPolicy();

private:
    AppState& m_state;
    QAbstractButton* m_feedback;
    QAbstractButton* m_privacy;
    QPointer<PrivacyPolicyView> m_privacySheet;
    QPointer<QDialog> m_feedbackSheet;
};
