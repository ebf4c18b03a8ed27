#include "ui/windows/settings_window.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "settings/app_settings.h"
#include "ui/accessibility.h"
#include "ui/change_notifier.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/windows/general_settings_page.h"

static void initSettingsIconResources() { Q_INIT_RESOURCE(window_icons); }

namespace tarvenix::ui {

SettingsWindow::SettingsWindow(Dependencies dependencies, ChangeNotifier& changes, QWidget* parent)
    : QWidget(parent, Qt::Window),
      settings_(dependencies.settings),
      unreadable_(Theme::plainLabel(QString(), Theme::callout(),
                                    Theme::warningText(QApplication::palette()))),
      tabs_(new QTabWidget),
      general_(new GeneralSettingsPage(dependencies.settings, dependencies.loginItem, changes)),
      about_(new AboutSettingsPage(dependencies.executor, std::move(dependencies.about))) {
    initSettingsIconResources();
    setWindowTitle(QStringLiteral("Ajustes"));
    exposeAsWindow(*this);
    const QColor iconColour = Theme::primary(QApplication::palette());
    tabs_->addTab(general_, QIcon(tintedIcon(IconNames::gear, iconColour, 16, devicePixelRatioF())),
                  QStringLiteral("General"));
    if (dependencies.accounts) {
        accounts_ = new AccountsSettingsPage(dependencies.settings, dependencies.executor,
                                             std::move(*dependencies.accounts), changes);
        tabs_->addTab(
            accounts_,
            QIcon(tintedIcon(QStringLiteral("person-2"), iconColour, 16, devicePixelRatioF())),
            QStringLiteral("Cuentas"));
        connect(accounts_, &AccountsSettingsPage::contentChanged, this, &SettingsWindow::fitHeight);
    }
    tabs_->addTab(
        about_,
        QIcon(tintedIcon(QStringLiteral("info-circle"), iconColour, 16, devicePixelRatioF())),
        QStringLiteral("Acerca de"));
    tabs_->setDocumentMode(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    unreadable_->setObjectName(QStringLiteral("unreadableSettings"));
    Theme::wrapText(unreadable_);
    unreadable_->setContentsMargins(12, 10, 12, 6);
    unreadable_->hide();
    layout->addWidget(unreadable_);
    layout->addWidget(tabs_);
    // Escape, Ctrl+W and the desktop's own close keys close it, as they close other windows.
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        if (!closeKeys.contains(keys)) closeKeys.append(keys);
    // One shortcut per sequence: two on the same keys would block each other.
    for (const QKeySequence& keys : closeKeys)
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    setFixedWidth(kWidth);
    // A hand edit is not announced: the file is looked at again while the window lives.
    auto* poll = new QTimer(this);
    poll->setInterval(2000);
    connect(poll, &QTimer::timeout, this, &SettingsWindow::showFileProblem);
    poll->start();
    connect(&changes, &ChangeNotifier::settingChanged, this, &SettingsWindow::showFileProblem);
    showFileProblem();
    fitHeight();
}

// As tall as the tallest tab, so switching tabs does not resize the window.
void SettingsWindow::fitHeight() { setFixedHeight(layout()->totalHeightForWidth(kWidth)); }

void SettingsWindow::showFileProblem() {
    const std::optional<std::string> unreadable = AppSettings::unreadableWarning(settings_);
    const QString text =
        unreadable ? QStringLiteral("Aviso: ") + QString::fromStdString(*unreadable) : QString();
    if (text == unreadable_->text() && unreadable_->isHidden() == !unreadable) return;
    unreadable_->setText(text);
    unreadable_->setVisible(unreadable.has_value());
    fitHeight();
}

}  // namespace tarvenix::ui
