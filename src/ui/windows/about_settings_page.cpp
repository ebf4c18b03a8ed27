#include "ui/windows/about_settings_page.h"

#include <cstring>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "build_config.h"
#include "model/services.h"
#include "platform/executor.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/plain_text_button.h"

namespace tarvenix::ui {

AboutSettingsPage::AboutSettingsPage(Executor& executor, Actions actions, QWidget* parent)
    : QWidget(parent),
      executor_(executor),
      actions_(std::move(actions)),
      checkButton_(new QPushButton(QStringLiteral("Buscar actualizaciones"))),
      busy_(new BusyIndicator(14, checkButton_)),
      result_(Theme::plainLabel(QString(), Theme::caption(),
                                Theme::secondary(QApplication::palette()))) {
    const QPalette palette = QApplication::palette();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);

    column->addWidget(new IconView(IconNames::gauge, Theme::systemBlue, 44), 0, Qt::AlignHCenter);
    column->addWidget(Theme::plainLabel(QStringLiteral("Tarvenix"), Theme::font(17, QFont::Bold),
                                        Theme::primary(palette)),
                      0, Qt::AlignHCenter);
    auto* version = Theme::plainLabel(versionText(Build::kVersion), Theme::caption(),
                                      Theme::secondary(palette));
    version->setObjectName(QStringLiteral("version"));
    column->addWidget(version, 0, Qt::AlignHCenter);

    // While a check runs the button keeps its size and shows the indicator instead of its text.
    checkButton_->setMinimumWidth(checkButton_->sizeHint().width());
    auto* inside = new QHBoxLayout(checkButton_);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(busy_, 0, Qt::AlignCenter);
    busy_->hide();
    connect(checkButton_, &QPushButton::clicked, this, [this] { startCheck(); });
    column->addWidget(checkButton_, 0, Qt::AlignHCenter);

    result_->setObjectName(QStringLiteral("updateResult"));
    result_->hide();
    // Across the whole width, centred inside, so a wrapped text gets the height it needs.
    result_->setAlignment(Qt::AlignHCenter);
    column->addWidget(result_);
    // Without a feed there is nothing to ask: say where updates come from instead.
    if (!actions_.checkForUpdate) {
        checkButton_->setEnabled(false);
        result_->setText(
            QStringLiteral("Sin fuente de actualizaciones: las actualizaciones llegan con tu "
                           "gestor de paquetes."));
        result_->setWordWrap(true);
        result_->show();
    }

    auto* welcome = new PlainTextButton(QStringLiteral("Ver guía de bienvenida"), Theme::caption(),
                                        Theme::systemBlue);
    connect(welcome, &PlainTextButton::clicked, this, [this] {
        if (actions_.openWelcome) actions_.openWelcome();
    });
    column->addWidget(welcome, 0, Qt::AlignHCenter);

    if (actions_.folders) {
        column->addSpacing(4);
        column->addWidget(Theme::plainLabel(QStringLiteral("Carpetas"),
                                            Theme::font(11, QFont::Bold), Theme::primary(palette)),
                          0, Qt::AlignHCenter);
        for (const auto& [name, folder] :
             {std::pair{QString::fromUtf8(Services::kCodex.name), actions_.folders->codex},
              std::pair{QString::fromUtf8(Services::kClaude.name), actions_.folders->claude}}) {
            auto* line = Theme::plainLabel(
                name + QStringLiteral(": ") + QString::fromStdString(folder.string()),
                Theme::caption(), Theme::secondary(palette));
            line->setObjectName(QStringLiteral("folder"));
            line->setWordWrap(true);
            line->setAlignment(Qt::AlignHCenter);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(line);
        }
    }

    auto* about = Theme::plainLabel(
        QStringLiteral(
            "Muestra los límites de uso de Claude Code y Codex leyendo las sesiones que ya "
            "tienes iniciadas en las herramientas de línea de órdenes. Tus credenciales nunca "
            "salen de tu equipo: solo se usan para consultar los endpoints oficiales de uso."),
        Theme::callout(), Theme::secondary(palette));
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignHCenter);
    column->addWidget(about);
    // The window is as tall as the General tab; the spare height stays below the text.
    column->addStretch(1);
}

QString AboutSettingsPage::versionText(const char* buildVersion) {
    const bool known = buildVersion && std::strlen(buildVersion) > 0;
    return QStringLiteral("Versión ") +
           (known ? QString::fromUtf8(buildVersion) : QStringLiteral("dev"));
}

void AboutSettingsPage::startCheck() {
    if (checking_ || !actions_.checkForUpdate) return;
    checking_ = true;
    result_->hide();
    checkButton_->setEnabled(false);
    checkButton_->setText(QString());
    busy_->show();

    QPointer<AboutSettingsPage> page(this);
    auto check = actions_.checkForUpdate;
    Executor& executor = executor_;
    executor_.runInBackground([page, check, &executor] {
        std::optional<UpdateInfo> info = check();
        executor.post([page, info] {
            if (page) page->finishCheck(info);
        });
    });
}

void AboutSettingsPage::finishCheck(const std::optional<UpdateInfo>& info) {
    if (info) {
        result_->setText(QStringLiteral("Nueva versión ") + QString::fromStdString(info->version) +
                         QStringLiteral(" disponible"));
        if (actions_.openUrl) actions_.openUrl(info->downloadURL);
    } else {
        result_->setText(QStringLiteral("Tienes la versión más reciente"));
    }
    result_->show();
    busy_->hide();
    checkButton_->setText(QStringLiteral("Buscar actualizaciones"));
    checkButton_->setEnabled(true);
    checking_ = false;
}

}  // namespace tarvenix::ui
