#pragma once
// The strip of scene tabs above the block editor list: one tab per selected scene of the working
// document, reading "Scene 12" over "N lines". A click opens the scene; the context menu offers
// the scene's starting number and merging it with another scene. Nothing is drawn without tabs.
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QMenu;
class QScrollArea;
class ScriptDocumentStore;
class SceneTab;

class SceneTabBar : public QWidget {
    Q_OBJECT
public:
    explicit SceneTabBar(ScriptDocumentStore& store, QWidget* parent = nullptr);

    // "Unassigned" stays; any other key reads "Scene " + key.
    static QString label(const QString& scene);
    // "1 line", "0 lines", "12 lines".
    static QString lineCountText(qsizetype count);
    // The tab's context menu items for a scene.
    void populateMenu(QMenu& menu, const QString& scene);
    QList<SceneTab*> tabs() const { return m_tabs; }
    // A suppressed bar stays hidden whatever the tabs (an editor pinned to one scene).
    void setSuppressed(bool suppressed);

private:
    void rebuild();

    ScriptDocumentStore& m_store;
    QScrollArea* m_scroll;
    QWidget* m_strip;
    QHBoxLayout* m_row;
    QWidget* m_divider;
    QList<SceneTab*> m_tabs;
    QStringList m_model;
    bool m_suppressed = false;
};

class SceneTab : public QWidget {
    Q_OBJECT
public:
    SceneTab(const QString& scene, const QString& title, const QString& count, bool active, QWidget* parent);
    const QString& scene() const { return m_scene; }
    const QString& title() const { return m_title; }
    const QString& countText() const { return m_count; }
    bool isActive() const { return m_active; }
    QSize sizeHint() const override;

    std::function<void()> onClick;
    std::function<void(const QPoint&)> onContextMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString m_scene;
    QString m_title;
    QString m_count;
    bool m_active;
};
