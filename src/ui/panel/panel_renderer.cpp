#include "ui/panel/panel_renderer.h"

#include <cmath>

#include <QPainter>

#include "ui/change_notifier.h"
#include "ui/panel/limits_panel_view.h"
#include "ui/theme.h"

namespace tarvenix::ui {

QImage renderPanelImage(UsageStore& store, Settings& settings, qreal scale) {
    ChangeNotifier changes(settings, store);
    LimitsPanelView panel(store, settings, changes, PanelActions{});
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.ensurePolished();
    // Laid out as if shown, without a window ever reaching the screen.
    panel.show();
    const QSize logical = panel.size();
    QImage image(static_cast<int>(std::lround(logical.width() * scale)),
                 static_cast<int>(std::lround(logical.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.setDevicePixelRatio(scale);
    image.fill(Theme::windowBackground(panel.palette()));
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    panel.hide();
    return image;
}

}  // namespace tarvenix::ui
