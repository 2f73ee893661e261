#pragma once
// Pasteboards: the general board is the system clipboard (QClipboard) when a GUI application
// exists and an in-process board otherwise; named boards are in-process only. Data is keyed
// by a type identifier used as the MIME type name ("com.example.lines", "text/plain").
// Use from the main thread (the system clipboard is main-thread only).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class Pasteboard {
public:
    // The type of plain text; string() / setString() use it by default.
    static QString stringType() { return QStringLiteral("text/plain"); }

    // The general (system) board.
    static Pasteboard& general();
    // A named in-process board, created on first use.
    static Pasteboard& named(const QString& name);

    QString name() const { return m_name; }
    // True when this board is the system clipboard.
    bool isSystemClipboard() const;

    // Empties the board (a new set of contents begins); returns the new change count.
    int clearContents();
    // Stores data for one type, keeping the other types already on the board.
    bool setData(const QByteArray& data, const QString& type);
    // Text as UTF-8 for the type.
    bool setString(const QString& text, const QString& type = stringType());
    std::optional<QByteArray> data(const QString& type) const;
    std::optional<QString> string(const QString& type = stringType()) const;
    QStringList types() const;
    // Grows on every change made through this object.
    int changeCount() const { return m_changeCount; }

private:
    explicit Pasteboard(const QString& name);
    QString m_name;
    QList<QPair<QString, QByteArray>> m_items; // in-process contents
    int m_changeCount = 0;
};
