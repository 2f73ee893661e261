#pragma once
// The scrolling view of the timeline as the editor model drives it: a document of some width
// inside a visible frame, scrolled horizontally. The timeline view implements it; the model's
// tests use a fake.
class TimelineScrollView {
public:
    virtual ~TimelineScrollView() = default;

    // False while the view has no document to scroll.
    virtual bool hasDocumentView() const = 0;
    virtual double documentWidth() const = 0;
    // Sets the document's width, keeping its origin and height.
    virtual void setDocumentWidth(double width) = 0;
    // Width of the visible frame, in points.
    virtual double frameWidth() const = 0;
    // Current scroll offset: the document x shown at the frame's left edge.
    virtual double scrollOffset() const = 0;
    // Scrolls to the offset (already within the limits) and lets the scrollers follow.
    virtual void scrollToOffset(double offset) = 0;
};
