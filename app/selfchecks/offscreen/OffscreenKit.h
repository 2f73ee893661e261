#pragma once
// What the offscreen visual harnesses share: a frameless window that is never on a screen, the
// settle that lets the event loop work between the steps of a scenario, snapshots written as PNG
// pictures, captured bitmaps read back pixel by pixel, the orientation probe, and the tagged check
// line. Each harness makes one kit with its own print tags and keeps it for its run.
//
// Units: one point is one logical pixel; y is counted from the view's top edge in every read.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

// One colour sample, components 0 to 255; (-1, -1, -1) when the pixel could not be read.
struct ColorSample {
    int red = -1;
    int green = -1;
    int blue = -1;

    static ColorSample unreadable() { return {}; }
    bool isReadable() const { return red >= 0 && green >= 0 && blue >= 0; }
    // "(r, g, b)"
    QString tripleText() const;
    // max(|Δred|, |Δgreen|, |Δblue|)
    static int deviation(const ColorSample& a, const ColorSample& b);
    friend bool operator==(const ColorSample&, const ColorSample&) = default;
};

// A captured picture of one view: the image the view drew into, its pixels per point, and whether
// its row 0 is the view's top row.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(QImage rep, double scale, bool rowsAreTopDown);
    // The scale of a capture: pixel width / the view's width in points, or 1.0 when that width is
    // not greater than 0.
    static Bitmap captured(const QImage& rep, double viewWidthPt, bool rowsAreTopDown);

    const QImage& rep() const { return m_rep; }
    double scale() const { return m_scale; }
    bool rowsAreTopDown() const { return m_rowsAreTopDown; }
    int pixelWidth() const { return m_rep.width(); }
    int pixelHeight() const { return m_rep.height(); }
    double widthPt() const { return pixelWidth() / m_scale; }
    double heightPt() const { return pixelHeight() / m_scale; }

    // The representation row for y points from the top: trunc(y × scale) clamped to the picture,
    // flipped when the rows run bottom-up.
    int pixelRow(double yFromTopPt) const;
    // trunc(x × scale) clamped to the picture.
    int pixelColumn(double xPt) const;
    // The representation row of the i-th pixel row counted from the view's top.
    int logicalRow(int rowFromTop) const;
    // The colour at a point (edges clamp); (-1, -1, -1) when it cannot be read.
    ColorSample rgb(double xPt, double yPt) const;
    // The colour of one representation pixel; none outside the picture or when its alpha is not
    // greater than 0.5.
    std::optional<ColorSample> pixel(int column, int row) const;
    // How far the most different opaque pixel (alpha > 0.5) of the row at y is from the reference;
    // 0 when no pixel of the row counts.
    int maxDeviation(double yFromTopPt, const ColorSample& reference) const;

private:
    QImage m_rep;
    QImage m_srgb;  // the representation in sRGB, unpremultiplied, for reading
    double m_scale = 1.0;
    bool m_rowsAreTopDown = true;
};

// A frameless top-level window at (-30000, -30000) hosting one view. The hosting view fills the
// window at (0, 0, width, height) and lays the content out inside it; the window is shown when
// made and closed (and deleted with its content) when this object ends or close() is called.
class OffscreenWindow {
public:
    // Takes the content over.
    OffscreenWindow(QWidget* content, QSize sizePt);
    // A window of the content's fitting size (its size hint after layout).
    static std::unique_ptr<OffscreenWindow> fitting(QWidget* content);
    ~OffscreenWindow();
    OffscreenWindow(const OffscreenWindow&) = delete;
    OffscreenWindow& operator=(const OffscreenWindow&) = delete;

    QWidget* window() const { return m_window; }
    QWidget* hostingView() const { return m_hosting; }
    QWidget* content() const { return m_content; }
    bool isOpen() const { return m_window != nullptr; }
    // Closes and deletes the window; nothing when already closed.
    void close();

    static QSize fittingSize(QWidget* content);

private:
    QWidget* m_window = nullptr;
    QWidget* m_hosting = nullptr;
    QWidget* m_content = nullptr;
};

class OffscreenKit {
public:
    // How the snapshot reports: "no bitmap rep for" / "PNG encoding failed for" / "write failed" /
    // "wrote" (detailed); "snapshot failed for" for both capture failures (combined); nothing at
    // all (silent).
    enum class SnapshotWording { detailed, combined, silent };

    // The print tags of one harness.
    struct Voice {
        QString tag;          // snapshot and write messages: "[Harness]"
        QString checkLead;    // what comes before PASS or FAIL in a check line: "[Toggle] ", "  "
        QString probeTag;     // the orientation probe's line: "[Panel]"
        SnapshotWording snapshotWording = SnapshotWording::detailed;
        bool announceBitmapWrites = false;  // write() prints "<tag> wrote <path>" on success
        bool probeDetail = true;            // the probe line carries row 2's colour
    };

    explicit OffscreenKit(Voice voice);

    const Voice& voice() const { return m_voice; }

    // Start of a run: the output folder with its missing parents (a failure is ignored).
    static void prepareOutputFolder(const QString& folder);
    // The activation policy of a run: nothing to do here, the offscreen platform has no Dock, no
    // menu bar and never activates the application.
    static void setActivationPolicyProhibited() {}

    // Lets the event loop work for the given seconds, then delivers what is pending (layouts,
    // updates); zero or less only delivers.
    static void settle(double seconds);
    // Lays the view out, draws it and writes it as a PNG file; true when the file was written.
    bool snapshot(QWidget* view, const QString& path) const;
    // Draws the view for pixel reading; none when nothing could be drawn.
    std::optional<Bitmap> bitmap(QWidget* view) const;
    // Writes a captured bitmap as a PNG file; silent unless the voice announces writes.
    bool write(const Bitmap& bitmap, const QString& path) const;

    // Renders a red band above a blue one and sets whether bitmap rows run top-down (row 2 red).
    // Nothing is printed and the flag stays when the probe cannot be read.
    void probeBitmapOrientation();
    bool bitmapRowsAreTopDown() const { return m_rowsAreTopDown; }
    void setBitmapRowsAreTopDown(bool topDown) { m_rowsAreTopDown = topDown; }

    // Prints checkLead + "PASS"/"FAIL" + " — " + label, records a failing label, returns the
    // condition.
    bool check(const QString& label, bool condition);
    static QString checkLine(const QString& lead, const QString& label, bool condition);
    const QStringList& failures() const { return m_failures; }
    void clearFailures() { m_failures.clear(); }

private:
    void say(const QString& text) const;

    Voice m_voice;
    bool m_rowsAreTopDown = true;
    QStringList m_failures;
};
