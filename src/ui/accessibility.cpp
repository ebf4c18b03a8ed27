#include "ui/accessibility.h"

#include <mutex>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QVariant>

#include "ui/panel/service_section.h"
#include "ui/widgets/capsule_bar.h"

namespace tarvenix::ui {

namespace {

constexpr const char* kWindowProperty = "tarvenixAccessibleWindow";

class BarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit BarAccessible(CapsuleBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // "Claude Code · Sesión de 5 h: 84 % restante": both services have a session limit.
    QString text(QAccessible::Text t) const override {
        QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name) return own;
        for (const QWidget* above = widget()->parentWidget(); above; above = above->parentWidget())
            if (qobject_cast<const ServiceSection*>(above) && !above->accessibleName().isEmpty())
                return above->accessibleName() + QStringLiteral(" · ") + own;
        return own;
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

// Qt's own combo box on Linux names it by its current value and leaves the label to a relation
// that not every reader follows; this one is named by its label, its value is the choice, and it
// opens its list as Qt's does.
class ComboAccessible : public QAccessibleWidget {
  public:
    explicit ComboAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.hasPopup = true;
        state.expanded = combo()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    // The list, as Qt's own gives it, so a reader can walk the choices.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == combo()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return {QAccessibleActionInterface::showMenuAction(),
                QAccessibleActionInterface::pressAction()};
    }
    void doAction(const QString& action) override {
        if (action == QAccessibleActionInterface::showMenuAction() ||
            action == QAccessibleActionInterface::pressAction()) {
            if (combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
        }
    }

  private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

class WindowAccessible : public QAccessibleWidget {
  public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

// The marked windows that are popups at the moment: Qt's own list leaves every popup out.
QList<QWidget*> shownPopupWindows() {
    QList<QWidget*> popups;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->windowType() == Qt::Popup && window->isVisible() &&
            window->property(kWindowProperty).toBool())
            popups.append(window);
    return popups;
}

class ApplicationAccessible : public QAccessibleApplication {
  public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + static_cast<int>(shownPopupWindows().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int listed = QAccessibleApplication::childCount();
        if (index < listed) return QAccessibleApplication::child(index);
        const QList<QWidget*> popups = shownPopupWindows();
        return index - listed < popups.size()
                   ? QAccessible::queryAccessibleInterface(popups[index - listed])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int listed = QAccessibleApplication::indexOfChild(child);
        if (listed >= 0 || !child) return listed;
        const int popup =
            static_cast<int>(shownPopupWindows().indexOf(qobject_cast<QWidget*>(child->object())));
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + popup;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (object == qApp) return new ApplicationAccessible;
    if (auto* bar = qobject_cast<CapsuleBar*>(object)) return new BarAccessible(bar);
    if (auto* label = qobject_cast<DecorationLabel*>(object))
        return new DecorationAccessible(label);
    if (auto* combo = qobject_cast<QComboBox*>(object)) return new ComboAccessible(combo);
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(kWindowProperty).toBool()) return new WindowAccessible(widget);
    return nullptr;
}

}  // namespace

void installAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(factory); });
}

void exposeAsWindow(QWidget& window) {
    installAccessibility();
    window.setProperty(kWindowProperty, true);
    // One made before the mark (setting a name asks for one) is made again as a window.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&window);
    if (made && made->role() != QAccessible::Window)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace tarvenix::ui
