#include "ui/accessibility.h"

#include <mutex>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QVariant>

#include "ui/capsule_bar.h"

namespace tarvenix::ui {

namespace {

class BarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit BarAccessible(CapsuleBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return bar()->fillPercent(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 1.0; }

  private:
    CapsuleBar* bar() const { return static_cast<CapsuleBar*>(widget()); }
};

class DecorationAccessible : public QAccessibleWidget {
  public:
    explicit DecorationAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Graphic) {}

    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* bar = qobject_cast<CapsuleBar*>(object)) return new BarAccessible(bar);
    if (auto* label = qobject_cast<DecorationLabel*>(object))
        return new DecorationAccessible(label);
    return nullptr;
}

}  // namespace

void installAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(factory); });
}

}  // namespace tarvenix::ui
