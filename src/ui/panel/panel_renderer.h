#pragma once

#include <QImage>

namespace tarvenix {
class Settings;
class UsageStore;
}  // namespace tarvenix

namespace tarvenix::ui {

// The limits panel laid out at its width of 360 and drawn off screen on the window colour, at
// `scale` device pixels per logical pixel (2 gives a 720-pixel-wide picture).
QImage renderPanelImage(UsageStore& store, Settings& settings, qreal scale);

}  // namespace tarvenix::ui
