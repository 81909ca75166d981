#pragma once

#include <functional>

#include "Features/Common/PlainButton.h"

namespace vanto {

/// A push button in the prominent bordered style: white text on a rounded fill of its tint,
/// drawn a little darker while pressed. `setTint` and `setText` change it in place.
class ProminentButton : public PlainButton {
    Q_OBJECT
public:
    ProminentButton(const QString& text, const QColor& tint, std::function<void()> onTap, QWidget* parent = nullptr);

    QColor tint() const { return tint_; }
    void setTint(const QColor& tint);

    /// The look of a prominent button tinted `tint`.
    static ChipLook lookFor(const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
};

}  // namespace vanto
