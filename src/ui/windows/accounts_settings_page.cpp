#include "ui/windows/accounts_settings_page.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "model/services.h"
#include "platform/executor.h"
#include "platform/settings.h"
#include "settings/account_settings.h"
#include "settings/settings_keys.h"
#include "ui/change_notifier.h"
#include "ui/theme.h"

namespace tarvenix::ui {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString serviceName(ServiceId service) { return fromView(Services::info(service).name); }

std::optional<std::filesystem::path> desktopFolderDialog(QWidget* parent,
                                                         const std::filesystem::path& start) {
    QFileDialog dialog(parent, QStringLiteral("Elige la carpeta de la cuenta"),
                       QString::fromStdString(start.string()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The tools' folders begin with a dot.
    dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

// Takes every row out at once, so a search of the page no longer finds them; a name being edited
// is not written on the way out.
void clearRows(QVBoxLayout& rows) {
    while (QLayoutItem* item = rows.takeAt(0)) {
        if (QWidget* row = item->widget()) {
            for (QLineEdit* edit : row->findChildren<QLineEdit*>()) edit->blockSignals(true);
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        delete item;
    }
}

bool sameFolders(const std::vector<Account>& one, const std::vector<Account>& other) {
    return std::ranges::equal(one, other, [](const Account& a, const Account& b) {
        return a.service == b.service && a.folder == b.folder;
    });
}

bool listedIn(const std::vector<Account>& accounts, ServiceId service,
              const std::filesystem::path& folder) {
    return std::ranges::any_of(accounts, [&](const Account& account) {
        return account.service == service && isSameFolder(account.folder, folder);
    });
}

}  // namespace

AccountsSettingsPage::AccountsSettingsPage(Settings& settings, Executor& executor, Sources sources,
                                           ChangeNotifier& changes, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      executor_(executor),
      sources_(std::move(sources)),
      warnings_(Theme::plainLabel(QString(), Theme::caption(),
                                  Theme::warningText(QApplication::palette()))),
      accountRows_(new QVBoxLayout),
      message_(Theme::plainLabel(QString(), Theme::caption(),
                                 Theme::warningText(QApplication::palette()))),
      suggestionBox_(new QGroupBox(QStringLiteral("Sugerencias"))),
      suggestionRows_(new QVBoxLayout(suggestionBox_)) {
    if (!sources_.chooseFolder) sources_.chooseFolder = desktopFolderDialog;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 4);

    auto* accounts = new QVBoxLayout;
    warnings_->setObjectName(QStringLiteral("accountWarnings"));
    warnings_->setWordWrap(true);
    warnings_->hide();
    accounts->addWidget(warnings_);
    accountRows_->setSpacing(8);
    accounts->addLayout(accountRows_);
    auto* add = new QPushButton(QStringLiteral("Añadir carpeta…"));
    connect(add, &QPushButton::clicked, this, [this] { chooseAndAdd(); });
    accounts->addWidget(add, 0, Qt::AlignLeft);
    message_->setObjectName(QStringLiteral("accountsMessage"));
    message_->setWordWrap(true);
    message_->hide();
    accounts->addWidget(message_);
    auto* accountBox = new QGroupBox(QStringLiteral("Cuentas"));
    accountBox->setLayout(accounts);
    column->addWidget(accountBox);

    suggestionRows_->setSpacing(8);
    suggestionBox_->hide();
    column->addWidget(suggestionBox_);
    column->addStretch(1);

    reload();
    connect(&changes, &ChangeNotifier::settingChanged, this, [this](const QString& key) {
        if (key.toStdString() == SettingsKeys::kAccounts) reload();
    });
}

void AccountsSettingsPage::chooseAndAdd() {
    if (std::optional<std::filesystem::path> folder = sources_.chooseFolder(this, sources_.home))
        addFolder(*folder);
}

void AccountsSettingsPage::reload() {
    AccountSettings::Read read = AccountSettings::read(settings_, sources_.home, sources_.firsts);
    QStringList warnings;
    for (const std::string& warning : read.warnings)
        warnings << QStringLiteral("Aviso: ") + QString::fromStdString(warning);
    if (warnings.join(QLatin1Char('\n')) != warnings_->text()) {
        warnings_->setText(warnings.join(QLatin1Char('\n')));
        warnings_->setVisible(!warnings.isEmpty());
        emit contentChanged();
    }
    const bool sameList = accountRows_->count() > 0 && sameFolders(listed_, read.accounts);
    listed_ = std::move(read.accounts);
    if (sameList) {
        // Only names changed: the fields follow, except the one being typed in.
        for (QLineEdit* edit : findChildren<QLineEdit*>(QStringLiteral("accountName"))) {
            const int index = edit->property("account").toInt();
            if (!edit->hasFocus() && index < static_cast<int>(listed_.size()))
                edit->setText(QString::fromStdString(listed_[index].name));
        }
        return;
    }
    showAccounts();
    lookForSuggestions();
}

void AccountsSettingsPage::showAccounts() {
    clearRows(*accountRows_);
    const QPalette palette = QApplication::palette();
    int serviceWidth = 0;
    for (const ServiceInfo& service : Services::kAll)
        serviceWidth = std::max(
            serviceWidth, QFontMetrics(Theme::font(13)).horizontalAdvance(fromView(service.name)));

    auto addRow = [&](const Account& account, std::optional<int> index) {
        auto* row = new QWidget;
        auto* grid = new QGridLayout(row);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(2);
        grid->setColumnMinimumWidth(0, serviceWidth);
        grid->setColumnStretch(1, 1);
        grid->addWidget(Theme::plainLabel(serviceName(account.service), Theme::font(13),
                                          Theme::primary(palette)),
                        0, 0);
        const QString folder = shown(account.folder);
        if (!index) {
            grid->addWidget(Theme::plainLabel(QStringLiteral("Cuenta principal"), Theme::caption(),
                                              Theme::secondary(palette)),
                            0, 1);
        } else {
            auto* name = new QLineEdit(QString::fromStdString(account.name));
            name->setObjectName(QStringLiteral("accountName"));
            name->setProperty("account", *index);
            name->setPlaceholderText(
                QString::fromStdString(AccountSettings::defaultName(account.folder)));
            name->setMaxLength(static_cast<int>(AccountSettings::kMaxNameLength));
            name->setAccessibleName(QStringLiteral("Nombre de la cuenta de ") + folder);
            // Compared with the name as it is now: a rename keeps the row, not this copy.
            connect(name, &QLineEdit::editingFinished, this, [this, name, at = *index] {
                if (at >= static_cast<int>(listed_.size())) return;
                const Account& current = listed_[static_cast<std::size_t>(at)];
                const std::string typed = name->text().trimmed().toStdString();
                if (typed == current.name) return;
                if (!AccountSettings::rename(settings_, sources_.home, current, typed))
                    sayUnsaved();
            });
            grid->addWidget(name, 0, 1);
            auto* remove = new QPushButton(QStringLiteral("Quitar"));
            remove->setAccessibleDescription(folder);
            connect(remove, &QPushButton::clicked, this, [this, remove, account] {
                remove->setEnabled(false);
                if (AccountSettings::remove(settings_, sources_.home, account)) return;
                remove->setEnabled(true);
                sayUnsaved();
            });
            grid->addWidget(remove, 0, 2);
        }
        auto* path = Theme::plainLabel(folder, Theme::caption(), Theme::secondary(palette));
        path->setObjectName(QStringLiteral("accountFolder"));
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(path, 1, 1, 1, 2);
        accountRows_->addWidget(row);
    };

    // As the panel orders its cards: each service's first, then its others in the list's order.
    for (const ServiceInfo& service : Services::kAll) {
        for (const Account& first : sources_.firsts)
            if (first.service == service.id) addRow(first, std::nullopt);
        for (std::size_t i = 0; i < listed_.size(); ++i)
            if (listed_[i].service == service.id) addRow(listed_[i], static_cast<int>(i));
    }
    emit contentChanged();
}

void AccountsSettingsPage::lookForSuggestions() {
    const int round = ++suggestionRound_;
    ++looking_;
    std::vector<Account> taken = sources_.firsts;
    taken.insert(taken.end(), listed_.begin(), listed_.end());
    QPointer<AccountsSettingsPage> page(this);
    Executor& executor = executor_;
    executor_.runInBackground([page, &executor, round, taken = std::move(taken),
                               home = sources_.home, holds = sources_.holds] {
        std::vector<AccountSuggestion> found = AccountSuggestions::find(home, taken, holds);
        executor.post([page, round, found = std::move(found)] {
            if (!page) return;
            --page->looking_;
            // An older look finished after a newer one began: the newer one tells.
            if (round == page->suggestionRound_) page->showSuggestions(found);
        });
    });
}

void AccountsSettingsPage::showSuggestions(const std::vector<AccountSuggestion>& found) {
    clearRows(*suggestionRows_);
    const QPalette palette = QApplication::palette();
    for (const AccountSuggestion& suggestion : found) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Theme::plainLabel(serviceName(suggestion.service), Theme::font(13),
                                           Theme::primary(palette)));
        auto* path = Theme::plainLabel(shown(suggestion.folder), Theme::caption(),
                                       Theme::secondary(palette));
        path->setObjectName(QStringLiteral("suggestionFolder"));
        texts->addWidget(path);
        line->addLayout(texts, 1);
        auto* add = new QPushButton(QStringLiteral("Añadir"));
        add->setAccessibleDescription(shown(suggestion.folder));
        connect(add, &QPushButton::clicked, this, [this, add, suggestion] {
            add->setEnabled(false);
            if (AccountSettings::add(settings_, sources_.home,
                                     Account{suggestion.service, suggestion.folder, {}}))
                return;
            add->setEnabled(true);
            sayUnsaved();
        });
        line->addWidget(add, 0, Qt::AlignVCenter);
        suggestionRows_->addWidget(row);
    }
    suggestionBox_->setVisible(!found.empty());
    emit contentChanged();
}

void AccountsSettingsPage::addFolder(const std::filesystem::path& chosen) {
    const std::filesystem::path folder = std::filesystem::absolute(chosen).lexically_normal();
    say(QString());
    ++looking_;
    QPointer<AccountsSettingsPage> page(this);
    Executor& executor = executor_;
    executor_.runInBackground([page, &executor, folder, holds = sources_.holds] {
        std::vector<ServiceId> services = AccountSuggestions::servicesIn(folder, holds);
        executor.post([page, folder, services = std::move(services)] {
            if (!page) return;
            --page->looking_;
            page->addChecked(folder, services);
        });
    });
}

void AccountsSettingsPage::addChecked(const std::filesystem::path& folder,
                                      const std::vector<ServiceId>& services) {
    if (services.empty()) {
        QString names;
        for (const ServiceInfo& service : Services::kAll)
            names += (names.isEmpty() ? QStringLiteral("de ") : QStringLiteral(" ni de ")) +
                     fromView(service.name);
        say(QStringLiteral("No encontré una sesión ") + names + QStringLiteral(" en ") +
            shown(folder) + QStringLiteral("."));
        return;
    }
    bool added = false;
    for (ServiceId service : services) {
        if (listedIn(sources_.firsts, service, folder) || listedIn(listed_, service, folder))
            continue;
        if (!AccountSettings::add(settings_, sources_.home, Account{service, folder, {}})) {
            sayUnsaved();
            return;
        }
        added = true;
    }
    if (!added) say(shown(folder) + QStringLiteral(" ya está en la lista."));
}

void AccountsSettingsPage::say(const QString& text) {
    if (text == message_->text() && message_->isHidden() == text.isEmpty()) return;
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
    emit contentChanged();
}

void AccountsSettingsPage::sayUnsaved() {
    say(QStringLiteral("No pude guardar los ajustes en ") +
        QString::fromStdString(settings_.path().string()) + QStringLiteral("."));
}

QString AccountsSettingsPage::shown(const std::filesystem::path& folder) const {
    return QString::fromStdString(folderText(folder, sources_.home));
}

}  // namespace tarvenix::ui
