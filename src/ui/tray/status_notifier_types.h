#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>

namespace tarvenix::ui {

// The records of the org.kde.StatusNotifierItem interface, as they travel on the bus.

// (iiay): one icon picture, ARGB32 with each pixel in network byte order.
struct SniIconPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;

    static SniIconPixmap fromImage(const QImage& image);
};
using SniIconPixmapList = QList<SniIconPixmap>;

// (sa(iiay)ss): icon name, icon pictures, title, body.
struct SniToolTip {
    QString iconName;
    SniIconPixmapList iconPixmap;
    QString title;
    QString description;
};

QDBusArgument& operator<<(QDBusArgument& argument, const SniIconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniIconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);

// Makes the records above known to QtDBus; safe to call more than once.
void registerStatusNotifierTypes();

}  // namespace tarvenix::ui

Q_DECLARE_METATYPE(tarvenix::ui::SniIconPixmap)
Q_DECLARE_METATYPE(tarvenix::ui::SniToolTip)
