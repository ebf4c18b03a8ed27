#include "ui/windows/general_settings_page.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "model/menu_bar_style.h"
#include "model/number_text.h"
#include "model/percent_mode.h"
#include "platform/login_item.h"
#include "platform/settings.h"
#include "settings/app_settings.h"
#include "settings/settings_keys.h"
#include "ui/change_notifier.h"
#include "ui/theme.h"

namespace tarvenix::ui {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "5 min": the number in plain digits, whatever the locale.
QString minutesLabel(int minutes) {
    return QString::fromStdString(NumberText::decimal(minutes)) + QStringLiteral(" min");
}

QGroupBox* section(const QString& title, QLayout* content) {
    auto* box = new QGroupBox(title);
    box->setLayout(content);
    return box;
}

}  // namespace

GeneralSettingsPage::GeneralSettingsPage(Settings& settings, LoginItem& loginItem,
                                         ChangeNotifier& changes, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      loginItem_(loginItem),
      launchAtLogin_(new QCheckBox(QStringLiteral("Abrir al iniciar sesión"))),
      loginItemError_(Theme::plainLabel(
          loginItemFailureText(loginItem.entryFile().parent_path(), QDir::homePath().toStdString()),
          Theme::caption(), Theme::warningText(QApplication::palette()))),
      menuBarStyle_(new QComboBox),
      percentMode_(new QButtonGroup(this)),
      percentHelp_(Theme::plainLabel(QString(), Theme::caption(),
                                     Theme::secondary(QApplication::palette()))),
      refreshMinutes_(new QComboBox),
      notify_(new QCheckBox(QStringLiteral("Avisar al acercarse a un límite"))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 4);

    auto* login = new QVBoxLayout;
    login->addWidget(launchAtLogin_);
    loginItemError_->setWordWrap(true);
    loginItemError_->hide();
    login->addWidget(loginItemError_);
    column->addWidget(section(QStringLiteral("Inicio"), login));

    auto* services = new QVBoxLayout;
    for (const ServiceInfo& service : Services::kAll) {
        auto* box = new QCheckBox(fromView(service.name));
        serviceBoxes_.emplace_back(service.id, box);
        services->addWidget(box);
    }
    column->addWidget(section(QStringLiteral("Servicios"), services));

    for (MenuBarStyle style : MenuBarStyles::kAll)
        menuBarStyle_->addItem(fromView(MenuBarStyles::label(style)),
                               fromView(MenuBarStyles::rawValue(style)));
    auto* tray = new QFormLayout;
    tray->addRow(QStringLiteral("Mostrar"), menuBarStyle_);
    column->addWidget(section(QStringLiteral("Bandeja del sistema"), tray));

    // Two joined buttons of which one is down: the segmented choice.
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    int index = 0;
    for (PercentMode mode : PercentModes::kAll) {
        auto* segment = new QPushButton(fromView(PercentModes::label(mode)));
        segment->setCheckable(true);
        segment->setProperty("rawValue", fromView(PercentModes::rawValue(mode)));
        percentMode_->addButton(segment, index++);
        segments->addWidget(segment);
    }
    auto* percent = new QFormLayout;
    auto* percentLabel = new QLabel(QStringLiteral("Mostrar como"));
    // The label names the choice for screen readers and moves the focus to it.
    percentLabel->setBuddy(percentMode_->button(0));
    for (QAbstractButton* segment : percentMode_->buttons())
        segment->setAccessibleDescription(QStringLiteral("Mostrar como"));
    percent->addRow(percentLabel, segments);
    percentHelp_->setWordWrap(true);
    percent->addRow(percentHelp_);
    column->addWidget(section(QStringLiteral("Porcentaje"), percent));

    for (int minutes : kRefreshChoices) refreshMinutes_->addItem(minutesLabel(minutes), minutes);
    auto* refresh = new QFormLayout;
    refresh->addRow(QStringLiteral("Actualizar cada"), refreshMinutes_);
    column->addWidget(section(QStringLiteral("Actualización"), refresh));

    auto* notices = new QVBoxLayout;
    notices->addWidget(notify_);
    column->addWidget(section(QStringLiteral("Avisos"), notices));
    column->addStretch(1);

    launchAtLogin_->setChecked(loginItem_.isEnabled());
    loadFromSettings();

    connect(launchAtLogin_, &QCheckBox::toggled, this,
            [this](bool enable) { launchAtLoginChanged(enable); });
    for (const auto& [service, box] : serviceBoxes_) {
        connect(box, &QCheckBox::toggled, this, [this, service = service](bool shown) {
            AppSettings::setShown(settings_, service, shown);
        });
    }
    connect(menuBarStyle_, &QComboBox::currentIndexChanged, this, [this](int chosen) {
        const QString raw = menuBarStyle_->itemData(chosen).toString();
        if (auto style = MenuBarStyles::fromRaw(raw.toStdString()))
            AppSettings::setMenuBarStyle(settings_, *style);
    });
    connect(percentMode_, &QButtonGroup::idClicked, this, [this](int id) {
        const QString raw = percentMode_->button(id)->property("rawValue").toString();
        if (auto mode = PercentModes::fromRaw(raw.toStdString()))
            AppSettings::setPercentMode(settings_, *mode);
        showPercentHelp();
    });
    // Off is an empty list; on brings back the usual thresholds.
    connect(notify_, &QCheckBox::toggled, this, [this](bool on) {
        AppSettings::setNotifyThresholds(
            settings_, on ? AppSettings::kDefaultNotifyThresholds : std::vector<double>{});
    });
    connect(refreshMinutes_, &QComboBox::currentIndexChanged, this, [this](int chosen) {
        if (chosen < 0) return;
        AppSettings::setRefreshIntervalMinutes(settings_,
                                               refreshMinutes_->itemData(chosen).toInt());
    });

    connect(&changes, &ChangeNotifier::settingChanged, this, [this] { loadFromSettings(); });
}

QString GeneralSettingsPage::loginItemFailureText(const std::filesystem::path& autostartFolder,
                                                  const std::filesystem::path& home) {
    const std::string folder = autostartFolder.lexically_normal().string();
    std::string root = home.lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::string shown = folder;
    if (!root.empty() && root != "/") {
        // Built in place rather than from a literal, which GCC 12 wrongly warns about
        // (-Wrestrict) when optimising.
        if (folder == root) {
            shown = std::string(1, '~');
        } else if (folder.starts_with(root + "/")) {
            shown = std::string(1, '~');
            shown.append(folder, root.size());
        }
    }
    return QStringLiteral("No se pudo cambiar. Comprueba que puedes escribir en ") +
           QString::fromStdString(shown) + QStringLiteral(" e inténtalo de nuevo.");
}

void GeneralSettingsPage::loadFromSettings() {
    const QSignalBlocker blockStyle(menuBarStyle_);
    const QSignalBlocker blockRefresh(refreshMinutes_);
    const QSignalBlocker blockNotify(notify_);

    for (const auto& [service, box] : serviceBoxes_) {
        const QSignalBlocker blockService(box);
        box->setChecked(AppSettings::isShown(settings_, service));
    }
    menuBarStyle_->setCurrentIndex(menuBarStyle_->findData(
        fromView(MenuBarStyles::rawValue(AppSettings::menuBarStyle(settings_)))));
    const QString mode = fromView(PercentModes::rawValue(AppSettings::percentMode(settings_)));
    for (QAbstractButton* segment : percentMode_->buttons()) {
        const QSignalBlocker blockSegment(segment);
        segment->setChecked(segment->property("rawValue").toString() == mode);
    }
    // An interval that is not on offer selects nothing rather than a wrong choice.
    refreshMinutes_->setCurrentIndex(refreshMinutes_->findData(
        static_cast<int>(AppSettings::refreshIntervalMinutes(settings_))));
    notify_->setChecked(!AppSettings::notifyThresholds(settings_).empty());
    showPercentHelp();
}

void GeneralSettingsPage::showPercentHelp() {
    percentHelp_->setText(
        AppSettings::percentMode(settings_) == PercentMode::used
            ? QStringLiteral("Se muestra el porcentaje consumido (p. ej. 16 % usado).")
            : QStringLiteral("Se muestra el porcentaje disponible (p. ej. 84 % restante)."));
}

void GeneralSettingsPage::launchAtLoginChanged(bool enable) {
    if (AppSettings::setLaunchAtLogin(loginItem_, enable)) return;
    // The toggle goes back to what the system really has; setting it back is itself a change
    // and runs this once more, which ends as soon as the toggle matches the system.
    loginItemError_->show();
    launchAtLogin_->setChecked(loginItem_.isEnabled());
}

}  // namespace tarvenix::ui
