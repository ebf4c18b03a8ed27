#include "ui/tray/status_notifier_item_adaptor.h"

#include "ui/tray/status_notifier_item.h"

namespace tarvenix::ui {

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item)
    : QDBusAbstractAdaptor(item), item_(item) {}

QString StatusNotifierItemAdaptor::status() const { return item_->status(); }
QString StatusNotifierItemAdaptor::attentionIconName() const { return item_->iconName(); }
SniIconPixmapList StatusNotifierItemAdaptor::attentionIconPixmap() const {
    return item_->iconPixmaps();
}
QString StatusNotifierItemAdaptor::iconName() const { return item_->iconName(); }
QString StatusNotifierItemAdaptor::iconThemePath() const { return item_->iconThemePath(); }
SniIconPixmapList StatusNotifierItemAdaptor::iconPixmap() const { return item_->iconPixmaps(); }
SniToolTip StatusNotifierItemAdaptor::toolTip() const { return item_->toolTip(); }
QDBusObjectPath StatusNotifierItemAdaptor::menu() const {
    return QDBusObjectPath(StatusNotifierItem::kMenuPath);
}
QString StatusNotifierItemAdaptor::label() const { return item_->label(); }
QString StatusNotifierItemAdaptor::labelGuide() const { return item_->labelGuide(); }

void StatusNotifierItemAdaptor::announceText() {
    // Some hosts re-read everything only on NewIcon, so it goes out with the text too.
    emit NewIcon();
    emit NewToolTip();
    emit XAyatanaNewLabel(item_->label(), item_->labelGuide());
}

void StatusNotifierItemAdaptor::announceToolTip() { emit NewToolTip(); }

void StatusNotifierItemAdaptor::announceStatus() {
    // The main picture shows the state too.
    emit NewIcon();
    emit NewAttentionIcon();
    emit NewStatus(item_->status());
}

void StatusNotifierItemAdaptor::announceIcon() {
    emit NewIcon();
    emit NewAttentionIcon();
}

void StatusNotifierItemAdaptor::Activate(int x, int y) { item_->activate(QPoint(x, y)); }
// A middle click: hosts that keep the primary click for the menu send this one instead.
void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y) { item_->activate(QPoint(x, y)); }
void StatusNotifierItemAdaptor::ContextMenu(int x, int y) { item_->contextMenu(QPoint(x, y)); }
void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}
void StatusNotifierItemAdaptor::XAyatanaSecondaryActivate(uint) { item_->activate(QPoint()); }

}  // namespace tarvenix::ui
