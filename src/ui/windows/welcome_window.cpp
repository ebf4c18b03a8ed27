#include "ui/windows/welcome_window.h"

#include <utility>

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "claude/claude_stores.h"
#include "codex/codex_credentials.h"
#include "codex/codex_stores.h"
#include "credentials/account_suggestions.h"
#include "credentials/accounts.h"
#include "model/services.h"
#include "platform/keyring.h"
#include "ui/accessibility.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/icon_view.h"
#include "ui/windows/folder_sessions.h"

static void initWindowIconResources() { Q_INIT_RESOURCE(window_icons); }

namespace tarvenix::ui {

namespace {

QLabel* wrappedLabel(const QString& text, Qt::TextFormat format, const QFont& font,
                     const QColor& colour) {
    auto* label = Theme::plainLabel(QString(), font, colour);
    label->setTextFormat(format);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// An icon beside a text that wraps; the icon sits on the text's first line.
QWidget* hintLine(const QString& iconName, const QColor& colour, QLabel* text) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new IconView(iconName, colour, 18);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return line;
}

// The hint shows under a service that was not found, or under one found in a state that shows
// nothing (`caveat`).
QWidget* serviceRow(const QString& name, bool detected, const QString& hint,
                    const QString& caveat = {}) {
    const QPalette palette = QApplication::palette();
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = detected
                     ? new IconView(QStringLiteral("checkmark-circle-fill"), Theme::systemGreen, 16)
                     : new IconView(QStringLiteral("xmark-circle"), Theme::secondary(palette), 16);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Theme::plainLabel(name, Theme::font(13), Theme::primary(palette)));
    if (!detected || !caveat.isEmpty()) {
        auto* hintLabel = Theme::plainLabel(detected ? caveat : hint, Theme::caption(),
                                            Theme::secondary(palette));
        hintLabel->setWordWrap(true);
        texts->addWidget(hintLabel);
    }
    row->addLayout(texts, 1);
    return line;
}

// "También hay una sesión en ~/.claude-work (Claude Code); añádela en Ajustes › Cuentas.", with
// every folder named.
QString moreAccountsText(const std::vector<DetectedServices::Folder>& folders) {
    QString list;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (i > 0) list += i + 1 == folders.size() ? QStringLiteral(" y ") : QStringLiteral(", ");
        const std::string_view service = Services::info(folders[i].service).name;
        list += QString::fromStdString(folders[i].shown) + QStringLiteral(" (") +
                QString::fromUtf8(service.data(), static_cast<qsizetype>(service.size())) +
                QStringLiteral(")");
    }
    return folders.size() == 1 ? QStringLiteral("También hay una sesión en ") + list +
                                     QStringLiteral("; añádela en Ajustes › Cuentas.")
                               : QStringLiteral("También hay sesiones en ") + list +
                                     QStringLiteral("; añádelas en Ajustes › Cuentas.");
}

}  // namespace

DetectedServices DetectedServices::detect(Keyring& keyring, const ToolFolders& folders,
                                          const std::filesystem::path& home,
                                          const std::vector<Account>& listed) {
    DetectedServices found = detect(keyring, folders);
    std::vector<Account> taken = Accounts::firstAccounts(folders);
    taken.insert(taken.end(), listed.begin(), listed.end());
    for (const AccountSuggestion& more :
         AccountSuggestions::find(home, taken, folderSessions(keyring)))
        found.moreAccounts.push_back({more.service, folderText(more.folder, home)});
    return found;
}

DetectedServices DetectedServices::detect(Keyring& keyring, const ToolFolders& folders) {
    DetectedServices found;
    found.claude = ClaudeStores::sessionPresent(keyring, folders.claude);
    found.codex = CodexStores::sessionPresent(keyring, folders.codex);
    found.codexApiKey = found.codex && CodexProvider::apiKeyLoginInFile(folders.codex);
    return found;
}

WelcomeWindow::WelcomeWindow(DetectedServices detected, QWidget* parent)
    : QDialog(parent), detected_(std::move(detected)) {
    initWindowIconResources();
    setWindowTitle(QStringLiteral("Bienvenida"));
    exposeAsWindow(*this);
    const QPalette palette = QApplication::palette();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    column->addWidget(new IconView(IconNames::gauge, Theme::systemBlue, 40), 0, Qt::AlignHCenter);
    auto* title = Theme::plainLabel(QStringLiteral("¡Tarvenix ya está corriendo!"),
                                    Theme::font(17, QFont::Bold), Theme::primary(palette));
    column->addWidget(title, 0, Qt::AlignHCenter);

    auto* hints = new QVBoxLayout;
    hints->setSpacing(10);
    hints->addWidget(hintLine(
        QStringLiteral("menubar-arrow-up"), Theme::systemBlue,
        wrappedLabel(QStringLiteral("Busca el <b>velocímetro</b> en la bandeja del sistema de tu "
                                    "panel y haz clic para ver tus límites."),
                     Qt::RichText, Theme::font(13), Theme::primary(palette))));
    hints->addWidget(hintLine(
        QStringLiteral("eye-slash"), Theme::systemOrange,
        wrappedLabel(
            QStringLiteral("¿No lo ves? En GNOME instala y activa la extensión AppIndicator; en "
                           "XFCE añade al panel el complemento de indicadores. Si el panel va "
                           "justo de espacio, elige \"Solo icono\" en Ajustes."),
            Qt::PlainText, Theme::font(13), Theme::primary(palette))));
    column->addLayout(hints);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::primaryAt(palette, 0.15).name(QColor::HexArgb)));
    column->addWidget(divider);

    auto* services = new QVBoxLayout;
    services->setSpacing(8);
    services->addWidget(Theme::plainLabel(QStringLiteral("Servicios detectados en este equipo"),
                                          Theme::font(11, QFont::Bold), Theme::primary(palette)));
    services->addWidget(
        serviceRow(QString::fromUtf8(Services::kClaude.name), detected_.claude,
                   QStringLiteral("Instala Claude Code y ejecuta `claude` para iniciar sesión.")));
    services->addWidget(serviceRow(
        QString::fromUtf8(Services::kCodex.name), detected_.codex,
        QStringLiteral("Instala Codex y ejecuta `codex login`."),
        detected_.codexApiKey ? QString::fromUtf8(CodexProvider::kApiKeyLogin) : QString()));
    if (!detected_.claude && !detected_.codex) {
        auto* missing = Theme::plainLabel(
            QStringLiteral("La app necesita al menos uno de los dos para tener algo que mostrar."),
            Theme::caption(), Theme::secondary(palette));
        missing->setWordWrap(true);
        services->addWidget(missing);
    }
    if (!detected_.moreAccounts.empty()) {
        auto* more = Theme::plainLabel(moreAccountsText(detected_.moreAccounts), Theme::caption(),
                                       Theme::secondary(palette));
        more->setObjectName(QStringLiteral("moreAccounts"));
        more->setWordWrap(true);
        services->addWidget(more);
    }
    column->addLayout(services);

    auto* understood = new QPushButton(QStringLiteral("Entendido"));
    understood->setDefault(true);
    connect(understood, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(understood, 0, Qt::AlignHCenter);

    setFixedWidth(kWidth);
    setFixedHeight(column->totalHeightForWidth(kWidth));
}

void WelcomeWindow::centre() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

}  // namespace tarvenix::ui
