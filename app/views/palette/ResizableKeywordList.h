#pragma once
// A keyword list whose height the user drags with the strip below it. The height is kept in the
// user defaults under a key (the keyword popup and the change overlay share one), read clamped
// to the bounds and written once when a drag ends.
#include <QString>
#include <QWidget>
#include <optional>

class UserDefaults;

class ResizableKeywordList : public QWidget {
    Q_OBJECT
public:
    // The key, bounds and default of the keyword popup's and the change overlay's list.
    static QString popupListHeightKey() { return QStringLiteral("miniTimelineKeywordPopupListHeight"); }
    static constexpr double popupMinHeight = 250;
    static constexpr double popupMaxHeight = 640;
    static constexpr double popupDefaultHeight = 320;
    static constexpr int handleHeight = 10;

    // Takes the list as its child. defaults: UserDefaults::shared() when null.
    ResizableKeywordList(QWidget* list, const QString& key, double minHeight, double maxHeight, double defaultHeight,
                         QWidget* parent = nullptr, UserDefaults* defaults = nullptr);

    // The stored height, the default when the key holds none.
    double storedHeight() const;
    // The live height while dragging, else the stored height clamped to the bounds.
    double currentHeight() const;
    std::optional<double> liveHeight() const { return m_liveHeight; }
    bool isDragging() const { return m_liveHeight.has_value(); }

    // A drag of the strip: its vertical translation since it began, then its end (which stores
    // the height reached).
    void dragChanged(double translation);
    void dragEnded();

    QWidget* list() const { return m_list; }
    QWidget* handle() const { return m_handle; }

private:
    void applyHeight();

    QWidget* m_list;
    QWidget* m_handle;
    QString m_key;
    double m_min;
    double m_max;
    double m_default;
    UserDefaults* m_defaults;
    std::optional<double> m_liveHeight;
    std::optional<double> m_dragStartHeight;
};
