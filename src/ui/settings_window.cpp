#include "ui/settings_window.h"

#include <QApplication>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/general_settings_page.h"
#include "ui/icons.h"
#include "ui/theme.h"

static void initSettingsIconResources() { Q_INIT_RESOURCE(window_icons); }

namespace tarvenix::ui {

SettingsWindow::SettingsWindow(Dependencies dependencies, QWidget* parent)
    : QWidget(parent, Qt::Window),
      tabs_(new QTabWidget),
      general_(new GeneralSettingsPage(dependencies.settings, dependencies.loginItem)),
      about_(new AboutSettingsPage(dependencies.executor, std::move(dependencies.about))) {
    initSettingsIconResources();
    setWindowTitle(QStringLiteral("Ajustes"));
    const QColor iconColour = theme::primary(QApplication::palette());
    tabs_->addTab(general_,
                  QIcon(tintedIcon(icon_names::gear, iconColour, 16, devicePixelRatioF())),
                  QStringLiteral("General"));
    tabs_->addTab(
        about_,
        QIcon(tintedIcon(QStringLiteral("info-circle"), iconColour, 16, devicePixelRatioF())),
        QStringLiteral("Acerca de"));
    tabs_->setDocumentMode(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    setFixedWidth(kWidth);
    // As tall as the taller tab, so switching tabs does not resize the window.
    setFixedHeight(layout->totalHeightForWidth(kWidth));
}

}  // namespace tarvenix::ui
