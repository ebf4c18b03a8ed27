#include "ui/tray/status_notifier_item.h"

#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <QPalette>

#include "platform/files.h"
#include "platform/runtime_folder.h"
#include "ui/theme.h"
#include "ui/tray/status_notifier_item_adaptor.h"
#include "ui/tray/tray_icon_image.h"

namespace tarvenix::ui {

namespace {

// Hosts look the icon name up in this folder first, so the item shows its gauge before (or
// without) an installation into the icon theme.
std::filesystem::path iconFolder() {
    const std::filesystem::path runtime = runtimeFolder().path;
    if (runtime.empty()) return {};
    return runtime / "tarvenix-icons";
}

std::filesystem::path iconFile(const std::filesystem::path& folder, const QString& name) {
    return folder / (name.toStdString() + ".svg");
}

QString writeIconFolder() {
    const std::filesystem::path folder = iconFolder();
    if (folder.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return {};
    const std::pair<QString, QByteArray> icons[] = {
        {StatusNotifierItem::kIconName, trayGaugeSvg()},
        {StatusNotifierItem::kAttentionIconName, trayGaugeSvg(Theme::systemRed)},
    };
    for (const auto& [name, svg] : icons) {
        if (!Files::replaceAtomicallyOwnerOnly(iconFile(folder, name),
                                               std::string_view(svg.constData(), svg.size())))
            return {};
    }
    return QString::fromStdString(folder.string());
}

// What writeIconFolder made, and the folder once it is empty; anything else in it stays.
void removeIconFolder() {
    const std::filesystem::path folder = iconFolder();
    if (folder.empty()) return;
    std::error_code ignored;
    for (const QString& name :
         {StatusNotifierItem::kIconName, StatusNotifierItem::kAttentionIconName})
        std::filesystem::remove(iconFile(folder, name), ignored);
    std::filesystem::remove(folder, ignored);
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, std::vector<MenuEntry> menu,
                                       Handlers handlers, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      handlers_(std::move(handlers)),
      serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-1")
                       .arg(QCoreApplication::applicationPid())),
      menu_(new DBusMenu(std::move(menu), this)),
      adaptor_(nullptr),
      watcher_(new QDBusServiceWatcher(kWatcherService, bus_,
                                       QDBusServiceWatcher::WatchForRegistration, this)) {
    registerStatusNotifierTypes();
    adaptor_ = new StatusNotifierItemAdaptor(this);
    for (int size : kPixmapSizes)
        attentionPixmaps_.append(SniIconPixmap::fromImage(trayGaugeImage(size, Theme::systemRed)));
    drawPixmaps();
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (published_) registerWithWatcher();
    });
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!published_) return;
    bus_.unregisterObject(kItemPath);
    bus_.unregisterObject(kMenuPath);
    bus_.unregisterService(serviceName_);
    if (!iconThemePath_.isEmpty()) removeIconFolder();
}

bool StatusNotifierItem::watcherPresent(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(kWatcherService).value();
}

bool StatusNotifierItem::publish() {
    if (published_) return true;
    if (!bus_.isConnected()) return false;
    iconThemePath_ = writeIconFolder();
    if (!bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors)) return false;
    if (!menu_->exportOn(bus_, kMenuPath)) {
        bus_.unregisterObject(kItemPath);
        return false;
    }
    if (!bus_.registerService(serviceName_)) {
        bus_.unregisterObject(kItemPath);
        bus_.unregisterObject(kMenuPath);
        return false;
    }
    published_ = true;
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
        QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    // Not awaited: a watcher that never answers must not hold up the program.
    bus_.call(call, QDBus::NoBlock);
}

void StatusNotifierItem::drawPixmaps() {
    const QColor colour = QApplication::palette().color(QPalette::Active, QPalette::WindowText);
    pixmaps_.clear();
    for (int size : kPixmapSizes)
        pixmaps_.append(SniIconPixmap::fromImage(trayGaugeImage(size, colour)));
}

void StatusNotifierItem::redrawIcons() {
    drawPixmaps();
    adaptor_->announceIcon();
}

void StatusNotifierItem::setDetails(const QString& toolTip, bool attention) {
    if (toolTip != toolTip_) {
        toolTip_ = toolTip;
        adaptor_->announceToolTip();
    }
    if (attention != attention_) {
        attention_ = attention;
        adaptor_->announceStatus();
    }
}

const QString& StatusNotifierItem::iconName() const {
    return attention_ ? kAttentionIconName : kIconName;
}

const SniIconPixmapList& StatusNotifierItem::iconPixmaps() const {
    return attention_ ? attentionPixmaps_ : pixmaps_;
}

QString StatusNotifierItem::status() const {
    return attention_ ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide) {
    if (label == label_ && guide == guide_) return;
    label_ = label;
    guide_ = guide;
    adaptor_->announceText();
}

SniToolTip StatusNotifierItem::toolTip() const {
    return SniToolTip{QString(), {}, QStringLiteral("Tarvenix"), toolTip_};
}

void StatusNotifierItem::activate(QPoint at) {
    // After the call has been answered: the handler may open a window that grabs the pointer.
    if (handlers_.activate)
        QMetaObject::invokeMethod(
            this, [this, at] { handlers_.activate(at); }, Qt::QueuedConnection);
}

void StatusNotifierItem::contextMenu(QPoint at) {
    if (handlers_.contextMenu)
        QMetaObject::invokeMethod(
            this, [this, at] { handlers_.contextMenu(at); }, Qt::QueuedConnection);
}

}  // namespace tarvenix::ui
