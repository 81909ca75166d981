#pragma once

#include <QTimer>
#include <QWidget>

namespace vanto {

/// A small indeterminate progress indicator: a ring of twelve spokes whose brightness turns
/// around while it is shown. It takes no clicks.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSizePixels = 16;
    static constexpr int kSpokeCount = 12;
    static constexpr int kStepMs = 80;

    explicit ActivityIndicator(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {kSizePixels, kSizePixels}; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    int phase_ = 0;
};

}  // namespace vanto
