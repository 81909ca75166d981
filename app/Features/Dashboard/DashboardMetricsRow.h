#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace vanto {

class AppLifecycleManager;
class CardSurface;

/// The dashboard's three telemetry tiles: inference rate, inference latency and whether a hand
/// is tracked. They follow the state object's telemetry ticks and published frames.
class DashboardMetricsRow : public QWidget {
    Q_OBJECT
public:
    explicit DashboardMetricsRow(AppLifecycleManager& appState, QWidget* parent = nullptr);

    /// The tiles' value texts for the given telemetry.
    static QString inferenceText(double framesPerSecond);
    static QString latencyText(double inferenceMs);
    static QString trackingText(bool handPresent);

    // Parts, for tests.
    QLabel* inferenceValue() const { return inference_; }
    QLabel* latencyValue() const { return latency_; }
    QLabel* trackingValue() const { return tracking_; }

private:
    CardSurface* metricCard(const QString& title, QLabel*& value, const char* icon);
    void refresh();

    QPointer<AppLifecycleManager> appState_;
    QLabel* inference_ = nullptr;
    QLabel* latency_ = nullptr;
    QLabel* tracking_ = nullptr;
};

}  // namespace vanto
