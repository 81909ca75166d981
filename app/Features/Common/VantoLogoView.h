#pragma once

#include <optional>

#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;

namespace vanto {

/// The application logo, `size` pixels square, clipped to a rounded square, with an optional soft
/// shadow. The logo image is the bundled "AppLogo.png", else "Resources/AppLogo.png" under the
/// working folder; without either a drawn mark stands in: a dark rounded square with a white hand.
class VantoLogoView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDefaultCornerRatio = 0.22;

    /// Without a corner radius the radius is size × 0.22.
    explicit VantoLogoView(double size, std::optional<double> cornerRadius = std::nullopt, bool showShadow = true,
                           QWidget* parent = nullptr);

    double logoSize() const { return size_; }
    double cornerRadius() const { return cornerRadius_; }
    bool showShadow() const { return showShadow_; }

    /// Looks the logo image up afresh (nothing is cached); a null image when there is none.
    static QImage loadLogoImage();
    /// Draws the logo (image or mark) into `rect` with the corner radius, without shadow.
    static void paintLogo(QPainter& painter, const QRectF& rect, double cornerRadius);

    /// The resource looked up first (":/AppLogo.png"); tests point it elsewhere.
    static QString bundleResourcePath();
    static void setBundleResourcePath(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    double cornerRadius_;
    bool showShadow_;
};

}  // namespace vanto
