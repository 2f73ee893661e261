#pragma once
// The form in which the user writes to the maker: the message, an optional reply address and
// screenshot of the main window, the details sent with it, and the status after sending. A
// failed upload goes to the feedback retry queue. Built by FeedbackSheetModel.
#include "feedback/FeedbackSheetModel.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class AppState;
class FeedbackRetryQueue;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class FeedbackSheet : public QDialog {
    Q_OBJECT
public:
    using Capture = std::function<std::optional<QByteArray>()>;

    // herkunft: the area the sheet was opened from ("About"), or empty. queue: the retry queue
    // (the shared one by default).
    FeedbackSheet(AppState& appState, const QString& herkunft = QString(), QWidget* parent = nullptr,
                  FeedbackRetryQueue* queue = nullptr);

    // PNG bytes of the application's main window (its content drawn with QWidget::grab), or nothing.
    static std::optional<QByteArray> captureMainWindowPNG();
    void setCapture(Capture capture) { m_capture = std::move(capture); }
    // How long the sheet stays open after the status is shown (1.5 s delivered, 2 s queued).
    void setCloseDelaysMs(int delivered, int queued)
    {
        m_deliveredDelayMs = delivered;
        m_queuedDelayMs = queued;
    }

    void senden();
    bool isSending() const { return m_sending; }
    QString status() const { return m_status; }
    std::optional<bool> statusOK() const { return m_statusOK; }
    // The fields as they would be sent now.
    FeedbackSheetModel::Fields fields() const;

    QPlainTextEdit* textEdit() const { return m_text; }
    QLineEdit* emailField() const { return m_email; }
    QCheckBox* screenshotToggle() const { return m_screenshotToggle; }
    QLabel* screenshotPreview() const { return m_preview; }
    QLabel* screenshotSizeLabel() const { return m_size; }
    QLabel* generatingLabel() const { return m_generating; }
    QWidget* areaRow() const { return m_areaRow; }
    QLabel* osRowTitle() const { return m_osTitle; }
    QLabel* contextNoteLabel() const { return m_note; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* sendButton() const { return m_send; }

private:
    void refresh();
    void screenshotToggled(bool on);

    AppState& m_appState;
    QString m_herkunft;
    FeedbackRetryQueue* m_queue = nullptr;
    Capture m_capture;
    int m_deliveredDelayMs = 1500;
    int m_queuedDelayMs = 2000;
    std::optional<QByteArray> m_screenshotData;
    bool m_sending = false;
    QString m_status;
    std::optional<bool> m_statusOK;
    QString m_appVersion;
    QString m_osVersion;
    QString m_userName;

    QPlainTextEdit* m_text = nullptr;
    QLineEdit* m_email = nullptr;
    QCheckBox* m_screenshotToggle = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_generating = nullptr;
    QWidget* m_areaRow = nullptr;
    QLabel* m_osTitle = nullptr;
    QLabel* m_note = nullptr;
    QWidget* m_statusRow = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_send = nullptr;
};
