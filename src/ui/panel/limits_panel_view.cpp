#include "ui/panel/limits_panel_view.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "model/number_text.h"
#include "platform/settings.h"
#include "settings/app_settings.h"
#include "settings/history_settings.h"
#include "settings/settings_keys.h"
#include "store/usage_store.h"
#include "ui/accessibility.h"
#include "ui/change_notifier.h"
#include "ui/icons.h"
#include "ui/panel/service_section.h"
#include "ui/panel/update_banner.h"
#include "ui/theme.h"
#include "ui/widgets/plain_text_button.h"
#include "ui/widgets/round_icon_button.h"

namespace tarvenix::ui {
namespace {

constexpr int kPadding = 16;
constexpr int kColumnSpacing = 14;
constexpr int kSectionSpacing = 18;
constexpr int kHeaderSpacing = 8;

bool isPanelKey(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    const std::string_view key(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    return Services::isShowKey(key) || key == SettingsKeys::kRefreshIntervalMinutes ||
           key == SettingsKeys::kPercentMode || key == SettingsKeys::kShowHistory;
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The record as the panel shows it: without its history when the user hid that.
ServiceUsage shownUsage(const ServiceUsage& usage, const Settings& settings) {
    ServiceUsage shown = usage;
    if (!HistorySettings::shownInPanel(settings))
        for (LimitRow& row : shown.rows) row.history.clear();
    return shown;
}

}  // namespace

QString LimitsPanelView::intervalText(long long minutes) {
    if (minutes == 1) {
        return QStringLiteral("Se actualiza cada minuto");
    }
    return QStringLiteral("Se actualiza cada ") +
           QString::fromStdString(NumberText::decimal(minutes)) + QStringLiteral(" min");
}

int LimitsPanelView::panelWidth() {
    const int scaled = static_cast<int>(std::lround(kWidth * Theme::fontScale()));
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->availableGeometry().isEmpty()) return scaled;
    return std::max(kWidth, std::min(scaled, screen->availableGeometry().width()));
}

LimitsPanelView::LimitsPanelView(UsageStore& store, Settings& settings, ChangeNotifier& changes,
                                 PanelActions actions, QWidget* parent)
    : QWidget(parent), store_(store), settings_(settings), actions_(std::move(actions)) {
    installAccessibility();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column_->setSpacing(kColumnSpacing);
    column_->addWidget(buildHeader());
    column_->addWidget(buildFooter());
    setTabOrder(settingsButton_, refreshButton_);
    setTabOrder(refreshButton_, quitButton_);

    connect(&changes, &ChangeNotifier::storeChanged, this, [this] { showState(); });
    connect(&changes, &ChangeNotifier::settingChanged, this, [this](const QString& key) {
        if (isPanelKey(key)) {
            showState();
        }
    });
    built_ = true;
    showState();
}

LimitsPanelView::~LimitsPanelView() = default;

QWidget* LimitsPanelView::buildHeader() {
    auto* header = new QWidget(this);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kHeaderSpacing);
    title_ = Theme::plainLabel(QStringLiteral("Límites"), Theme::font(28, QFont::Bold),
                               Theme::primary(palette()), header);
    line->addWidget(title_, 0, Qt::AlignVCenter);
    line->addStretch(1);

    settingsButton_ = new RoundIconButton(IconNames::gear, QStringLiteral("Ajustes"), header);
    settingsButton_->setAccessibleName(QStringLiteral("Ajustes"));
    connect(settingsButton_, &QAbstractButton::clicked, this, [this] {
        if (actions_.openSettings) {
            actions_.openSettings();
        }
    });
    refreshButton_ =
        new RoundIconButton(IconNames::arrowClockwise, QStringLiteral("Actualizar ahora"), header);
    refreshButton_->setAccessibleName(QStringLiteral("Actualizar"));
    // Never disabled: a click during a refresh asks again, and the store drops the extra call.
    connect(refreshButton_, &QAbstractButton::clicked, this, [this] { store_.refresh(); });
    line->addWidget(settingsButton_, 0, Qt::AlignVCenter);
    line->addWidget(refreshButton_, 0, Qt::AlignVCenter);
    return header;
}

QWidget* LimitsPanelView::buildFooter() {
    auto* footer = new QWidget(this);
    auto* line = new QHBoxLayout(footer);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kHeaderSpacing);
    interval_ = Theme::plainLabel(QString(), Theme::caption2(), Theme::tertiary(palette()), footer);
    line->addWidget(interval_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    quitButton_ = new PlainTextButton(QStringLiteral("Salir"), Theme::caption(),
                                      Theme::secondary(palette()), footer);
    connect(quitButton_, &QAbstractButton::clicked, this, [this] {
        if (actions_.quit) {
            actions_.quit();
        } else {
            QCoreApplication::quit();
        }
    });
    line->addWidget(quitButton_, 0, Qt::AlignVCenter);
    return footer;
}

void LimitsPanelView::fillSections(const std::vector<Account>& shown) {
    // A new container rather than new contents: made now, it takes the panel's current palette.
    delete sections_;
    cards_.clear();
    sections_ = new QWidget(this);
    auto* column = new QVBoxLayout(sections_);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(kSectionSpacing);
    const PercentMode mode = AppSettings::percentMode(settings_);
    for (const AccountUsage& entry : store_.accounts()) {
        if (!AppSettings::isShown(settings_, entry.account.service)) continue;
        auto* card =
            new ServiceSection(QString::fromStdString(accountTitle(entry.account)),
                               fromView(Services::info(entry.account.service).emoji),
                               shownUsage(entry.usage, settings_), store_.now(), mode, sections_);
        cards_.push_back(card);
        column->addWidget(card);
    }
    if (shown.empty()) {
        auto* hint = Theme::plainLabel(
            QStringLiteral("Ambos servicios están ocultos. Actívalos en Ajustes."),
            Theme::callout(), Theme::secondary(palette()), sections_);
        Theme::wrapText(hint);
        hint->setObjectName(QStringLiteral("hiddenHint"));
        column->addWidget(hint);
    }
    column_->insertWidget(banner_ ? 2 : 1, sections_);  // after the header and the banner
    // Shown now rather than on the next turn of the event loop, so the layout counts them at once.
    sections_->show();
    shownAccounts_ = shown;
}

void LimitsPanelView::showState(bool afresh) {
    refreshButton_->setBusy(store_.isRefreshing());
    // The footer names the stored value as it is; only its absence reads as the default.
    interval_->setText(intervalText(settings_.readInt(SettingsKeys::kRefreshIntervalMinutes)
                                        .value_or(AppSettings::kDefaultRefreshIntervalMinutes)));

    // Widgets stay while what they show merely moves on, so a press or the keyboard focus on
    // one outlives an announcement; they are made afresh only when the panel's shape changes.
    const std::optional<UpdateInfo>& update = store_.updateAvailable();
    if (update && banner_) {
        banner_->setUpdate(*update);
    } else if (update) {
        banner_ = new UpdateBanner(
            *update, [this](const std::string& url) { openUrl(url); }, this);
        column_->insertWidget(1, banner_);  // after the header
        banner_->show();
        // Reading order: the header's buttons, the banner, then "Salir".
        setTabOrder(refreshButton_, banner_);
        setTabOrder(banner_, quitButton_);
    } else if (banner_) {
        delete banner_;
        banner_ = nullptr;
        setTabOrder(refreshButton_, quitButton_);
    }

    // One card per shown account: the service's first, then its others in the settings' order.
    std::vector<Account> shown;
    std::vector<const ServiceUsage*> records;
    for (const AccountUsage& entry : store_.accounts()) {
        if (!AppSettings::isShown(settings_, entry.account.service)) continue;
        shown.push_back(entry.account);
        records.push_back(&entry.usage);
    }
    if (afresh || shownAccounts_ != shown) {
        fillSections(shown);
    } else {
        const PercentMode mode = AppSettings::percentMode(settings_);
        for (std::size_t i = 0; i < cards_.size(); ++i)
            cards_[i]->setUsage(shownUsage(*records[i], settings_), store_.now(), mode);
    }
    fitHeight();
}

void LimitsPanelView::openUrl(const std::string& url) {
    if (actions_.openUrl) {
        actions_.openUrl(url);
        return;
    }
    // The update checker accepts only absolute https addresses, so this is always one.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void LimitsPanelView::applyColours() {
    Theme::setTextColour(title_, Theme::primary(palette()));
    Theme::setTextColour(interval_, Theme::tertiary(palette()));
    quitButton_->setColour(Theme::secondary(palette()));
}

void LimitsPanelView::fitHeight() {
    // A card filled afresh tells the layouts above it on a later turn of the event loop, and not
    // at all while the panel is hidden; until then they keep the sizes they measured before. Told
    // now, innermost first, the height counts what was just put in.
    const QList<QWidget*> inside = findChildren<QWidget*>();
    for (qsizetype i = inside.size() - 1; i >= 0; --i) {
        if (QLayout* layout = inside[i]->layout()) layout->invalidate();
        inside[i]->updateGeometry();
    }
    column_->invalidate();
    const int width = panelWidth();
    const int height = column_->hasHeightForWidth() ? column_->totalHeightForWidth(width)
                                                    : column_->totalSizeHint().height();
    setFixedSize(width, height);
}

void LimitsPanelView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (built_ && event->type() == QEvent::PaletteChange) {
        applyColours();
        // The cards take their colours from the palette when they are made.
        showState(true);
    }
}

}  // namespace tarvenix::ui
