/*
 * Wraps an existing icon in an icon engine that forwards all drawing and sizing queries to it but
 * answers a fixed theme name, so the resulting QIcon reports that name while showing the wrapped
 * pixels. namedIcon builds the QIcon around a new engine, and clone copies both the name and the
 * wrapped icon.
 */
#include "Features/Common/ApplicationIcon.h"

#include <QIconEngine>
#include <QPainter>

namespace vanto {

namespace {

/// Draws through another icon and answers its own name.
class NamedIconEngine : public QIconEngine {
public:
    NamedIconEngine(QString name, QIcon pixels) : name_(std::move(name)), pixels_(std::move(pixels)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The wrapped icon is centred in the requested rectangle.
        pixels_.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixels_.pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // The scale is passed through as the device pixel ratio, so high-density screens get
        // pixels at that ratio.
        return pixels_.pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixels_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return pixels_.availableSizes(mode, state);
    }
    bool isNull() override { return pixels_.isNull(); }
    QString iconName() override { return name_; }
    QString key() const override { return QStringLiteral("VantoNamedIcon"); }
    QIconEngine* clone() const override { return new NamedIconEngine(name_, pixels_); }

private:
    QString name_;
    QIcon pixels_;
};

}  // namespace

// The QIcon takes ownership of the new engine.
QIcon namedIcon(const QString& name, const QIcon& pixels) { return QIcon(new NamedIconEngine(name, pixels)); }

}  // namespace vanto
