#include "ui/limits_panel_view.h"

#include <charconv>
#include <mutex>
#include <string_view>
#include <utility>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/settings.h"
#include "platform/settings_keys.h"
#include "settings/app_settings.h"
#include "store/usage_store.h"
#include "ui/accessibility.h"
#include "ui/icons.h"
#include "ui/plain_text_button.h"
#include "ui/round_icon_button.h"
#include "ui/service_section.h"
#include "ui/theme.h"
#include "ui/update_banner.h"

namespace tarvenix::ui {
namespace {

constexpr int kPadding = 16;
constexpr int kColumnSpacing = 14;
constexpr int kSectionSpacing = 18;
constexpr int kHeaderSpacing = 8;

bool isPanelKey(std::string_view key) {
    return key == SettingsKeys::kShowClaude || key == SettingsKeys::kShowCodex ||
           key == SettingsKeys::kRefreshIntervalMinutes || key == SettingsKeys::kPercentMode;
}

}  // namespace

// Settings observers run on the writing thread, possibly while the panel is being destroyed on
// the GUI thread. The relay is what they hold: it posts a rebuild to the panel while there is
// one, and the panel detaches it first thing when it goes.
struct LimitsPanelView::SettingsRelay {
    std::mutex mutex;
    LimitsPanelView* panel = nullptr;

    void post() {
        std::lock_guard lock(mutex);
        if (panel != nullptr) {
            QMetaObject::invokeMethod(
                panel, [panel = panel] { panel->rebuild(); }, Qt::QueuedConnection);
        }
    }
    void detach() {
        std::lock_guard lock(mutex);
        panel = nullptr;
    }
};

QString LimitsPanelView::intervalText(long long minutes) {
    if (minutes == 1) {
        return QStringLiteral("Se actualiza cada minuto");
    }
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, minutes);
    return QStringLiteral("Se actualiza cada ") +
           QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer)) +
           QStringLiteral(" min");
}

LimitsPanelView::LimitsPanelView(UsageStore& store, Settings& settings, PanelActions actions,
                                 QWidget* parent)
    : QWidget(parent), store_(store), settings_(settings), actions_(std::move(actions)) {
    installAccessibility();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column_->setSpacing(kColumnSpacing);
    column_->addWidget(buildHeader());
    column_->addWidget(buildFooter());

    storeToken_ = store_.subscribe([this] { rebuild(); });
    settingsRelay_ = std::make_shared<SettingsRelay>();
    settingsRelay_->panel = this;
    settingsToken_ = settings_.subscribe([relay = settingsRelay_](std::string_view key) {
        if (isPanelKey(key)) {
            relay->post();
        }
    });
    built_ = true;
    rebuild();
}

LimitsPanelView::~LimitsPanelView() {
    // Rebuilds already posted are dropped with the object.
    settingsRelay_->detach();
    settings_.unsubscribe(settingsToken_);
    store_.unsubscribe(storeToken_);
}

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

QWidget* LimitsPanelView::buildSections() {
    auto* sections = new QWidget(this);
    auto* column = new QVBoxLayout(sections);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(kSectionSpacing);
    const bool claude = AppSettings::showClaude(settings_);
    const bool codex = AppSettings::showCodex(settings_);
    const PercentMode mode = AppSettings::percentMode(settings_);
    if (claude) {
        column->addWidget(new ServiceSection(QStringLiteral("Claude Code"),
                                             QStringLiteral("\U0001F6CB\uFE0F"), store_.claude(),
                                             store_.now(), mode, sections));
    }
    if (codex) {
        column->addWidget(new ServiceSection(QStringLiteral("Codex"), QStringLiteral("\U0001F300"),
                                             store_.codex(), store_.now(), mode, sections));
    }
    if (!claude && !codex) {
        auto* hint = Theme::plainLabel(
            QStringLiteral("Ambos servicios están ocultos. Actívalos en Ajustes."),
            Theme::callout(), Theme::secondary(palette()), sections);
        Theme::wrapText(hint);
        hint->setObjectName(QStringLiteral("hiddenHint"));
        column->addWidget(hint);
    }
    return sections;
}

void LimitsPanelView::rebuild() {
    refreshButton_->setBusy(store_.isRefreshing());
    // The footer names the stored value as it is; only its absence reads as the default.
    interval_->setText(intervalText(settings_.readInt(SettingsKeys::kRefreshIntervalMinutes)
                                        .value_or(AppSettings::kDefaultRefreshIntervalMinutes)));

    delete banner_;
    banner_ = nullptr;
    delete sections_;
    sections_ = nullptr;
    int position = 1;  // after the header
    if (const auto& update = store_.updateAvailable()) {
        banner_ = new UpdateBanner(
            *update, [this](const std::string& url) { openUrl(url); }, this);
        column_->insertWidget(position++, banner_);
        banner_->show();
    }
    sections_ = buildSections();
    column_->insertWidget(position, sections_);
    // Shown now rather than on the next turn of the event loop, so the layout counts them at once.
    sections_->show();
    // Reading order: the header's buttons, the banner, then "Salir".
    setTabOrder(settingsButton_, refreshButton_);
    setTabOrder(refreshButton_, banner_ ? static_cast<QWidget*>(banner_) : quitButton_);
    if (banner_) setTabOrder(banner_, quitButton_);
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
    column_->invalidate();
    const int height = column_->hasHeightForWidth() ? column_->totalHeightForWidth(kWidth)
                                                    : column_->totalSizeHint().height();
    setFixedSize(kWidth, height);
}

void LimitsPanelView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (built_ && event->type() == QEvent::PaletteChange) {
        applyColours();
        rebuild();
    }
}

}  // namespace tarvenix::ui
