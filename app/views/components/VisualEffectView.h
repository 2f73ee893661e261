#pragma once
// The application's bridge to the platform visual-effect view: a material and a blending mode,
// always drawn in its active look. Painted by the kit's material stand-in.
#include "CorvelWindowChrome.h"

class VisualEffectView : public corvel::CorvelVisualEffectView {
    Q_OBJECT
public:
    using corvel::CorvelVisualEffectView::CorvelVisualEffectView;
};
