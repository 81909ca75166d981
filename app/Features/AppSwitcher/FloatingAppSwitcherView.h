#pragma once

#include <memory>

#include <QWidget>

#include "Features/AppSwitcher/AppSwitcherViewModel.h"
#include "Features/Common/Binding.h"

class QHBoxLayout;

namespace vanto {

/// The application switcher card shown over the main window: the running applications as cards
/// in one scrolling row; choosing one brings it to the front and closes the switcher, which also
/// closes by itself 3 seconds after it appeared.
class FloatingAppSwitcherView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthPixels = 480;
    static constexpr int kAutoCloseMs = 3000;

    FloatingAppSwitcherView(Binding<bool> isPresented,
                            std::shared_ptr<RunningApplications> source = RunningApplications::system(),
                            QWidget* parent = nullptr);

    AppSwitcherViewModel& viewModel() { return *viewModel_; }
    /// The cards, in order (for tests).
    QList<QWidget*> cards() const;
    QWidget* closeButton() const { return closeButton_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    /// Presses inside the switcher stay here; they never reach the backdrop behind it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuildCards();

    Binding<bool> isPresented_;
    AppSwitcherViewModel* viewModel_;
    QWidget* cardRow_ = nullptr;
    QHBoxLayout* cardLayout_ = nullptr;
    QWidget* closeButton_ = nullptr;
};

}  // namespace vanto
