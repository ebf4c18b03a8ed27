#pragma once

#include <QString>
#include <QWidget>

#include "model/instant.h"
#include "model/percent_mode.h"
#include "model/service_usage.h"

class QLabel;

namespace tarvenix::ui {

class CapsuleBadge;
class RoundedCard;

// One service in the panel: a heading with its emoji, name and plan badge, and under it a card
// with the error, the limits, or a loading line. A pure function of its inputs.
class ServiceSection : public QWidget {
    Q_OBJECT
  public:
    // What the card shows; the first that applies wins, in this order.
    enum class CardState { error, rows, loading };

    ServiceSection(const QString& name, const QString& emoji, const ServiceUsage& usage,
                   Instant now, PercentMode mode, QWidget* parent = nullptr);

    static CardState cardStateFor(const ServiceUsage& usage);
    CardState cardState() const { return state_; }
    const CapsuleBadge* badge() const { return badge_; }
    const RoundedCard* card() const { return card_; }

  private:
    void fillError(const std::string& error);
    void fillRows(const ServiceUsage& usage, Instant now, PercentMode mode);
    void fillLoading();

    CardState state_;
    CapsuleBadge* badge_ = nullptr;
    RoundedCard* card_;
};

}  // namespace tarvenix::ui
