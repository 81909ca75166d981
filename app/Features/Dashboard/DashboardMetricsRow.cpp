/*
 * Shows three telemetry tiles (inference rate, latency and tracking) whose value labels are filled
 * from the state object. The constructor builds each tile through metricCard, which hands the new
 * value label back through its reference parameter into inference_, latency_ or tracking_. It then
 * ties refresh to the rate, latency and primary-hand signals and calls refresh once, so the tiles
 * have text before the first signal arrives. refresh turns the numbers into text through the
 * static text functions, which tests can call without a widget.
 */
#include "Features/Dashboard/DashboardMetricsRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/CardSurface.h"
#include "Features/Common/Color.h"
#include "Features/Common/EqualWidthRowLayout.h"
#include "Features/Common/SymbolView.h"
#include "Features/Common/Text.h"

namespace vanto {

namespace {

constexpr int kTileSymbolPixels = 11;

}  // namespace

DashboardMetricsRow::DashboardMetricsRow(AppLifecycleManager& appState, QWidget* parent)
    : QWidget(parent), appState_(&appState) {
    setObjectName("DashboardMetricsRow");
    // The tiles share the row's width equally.
    auto* row = new EqualWidthRowLayout(this, 12, Qt::AlignVCenter);
    // metricCard sets inference_, latency_ and tracking_ here, so these three calls must come
    // before the refresh call at the end of the constructor.
    row->addWidget(metricCard("Inference", inference_, "gauge"));
    row->addWidget(metricCard("Latency", latency_, "timer"));
    row->addWidget(metricCard("Tracking", tracking_, "hand.raised"));

    connect(&appState, &AppLifecycleManager::currentFPSChanged, this, &DashboardMetricsRow::refresh);
    connect(&appState, &AppLifecycleManager::currentInferenceMsChanged, this, &DashboardMetricsRow::refresh);
    connect(&appState, &AppLifecycleManager::primaryHandChanged, this, &DashboardMetricsRow::refresh);
    // Fills the tiles with the current values, since no signal fires for values already set.
    refresh();
}

// The format keeps no decimals, so 29.6 frames per second reads "30 FPS"; latency keeps one
// decimal, so 12.34 ms reads "12.3 ms".
QString DashboardMetricsRow::inferenceText(double framesPerSecond) { return formatted("%.0f FPS", framesPerSecond); }
QString DashboardMetricsRow::latencyText(double inferenceMs) { return formatted("%.1f ms", inferenceMs); }
// Only whether the state holds a primary hand counts, so a tracked hand always reads "1 Hand".
QString DashboardMetricsRow::trackingText(bool handPresent) { return handPresent ? "1 Hand" : "Searching"; }

// `value` refers to one of the member label pointers and is set to the tile's empty value label,
// which refresh fills later.
CardSurface* DashboardMetricsRow::metricCard(const QString& title, QLabel*& value, const char* icon) {
    auto* tile = new CardSurface(12, Qt::white, 10, this);
    QVBoxLayout* column = tile->column(6);
    auto* heading = new QWidget(tile);
    QHBoxLayout* headingRow = rowLayout(heading);
    headingRow->addWidget(makeText(title, TextStyle::medium(11), Color::hex(palette::secondaryText), heading));
    headingRow->addStretch();
    headingRow->addWidget(new SymbolView(icon, Color::hex("999999"), kTileSymbolPixels, heading));
    column->addWidget(heading);
    value = makeText(QString(), TextStyle::semibold(14).mono(), Color::hex(palette::ink), tile);
    column->addWidget(value);
    return tile;
}

void DashboardMetricsRow::refresh() {
    // The QPointer is null once the state object is gone; the tiles then keep their last texts.
    if (!appState_) return;
    inference_->setText(inferenceText(appState_->currentFPS()));
    latency_->setText(latencyText(appState_->currentInferenceMs()));
    tracking_->setText(trackingText(appState_->primaryHand().has_value()));
}

}  // namespace vanto
