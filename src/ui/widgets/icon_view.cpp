#include "ui/widgets/icon_view.h"

#include <utility>

#include <QPainter>

#include "ui/icons.h"

namespace tarvenix::ui {

IconView::IconView(QString name, const QColor& colour, int size, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), colour_(colour), size_(size) {
    setFixedSize(size_, size_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize IconView::sizeHint() const { return {size_, size_}; }

void IconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintTintedIcon(painter, name_, colour_, QRectF(rect()));
}

}  // namespace tarvenix::ui
