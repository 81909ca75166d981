/*
 * Draws a twelve-spoke spinner whose brightest spoke advances one step every 80 ms, one turn each
 * 0.96 s. The timer runs only between show and hide events, so a hidden indicator does no work.
 */
#include "Features/Settings/Components/ActivityIndicator.h"

#include <QPainter>

#include "Features/Common/Color.h"

namespace vanto {

namespace {

constexpr double kLowestOpacity = 0.2;

}  // namespace

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % kSpokeCount;
        update();
    });
}

void ActivityIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void ActivityIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const double radius = std::min(width(), height()) / 2.0;
    for (int spoke = 0; spoke < kSpokeCount; ++spoke) {
        // The spoke at the phase is the brightest; the ones behind it fade.
        const int age = (phase_ - spoke + kSpokeCount) % kSpokeCount;
        const double opacity = 1.0 - (1.0 - kLowestOpacity) * age / (kSpokeCount - 1);
        painter.setPen(QPen(Color::withOpacity(Color::hex(palette::secondaryText), opacity), 1.6, Qt::SolidLine,
                            Qt::RoundCap));
        // Spokes run from 45 % to 90 % of the radius, 3.6 to 7.2 pixels at the 16-pixel size. Each
        // 30-degree rotation places the next one.
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.rotate(360.0 / kSpokeCount);
    }
}

}  // namespace vanto
