#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "model/instant.h"
#include "model/percent_mode.h"
#include "model/service_usage.h"

class QHBoxLayout;
class QLabel;

namespace tarvenix::ui {

class CapsuleBadge;
class LimitRowView;
class RoundedCard;

// One service in the panel: a heading with its emoji, name and plan badge, and under it a card
// with the error, the limits (under the error when kept through it), the line of an answer
// without limits, or a loading line. What it shows is a pure function of its inputs.
class ServiceSection : public QWidget {
    Q_OBJECT
  public:
    // What the card shows; the first that applies wins, in this order.
    enum class CardState { error, kept, rows, empty, loading };

    ServiceSection(const QString& name, const QString& emoji, const ServiceUsage& usage,
                   Instant now, PercentMode mode, QWidget* parent = nullptr);

    // Shows another state in place: the card is filled afresh only when the kind of content or
    // the number of rows changes, so the widgets of a record that merely moves on stay.
    void setUsage(const ServiceUsage& usage, Instant now, PercentMode mode);

    static CardState cardStateFor(const ServiceUsage& usage);
    CardState cardState() const { return shape_->state; }
    const CapsuleBadge* badge() const { return badge_; }
    const RoundedCard* card() const { return card_; }

  private:
    // What decides which widgets the card holds.
    struct Shape {
        CardState state;
        std::size_t rows;
        bool updatedLine;
        bool operator==(const Shape&) const = default;
    };
    static Shape shapeOf(const ServiceUsage& usage);

    void fillError();
    void fillRows(const ServiceUsage& usage, Instant now, PercentMode mode);
    void fillEmpty();
    void fillLoading();

    std::optional<Shape> shape_;
    QHBoxLayout* heading_;
    CapsuleBadge* badge_ = nullptr;
    RoundedCard* card_;
    std::vector<LimitRowView*> rows_;
    QLabel* text_ = nullptr;     // the error
    QLabel* updated_ = nullptr;  // "Actualizado …"
};

}  // namespace tarvenix::ui
