/*
 * Implements pasteboards in two modes. The general board forwards to QClipboard whenever a
 * QGuiApplication runs, and every other board keeps an ordered list of type and byte pairs in
 * memory. Named boards live in a mutex-guarded map for the rest of the process. Each write made
 * through a board raises its change count, while changes made to the system clipboard by other
 * programs leave that count alone.
 */
#include "core/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QMutex>
#include <memory>

namespace {
const QString kGeneralName = QStringLiteral("general");

// A QCoreApplication without a GUI (command-line runs) has no clipboard, so the general board
// falls back to its in-memory list.
QClipboard* systemClipboard()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

// Plain text on the system clipboard goes through setText/text so other programs see it.
bool isPlainText(const QString& type)
{
    return type == Pasteboard::stringType() || type == QLatin1String("public.utf8-plain-text");
}
}

Pasteboard::Pasteboard(const QString& name)
    : m_name(name)
{
}

Pasteboard& Pasteboard::general()
{
    static Pasteboard board(kGeneralName);
    return board;
}

Pasteboard& Pasteboard::named(const QString& name)
{
    static QMutex mutex;
    // shared_ptr keeps each board at a fixed address while the hash grows, so references already
    // returned stay valid.
    static QHash<QString, std::shared_ptr<Pasteboard>> boards;
    QMutexLocker lock(&mutex);
    // "general" never enters the map, so named("general") and general() return the same object.
    if (name == kGeneralName)
        return general();
    auto& slot = boards[name];
    if (!slot)
        slot.reset(new Pasteboard(name));
    return *slot;
}

bool Pasteboard::isSystemClipboard() const
{
    return this == &general() && systemClipboard() != nullptr;
}

int Pasteboard::clearContents()
{
    m_items.clear();
    if (isSystemClipboard())
        systemClipboard()->clear();
    // The count rises even when the board was already empty.
    return ++m_changeCount;
}

bool Pasteboard::setData(const QByteArray& data, const QString& type)
{
    if (type.isEmpty())
        return false;
    if (isSystemClipboard()) {
        auto* mime = new QMimeData;
        // setMimeData replaces the whole clipboard, so every other format already there is copied
        // into the new QMimeData to keep it on the board.
        if (const QMimeData* current = systemClipboard()->mimeData()) {
            for (const QString& format : current->formats()) {
                if (format != type)
                    mime->setData(format, current->data(format));
            }
        }
        if (isPlainText(type))
            mime->setText(QString::fromUtf8(data));
        else
            mime->setData(type, data);
        // QClipboard takes ownership of the QMimeData.
        systemClipboard()->setMimeData(mime);
    } else {
        bool replaced = false;
        // An existing type keeps its place in the list and a new type goes to the end, so types()
        // lists them in the order they were first set.
        for (auto& item : m_items) {
            if (item.first == type) {
                item.second = data;
                replaced = true;
            }
        }
        if (!replaced)
            m_items.append({ type, data });
    }
    ++m_changeCount;
    return true;
}

bool Pasteboard::setString(const QString& text, const QString& type)
{
    return setData(text.toUtf8(), type);
}

std::optional<QByteArray> Pasteboard::data(const QString& type) const
{
    if (isSystemClipboard()) {
        const QMimeData* mime = systemClipboard()->mimeData();
        if (!mime)
            return std::nullopt;
        // Both plain-text type names read back through text(), matching how setData stored them.
        if (isPlainText(type)) {
            if (!mime->hasText())
                return std::nullopt;
            return mime->text().toUtf8();
        }
        if (!mime->hasFormat(type))
            return std::nullopt;
        return mime->data(type);
    }
    for (const auto& item : m_items) {
        if (item.first == type)
            return item.second;
    }
    return std::nullopt;
}

std::optional<QString> Pasteboard::string(const QString& type) const
{
    const auto bytes = data(type);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

QStringList Pasteboard::types() const
{
    if (isSystemClipboard()) {
        const QMimeData* mime = systemClipboard()->mimeData();
        return mime ? mime->formats() : QStringList();
    }
    QStringList result;
    for (const auto& item : m_items)
        result << item.first;
    return result;
}
