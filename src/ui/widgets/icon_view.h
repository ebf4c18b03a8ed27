#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tarvenix::ui {

// One tinted icon in a fixed square, painted at the resolution of whatever it is drawn on.
class IconView : public QWidget {
    Q_OBJECT
  public:
    IconView(QString name, const QColor& colour, int size, QWidget* parent = nullptr);

    const QString& iconName() const { return name_; }
    QColor colour() const { return colour_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString name_;
    QColor colour_;
    int size_;
};

}  // namespace tarvenix::ui
